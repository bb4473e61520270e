#include "Autopilot.h"

#include "Game/Character/Enemy.h"
#include "Game/Character/HitArea.h"
#include "Game/Character/Player.h"
#include "Game/GameSession.h"
#include "Platform/KeyboardVk.h"

#include <algorithm>
#include <cmath>

namespace {

// The first action's key (the volley; the continue prompt's confirm).
constexpr int kFireKey = 0x58;
// Pixels a frame at full tilt, as the keyboard gives it.
constexpr float kStep = 5.0f;
constexpr int kLookAhead = 16;
// A direction is judged held for this many frames and then let go: running along with a shot
// keeps it away only until the edge of the field.
constexpr int kMoveFrames = 8;
// The aim is judged where the ship is after this many frames, so that it settles instead of
// overshooting.
constexpr int kAimFrames = 4;
// How near (beyond a threat's radius) counts as danger, and how much danger outweighs the aim.
constexpr float kClearance = 14.0f;
constexpr float kDangerWeight = 40.0f;
// The ship stays on the left of the field, where it sees what comes.
constexpr float kHomeX = 110.0f;
constexpr float kAheadMin = 30.0f;
constexpr float kMinX = 20.0f;
constexpr float kMaxX = 620.0f;
constexpr float kMinY = 20.0f;
constexpr float kMaxY = 460.0f;
constexpr float kBodyRadius = 24.0f;
constexpr float kShotRadius = 8.0f;
// A hit area that reaches further than this from its owner is judged by its shapes.
constexpr float kWideReach = 40.0f;
// The ship's body as a probe against wide hit areas, with room to spare.
constexpr float kProbeRadius = 12.0f;

// Stay first, so that a tie keeps the ship where it is.
constexpr Autopilot::Direction kDirections[] = {{0, 0}, {0, -1}, {0, 1},  {-1, 0}, {1, 0},
                                                {-1, -1}, {1, -1}, {-1, 1}, {1, 1}};

bool OnField(float x, float y) {
    return x > 0.0f && x < 640.0f && y > 0.0f && y < 480.0f;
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
                                       const std::vector<const HitArea*>& areas) {
    HitArea probe;
    probe.AddShape(0, kHitCircle, 0.0f, 0.0f, kProbeRadius);
    Direction best;
    float bestCost = 0.0f;
    bool first = true;
    for (const Direction& d : kDirections) {
        float px = x;
        float py = y;
        float danger = 0.0f;
        float aim = 0.0f;
        for (int t = 1; t <= kLookAhead; ++t) {
            if (t <= kMoveFrames) {
                px = std::clamp(px + kStep * static_cast<float>(d.x), kMinX, kMaxX);
                py = std::clamp(py + kStep * static_cast<float>(d.y), kMinY, kMaxY);
            }
            if (t == kAimFrames)
                aim = std::fabs(py - aimY) + 0.5f * std::fabs(px - aimX);
            const auto ft = static_cast<float>(t);
            // Nearer frames count more: what is close now cannot be dodged later.
            const auto weight = static_cast<float>(kLookAhead + 1 - t);
            for (const Threat& threat : threats) {
                const float gap = std::hypot(threat.x + threat.dx * ft - px, threat.y + threat.dy * ft - py) -
                                  threat.radius;
                if (gap < kClearance)
                    danger += (kClearance - gap) * (kClearance - gap) * weight;
            }
            if (!areas.empty()) {
                probe.UpdateWorld(px, py);
                for (const HitArea* area : areas)
                    if (area->HitTest(probe, false) != kHitNoId)
                        danger += kClearance * kClearance * weight;
            }
        }
        const float cost = danger * kDangerWeight + aim;
        if (first || cost < bestCost) {
            best = d;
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
    std::vector<const HitArea*> areas;
    float aimY = 240.0f;
    float bestAim = 0.0f;
    bool aimed = false;
    for (const Enemy* enemy : session.enemies) {
        if (enemy->IsDead() || !OnField(enemy->GetX(), enemy->GetY()))
            continue;
        const plat::Vec3 moved = enemy->GetScreenDelta();
        threats.push_back({enemy->GetX(), enemy->GetY(), moved.x, moved.y, kBodyRadius});
        if (IsWide(enemy->GetHitArea(), enemy->GetX(), enemy->GetY()))
            areas.push_back(&enemy->GetHitArea());
        if (enemy->GetX() < x + kAheadMin)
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
    for (const Character* object : session.enemyObjects) {
        if (shielded || object->IsDead())
            continue;
        // A beam's source may sit beyond the field's edge while the beam crosses it.
        if (IsWide(object->GetHitArea(), object->GetX(), object->GetY()))
            areas.push_back(&object->GetHitArea());
        if (!OnField(object->GetX(), object->GetY()))
            continue;
        const plat::Vec3 moved = object->GetScreenDelta();
        threats.push_back({object->GetX(), object->GetY(), moved.x, moved.y, kShotRadius});
    }
    Hold(Choose(x, y, kHomeX, aimY, threats, areas), true);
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
