#pragma once
// A player at the keyboard for demonstration runs: it holds the fire button all the time, lines
// the ship up with the nearest enemy ahead and steers clear of whatever the enemy side puts near
// it. Each frame it tries the nine stick directions at full speed and at the slow speed that
// charging gives, each followed by any of the nine for the rest of a look-ahead, against every hit
// shape of the enemy side carried on as it moved over the last frames, and holds the keys of the
// first move of the safest plan that also keeps room to move and serves the aim. It reads the
// session only; the same run always gives the same keys.
//
// On easy and normal, a timed foe that the volleys cannot wear down before its time is up (one that screens itself
// with a stream of its own shootable drones, or slips out of the line) is taken with the charged
// shot from close by: the ship settles a little off the foe's line and in front of it, charges in
// full there, then nudges the way the shot is to fly and lets go once that line meets the foe
// where it will be. From hard up it goes in close only when told to (a player who takes the falls
// that costs).
#include "Data/ObjectRef.h"
#include "Game/Character/HitShape.h"
#include "Platform/Keyboard.h"

#include <array>
#include <cstdint>
#include <unordered_map>
#include <vector>

class Character;
class Enemy;
class GameSession;
class HitArea;
class Player;

// The hardest difficulty on which the charged shot is taken to a timed foe from close by.
constexpr int kLastCloseDifficulty = 1;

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
    // A stick direction as -1, 0 or 1 per axis, and whether the charge button is held with it.
    struct Direction {
        int x = 0;
        int y = 0;
        bool slow = false;
    };
    // How the charge button sets the ship's speed over the look-ahead. Holding it slows the ship
    // once the charge runs, `slowAfter` frames on (-1: no slow plan is tried); letting it go brings
    // full speed back after the `slowFor` frames the running charge still takes.
    struct Pace {
        float step = 5.0f;
        int slowAfter = -1;
        int slowFor = 0;
        // The button's state now: a tie keeps it.
        bool holding = false;
    };

    // Chooses the keys for the coming frame.
    void Decide(const GameSession& session);
    // Takes the charged shot to a timed foe from close by on every difficulty.
    void GoCloseOnEveryDifficulty(bool close) { closeAlways_ = close; }
    bool Query(int virtualKey) override;

    // The best of the nine directions for a ship at (x, y) moving `pace.step` pixels a frame per
    // axis at full speed, aiming at (aimX, aimY); exposed for tests.
    static Direction Choose(float x, float y, float aimX, float aimY, const std::vector<Area>& areas,
                            const Pace& pace);
    // At full speed, with no slow plans.
    static Direction Choose(float x, float y, float aimX, float aimY, const std::vector<Area>& areas);
    // The pace the ship's charge weapon allows now.
    static Pace PaceOf(const Player& player, float step);

    // The frames a charged shot launched at `distance` pixels takes to get there.
    static float ChargedFlightFrames(float distance);
    // Whether a charged shot from (originX, originY) along the ship's movement to (x, y) passes
    // within `tolerance` of (markX, markY), ahead of it; a weapon that launches against the
    // movement (`reversed`) flies the other way.
    static bool LaunchMeets(float originX, float originY, float x, float y, float markX, float markY,
                            float tolerance, bool reversed);

private:
    // An enemy-side object's place and shapes over the last two decisions. The reference tells the
    // object from one made later at its address: the heap's reuse of addresses is no part of the
    // game, and the same run must give the same keys in any build.
    struct Seen {
        ObjectRef<const Character> object;
        float x = 0.0f;
        float y = 0.0f;
        std::vector<HitShape> last;
        std::vector<HitShape> earlier;
    };

    // Where the ship aims this frame and whether it holds the charge.
    struct Aim {
        float x = 0.0f;
        float y = 0.0f;
        bool charge = false;
    };
    // What the volleys have done to the current mark.
    struct MarkWatch {
        // Null once it is gone, so that a foe made later at its address is watched afresh.
        ObjectRef<const Enemy> enemy;
        int frames = 0;
        std::int32_t hitPoints = 0;
        // The volleys fall short: the charged shot takes over for the rest of its life.
        bool charging = false;
    };

    // The timed foe on the field with the most hit points, if any.
    static const Enemy* FindMark(const GameSession& session);
    // Updates the watch on the mark; true while the charged shot is to bring it down.
    bool WatchMark(const Enemy* mark);
    // The aim and charge against the mark.
    static Aim ChargeAt(const GameSession& session, const Player& player, const Enemy& mark);

    // The charge button follows the direction's `slow`.
    void Hold(Direction direction, bool fire);

    // By owner; looked up only, never walked, so the keys' order does not matter.
    std::unordered_map<const Character*, Seen> seen_;
    MarkWatch mark_;
    std::array<bool, 256> held_{};
    int frame_ = 0;
    bool closeAlways_ = false;
};
