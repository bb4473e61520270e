#include "Autopilot.h"

#include "Data/TextIds.h"
#include "Data/TextTable.h"
#include "Game/Character/ChargeShot.h"
#include "Game/Character/ChargeWeapon.h"
#include "Game/Character/Enemy.h"
#include "Game/Character/HitArea.h"
#include "Game/Character/Player.h"
#include "Game/GameSession.h"
#include "Platform/KeyboardVk.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace {

// The first action's key (the volley; the continue prompt's confirm) and the second's (the charge).
constexpr int kFireKey = 0x58;
// The second action's key: it charges the weapon, and the ship moves slowly while it charges.
constexpr int kChargeKey = 0x5A;
// Pixels a frame at full tilt, as the keyboard gives it, per axis.
constexpr float kFullStep = 5.0f;
constexpr float kChargingSlowdown = 1.0f / 3.0f;
// A slow trap holding the ship halves its step.
constexpr float kTrapSlowdown = 0.5f;
constexpr int kLookAhead = 24;
// Past the look-ahead a plan's end is judged coarsely at these frames, going on in any one
// direction: a slow wall that sweeps the field closes on a ship long before the look-ahead sees
// it, and only an early start gets round its end.
constexpr int kFarFrames[] = {30, 36, 42, 48};
constexpr int kFarCount = static_cast<int>(std::size(kFarFrames));
constexpr int kFarHorizon = kFarFrames[kFarCount - 1];
constexpr float kFarWeight = 0.5f;
// A plan holds its first direction this long and its second for the rest of the look-ahead: one
// turn is enough to slip out of a corner that a straight line runs into.
constexpr int kFirstMoveFrames = 6;
// The aim is judged where the ship is after this many frames, so that it settles instead of
// overshooting.
constexpr int kAimFrames = 4;
// How near (beyond a threat's reach) counts as danger, and how much danger outweighs the aim.
constexpr float kClearance = 18.0f;
constexpr float kDangerWeight = 40.0f;
// A touch outweighs any crowding: the cost of the deepest clearance breach many times over.
constexpr float kTouchCost = kClearance * kClearance * 50.0f;
// Within this of an edge the ship counts as hemmed in; the weight of that against danger. Behind
// the ship more room is kept: what scrolls in from ahead overruns a ship pressed to the back.
constexpr float kRoomMargin = 48.0f;
constexpr float kBackRoomMargin = 90.0f;
constexpr float kRoomWeight = 3.0f;
// Changing the charge button's state costs this much aim: a tie keeps it.
constexpr float kSwitchCost = 1.0f;
// Half the side of the ship's hit box, with a pixel to spare.
constexpr float kShipHalf = 3.0f;
// The ship stays on the left of the field, where it sees what comes.
constexpr float kHomeX = 110.0f;
constexpr float kAheadMin = 30.0f;
// How far the ship keeps from an enemy on the field that has no shape yet.
constexpr float kShadowRadius = 40.0f;
// The most a point's movement is taken to change a frame (pixels a frame, squared).
constexpr float kMaxBend = 0.5f;
// How far an object may stand from where its last place and movement put it and still be the one
// seen there before.
constexpr float kSameTolerance = 1.0f;

// The charged shot's flight: 120 pixels a second at first, 1200 pixels out after a second, and on
// at that speed.
constexpr float kChargedStartSpeed = 120.0f;
constexpr float kChargedReach = 1200.0f;
constexpr float kFramesPerSecond = 60.0f;
// Where the ship charges against a mark: this far in front of it and off its line, near enough
// that the shot is on the mark before it can slip aside, out of the stream it sends along its line.
constexpr float kStandOffX = 36.0f;
constexpr float kStandOffY = 26.0f;
// The ship begins to charge this near the stand-off point.
constexpr float kSettle = 10.0f;
// How far the ship moves from where the charge began to set the shot's way, and how near the
// shot's line must pass the mark's coming place to let go.
constexpr float kNudge = 12.0f;
constexpr float kLaunchTolerance = 10.0f;
// The volleys' worth against a mark is judged over this many frames.
constexpr int kWatchFrames = 120;

