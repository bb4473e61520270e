/*
 * Turns a stretch of a motion track into a textured strip in two steps. SampleTrack records
 * points, directions and the running length; BuildRibbon then widens each point into a vertex pair
 * and asks RibbonU where that length falls on the picture. The last sample's running length serves
 * as the total, so samples must stay in path order.
 */
#include "Game/Character/TrackRibbon.h"

#include "Graphics/MotionTrack.h"

#include <cmath>

namespace {

constexpr float kCap = 8.0f;
constexpr float kMiddle = 240.0f;
constexpr float kPictureTexels = 256.0f;

} // namespace

void SampleTrack(MotionTrack& track, float start, float step, std::int32_t count, const plat::Vec3& offset,
                 std::vector<TrackSample>& out) {
    out.clear();
    for (std::int32_t i = 0; i < count; ++i) {
        const float t = start + static_cast<float>(i) * step;
        const plat::Vec3 p = track.GetPositionAt(t) + offset;
        const plat::Vec3 v = track.GetVelocityAt(t);
        TrackSample s;
        s.time = t;
        s.x = p.x;
        s.y = p.y;
        // The first sample keeps length 0.
        if (!out.empty())
            s.arcLength = out.back().arcLength + std::hypot(s.x - out.back().x, s.y - out.back().y);
        const float speed = std::hypot(v.x, v.y);
        if (speed > kTrackDirectionEpsilon) {
            s.tangentX = v.x / speed;
            s.tangentY = v.y / speed;
            s.normalX = s.tangentY;
            s.normalY = -s.tangentX;
        } else {
            s.degenerate = 1;
        }
        out.push_back(s);
    }
}

// On a 256-texel picture a ribbon 100 long has its point at 50 on texel (50 - 8) * 240 / 84 + 8 =
// 128, so u is 0.5. While it still grows, the divisor is 92 and the head ends on texel 248, just
// before the cap.
float RibbonU(float a, float total, float textureWidth, bool fullyOut) {
    float u = 0.0f;
    if (total > 2.0f * kCap) {
        if (a < kCap)
            u = a;
        else if (fullyOut && a > total - kCap)
            u = textureWidth - (total - a);
        else if (fullyOut)
            u = (a - kCap) * kMiddle / (total - 2.0f * kCap) + kCap;
        else
            u = (a - kCap) * kMiddle / (total - kCap) + kCap;
    } else {
        // A ribbon of no length is all tail cap.
        const float f = total > 0.0f ? a / total : 0.0f;
        // Too short for both caps, so each half squeezes into one: at length 10, the point at 2
        // gets texel 1.6 and the point at 8 gets 254.4.
        u = f < 0.5f ? kCap * f : kPictureTexels - kCap * (1.0f - f);
    }
    return textureWidth > 0.0f ? u / textureWidth : 0.0f;
}

void BuildRibbon(const std::vector<TrackSample>& samples, const RibbonLook& look,
                 std::vector<TexturedVertex>& out) {
    out.clear();
    const float total = samples.empty() ? 0.0f : samples.back().arcLength;
    const float half = look.width * 0.5f;
    for (const TrackSample& s : samples) {
        const float u = RibbonU(s.arcLength, total, look.textureWidth, look.fullyOut);
        TexturedVertex a{s.x, s.y, 0.0f, 1.0f, 0u, u, 0.0f};
        TexturedVertex b{s.x, s.y, 0.0f, 1.0f, 0u, u, look.v1};
        if (s.degenerate == 0) {
            // A path going right has normal (0, -1): at width 16 and y 100 the pair lies at y 108
            // and 92.
            a.x -= half * s.normalX;
            a.y -= half * s.normalY;
            b.x += half * s.normalX;
            b.y += half * s.normalY;
        } else if (!out.empty()) {
            const TexturedVertex previousA = out[out.size() - 2];
            const TexturedVertex previousB = out.back();
            a.x = previousA.x;
            a.y = previousA.y;
            b.x = previousB.x;
            b.y = previousB.y;
        }
        out.push_back(a);
        out.push_back(b);
    }
}
