#pragma once
// Start-up touches a great deal of fresh memory, most of it on the drawing thread (the GL driver
// zeroes every texture and buffer it creates), and the first touch of a page is dear: on virtual
// machines it costs well over ten microseconds. The warmer makes heap memory resident ahead of
// need on a thread of its own, as huge pages where the system offers them, and gives it back to
// the allocator, which keeps it for the allocations that follow on every thread.

#include <cstddef>
#include <thread>

namespace plat {

// Tunes the allocator as the game runs it: one heap for every thread (the loading and decoding
// threads allocate much of what start-up needs), blocks up to 32 MB from the heap rather than
// fresh mappings, and freed memory kept by the process instead of returned and faulted in again.
// Call before other threads allocate; does nothing when a sanitizer owns the allocator. Returns
// whether the allocator was tuned.
bool KeepFreedMemory();

// Gives the pages of freed heap memory back to the system. The tuned allocator keeps everything it
// frees, so what a load used only for itself would stay resident through the play that follows; call
// once a load is over, never per frame (it walks the whole heap). Does nothing under a sanitizer.
void ReturnFreedMemory();

// Asks for huge pages over the whole 2 MB pages inside a block, where the system grants them on
// request: a large table filled afterwards then takes one first touch per 2 MB rather than one per
// 4 KB page. Only a hint; pages already touched stay as they are.
void AdviseHugePages(void* block, std::size_t size);

class HeapWarmer {
public:
    HeapWarmer() = default;
    HeapWarmer(const HeapWarmer&) = delete;
    HeapWarmer& operator=(const HeapWarmer&) = delete;
    // Waits for the warming thread.
    ~HeapWarmer();

    // Tunes the allocator (KeepFreedMemory) and starts warming `bytes`. Meant for the start of
    // main, before other threads allocate. Returns false when nothing was started: nothing asked
    // for, a warming already running, or no memory to be had.
    bool Start(std::size_t bytes);
    void Wait();

private:
    std::thread thread_;
};

} // namespace plat
