#pragma once
// One group archive, as the content server could send it, unpacked by
// GroupUnzipper into a fresh issue folder. Aborts when the unpack reports no
// outcome or two, reports a page movie that is not in place, or leaves any
// file outside the issue folder. Needs a QCoreApplication.
#include <cstddef>
#include <cstdint>

int groupUnzipFuzzOne(const uint8_t* data, size_t size);