// Stay first, so that a tie keeps the ship where it is.
constexpr Autopilot::Direction kDirections[] = {{0, 0}, {0, -1}, {0, 1},  {-1, 0}, {1, 0},
                                                {-1, -1}, {1, -1}, {-1, 1}, {1, 1}};
constexpr int kDirectionCount = static_cast<int>(std::size(kDirections));

bool OnField(float x, float y) {
    return x > 0.0f && x < 640.0f && y > 0.0f && y < 480.0f;
}

bool IsEmpty(const HitBounds& b) {
    return !(b.minX <= b.maxX && b.minY <= b.maxY);
}

// A shape carried on: its points now, their movement a frame and half their change of movement.
struct MovingShape {
    std::int32_t type = kHitNone;
    int count = 0;
    HitPoint points[8];
    HitPoint moves[8];
    HitPoint bends[8];
    float radius = 0.0f;
    // A circle's growth a frame (an orb swelling); never taken as shrinking.
    float growth = 0.0f;

    // Beyond the look-ahead a point goes straight on as it moves at its end: a turn is not
    // carried on that far.
    HitPoint At(int i, float t) const {
        const float bent = std::min(t, static_cast<float>(kLookAhead));
        const float straight = t - bent;
        return {points[i].x + (moves[i].x + bends[i].x * bent) * bent + (moves[i].x + 2.0f * bends[i].x * bent) * straight,
                points[i].y + (moves[i].y + bends[i].y * bent) * bent + (moves[i].y + 2.0f * bends[i].y * bent) * straight};
    }
};

float SegmentDistance(float px, float py, const HitPoint& a, const HitPoint& b) {
    const float ex = b.x - a.x;
    const float ey = b.y - a.y;
    const float length = ex * ex + ey * ey;
    const float s = length > 0.0f ? std::clamp(((px - a.x) * ex + (py - a.y) * ey) / length, 0.0f, 1.0f) : 0.0f;
    return std::hypot(a.x + s * ex - px, a.y + s * ey - py);
}

// The danger of the ship standing at (x, y) `t` frames ahead. Each shape's points are carried on
// to every frame of the look-ahead once, with the box they span, so that a plan's frame tests only
// the shapes whose box comes near it.
class DangerField {
public:
    explicit DangerField(const std::vector<MovingShape>& shapes) : count_(shapes.size()) {
        frames_.resize(count_ * kSlots);
        for (std::size_t k = 0; k < count_; ++k) {
            const MovingShape& shape = shapes[k];
            for (int slot = 0; slot < kSlots; ++slot) {
                const int t = slot <= kLookAhead ? slot : kFarFrames[slot - kLookAhead - 1];
                Placed& placed = frames_[static_cast<std::size_t>(slot) * count_ + k];
                placed.type = shape.type;
                placed.count = shape.count;
                placed.radius = shape.radius + shape.growth * static_cast<float>(t);
                placed.reach = placed.radius + kShipHalf + kClearance;
                HitBounds& box = placed.box;
                box = kEmptyHitBounds;
                for (int i = 0; i < shape.count; ++i) {
                    const HitPoint p = shape.At(i, static_cast<float>(t));
                    placed.points[i] = p;
                    box.minX = std::min(box.minX, p.x);
                    box.maxX = std::max(box.maxX, p.x);
                    box.minY = std::min(box.minY, p.y);
                    box.maxY = std::max(box.maxY, p.y);
                }
            }
        }
    }

    bool Empty() const { return count_ == 0; }

    float At(float x, float y, int t) const { return InSlot(x, y, t); }
    // At the far frame `j` (an index of kFarFrames).
    float Far(float x, float y, int j) const { return InSlot(x, y, kLookAhead + 1 + j); }

private:
    static constexpr int kSlots = kLookAhead + 1 + kFarCount;

    float InSlot(float x, float y, int slot) const {
        float danger = 0.0f;
        const Placed* placed = frames_.data() + static_cast<std::size_t>(slot) * count_;
        for (std::size_t k = 0; k < count_; ++k) {
            const Placed& shape = placed[k];
            const HitBounds& box = shape.box;
            if (x < box.minX - shape.reach || x > box.maxX + shape.reach || y < box.minY - shape.reach ||
                y > box.maxY + shape.reach)
                continue;
            const float gap = shape.Gap(x, y) - kShipHalf;
            if (gap <= 0.0f)
                danger += kTouchCost;
            else if (gap < kClearance)
                danger += (kClearance - gap) * (kClearance - gap);
        }
        return danger;
    }

