#pragma once
// One number for what a running game is after a frame, for replay and frame-pacing comparisons:
// the session's clocks and mode, the player, the score, every counter, every list's size and its
// members (position, hit points, hit shapes as the hit tests see them) and the next game random
// number. Recording and playback differ only in the mode's number, so playback counts as play.
#include <cstdint>

class GameSession;

std::uint64_t GameStateDigest(const GameSession& session);
