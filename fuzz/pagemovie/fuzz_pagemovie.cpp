// libFuzzer target for the page movie parser and renderer.
// Run: fuzz_pagemovie <build>/pagemovie-corpus (the corpus test writes the
// seeds there).

#include "SwfFuzzEntry.h"

#include <QGuiApplication>

#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    return swfFuzzEntry(data, size);
}
