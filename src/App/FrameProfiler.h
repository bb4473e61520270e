#pragma once
// Measures named sections of the frame with the microsecond clock and keeps the last 60 durations
// of each. A section is added on its first use and never removed.
#include "App/FrameClock.h"
#include "App/ProfileSection.h"

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

class FrameProfiler {
public:
    FrameProfiler();
    explicit FrameProfiler(FrameClock& clock);

    // The new section's index: the number of sections so far.
    int AddSection(std::string_view name);
    bool Begin(std::string_view name);
    // Stores now minus the section's start (0 when it never began) into the ring.
    bool End(std::string_view name);
    // The index of the named section, added when new; a caller that times the same section
    // every frame looks it up once and begins and ends it by index.
    int SectionIndex(std::string_view name);
    void BeginAt(int index);
    void EndAt(int index);
    void Shutdown() {}

    const std::vector<ProfileSection>& Sections() const { return sections_; }

    // While set, the visual manager draws the profiler's overlay layer (9) over each drawn frame.
    bool overlayShown = false;
    // Null when the name was never used.
    const ProfileSection* FindSection(std::string_view name) const;

private:
    FrameClock* clock_;
    std::map<std::string, int, std::less<>> indexByName_;
    std::vector<ProfileSection> sections_;
};

extern FrameProfiler gFrameProfiler;
