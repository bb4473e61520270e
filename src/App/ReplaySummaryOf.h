#pragma once
// The screens' summary of a replay, filled from the replay itself.
class Replay;
struct ReplaySummary;

// Overwrites every field of the summary; the section vector keeps its storage.
void FillReplaySummary(const Replay& replay, ReplaySummary& summary);
