#pragma once
// Shares the items 0 .. count - 1 out over a few threads in contiguous
// ranges and returns once all are done; the calling thread takes the first
// range itself. For work that mostly waits on the disk (looking at many
// files), where each item touches only what is its own.
//
//   parallelRanges(int(pages.size()), 100, [&](int from, int to) {
//       for (int i = from; i < to; ++i) check(pages[i]);
//   });
#include <algorithm>
#include <thread>
#include <vector>

template <typename Work>
void parallelRanges(int count, int itemsPerThread, Work work, int maxThreads = 4) {
    const int threads = std::clamp(count / std::max(1, itemsPerThread), 1, std::max(1, maxThreads));
    if (threads == 1) {
        work(0, count);
        return;
    }
    std::vector<std::thread> workers;
    workers.reserve(threads - 1);
    for (int t = 1; t < threads; ++t)
        workers.emplace_back([&work, count, threads, t] { work(count * t / threads, count * (t + 1) / threads); });
    work(0, count / threads);
    for (std::thread& w : workers) w.join();
}
