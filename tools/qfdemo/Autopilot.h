#pragma once
// A player at the keyboard for demonstration runs: it holds the fire button all the time, lines
// the ship up with the nearest enemy ahead and steers clear of whatever the enemy side puts near
// it. Each frame it tries the nine stick directions, each followed by any of the nine for the rest
// of a look-ahead, against the enemy side moving as it last moved, and holds the keys of the first
// move of the safest plan that also serves the aim. It reads the session only; the same state
// always gives the same keys.
#include "Platform/Keyboard.h"

#include "Game/Character/HitShape.h"

#include <array>
#include <utility>
#include <vector>

class Character;
class GameSession;
class HitArea;

class Autopilot : public plat::Keyboard {
public:
    // What the ship must keep clear of: a point, its last movement and a radius.
    struct Threat {
        float x = 0.0f;
        float y = 0.0f;
        float dx = 0.0f;
        float dy = 0.0f;
        float radius = 0.0f;
    };
    // A hit area too large to stand for as a point (beams, a boss's body), judged by its shapes.
    // Each shape's points go on as they moved since `before` (the same area a frame earlier, when
    // its shapes match), else along the owner's last movement.
    struct Area {
        const HitArea* area = nullptr;
        float dx = 0.0f;
        float dy = 0.0f;
        const std::vector<HitShape>* before = nullptr;
    };
    // A stick direction as -1, 0 or 1 per axis.
    struct Direction {
        int x = 0;
        int y = 0;
    };

    // Chooses the keys for the coming frame.
    void Decide(const GameSession& session);
    bool Query(int virtualKey) override;

    // The best of the nine directions for a ship at (x, y) moving `step` pixels a frame per axis,
    // aiming at (aimX, aimY); exposed for tests.
    static Direction Choose(float x, float y, float aimX, float aimY, const std::vector<Threat>& threats,
                            const std::vector<Area>& areas = {}, float step = 5.0f);
    // Whether a hit area reaches far enough beyond its owner's position to be judged by its shapes.
    static bool IsWide(const HitArea& area, float x, float y);

private:
    void Hold(Direction direction, bool fire);

    // The wide areas' shapes as they stood at the last decision, by owner.
    std::vector<std::pair<const Character*, std::vector<HitShape>>> before_;
    std::array<bool, 256> held_{};
    int frame_ = 0;
};
