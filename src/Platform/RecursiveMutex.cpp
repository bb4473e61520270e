/*
 * Maps a wait in milliseconds onto the timed mutex: a negative time blocks until owned, zero tries
 * once, a positive one gives up afterwards.
 */
#include "Platform/RecursiveMutex.h"

#include <chrono>

namespace plat {

RecursiveMutex::RecursiveMutex(bool initiallyOwned) {
    if (initiallyOwned) {
        mutex_.lock();
    }
}

bool RecursiveMutex::TryLockFor(int milliseconds) {
    if (milliseconds < 0) {
        mutex_.lock();
        return true;
    }
    if (milliseconds == 0) {
        return mutex_.try_lock();
    }
    return mutex_.try_lock_for(std::chrono::milliseconds(milliseconds));
}

} // namespace plat
