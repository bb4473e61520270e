#pragma once
// Samples of a motion track laid out as a ribbon: the track lasers and the bullet chains sample
// their path a few times per frame and draw a textured strip through the samples whose first and
// last 8 texels are the caps of a 256-texel picture.
#include "Graphics/BatchVertex.h"
#include "Platform/GfxMath.h"

#include <cstdint>
#include <vector>

class MotionTrack;

struct TrackSample {
    float x = 0.0f;
    float y = 0.0f;
    // The track's velocity made unit length, and that turned: (tangentY, -tangentX).
    float tangentX = 0.0f;
    float tangentY = 0.0f;
    float normalX = 0.0f;
    float normalY = 0.0f;
    // Length of the polyline from the first sample to this one.
    float arcLength = 0.0f;
    float time = 0.0f;
    // The velocity was too short for a direction; tangent and normal are not set.
    std::uint8_t degenerate = 0;
};

// Velocities at most this long give no direction.
inline constexpr float kTrackDirectionEpsilon = 1.1920929e-6f;

// `count` samples at times start, start + step, ...; every position moved by `offset`. `out` keeps
// its storage.
void SampleTrack(MotionTrack& track, float start, float step, std::int32_t count, const plat::Vec3& offset,
                 std::vector<TrackSample>& out);

// The texture u of a point `arcLength` along a ribbon `totalLength` long on a picture
// `textureWidth` texels wide: the first and last 8 pixels map to the caps, the middle 240 texels
// stretch over the rest; while the ribbon still grows (`fullyOut` false) the head cap is not kept.
float RibbonU(float arcLength, float totalLength, float textureWidth, bool fullyOut);

struct RibbonLook {
    float width = 16.0f;
    float textureWidth = 256.0f;
    // Texture v of the second vertex of each pair (the first has 0).
    float v1 = 1.0f;
    bool fullyOut = true;
};

// Two vertices per sample, either side of it by half the width along its normal, coloured 0; a
// degenerate sample repeats the pair before it (the first one puts both at its point).
void BuildRibbon(const std::vector<TrackSample>& samples, const RibbonLook& look,
                 std::vector<TexturedVertex>& out);
