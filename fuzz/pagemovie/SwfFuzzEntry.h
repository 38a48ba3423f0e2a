#pragma once

#include <cstddef>
#include <cstdint>

// Loads one input as a page movie and, when it loads, draws it whole, at a
// later time and through a strongly zoomed clip. Used by the libFuzzer
// target and by the test that runs the seed corpus.
int swfFuzzEntry(const uint8_t *data, size_t size);
