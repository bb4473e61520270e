#pragma once
// A player at the keyboard for demonstration runs: it holds the fire button all the time, lines
// the ship up with the nearest enemy ahead and steers clear of whatever the enemy side puts near
// it. Each frame it tries the nine stick directions, each followed by any of the nine for the rest
// of a look-ahead, against every hit shape of the enemy side carried on as it moved over the last
// frames, and holds the keys of the first move of the safest plan that also serves the aim. It
// reads the session only; the same run always gives the same keys.
#include "Game/Character/HitShape.h"
#include "Platform/Keyboard.h"

#include <array>
#include <unordered_map>
#include <vector>

class Character;
class GameSession;
class HitArea;

class Autopilot : public plat::Keyboard {
public:
    // Something the ship must keep clear of. Each shape's points go on as they moved from
    // `earlier` (the same area two frames before) to `before` (a frame before) to now, when those
    // hold the same shapes; else along the owner's last movement (dx, dy).
    struct Area {
        const HitArea* area = nullptr;
        float dx = 0.0f;
        float dy = 0.0f;
        const std::vector<HitShape>* before = nullptr;
        const std::vector<HitShape>* earlier = nullptr;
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
    static Direction Choose(float x, float y, float aimX, float aimY, const std::vector<Area>& areas,
                            float step = 5.0f);

private:
    // An enemy-side object's place and shapes over the last two decisions.
    struct Seen {
        float x = 0.0f;
        float y = 0.0f;
        std::vector<HitShape> last;
        std::vector<HitShape> earlier;
    };

    void Hold(Direction direction, bool fire);

    // By owner; looked up only, never walked, so the keys' order does not matter.
    std::unordered_map<const Character*, Seen> seen_;
    std::array<bool, 256> held_{};
    int frame_ = 0;
};
