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
// The ship's surroundings as a probe against wide hit areas, for the clearance.
constexpr float kProbeRadius = 12.0f;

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

// The danger of the ship standing at (x, y) `t` frames ahead.
class DangerField {
public:
    DangerField(const std::vector<Autopilot::Threat>& threats, const std::vector<Autopilot::Area>& areas)
        : threats_(threats), areas_(areas) {
        touchProbe_.AddShape(0, kHitBox, -kShipHalf, -kShipHalf, kShipHalf, kShipHalf);
        nearProbe_.AddShape(0, kHitCircle, 0.0f, 0.0f, kProbeRadius);
    }

    float At(float x, float y, int t) {
        const auto ft = static_cast<float>(t);
        float danger = 0.0f;
        for (const Autopilot::Threat& threat : threats_) {
            const float gap = std::hypot(threat.x + threat.dx * ft - x, threat.y + threat.dy * ft - y) -
                              threat.radius - kShipHalf;
            if (gap <= 0.0f)
                danger += kTouchCost;
            else if (gap < kClearance)
                danger += (kClearance - gap) * (kClearance - gap);
        }
        for (const Autopilot::Area& area : areas_) {
            // The area carried along is the ship carried back against the area as it stands.
            const float px = x - area.dx * ft;
            const float py = y - area.dy * ft;
            touchProbe_.UpdateWorld(px, py);
            if (area.area->HitTest(touchProbe_, false) != kHitNoId) {
                danger += kTouchCost;
                continue;
            }
            nearProbe_.UpdateWorld(px, py);
            if (area.area->HitTest(nearProbe_, false) != kHitNoId)
                danger += kClearance * kClearance;
        }
        return danger;
    }

private:
    const std::vector<Autopilot::Threat>& threats_;
    const std::vector<Autopilot::Area>& areas_;
    HitArea touchProbe_;
    HitArea nearProbe_;
};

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
    std::vector<Area> nearAreas;
    for (const Area& area : areas) {
        const HitBounds& b = area.area->Bounds();
        if (IsEmpty(b))
            continue;
        const float travel = std::hypot(area.dx, area.dy) * kLookAhead + shipReach + kProbeRadius;
        if (x > b.minX - travel && x < b.maxX + travel && y > b.minY - travel && y < b.maxY + travel)
            nearAreas.push_back(area);
    }
    DangerField field(near, nearAreas);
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
        if (std::max(halfX, halfY) > kWideReach || IsWide(area, object.GetX(), object.GetY()))
            areas.push_back({&area, moved.x, moved.y});
        else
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
