#pragma once
// A replay file loaded on a thread of its own, so that the window keeps drawing and answering
// while a large or hostile file is read, inflated and checked (a compressed bomb takes a second or
// more). The replay is made here and handed over only once the load has ended.
#include "Game/Replay.h"

#include <functional>
#include <future>
#include <memory>
#include <string>

class ReplayLoadTask {
public:
    // Fills the replay from the path; 0 or a replay error. Runs on the task's thread.
    using LoadFunction = std::function<int(Replay&, const std::string&)>;

    ReplayLoadTask() = default;
    // Waits for a load still running.
    ~ReplayLoadTask();
    ReplayLoadTask(const ReplayLoadTask&) = delete;
    ReplayLoadTask& operator=(const ReplayLoadTask&) = delete;

    // Starts loading the path into a fresh replay; a load still running is waited for and dropped.
    void Start(const std::string& path, LoadFunction load);
    // A load was started and its replay not yet taken.
    bool Active() const { return replay_ != nullptr; }
    // True once the started load has ended; never waits.
    bool Ended();
    // The load's answer, once it has ended.
    int Result() const { return result_; }
    // The replay, once the load has ended (whatever it answered); the task is then idle.
    std::unique_ptr<Replay> Take();

private:
    std::unique_ptr<Replay> replay_;
    std::future<int> answer_;
    int result_ = 0;
};
