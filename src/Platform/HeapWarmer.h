#pragma once
// Start-up touches a great deal of fresh memory, most of it on the drawing thread (the GL driver
// zeroes every texture and buffer it creates), and the first touch of a page is dear: on virtual
// machines it costs well over ten microseconds. The warmer makes heap memory resident ahead of
// need on a thread of its own, as huge pages where the system offers them, and gives it back to
// the allocator, which keeps it for the allocations that follow on every thread.

#include <cstddef>
#include <thread>

namespace plat {

class HeapWarmer {
public:
    HeapWarmer() = default;
    HeapWarmer(const HeapWarmer&) = delete;
    HeapWarmer& operator=(const HeapWarmer&) = delete;
    // Waits for the warming thread.
    ~HeapWarmer();

    // Tunes the allocator (one heap for all threads, large blocks from the heap, freed memory
    // kept) and starts warming `bytes`. Meant for the start of main, before other threads
    // allocate; does nothing when a sanitizer owns the allocator. Returns false when nothing was
    // started.
    bool Start(std::size_t bytes);
    void Wait();

private:
    std::thread thread_;
};

} // namespace plat
