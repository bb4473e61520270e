/*
 * Loads a replay on a worker thread while the owner polls Ended and then collects the result with
 * Take.
 */
#include "App/ReplayLoadTask.h"

#include <chrono>
#include <utility>

ReplayLoadTask::~ReplayLoadTask() {
    if (answer_.valid())
        answer_.wait();
}

void ReplayLoadTask::Start(const std::string& path, LoadFunction load) {
    if (answer_.valid())
        answer_.wait();
    replay_ = std::make_unique<Replay>();
    result_ = 0;
    // The worker fills the replay through this raw pointer, so replay_ must not be replaced or
    // released before the future is ready.
    Replay* target = replay_.get();
    answer_ = std::async(std::launch::async,
                         [target, path, load = std::move(load)] { return load(*target, path); });
}

bool ReplayLoadTask::Ended() {
    if (!answer_.valid())
        return replay_ != nullptr;
    if (answer_.wait_for(std::chrono::seconds(0)) != std::future_status::ready)
        return false;
    result_ = answer_.get();
    return true;
}

std::unique_ptr<Replay> ReplayLoadTask::Take() {
    if (!Ended())
        return nullptr;
    return std::move(replay_);
}
