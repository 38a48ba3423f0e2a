// libFuzzer target: zip archives as the reader reads and unpacks them.
#include "ZipFuzzEntry.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) { return zipFuzzOne(data, size); }
