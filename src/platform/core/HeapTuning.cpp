#include "platform/core/HeapTuning.h"

#include <cstdlib>  // defines __GLIBC__ where the C library is glibc

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace HeapTuning {

void mergeFreedBlocksAtOnce() {
#if defined(__GLIBC__)
    // A fast-bin limit of 0 turns fast bins off; the per-thread cache of
    // recently freed blocks still serves the quick reuse they were for.
    mallopt(M_MXFAST, 0);
#endif
}

}  // namespace HeapTuning
