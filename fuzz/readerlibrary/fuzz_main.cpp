// libFuzzer target of one reader-library entry, chosen at build time by
// READER_FUZZ_ENTRY (the name in kReaderFuzzEntries).
#include "ReaderFuzzEntries.h"
#include <QApplication>
#include <cstdlib>
#include <cstring>

#define READER_FUZZ_STRINGIFY2(x) #x
#define READER_FUZZ_STRINGIFY(x) READER_FUZZ_STRINGIFY2(x)

namespace {
int (*g_run)(const uint8_t*, size_t) = nullptr;
}

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication app(*argc, *argv);
    for (const ReaderFuzzEntry& e : kReaderFuzzEntries)
        if (std::strcmp(e.name, READER_FUZZ_STRINGIFY(READER_FUZZ_ENTRY)) == 0) g_run = e.run;
    if (!g_run) std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) { return g_run(data, size); }
