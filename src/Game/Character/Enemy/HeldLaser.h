#pragma once
// A bending laser an enemy holds with the cue that sounds with it. The session owns the laser and
// deletes it once its dead flag is set; the holder keeps a weak reference, so a laser the session
// cleared away (a stage change) reads as gone, and the holder sets the dead flag itself whenever
// it lets go, so the laser is never stepped with a node id that may have been reused.
#include "Data/ObjectRef.h"
#include "Game/Character/BendingLaser.h"

#include <cstdint>
#include <string>

class Enemy;

class HeldLaser {
public:
    HeldLaser() = default;
    HeldLaser(const HeldLaser&) = delete;
    HeldLaser& operator=(const HeldLaser&) = delete;

    BendingLaser* Get() const { return laser_.Get(); }
    std::int32_t Cue() const { return cue_; }

    // A new laser at the node, a child of the owner, with `chargeCue` started and kept.
    BendingLaser* Make(Enemy& owner, std::int32_t node, const BendingLaserParams& params,
                       const std::string& chargeCue);
    // Ready: fires, and the kept cue gives way to `fireCue`.
    void Fire(Enemy& owner, const std::string& fireCue);
    // The cue fades out over the frames and the laser stops.
    void FadeAndStop(Enemy& owner, std::int32_t frames);
    // Dead flag on the laser and forgotten; the cue stopped too when asked.
    void Drop(Enemy& owner, bool stopCue);
    // What an owner does as it goes: the laser vanishes (its items), then is dropped with its cue.
    void VanishAndDrop(Enemy& owner);
    void StopCue(Enemy& owner);

private:
    ObjectRef<BendingLaser> laser_;
    std::int32_t cue_ = -1;
};
