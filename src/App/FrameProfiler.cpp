/*
 * Measures how long named sections take and keeps the latest durations of each in a ring. A name
 * is resolved to an index, beginning a section stores the clock's time there, and ending it stores
 * the difference. Beginning or ending an unknown name registers it, while FindSection only looks.
 */
#include "App/FrameProfiler.h"

#include "App/SystemFrameClock.h"

FrameProfiler::FrameProfiler() : FrameProfiler(SystemFrameClock::Instance()) {}

// Only the address is kept, so the clock must outlive the profiler.
FrameProfiler::FrameProfiler(FrameClock& clock) : clock_(&clock) {}

int FrameProfiler::AddSection(std::string_view name) {
    const int index = static_cast<int>(sections_.size());
    // Adding a name again points it at the new section; the old one stays, so indexes already
    // handed out keep their meaning.
    indexByName_.insert_or_assign(std::string(name), index);
    ProfileSection section;
    section.name = std::string(name);
    sections_.push_back(std::move(section));
    return index;
}

int FrameProfiler::SectionIndex(std::string_view name) {
    const auto it = indexByName_.find(name);
    // A negative stored index counts as not registered, and AddSection then replaces it.
    if (it == indexByName_.end() || it->second < 0) {
        return AddSection(name);
    }
    return it->second;
}

bool FrameProfiler::Begin(std::string_view name) {
    BeginAt(SectionIndex(name));
    return true;
}

bool FrameProfiler::End(std::string_view name) {
    EndAt(SectionIndex(name));
    return true;
}

// The index must come from AddSection or SectionIndex, as it is not checked. A second begin before
// the end overwrites the start, so a section cannot nest in itself.
void FrameProfiler::BeginAt(int index) {
    sections_[static_cast<std::size_t>(index)].start = clock_->Now();
}

void FrameProfiler::EndAt(int index) {
    ProfileSection& section = sections_[static_cast<std::size_t>(index)];
    section.durations[section.ringIndex] = clock_->Now() - section.start;
    // After slot kDurations - 1 the ring returns to 0 and overwrites the oldest duration.
    section.ringIndex = (section.ringIndex + 1) % ProfileSection::kDurations;
}

const ProfileSection* FrameProfiler::FindSection(std::string_view name) const {
    const auto it = indexByName_.find(name);
    if (it == indexByName_.end() || it->second < 0) {
        return nullptr;
    }
    return &sections_[it->second];
}
