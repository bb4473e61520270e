/*
 * Copies the header fields and each section's stage and end score out of a replay into the flat
 * record the screens read, leaving the defaults where the replay has no header.
 */
#include "App/ReplaySummaryOf.h"

#include "Game/Replay.h"
#include "Visual/ReplaySummary.h"

void FillReplaySummary(const Replay& replay, ReplaySummary& summary) {
    // Taken out before the reset below, which would otherwise release its storage.
    std::vector<ReplaySummary::Section> sections = std::move(summary.sections);
    summary = ReplaySummary{};
    if (const ReplayHeader* h = replay.header.get()) {
        summary.hasHeader = true;
        summary.major = h->major;
        summary.minor = h->minor;
        summary.startTime = h->startTime;
        summary.endTime = h->endTime;
        summary.difficulty = h->difficulty;
        summary.scoreRateA = h->scoreRateA;
        summary.scoreRateB = h->scoreRateB;
        summary.startHitPoints = h->startHitPoints;
        summary.runOptions = h->runOptions;
        summary.runFlag = h->runFlag;
        summary.outcome = h->outcome;
        summary.finalScore = h->finalScore;
        summary.bestNoRespawn = h->bestNoRespawn;
        summary.bestWithRespawn = h->bestWithRespawn;
    }
    sections.clear();
    for (const auto& section : replay.sections) {
        ReplaySummary::Section s;
        // A null section still gets an entry, of zeros, so that positions match those in the
        // replay.
        s.stage = section ? section->stage : 0;
        s.endScore = section ? section->endScore : 0;
        sections.push_back(s);
    }
    summary.sections = std::move(sections);
}
