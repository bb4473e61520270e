/*
 * Decodes queued image files on worker threads and hands each result back by ticket. Add appends a
 * job and wakes one worker; workers claim jobs in order, decode without the lock and publish the
 * result under it; Take sleeps until its job is done. Jobs are never erased, so a ticket is simply
 * an index that stays valid for the queue's lifetime.
 */
#include "Graphics/TextureDecodeQueue.h"

#include "Data/MemoryBlob.h"

#include <algorithm>

TextureDecodeQueue::TextureDecodeQueue(unsigned workers) {
    workers = std::max(1u, workers);
    for (unsigned i = 0; i < workers; ++i) {
        try {
            workers_.emplace_back([this] { Work(); });
        } catch (const std::system_error&) {
            // Keeps the threads that did start; with none at all, Take does the decoding itself.
            break;
        }
    }
}

TextureDecodeQueue::~TextureDecodeQueue() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    queued_.notify_all();
    for (std::thread& worker : workers_) {
        worker.join();
    }
    // After the joins no thread touches the jobs, and a blob still set belongs to a job that was
    // never started.
    for (const std::unique_ptr<Job>& job : jobs_) {
        if (job->blob != nullptr) {
            job->blob->Release();
        }
    }
}

std::size_t TextureDecodeQueue::Add(MemoryBlob* blob, const plat::ImageLoadRequest& request) {
    auto job = std::make_unique<Job>();
    job->blob = blob;
    job->request = request;
    std::size_t ticket = 0;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        ticket = jobs_.size();
        jobs_.push_back(std::move(job));
    }
    queued_.notify_one();
    return ticket;
}

bool TextureDecodeQueue::Take(std::size_t ticket, plat::Image& out) {
    std::unique_lock<std::mutex> lock(mutex_);
    if (ticket >= jobs_.size() || jobs_[ticket]->taken) {
        return false;
    }
    Job& job = *jobs_[ticket];
    // The lock is dropped for the slow decode and taken again before the result is marked done.
    if (workers_.empty() && !job.done) {
        // No thread could be started: the file is decoded here, in the order asked for.
        lock.unlock();
        job.ok = plat::image_load(job.blob->Data(), job.blob->Size(), job.request, job.image);
        job.blob->Release();
        job.blob = nullptr;
        lock.lock();
        job.done = true;
    }
    finished_.wait(lock, [&] { return job.done; });
    job.taken = true;
    out = std::move(job.image);
    job.image = plat::Image();
    return job.ok;
}

void TextureDecodeQueue::Work() {
    for (;;) {
        Job* job = nullptr;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            queued_.wait(lock, [&] { return stopping_ || nextJob_ < jobs_.size(); });
            // Checked before claiming a job, so files still waiting at shutdown are not decoded.
            if (stopping_) {
                return;
            }
            // The pointer outlives the lock because the vector holds owning pointers, and its
            // growth moves those, not the jobs.
            job = jobs_[nextJob_++].get();
        }
        plat::Image image;
        const bool ok = plat::image_load(job->blob->Data(), job->blob->Size(), job->request, image);
        job->blob->Release();
        {
            std::lock_guard<std::mutex> lock(mutex_);
            job->blob = nullptr;
            job->image = std::move(image);
            job->ok = ok;
            job->done = true;
        }
        // Wakes all waiters, since each one waits for its own job.
        finished_.notify_all();
    }
}
