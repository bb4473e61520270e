/*
 * Pairs one laser with one sound handle, so that each step of the laser's life, from charging
 * through firing to being let go, can switch the cue with it.
 */
#include "Game/Character/Enemy/HeldLaser.h"

#include "Game/Character/Enemy.h"

BendingLaser* HeldLaser::Make(Enemy& owner, std::int32_t node, const BendingLaserParams& params,
                              const std::string& chargeCue) {
    BendingLaser* laser = BendingLaser::Create(node, params);
    owner.AddChild(laser);
    laser_ = laser;
    StopCue(owner);
    cue_ = owner.PlaySound(chargeCue);
    return laser;
}

void HeldLaser::Fire(Enemy& owner, const std::string& fireCue) {
    BendingLaser* laser = laser_.Get();
    if (laser == nullptr)
        return;
    laser->Fire();
    StopCue(owner);
    cue_ = owner.PlaySound(fireCue);
}

// Neither the reference nor the handle is cleared, so a later Drop still reaches both.
void HeldLaser::FadeAndStop(Enemy& owner, std::int32_t frames) {
    if (cue_ != -1)
        owner.FadeSound(cue_, frames, 0);
    if (BendingLaser* laser = laser_.Get())
        laser->Stop();
}

void HeldLaser::Drop(Enemy& owner, bool stopCue) {
    if (BendingLaser* laser = laser_.Get())
        laser->SetDead();
    laser_.Reset();
    // Otherwise the handle stays in cue_, and a later StopCue can still end the sound.
    if (stopCue)
        StopCue(owner);
}

void HeldLaser::VanishAndDrop(Enemy& owner) {
    if (BendingLaser* laser = laser_.Get())
        laser->Vanish();
    Drop(owner, true);
}

void HeldLaser::StopCue(Enemy& owner) {
    if (cue_ != -1)
        owner.StopSound(cue_);
    cue_ = -1;
}
