#include "Game/ShotTargets.h"

#include "Game/Character/Enemy.h"
#include "Graphics/SceneNode.h"

#include <cassert>
#include <iterator>

ShotTargets::ShotTargets() {
    // Enough for the densest fights: a frame's searches then allocate nothing.
    enemies_.reserve(kReserved);
    grid_.Reserve(kReserved, kReserved * 16);
}

ShotTargets::Stamp ShotTargets::Now(const ObjectList<Enemy>& enemies) {
    return {SceneNode::PlacementRevision(), HitArea::ShapeRevision(), Character::TargetMoves(), enemies.size()};
}

void ShotTargets::Take(Enemy* enemy) {
    // The test would bring the area up to date first; doing it now gives the same points.
    enemy->UpdateHitArea();
    enemies_.push_back(enemy);
    grid_.Add(enemy->GetHitArea().Bounds());
}

void ShotTargets::Begin(const ObjectList<Enemy>& enemies) {
    enemies_.clear();
    grid_.Clear();
    for (Enemy* enemy : enemies)
        Take(enemy);
    grid_.Build();
    last_ = enemies.empty() ? enemies.end() : std::prev(enemies.end());
    stamp_ = Now(enemies);
}

bool ShotTargets::Refresh(const ObjectList<Enemy>& enemies) {
    if (Now(enemies) == stamp_)
        return false;
    for (std::uint32_t i = 0; i < Size(); ++i) {
        Enemy* enemy = enemies_[i];
        enemy->UpdateHitArea();
        const HitBounds& box = enemy->GetHitArea().Bounds();
        if (!SameBounds(box, grid_.Box(i)))
            grid_.Move(i, box);
    }
    // Objects join a list at its end and leave it only between passes.
    assert(enemies.size() >= enemies_.size());
    if (enemies.size() > enemies_.size()) {
        auto it = enemies_.empty() ? enemies.begin() : std::next(last_);
        for (; it != enemies.end(); ++it)
            Take(*it);
        last_ = std::prev(enemies.end());
    }
    stamp_ = Now(enemies);
    return true;
}

void ShotTargets::Find(const HitBounds& box, std::uint32_t first, std::vector<std::uint32_t>& out) {
    grid_.Find(box, first, out);
}