    struct Placed {
        std::int32_t type = kHitNone;
        int count = 0;
        float radius = 0.0f;
        float reach = 0.0f;
        HitBounds box;
        HitPoint points[8];

        // How far (x, y) is outside the shape; 0 inside.
        float Gap(float x, float y) const {
            if (type == kHitCircle)
                return std::max(0.0f, std::hypot(points[0].x - x, points[0].y - y) - radius);
            if (PointInPolygon(count, x, y, points))
                return 0.0f;
            float gap = std::numeric_limits<float>::max();
            for (int i = 0; i < count; ++i)
                gap = std::min(gap, SegmentDistance(x, y, points[i], points[(i + 1) % count]));
            return gap;
        }
    };

    std::size_t count_;
    std::vector<Placed> frames_;
};

const HitShape* SameShape(const std::vector<HitShape>* shapes, std::size_t count, std::size_t k, std::int32_t type) {
    if (shapes == nullptr || shapes->size() != count || (*shapes)[k].type != type)
        return nullptr;
    return &(*shapes)[k];
}

// The area's shapes that can come within `reach` of (x, y) during the look-ahead, carried on.
void CollectShapes(const Autopilot::Area& area, float x, float y, float reach, std::vector<MovingShape>& out) {
    const HitArea::ShapeList& shapes = area.area->Shapes();
    for (std::size_t k = 0; k < shapes.size(); ++k) {
        const HitShape& shape = shapes[k];
        if (!shape.Testable())
            continue;
        MovingShape moving;
        moving.type = shape.type;
        moving.count = shape.type == kHitCircle ? 1 : std::min(shape.PointCount(), 8);
        moving.radius = shape.type == kHitCircle ? shape.worldPoints[1].x : 0.0f;
        const HitShape* was = SameShape(area.before, shapes.size(), k, shape.type);
        if (was != nullptr && shape.type == kHitCircle)
            moving.growth = std::max(0.0f, moving.radius - was->worldPoints[1].x);
        const HitShape* before = was != nullptr ? SameShape(area.earlier, shapes.size(), k, shape.type) : nullptr;
        float minX = std::numeric_limits<float>::max();
        float minY = minX;
        float maxX = -minX;
        float maxY = -minX;
        for (int i = 0; i < moving.count; ++i) {
            const HitPoint& p = shape.worldPoints[i];
            moving.points[i] = p;
            moving.moves[i] = {area.dx, area.dy};
            if (was != nullptr)
                moving.moves[i] = {p.x - was->worldPoints[i].x, p.y - was->worldPoints[i].y};
            if (before != nullptr) {
                const HitPoint& q = was->worldPoints[i];
                const HitPoint& r = before->worldPoints[i];
                HitPoint bend{0.5f * (p.x - 2.0f * q.x + r.x), 0.5f * (p.y - 2.0f * q.y + r.y)};
                // A point that swings harder than anything flown is a projection's jump, not a turn.
                const float size = std::hypot(bend.x, bend.y);
                if (size > kMaxBend)
                    bend = {bend.x * kMaxBend / size, bend.y * kMaxBend / size};
                moving.bends[i] = bend;
            }
            for (const float t : {0.0f, 0.5f * kLookAhead, static_cast<float>(kLookAhead), static_cast<float>(kFarHorizon)}) {
                const HitPoint at = moving.At(i, t);
                minX = std::min(minX, at.x);
                maxX = std::max(maxX, at.x);
                minY = std::min(minY, at.y);
                maxY = std::max(maxY, at.y);
            }
        }
        const float r = moving.radius + moving.growth * kFarHorizon + reach;
        const bool finite = std::isfinite(minX) && std::isfinite(maxX) && std::isfinite(minY) && std::isfinite(maxY);
        if (finite && x > minX - r && x < maxX + r && y > minY - r && y < maxY + r)
            out.push_back(moving);
    }
}

