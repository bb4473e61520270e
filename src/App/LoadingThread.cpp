/*
 * Runs the loading steps in order and turns their outcome into an exit code, with an abort taking
 * precedence over success and failure alike.
 */
#include "App/LoadingThread.h"

#include "Platform/Log.h"

namespace {
bool Aborted() {
    return gLoadAbort.load(std::memory_order_acquire);
}
} // namespace

int loading_thread_main(LoadingSteps& steps) {
    steps.PreloadData();
    if (Aborted()) {
        return kLoadingAborted;
    }
    int result = kLoadingDone;
    if (!steps.RunSetupScript()) {
        result = kLoadingSetupFailed;
        // A step that fails after an abort was requested is not logged as an error.
        if (!Aborted()) {
            log_error("loading: the setup script could not be run");
        }
    } else {
        if (Aborted()) {
            return kLoadingAborted;
        }
        if (!steps.LoadSoundDefinitions()) {
            result = kLoadingSoundFailed;
            if (!Aborted()) {
                log_error("loading: the sound definitions could not be loaded");
            }
        }
    }
    return Aborted() ? kLoadingAborted : result;
}
