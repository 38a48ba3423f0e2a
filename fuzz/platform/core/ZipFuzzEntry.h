#pragma once
#include <cstddef>
#include <cstdint>

// Reads a zip archive from bytes the way the reader does (entry list, entry
// data, unpacking into a folder) and aborts when an entry lands outside the
// target folder. Shared by the libFuzzer target and the corpus test.
int zipFuzzOne(const uint8_t* data, size_t size);
