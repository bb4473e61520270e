#include "Data/KindNotBuilt.h"

#include <atomic>

namespace kinds {

namespace {
// Scripts also run on the loading thread.
std::atomic<NotBuiltListener> gListener{nullptr};
} // namespace

NotBuiltListener SetNotBuiltListener(NotBuiltListener listener) {
    return gListener.exchange(listener);
}

void ReportNotBuilt(const std::string& key) {
    if (NotBuiltListener listener = gListener.load())
        listener(key);
}

} // namespace kinds
