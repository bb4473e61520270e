#pragma once

namespace plat {

enum class EventReset { Auto, Manual };

// A signal that threads wait for. An auto-reset event is consumed by the one
// wait that sees it; a manual-reset event stays set until Reset.
class Event {
public:
    static constexpr int kInfinite = -1;
    static constexpr int kTimedOut = -1;

    explicit Event(EventReset mode, bool initiallySet = false);
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;

    void Set();
    void Reset();
    // True when the event was (or became) set within the time; kInfinite waits without limit.
    bool Wait(int milliseconds);
    bool IsSet() const;

    // Waits until either event is set: returns 0 or 1 for the one taken (the
    // first wins when both are set), kTimedOut when neither was set in time.
    static int WaitAny(Event& first, Event& second, int milliseconds);

private:
    bool TakeLocked();

    EventReset mode_;
    bool set_;
};

} // namespace plat
