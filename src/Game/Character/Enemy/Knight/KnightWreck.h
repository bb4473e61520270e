#pragma once
// What the Knight's riders share: a minion withdrawn by the Knight takes its damage away in a
// counter, so the next one sent starts with the hit points left; a destroyed one tumbles away from
// the Knight's chest until it bursts.
#include "Platform/GfxMath.h"

#include <cstdint>
#include <string>

class Enemy;

namespace knight {

// Hit points for a minion of `maximum` that comes back after `damageCounter` was taken away.
void RestoreDamage(Enemy& minion, const std::string& damageCounter);
// The damage taken, kept in the counter, and the dead flag without a kill.
void Withdraw(Enemy& minion, const std::string& damageCounter);

class Wreck {
public:
    // Away from the core node at `speed` per frame, turning by the given yaw, pitch and roll each
    // frame. Still when the core is gone or where the wreck is.
    void Start(const Enemy& minion, std::int32_t coreNode, float speed, float yaw, float pitch, float roll);
    // One frame's drift and turn; the drift slows by `decay`.
    void Drift(Enemy& minion, float decay);

    plat::Vec3 Velocity() const { return velocity_; }

private:
    plat::Vec3 velocity_;
    plat::Quat spin_;
};

} // namespace knight
