#pragma once
// A straight enemy beam from a scene node of its owner, either to a second node or along an angle
// for a length. Its hit segment grows out over 15 frames; when it ends it leaves items along its
// length and fades out over 20 frames, then waits for its owner to kill it.
#include "Game/Character/AttackObject.h"
#include "Graphics/Color.h"

#include <cstdint>

struct LinkBeamParams {
    // Scene-node ids: where the beam starts and, unless -1, where it reaches to.
    std::int32_t sourceNode = -1;
    std::int32_t targetNode = -1;
    // Used without a target node.
    float angle = 0.0f;
    float length = 100.0f;
    Color colour{0.9f, 0.9f, 1.0f, 1.0f};
    float widthScale = 1.0f;
    float lengthScale = 1.0f;
    float width = 16.0f;
    float hitWidth = 12.0f;
    // Items left by End: their value and the distance between them.
    std::int32_t itemWorth = 59;
    float itemStep = 13.0f;
};

class LinkBeam : public AttackObject {
public:
    enum State : std::int32_t { kOn = 0, kEnding = 1, kDone = 2 };

    static LinkBeam* Create(const LinkBeamParams& params);
    explicit LinkBeam(const LinkBeamParams& params);
    ~LinkBeam() override;

    bool Update() override;
    void Draw2D() override;
    void Vanish() override { End(true); }
    float GetAngle() override { return params.angle; }

    virtual void SetParams(const LinkBeamParams& params);
    // While on: items along the beam (when asked), then the fade.
    virtual void End(bool dropItems);
    virtual std::int32_t GetState() const { return state; }

    const LinkBeamParams& GetParams() const { return params; }
    std::int32_t GetStateFrames() const { return stateFrames; }

    static constexpr std::int32_t kGrowFrames = 15;
    static constexpr std::int32_t kFadeFrames = 20;

protected:
    void UpdateHitShape();
    // The growth factor of the first frames.
    float Growth() const;

    LinkBeamParams params;
    std::int32_t state = kOn;
    std::int32_t stateFrames = 0;
    std::int32_t beamTexture = -1;
    std::int32_t flareTexture = -1;
};
