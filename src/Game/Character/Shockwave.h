#pragma once
// An expanding sphere of energy: it leaves a node, glides along a spline to a target point,
// swells there to its full radius, holds, collapses and dies, all driven by one track of
// (x, y, radius) by frame. While large it scatters score items within its radius.
#include "Game/Character/AttackObject.h"
#include "Graphics/MotionTrack.h"

#include <cstdint>

struct ShockwaveParams {
    // Node whose screen position is the start point; -1 none.
    std::int32_t sourceNode = -1;
    float startRadius = 6.0f;
    float radius = 100.0f;
    // 0xAARRGGBB: the sphere's vertex colour (its alpha comes from `alpha`) and the burst's colour.
    std::uint32_t colour = 0xFFFF8040u;
    float alpha = 0.6f;
    std::int32_t arriveFrame = 30;
    std::int32_t fullFrame = 50;
    std::int32_t collapseFrame = 150;
    std::int32_t endFrame = 170;
    // Direction and speed of the glide's start.
    float angle = 0.0f;
    float speed = 5.0f;
    float targetX = 320.0f;
    float targetY = 240.0f;
};

class Shockwave : public AttackObject {
public:
    static Shockwave* Create(const ShockwaveParams& params);
    // The sphere's picture into the device's cache, so that the first shockwave of a run does not
    // decode it in its frame.
    static void PreloadTextures();
    explicit Shockwave(const ShockwaveParams& params);
    ~Shockwave() override;

    bool Update() override;
    // Takes the hit shape away and shrinks the sphere to nothing over 30 frames.
    void Vanish() override;

    bool IsCancelled() const { return cancelled; }
    const ShockwaveParams& GetParams() const { return params; }
    // The sphere's mesh and its second instance (scene-node ids).
    std::int32_t GetSphereNode(int k) const { return k == 0 ? sphereNode : sphereCopyNode; }
    // The track's (x, y, radius) at a frame.
    plat::Vec3 TrackAt(float frame) { return track.GetPositionAt(frame); }

    // Rings and segments of the sphere mesh.
    static constexpr int kSphereDivisions = 26;

protected:
    void BuildSphere();

    ShockwaveParams params;
    MotionTrack track;
    std::int32_t sphereNode = -1;
    std::int32_t sphereCopyNode = -1;
    // Degrees per frame about x, y and z.
    float spin[3] = {0.0f, 0.0f, 0.0f};
    plat::Vec3 start;
    bool cancelled = false;
};
