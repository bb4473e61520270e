#pragma once
// A headless session for the frame and list tests: gGameSession points at it, the application is a
// fake host, the live input port is fed one packed word per frame, and probe objects log what they
// do in a shared log. Random generators and both input ports are put back afterwards.
#include "Data/ObjectRef.h"
#include "Data/RandomGenerator.h"
#include "Game/Character/AttackObject.h"
#include "Game/Character/Enemy.h"
#include "Game/Character/Item.h"
#include "Game/Character/Player.h"
#include "Game/GameHost.h"
#include "Game/GameSession.h"
#include "Input/InputManager.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// The button bits and axes of a packed input word.
inline constexpr std::uint32_t kWordFire = 1u << (7 - 4);
inline constexpr std::uint32_t kWordCollect = 1u << (7 - 5);
inline std::uint32_t StickWord(std::int16_t x, std::int16_t y) {
    return ((static_cast<std::uint32_t>(static_cast<std::uint16_t>(x)) >> 4) << 20) |
           ((static_cast<std::uint32_t>(static_cast<std::uint16_t>(y)) >> 4) << 8);
}

class FakeHost : public GameHost {
public:
    RunStartSettings RunStart() const override { return settings; }
    void CountCreditUsed() override { ++creditsUsed; }
    void AddPlayTime(std::int32_t milliseconds) override { playTimes.push_back(milliseconds); }
    void SetEndingKind(std::int32_t kind) override { endingKind = kind; }

    RunStartSettings settings;
    int creditsUsed = 0;
    std::vector<std::int32_t> playTimes;
    std::int32_t endingKind = -1;
};

// What the probes did, in order.
std::vector<std::string>& ProbeLog();

// An enemy at a point with a 20 x 20 box and the given hit points. `onFrame` runs in every
// Update with the enemy's frame number; killed probes end (dead) in the frame after their death.
class ProbeEnemy : public Enemy {
public:
    ProbeEnemy(std::string tag, float x, float y, std::int32_t hitPoints, std::int32_t shapeId = 0);
    bool Update() override;
    bool OnKilled() override;
    void Vanish() override;

    std::string tag;
    std::function<void(ProbeEnemy&, std::int32_t)> onFrame;
    std::function<void(ProbeEnemy&)> onKilled;
    // Read every frame: a partner that may be deleted before this one.
    ObjectRef<Character> partner;
    int partnerGoneFrames = 0;
    int vanished = 0;
    int killedCalls = 0;
};

// An enemy-side object (or, with a shot kind, a player attack object) that stays where it is.
class ProbeObject : public AttackObject {
public:
    explicit ProbeObject(std::string tag, std::int32_t shotKind = -1, std::int32_t power = 0);
    bool Update() override;
    void Vanish() override;
    std::int32_t GetShotKind() const override { return shotKind_; }
    std::int32_t GetPower() const override { return power_; }

    std::string tag;
    std::function<void(ProbeObject&, std::int32_t)> onFrame;
    ObjectRef<Character> partner;
    int partnerGoneFrames = 0;
    int steps = 0;
    int vanished = 0;
    bool touches = false;

private:
    std::int32_t shotKind_;
    std::int32_t power_;
};

// A score item that reports a touch when told to.
class ProbeItem : public Item {
public:
    ProbeItem(std::int32_t value, bool score, bool touches);
    bool Update() override;
    bool Draw(std::uint32_t, std::uint32_t, float, float, Sprite*) override { return false; }
    std::int32_t GetValue() const override { return value_; }
    bool IsScore() const override { return score_; }
    void SetKind(float, bool scoreKind) override { score_ = scoreKind; }
    void Attract() override { attracted = true; }

    bool touches;
    bool attracted = false;

private:
    std::int32_t value_;
    bool score_;
};

class SessionRig {
    GameSession* previous_ = gGameSession;
    RandomGenerator game_ = gGameRandom;
    RandomGenerator looks_ = gEffectRandom;

public:
    SessionRig();
    ~SessionRig();
    SessionRig(const SessionRig&) = delete;
    SessionRig& operator=(const SessionRig&) = delete;

    // A running new game without scripts: a reset player, mode Play.
    void Begin();
    // One Update with the word as this frame's live input.
    int Frame(std::uint32_t word = 0);
    void Frames(int n, std::uint32_t word = 0);
    // Loads the text as the running stage's timeline.
    void LoadScript(const std::string& text);

    FakeHost host;
    GameSession session;
};