float MoveAxis(float from, int direction, float step, float low, float high) {
    return std::clamp(from + step * static_cast<float>(direction), low, high);
}

// The step of every look-ahead frame for a plan that holds the charge button or lets it go.
using Steps = std::array<float, kLookAhead + 1>;
Steps PaceSteps(const Autopilot::Pace& pace, bool slow) {
    Steps steps{};
    for (int t = 1; t <= kLookAhead; ++t) {
        const bool slowed = slow ? t > pace.slowAfter : t <= pace.slowFor;
        steps[static_cast<std::size_t>(t)] = pace.step * (slowed ? kChargingSlowdown : 1.0f);
    }
    return steps;
}

// How much the field's edges hem in a ship at (x, y): a ship pressed to an edge has half the ways
// out, and the next wave closes those.
float EdgeCrowding(float x, float y) {
    const auto hemmed = [](float room, float margin) { return room < margin ? (margin - room) * (margin - room) : 0.0f; };
    return (hemmed(x - Player::kMinX, kBackRoomMargin) + hemmed(Player::kMaxX - x, kRoomMargin) +
            hemmed(y - Player::kMinY, kRoomMargin) + hemmed(Player::kMaxY - y, kRoomMargin)) *
           kRoomWeight;
}

// The least danger of a ship at (x, y) at the look-ahead's end going on in one direction at
// `step` over the far frames; it stops counting once past `enough` (unless that is negative).
float FarDanger(const DangerField& field, float x, float y, float step, float enough) {
    float least = 0.0f;
    bool first = true;
    for (const Autopilot::Direction& d : kDirections) {
        float danger = 0.0f;
        for (int j = 0; j < kFarCount && (first || danger < least) && (enough < 0.0f || danger < enough); ++j) {
            const auto run = static_cast<float>(kFarFrames[j] - kLookAhead) * step;
            danger += field.Far(MoveAxis(x, d.x, run, Player::kMinX, Player::kMaxX),
                                MoveAxis(y, d.y, run, Player::kMinY, Player::kMaxY), j) *
                      kFarWeight;
        }
        if (first || danger < least)
            least = danger;
        first = false;
    }
    return least;
}

} // namespace

Autopilot::Direction Autopilot::Choose(float x, float y, float aimX, float aimY, const std::vector<Area>& areas,
                                       const Pace& pace) {
    // Only what can come within reach of the ship during the look-ahead counts.
    const float shipReach = pace.step * std::sqrt(2.0f) * kFarHorizon + kShipHalf + kClearance;
    std::vector<MovingShape> shapes;
    for (const Area& area : areas)
        CollectShapes(area, x, y, shipReach, shapes);
    const DangerField field(shapes);
    // Room to move matters only while something comes.
    const bool crowded = !field.Empty();
    const auto weight = [](int t) { return static_cast<float>(kLookAhead + 1 - t); };

    Direction best;
    float bestCost = 0.0f;
    bool first = true;
    for (const bool slow : {false, true}) {
        if (slow && pace.slowAfter < 0)
            continue;
        const Steps steps = PaceSteps(pace, slow);
        for (const Direction& d1 : kDirections) {
            float px = x;
            float py = y;
            float lead = 0.0f;
            float aim = 0.0f;
            for (int t = 1; t <= kFirstMoveFrames; ++t) {
                const float step = steps[static_cast<std::size_t>(t)];
                px = MoveAxis(px, d1.x, step, Player::kMinX, Player::kMaxX);
                py = MoveAxis(py, d1.y, step, Player::kMinY, Player::kMaxY);
                if (t == kAimFrames)
                    aim = std::fabs(py - aimY) + 0.5f * std::fabs(px - aimX);
                lead += field.At(px, py, t) * weight(t);
            }
            float safest = 0.0f;
            for (int k = 0; k < kDirectionCount; ++k) {
                const Direction& d2 = kDirections[k];
                float qx = px;
                float qy = py;
                float rest = 0.0f;
                for (int t = kFirstMoveFrames + 1; t <= kLookAhead && (k == 0 || rest < safest); ++t) {
                    const float step = steps[static_cast<std::size_t>(t)];
                    qx = MoveAxis(qx, d2.x, step, Player::kMinX, Player::kMaxX);
                    qy = MoveAxis(qy, d2.y, step, Player::kMinY, Player::kMaxY);
                    rest += field.At(qx, qy, t) * weight(t);
                }
                if (crowded && (k == 0 || rest < safest))
                    rest += EdgeCrowding(qx, qy) + FarDanger(field, qx, qy, pace.step, k == 0 ? -1.0f : safest - rest);
                if (k == 0 || rest < safest)
                    safest = rest;
            }
            const float cost = (lead + safest) * kDangerWeight + aim + (slow != pace.holding ? kSwitchCost : 0.0f);
            if (first || cost < bestCost) {
                best = {d1.x, d1.y, slow};
                bestCost = cost;
                first = false;
            }
        }
    }
    return best;
}

