/*
 * A plain block of one enemy's flags and counters, whose initial values describe a fresh enemy:
 * one life, score popup on, both countdown fields at -1.
 */
#pragma once
// The enemy's own status block, restored by Reset.
#include <cstdint>
#include <string>

struct EnemyStatus {
    std::string killCounterName;
    std::uint8_t showsHitGauge = 0;
    std::uint8_t keepOnStage = 0;
    std::uint8_t scorePopup = 1;
    std::int32_t countdownStart = -1;
    std::int32_t countdown = -1;
    std::int32_t state = 0;
    std::int32_t stateFrames = 0;
    std::uint8_t killed = 0;
    std::uint8_t killedThisFrame = 0;
    std::int32_t lives = 1;
    std::int32_t killCount = 0;

    void Reset();
};
