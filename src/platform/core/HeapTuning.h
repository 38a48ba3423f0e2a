#pragma once

// Settings of the C library's heap that the reader starts with.
namespace HeapTuning {

// Small blocks are merged with their free neighbours when they are freed,
// instead of being kept aside and merged all at once later. Kept aside, the
// blocks of a whole catalogue generation are merged by whichever later free
// happens to make a large free block, and that one free then holds the UI
// thread for tens of milliseconds; merged as they go, each free costs about
// the same. Call it first thing in main().
void mergeFreedBlocksAtOnce();

}  // namespace HeapTuning
