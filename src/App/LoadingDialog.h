#pragma once
// Waits for the loading thread after the launch menu closed, with a two-stage Cancel.
#include "Platform/Dialog.h"

#include <atomic>
#include <functional>

class LoadingDialog : public plat::Dialog {
public:
    enum State { kLoading = 0, kDone = 1, kCancelRequested = 2, kDoneAfterCancel = 3 };
    // End codes: kDone, kDoneAfterCancel, or kAbandoned after the second Cancel.
    static constexpr int kAbandoned = 2;
    static constexpr int kIdCancel = 2;
    static constexpr int kIdMessage = 1021;
    static constexpr int kPollMilliseconds = 200;

    LoadingDialog(std::function<bool()> threadEnded, std::atomic<bool>& abort, bool japanese);

    void OnInitDialog() override;
    void OnCommand(int id) override;
    void OnTimer() override;

    int state = kLoading;

private:
    std::function<bool()> threadEnded_;
    std::atomic<bool>& abort_;
    bool japanese_;
};