float Autopilot::ChargedFlightFrames(float distance) {
    // Along the way: s(t) = v t + 2 (R - v) t^2 + (v - R) t^3 with v the start speed and R the
    // reach (the speed after a second), rising all through the first second.
    const float v = kChargedStartSpeed;
    const float r = kChargedReach;
    const auto along = [&](float t) { return v * t + 2.0f * (r - v) * t * t + (v - r) * t * t * t; };
    if (distance <= 0.0f)
        return 0.0f;
    if (distance >= r)
        return kFramesPerSecond * (1.0f + (distance - r) / r);
    float low = 0.0f;
    float high = 1.0f;
    for (int i = 0; i < 24; ++i) {
        const float mid = 0.5f * (low + high);
        (along(mid) < distance ? low : high) = mid;
    }
    return kFramesPerSecond * high;
}

bool Autopilot::LaunchMeets(float originX, float originY, float x, float y, float markX, float markY,
                            float tolerance, bool reversed) {
    const float sign = reversed ? -1.0f : 1.0f;
    const float dx = sign * (x - originX);
    const float dy = sign * (y - originY);
    const float length = std::hypot(dx, dy);
    if (!(length > 1e-3f))
        return false;
    const float mx = markX - originX;
    const float my = markY - originY;
    const float ahead = (mx * dx + my * dy) / length;
    const float aside = std::fabs(mx * dy - my * dx) / length;
    return ahead > 0.0f && aside <= tolerance;
}

const Enemy* Autopilot::FindMark(const GameSession& session) {
    const Enemy* mark = nullptr;
    for (const Enemy* enemy : session.enemies) {
        if (enemy->IsDead() || !enemy->ShowsCountdown() || !OnField(enemy->GetX(), enemy->GetY()) ||
            IsEmpty(enemy->GetHitArea().Bounds()))
            continue;
        if (mark == nullptr || enemy->GetHitPoints() > mark->GetHitPoints())
            mark = enemy;
    }
    return mark;
}

bool Autopilot::WatchMark(const Enemy* mark) {
    if (mark == nullptr)
        return false;
    if (mark != mark_.enemy.Get())
        mark_ = {mark, 0, mark->GetHitPoints(), false};
    if (mark_.charging)
        return true;
    if (++mark_.frames < kWatchFrames)
        return false;
    // Hit points that rose again were refilled by a revival: the volleys brought it down.
    const std::int32_t now = mark->GetHitPoints();
    if (now <= mark_.hitPoints) {
        const auto lost = static_cast<float>(mark_.hitPoints - now);
        const auto left = static_cast<float>(mark->GetCountdown());
        mark_.charging = lost * left < static_cast<float>(kWatchFrames) * static_cast<float>(now);
    }
    mark_.frames = 0;
    mark_.hitPoints = now;
    return mark_.charging;
}

