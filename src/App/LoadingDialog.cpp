#include "App/LoadingDialog.h"

#include "App/DialogTexts.h"
#include "Platform/StringResources.h"

namespace {

std::string Message(unsigned id, bool japanese) {
    const char* text =
        plat::ResourceString(id, japanese ? plat::Language::Japanese : plat::Language::English);
    return text ? text : "";
}

} // namespace

LoadingDialog::LoadingDialog(std::function<bool()> threadEnded, std::atomic<bool>& abort, bool japanese)
    : threadEnded_(std::move(threadEnded)), abort_(abort), japanese_(japanese) {
    caption = DialogText(kLoadingCaptionText, japanese);
    plat::DialogControl message;
    message.id = kIdMessage;
    message.kind = plat::ControlKind::CentredText;
    message.text = DialogText(kIdMessage, japanese);
    AddControl(std::move(message));
    plat::DialogControl cancel;
    cancel.id = kIdCancel;
    cancel.kind = plat::ControlKind::PushButton;
    cancel.text = DialogText(kLoadingCancelText, japanese);
    AddControl(std::move(cancel));
}

void LoadingDialog::OnInitDialog() {
    // The launch menu was left by Exit: start out cancelling.
    if (abort_.load(std::memory_order_acquire)) {
        OnCommand(kIdCancel);
    }
    timerMilliseconds = kPollMilliseconds;
}

void LoadingDialog::OnTimer() {
    if (HasEnded() || !threadEnded_()) {
        return;
    }
    timerMilliseconds = kTimerNone;
    state = state == kCancelRequested ? kDoneAfterCancel : kDone;
    EndDialog(state);
}

void LoadingDialog::OnCommand(int id) {
    if (id != kIdCancel) {
        return;
    }
    if (state == kLoading) {
        abort_.store(true, std::memory_order_release);
        state = kCancelRequested;
        SetText(kIdCancel, Message(106, japanese_));
        SetText(kIdMessage, Message(107, japanese_));
    } else if (state == kCancelRequested) {
        // The thread is not killed: the caller saves what the main thread owns and ends the
        // process without touching what the thread was filling.
        EndDialog(kAbandoned);
    }
}
