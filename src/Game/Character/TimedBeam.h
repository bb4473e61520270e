#pragma once
// The thick straight beam bosses fire from a scene node: it charges (a glow with particles
// gathering into it), waits to be fired, fires for a set time with a beam reaching across the
// screen, then fades. Only while firing does it hurt; it leaves items along its length while
// firing and when cancelled. Its owner steers it (Fire, Stop, SetAngle) and kills it.
#include "Game/Character/AttackObject.h"

#include <cstdint>

struct TimedBeamParams {
    // Scene-node ids: where the beam starts (without it the beam does nothing) and, unless -1,
    // where the charge particles come from.
    std::int32_t sourceNode = -1;
    std::int32_t gatherNode = -1;
    // 0xAARRGGBB tint of the beam, its flashes and particles.
    std::uint32_t colour = 0xFF40A0FFu;
    std::int32_t chargeFrames = 60;
    std::int32_t growFrames = 40;
    std::int32_t fireFrames = 340;
    std::int32_t fadeFrames = 80;
    float width = 120.0f;
    float angle = 0.0f;
    // Particle spread = spread factor x width.
    float spreadFactor = 2.5f;
    std::int32_t particleLife = 40;
    std::int32_t particleCount = 80;
    float particleSize = 1.2f;
};

class TimedBeam : public AttackObject {
public:
    enum State : std::int32_t { kCharging = 0, kCharged = 1, kFiring = 2, kFading = 3, kDone = 4 };

    static TimedBeam* Create(const TimedBeamParams& params);
    explicit TimedBeam(const TimedBeamParams& params);
    ~TimedBeam() override;

    bool Update() override;
    void Draw2D() override;
    // While firing: items worth 20 times the usual along the beam; then stops.
    void Vanish() override;
    float GetAngle() override { return params.angle; }

    virtual std::int32_t GetState() const { return state; }
    virtual void SetParams(const TimedBeamParams& p) { params = p; }
    virtual void Stop();
    virtual void Fire();
    virtual void SetAngle(float value) { params.angle = value; }

    // Items every 30 pixels along the beam up to the screen edge; their count.
    std::int32_t DropItemsAlong(std::int32_t n);

    float GetGlow() const { return glow; }
    float GetCurrentWidth() const { return currentWidth; }
    float GetReach() const { return reach; }
    std::int32_t GetStateFrames() const { return stateFrames; }
    std::int32_t GetTrail() const { return trail; }
    const TimedBeamParams& GetParams() const { return params; }

protected:
    void SetTrailElement(std::int32_t mode, float spread, float size);
    void AddBurstAt(float velocityX, float velocityY, float size, std::int32_t life, float angle);
    void AddParticleBurst(std::int32_t mode, float spread, float size, float length);
    void DrawBeam();
    void DrawAimingLine();

    TimedBeamParams params;
    float glow = 0.0f;
    float currentWidth = 0.0f;
    std::int32_t stateFrames = 0;
    std::int32_t beamTexture = -1;
    std::int32_t flareTexture = -1;
    float reach = 0.0f;
    std::int32_t state = kCharging;
    std::int32_t trail = -1;
    bool finishBurst = false;
};