Autopilot::Aim Autopilot::ChargeAt(const GameSession& session, const Player& player, const Enemy& mark) {
    const float mx = mark.GetX();
    const float my = mark.GetY();
    float side = player.GetY() < my ? -1.0f : 1.0f;
    if (my + side * kStandOffY < Player::kMinY || my + side * kStandOffY > Player::kMaxY)
        side = -side;
    Aim aim{std::clamp(mx - kStandOffX, Player::kMinX, Player::kMaxX),
            std::clamp(my + side * kStandOffY, Player::kMinY, Player::kMaxY), false};
    const ChargeWeapon* weapon = player.Weapon();
    if (weapon == nullptr || !player.IsWeaponUsable())
        return aim;
    const float x = player.GetX();
    const float y = player.GetY();
    if (weapon->IsChargeState(1)) {
        aim.charge = std::hypot(x - aim.x, y - aim.y) < kSettle;
        return aim;
    }
    const ChargeShot* held = weapon->GetShot();
    if (!weapon->IsChargeState(2) || held == nullptr)
        return aim;
    // Charging: the shot leaves from where the charge began.
    const float ox = held->originX;
    const float oy = held->originY;
    aim = {ox, oy, true};
    if (weapon->GetChargeLevel() < 1.0f)
        return aim;
    const plat::Vec3 moving = mark.GetScreenDelta();
    const float flight = ChargedFlightFrames(std::hypot(mx - ox, my - oy)) + 1.0f;
    const float tx = mx + moving.x * flight;
    const float ty = my + moving.y * flight;
    const float length = std::hypot(tx - ox, ty - oy);
    if (!(length > 1e-3f))
        return aim;
    const bool reversed = session.weaponOption != 0;
    const float sign = reversed ? -1.0f : 1.0f;
    aim.x = std::clamp(ox + sign * kNudge * (tx - ox) / length, Player::kMinX, Player::kMaxX);
    aim.y = std::clamp(oy + sign * kNudge * (ty - oy) / length, Player::kMinY, Player::kMaxY);
    aim.charge = !(std::hypot(x - ox, y - oy) >= 0.5f * kNudge &&
                   LaunchMeets(ox, oy, x, y, tx, ty, kLaunchTolerance, reversed));
    return aim;
}

Autopilot::Direction Autopilot::Choose(float x, float y, float aimX, float aimY, const std::vector<Area>& areas) {
    return Choose(x, y, aimX, aimY, areas, Pace{});
}

Autopilot::Pace Autopilot::PaceOf(const Player& player, float step) {
    Pace pace;
    pace.step = step;
    const ChargeWeapon* weapon = player.Weapon();
    const ChargeShot* shot = weapon != nullptr ? weapon->GetShot() : nullptr;
    if (shot == nullptr || !player.IsWeaponUsable())
        return pace;
    // The frames a press waits for: a cooling weapon turns idle once its age passes the cooldown,
    // the press after that starts the charge, and the frame after that moves slowly.
    switch (shot->state) {
    case ChargeShot::kCharging:
        pace.slowAfter = 0;
        pace.slowFor = 1;
        pace.holding = true;
        break;
    case ChargeShot::kIdle:
        pace.slowAfter = 1;
        break;
    case ChargeShot::kRelease:
        pace.slowAfter = static_cast<int>(shot->level * static_cast<float>(ChargeWeapon::kMaxCooldown)) + 2;
        break;
    case ChargeShot::kCooldown:
        pace.slowAfter = std::max(weapon->cooldown - shot->age, 0) + 2;
        break;
    default:
        pace.slowAfter = 1;
        break;
    }
    return pace;
}

