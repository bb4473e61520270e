#pragma once
// Texture files decoded on worker threads while the thread that owns the GL context goes on;
// that thread takes each result back and uploads it.

#include "Platform/Image.h"

#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class MemoryBlob;

class TextureDecodeQueue {
public:
    // At least one worker.
    explicit TextureDecodeQueue(unsigned workers);
    // Lets the workers finish the files they started and joins them; the rest are dropped.
    ~TextureDecodeQueue();
    TextureDecodeQueue(const TextureDecodeQueue&) = delete;
    TextureDecodeQueue& operator=(const TextureDecodeQueue&) = delete;

    // Takes over one reference of the blob (released on a worker); returns the ticket for Take.
    std::size_t Add(MemoryBlob* blob, const plat::ImageLoadRequest& request);
    // Waits for that decode: false when the file could not be decoded or the ticket is unknown or
    // already taken.
    bool Take(std::size_t ticket, plat::Image& out);

private:
    struct Job {
        MemoryBlob* blob = nullptr;
        plat::ImageLoadRequest request;
        plat::Image image;
        bool ok = false;
        bool done = false;
        bool taken = false;
    };
    void Work();

    std::mutex mutex_;
    std::condition_variable queued_;
    std::condition_variable finished_;
    std::vector<std::unique_ptr<Job>> jobs_;
    std::size_t nextJob_ = 0;
    bool stopping_ = false;
    std::vector<std::thread> workers_;
};
