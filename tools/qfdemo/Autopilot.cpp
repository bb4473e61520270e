#include "Autopilot.h"

#include "Data/TextIds.h"
#include "Data/TextTable.h"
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

// The first action's key (the volley; the continue prompt's confirm).
constexpr int kFireKey = 0x58;
// Pixels a frame at full tilt, as the keyboard gives it, per axis.
constexpr float kFullStep = 5.0f;
// A slow trap holding the ship halves its step.
constexpr float kTrapSlowdown = 0.5f;
constexpr int kLookAhead = 24;
// A plan holds its first direction this long and its second for the rest of the look-ahead: one
// turn is enough to slip out of a corner that a straight line runs into.
constexpr int kFirstMoveFrames = 6;
// The aim is judged where the ship is after this many frames, so that it settles instead of
// overshooting.
constexpr int kAimFrames = 4;
// How near (beyond a threat's reach) counts as danger, and how much danger outweighs the aim.
constexpr float kClearance = 14.0f;
constexpr float kDangerWeight = 40.0f;
// A touch outweighs any crowding: the cost of the deepest clearance breach many times over.
constexpr float kTouchCost = kClearance * kClearance * 50.0f;
// Half the side of the ship's hit box, with a pixel to spare.
constexpr float kShipHalf = 3.0f;
// The ship stays on the left of the field, where it sees what comes.
constexpr float kHomeX = 110.0f;
constexpr float kAheadMin = 30.0f;
// A hit area that reaches further than this from its owner is judged by its shapes.
constexpr float kWideReach = 40.0f;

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

// A shape carried on: its points now and their movement a frame.
struct MovingShape {
    std::int32_t type = kHitNone;
    int count = 0;
    HitPoint points[8];
    HitPoint moves[8];
    float radius = 0.0f;
};

float SegmentDistance(float px, float py, const HitPoint& a, const HitPoint& b) {
    const float ex = b.x - a.x;
    const float ey = b.y - a.y;
    const float length = ex * ex + ey * ey;
    const float s = length > 0.0f ? std::clamp(((px - a.x) * ex + (py - a.y) * ey) / length, 0.0f, 1.0f) : 0.0f;
    return std::hypot(a.x + s * ex - px, a.y + s * ey - py);
}

// How far (x, y) is outside the shape carried on `t` frames; 0 inside.
float ShapeGap(const MovingShape& shape, float x, float y, float t) {
    if (shape.type == kHitCircle) {
        const HitPoint& c = shape.points[0];
        return std::max(0.0f, std::hypot(c.x + shape.moves[0].x * t - x, c.y + shape.moves[0].y * t - y) -
                                  shape.radius);
    }
    HitPoint at[8];
    for (int i = 0; i < shape.count; ++i)
        at[i] = {shape.points[i].x + shape.moves[i].x * t, shape.points[i].y + shape.moves[i].y * t};
    if (PointInPolygon(shape.count, x, y, at))
        return 0.0f;
    float gap = std::numeric_limits<float>::max();
    for (int i = 0; i < shape.count; ++i)
        gap = std::min(gap, SegmentDistance(x, y, at[i], at[(i + 1) % shape.count]));
    return gap;
}

// The danger of the ship standing at (x, y) `t` frames ahead.
class DangerField {
public:
    DangerField(const std::vector<Autopilot::Threat>& threats, const std::vector<MovingShape>& shapes)
        : threats_(threats), shapes_(shapes) {}

    float At(float x, float y, int t) const {
        const auto ft = static_cast<float>(t);
        float danger = 0.0f;
        for (const Autopilot::Threat& threat : threats_)
            danger += Cost(std::hypot(threat.x + threat.dx * ft - x, threat.y + threat.dy * ft - y) -
                           threat.radius - kShipHalf);
        for (const MovingShape& shape : shapes_)
            danger += Cost(ShapeGap(shape, x, y, ft) - kShipHalf);
        return danger;
    }

private:
    static float Cost(float gap) {
        if (gap <= 0.0f)
            return kTouchCost;
        return gap < kClearance ? (kClearance - gap) * (kClearance - gap) : 0.0f;
    }

    const std::vector<Autopilot::Threat>& threats_;
    const std::vector<MovingShape>& shapes_;
};

// The area's shapes that can come within `reach` of (x, y) during the look-ahead, carried on.
void CollectShapes(const Autopilot::Area& area, float x, float y, float reach, std::vector<MovingShape>& out) {
    const HitArea::ShapeList& shapes = area.area->Shapes();
    const bool tracked = area.before != nullptr && area.before->size() == shapes.size();
    for (std::size_t k = 0; k < shapes.size(); ++k) {
        const HitShape& shape = shapes[k];
        if (shape.type <= kHitNone || shape.type > kHitPolygon8)
            continue;
        MovingShape moving;
        moving.type = shape.type;
        moving.count = shape.type == kHitCircle ? 1 : std::min(shape.PointCount(), 8);
        moving.radius = shape.type == kHitCircle ? shape.worldPoints[1].x : 0.0f;
        const HitShape* was = tracked && (*area.before)[k].type == shape.type ? &(*area.before)[k] : nullptr;
        float minX = std::numeric_limits<float>::max();
        float minY = minX;
        float maxX = -minX;
        float maxY = -minX;
        bool finite = true;
        for (int i = 0; i < moving.count; ++i) {
            const HitPoint& p = shape.worldPoints[i];
            const HitPoint move = was != nullptr ? HitPoint{p.x - was->worldPoints[i].x, p.y - was->worldPoints[i].y}
                                                 : HitPoint{area.dx, area.dy};
            moving.points[i] = p;
            moving.moves[i] = move;
            const float endX = p.x + move.x * kLookAhead;
            const float endY = p.y + move.y * kLookAhead;
            finite = finite && std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(endX) && std::isfinite(endY);
            minX = std::min({minX, p.x, endX});
            maxX = std::max({maxX, p.x, endX});
            minY = std::min({minY, p.y, endY});
            maxY = std::max({maxY, p.y, endY});
        }
        const float r = moving.radius + reach;
        if (finite && x > minX - r && x < maxX + r && y > minY - r && y < maxY + r)
            out.push_back(moving);
    }
}