void Autopilot::Decide(const GameSession& session) {
    ++frame_;
    const Player* player = session.player;
    if (player == nullptr || player->IsDead()) {
        Hold({}, true);
        return;
    }
    if (session.mode == GameMode::ContinueCountdown) {
        // The prompt takes a press, not a held button.
        Hold({}, frame_ % 2 == 0);
        return;
    }
    const float x = player->GetX();
    const float y = player->GetY();
    std::vector<Area> areas;
    std::unordered_map<const Character*, Seen> seen;
    // Whatever has a shape on the field: an owner may sit off the field while its shapes cross it.
    const auto keepClear = [&](const Character& object) {
        const HitArea& area = object.GetHitArea();
        const HitBounds& b = area.Bounds();
        if (IsEmpty(b) || b.maxX < 0.0f || b.minX > 640.0f || b.maxY < 0.0f || b.minY > 480.0f)
            return;
        const plat::Vec3 moved = object.GetScreenDelta();
        Seen& now = seen[&object];
        now.object = &object;
        now.x = object.GetX();
        now.y = object.GetY();
        now.last.assign(area.Shapes().begin(), area.Shapes().end());
        // An object made where a removed one was is a stranger: it did not come from there.
        const auto was = seen_.find(&object);
        const bool known = was != seen_.end() && was->second.object.Get() == &object &&
                           std::fabs(was->second.x + moved.x - now.x) < kSameTolerance &&
                           std::fabs(was->second.y + moved.y - now.y) < kSameTolerance;
        if (known)
            now.earlier = was->second.last;
        areas.push_back({&area, moved.x, moved.y, known ? &was->second.last : nullptr,
                         known ? &was->second.earlier : nullptr});
    };
    float aimY = 240.0f;
    float bestAim = 0.0f;
    bool aimed = false;
    // An enemy on the field without a shape may take one at any frame (a carrier turning solid
    // as it launches): the ship keeps out from under it.
    std::vector<HitArea> shadows;
    shadows.reserve(session.enemies.size());
    for (const Enemy* enemy : session.enemies) {
        if (enemy->IsDead())
            continue;
        keepClear(*enemy);
        if (IsEmpty(enemy->GetHitArea().Bounds()) && OnField(enemy->GetX(), enemy->GetY())) {
            HitArea& shadow = shadows.emplace_back();
            shadow.AddShape(0, kHitCircle, 0.0f, 0.0f, kShadowRadius);
            shadow.UpdateWorld(enemy->GetX(), enemy->GetY());
            const plat::Vec3 moved = enemy->GetScreenDelta();
            areas.push_back({&shadow, moved.x, moved.y});
        }
        if (!OnField(enemy->GetX(), enemy->GetY()) || enemy->GetX() < x + kAheadMin)
            continue;
        const float reach = 0.5f * (enemy->GetX() - x) + std::fabs(enemy->GetY() - y);
        if (!aimed || reach < bestAim) {
            aimY = enemy->GetY();
            bestAim = reach;
            aimed = true;
        }
    }
    // While the ship cannot be hurt for the whole look-ahead, what the enemy side fires is nothing
    // to dodge: it holds the aim, also on units that sit behind a screen of their own bullets.
    const bool shielded = player->invulnerableFrames > kLookAhead;
    for (const Character* object : session.enemyObjects)
        if (!shielded && !object->IsDead())
            keepClear(*object);
    float aimX = kHomeX;
    bool charge = false;
    bool marked = false;
    // From hard up the fire round a timed foe makes the close approach cost more lives than it
    // brings: there the volleys alone go on, unless the falls are to be taken.
    const Enemy* mark =
        closeAlways_ || session.difficulty <= kLastCloseDifficulty ? FindMark(session) : nullptr;
    if (WatchMark(mark)) {
        const Aim aim = ChargeAt(session, *player, *mark);
        aimX = aim.x;
        aimY = aim.y;
        charge = aim.charge;
        marked = true;
    }
    const bool trapped = Character::GetCounter(Txt(txt::KindSlowTrap)) == 1;
    const float step = kFullStep * (trapped ? kTrapSlowdown : 1.0f);
    if (marked) {
        // The mark's charge decision holds the button; the ship moves at the speed that gives.
        const ChargeWeapon* weapon = player->Weapon();
        const bool charging = player->IsWeaponUsable() && weapon != nullptr && weapon->IsChargeState(2);
        Pace pace;
        pace.step = step * (charging ? kChargingSlowdown : 1.0f);
        Direction direction = Choose(x, y, aimX, aimY, areas, pace);
        direction.slow = charge;
        Hold(direction, true);
    } else {
        Hold(Choose(x, y, aimX, aimY, areas, PaceOf(*player, step)), true);
    }
    seen_ = std::move(seen);
}

bool Autopilot::Query(int virtualKey) {
    return virtualKey >= 0 && virtualKey < static_cast<int>(held_.size()) && held_[virtualKey];
}

void Autopilot::Hold(Direction direction, bool fire) {
    held_.fill(false);
    held_[plat::kVkLeft] = direction.x < 0;
    held_[plat::kVkRight] = direction.x > 0;
    held_[plat::kVkUp] = direction.y < 0;
    held_[plat::kVkDown] = direction.y > 0;
    held_[kFireKey] = fire;
    held_[kChargeKey] = direction.slow;
}