float MoveAxis(float from, int direction, float step, float low, float high) {
    return std::clamp(from + step * static_cast<float>(direction), low, high);
}

} // namespace

bool Autopilot::IsWide(const HitArea& area, float x, float y) {
    for (const HitShape& shape : area.Shapes()) {
        if (shape.type == kHitNone)
            continue;
        if (shape.type == kHitCircle) {
            const float reach = std::hypot(shape.worldPoints[0].x - x, shape.worldPoints[0].y - y) +
                                shape.worldPoints[1].x;
            if (reach > kWideReach)
                return true;
            continue;
        }
        const int count = std::min(shape.PointCount(), 8);
        for (int i = 0; i < count; ++i)
            if (std::hypot(shape.worldPoints[i].x - x, shape.worldPoints[i].y - y) > kWideReach)
                return true;
    }
    return false;
}

Autopilot::Direction Autopilot::Choose(float x, float y, float aimX, float aimY, const std::vector<Threat>& threats,
                                       const std::vector<Area>& areas, float step) {
    // Only what can come within reach of the ship during the look-ahead counts.
    const float shipReach = step * std::sqrt(2.0f) * kLookAhead + kShipHalf + kClearance;
    std::vector<Threat> near;
    for (const Threat& threat : threats) {
        const float travel = std::hypot(threat.dx, threat.dy) * kLookAhead;
        if (std::hypot(threat.x - x, threat.y - y) - threat.radius - travel < shipReach)
            near.push_back(threat);
    }
    std::vector<MovingShape> shapes;
    for (const Area& area : areas)
        CollectShapes(area, x, y, shipReach, shapes);
    const DangerField field(near, shapes);
    const auto weight = [](int t) { return static_cast<float>(kLookAhead + 1 - t); };

    Direction best;
    float bestCost = 0.0f;
    bool first = true;
    for (const Direction& d1 : kDirections) {
        float px = x;
        float py = y;
        float lead = 0.0f;
        float aim = 0.0f;
        for (int t = 1; t <= kFirstMoveFrames; ++t) {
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
                qx = MoveAxis(qx, d2.x, step, Player::kMinX, Player::kMaxX);
                qy = MoveAxis(qy, d2.y, step, Player::kMinY, Player::kMaxY);
                rest += field.At(qx, qy, t) * weight(t);
            }
            if (k == 0 || rest < safest)
                safest = rest;
        }
        const float cost = (lead + safest) * kDangerWeight + aim;
        if (first || cost < bestCost) {
            best = d1;
            bestCost = cost;
            first = false;
        }
    }
    return best;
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
    std::vector<Threat> threats;
    std::vector<Area> areas;
    std::vector<std::pair<const Character*, std::vector<HitShape>>> now;
    // Something the ship can touch: its shapes if they reach wide, else a point as large as they
    // are. An owner may sit off the field while its shapes cross it.
    const auto keepClear = [&](const Character& object) {
        const HitArea& area = object.GetHitArea();
        const HitBounds& b = area.Bounds();
        if (IsEmpty(b) || b.maxX < 0.0f || b.minX > 640.0f || b.maxY < 0.0f || b.minY > 480.0f)
            return;
        const plat::Vec3 moved = object.GetScreenDelta();
        const float halfX = 0.5f * (b.maxX - b.minX);
        const float halfY = 0.5f * (b.maxY - b.minY);
        if (std::max(halfX, halfY) > kWideReach || IsWide(area, object.GetX(), object.GetY())) {
            now.emplace_back(&object, std::vector<HitShape>(area.Shapes().begin(), area.Shapes().end()));
            const auto was = std::find_if(before_.begin(), before_.end(),
                                          [&](const auto& entry) { return entry.first == &object; });
            areas.push_back({&area, moved.x, moved.y, was != before_.end() ? &was->second : nullptr});
        } else
            threats.push_back({b.minX + halfX, b.minY + halfY, moved.x, moved.y, std::hypot(halfX, halfY)});
    };
    float aimY = 240.0f;
    float bestAim = 0.0f;
    bool aimed = false;
    for (const Enemy* enemy : session.enemies) {
        if (enemy->IsDead())
            continue;
        keepClear(*enemy);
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
    const bool trapped = Character::GetCounter(Txt(txt::KindSlowTrap)) == 1;
    const float step = kFullStep * (trapped ? kTrapSlowdown : 1.0f);
    Hold(Choose(x, y, kHomeX, aimY, threats, areas, step), true);
    before_ = std::move(now);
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
}
