/*
 * Paints the screen as two stacked bands that meet at a movable split line. Command starts colour
 * ramps or a split move, Update advances them by one frame, and Draw and GetColorAt read the same
 * ramps and split, so the colour reported for a height follows what is painted there. The middle
 * ramp ends the upper band and begins the lower one, which keeps the join free of a colour step.
 */
#include "Visual/VisualScreenGradient.h"

#include "Data/TextIds.h"
#include "Data/TextTable.h"
#include "Graphics/GraphicsDevice.h"
#include "Graphics/TriangleBatch.h"
#include "Visual/LayerDrawing.h"

#include <cstdlib>
#include <string>

namespace {

// 1 / 255, taking a byte channel to the range 0 to 1.
constexpr float kChannelScale = 0.003921569f;
constexpr std::int32_t kScreenBottom = 480;
constexpr float kScreenWidth = 640.0f;
constexpr std::int32_t kStartTop[3] = {64, 128, 192};
constexpr std::int32_t kStartBottom[3] = {192, 224, 255};

int TokenInt(const VisualCommand& c, std::size_t i) {
    return std::atoi(c[i].c_str());
}

// Both triangles share the diagonal from top left to bottom right and wind the same way. If y1
// lies above y0 the winding flips, which CoversTarget has to allow for.
void AddBand(TriangleBatch& batch, float y0, float y1, const ColorRamp& upper, const ColorRamp& lower) {
    const std::uint32_t a = upper.ToArgb();
    const std::uint32_t b = lower.ToArgb();
    batch.AddTriangle(0.0f, y0, kScreenWidth, y0, kScreenWidth, y1, a, 1.0f, a, 1.0f, b, 1.0f, 0.0f, 0.0f, 0.0f);
    batch.AddTriangle(0.0f, y0, kScreenWidth, y1, 0.0f, y1, a, 1.0f, b, 1.0f, b, 1.0f, 0.0f, 0.0f, 0.0f);
}

// t is not clamped, so a height beyond the edges extends the slope past the end colours.
float Mix(std::int32_t from, std::int32_t to, float t) {
    return static_cast<float>(from) + static_cast<float>(to - from) * t;
}

} // namespace

VisualScreenGradient::VisualScreenGradient(const VisualScriptLine&) {
    groupMask = kVisualGroupStage;
    VisualScreenGradient::Reset();
}

// splitStart and splitTarget can keep old values, because Update does not read them while
// splitDuration is 0. With the split at 0 the upper band is empty, and the middle colour, equal to
// the top one, starts the screen.
void VisualScreenGradient::Reset() {
    topEdge = 0;
    split = 0;
    bottomEdge = kScreenBottom;
    splitDuration = 0;
    splitFrame = 0;
    top.Set(kStartTop[0], kStartTop[1], kStartTop[2]);
    middle.Set(kStartTop[0], kStartTop[1], kStartTop[2]);
    bottom.Set(kStartBottom[0], kStartBottom[1], kStartBottom[2]);
}

bool VisualScreenGradient::Update() {
    if (splitFrame < splitDuration) {
        splitFrame += 1;
        // Weighted mean in 64 bits, so the products cannot overflow. Moving from 100 to 200 over 4
        // frames gives (200 * 1 + 3 * 100) / 4 = 125 first, and the last frame lands exactly on
        // the target. The test above also keeps the divisor above 0.
        split = static_cast<std::int32_t>((std::int64_t{splitTarget} * splitFrame +
                                           std::int64_t{splitDuration - splitFrame} * splitStart) /
                                          splitDuration);
    }
    top.Step();
    middle.Step();
    bottom.Step();
    return true;
}

bool VisualScreenGradient::Draw() {
    RefPtr<TriangleBatch> batch = gGraphicsDevice.GetTriangleBatch(layer);
    AddBand(*batch, static_cast<float>(topEdge), static_cast<float>(split), top, middle);
    AddBand(*batch, static_cast<float>(split), static_cast<float>(bottomEdge), middle, bottom);
    SetLayerDepthTest(false);
    FlushLayer(layer, "t");
    SetLayerDepthTest(true);
    gGraphicsDevice.ClearDepth();
    return true;
}

// A split on either edge still counts as covering: one band is then empty and the other fills the
// whole height.
bool VisualScreenGradient::CoversTarget() const {
    // A split outside the edges turns a band over, and the layer culls it.
    return topEdge <= 0 && bottomEdge >= kScreenBottom && split >= topEdge && split <= bottomEdge;
}

bool VisualScreenGradient::Command(const VisualCommand& command) {
    if (Visual::Command(command))
        return true;
    if (command.size() < 2)
        return false;
    const std::string& key = command[1];
    if (key == Txt(txt::GradientKeyColor)) {
        if (command.size() < 7)
            return false;
        ColorRamp* ramps[3] = {&top, &middle, &bottom};
        const int which = TokenInt(command, 2);
        // An index outside 0 to 2 changes nothing, yet the command still counts as handled.
        if (which >= 0 && which < 3)
            ramps[which]->Start(TokenInt(command, 3), TokenInt(command, 4), TokenInt(command, 5),
                                TokenInt(command, 6));
        return true;
    }
    if (key == Txt(txt::GradientKeySplit)) {
        if (command.size() < 4)
            return false;
        const int frames = TokenInt(command, 2);
        const int y = TokenInt(command, 3);
        splitFrame = 0;
        splitDuration = frames;
        // A move starts from the present split, even halfway through another move, so the line
        // does not jump. A count of 0 or below sets the line at once and ends any move in
        // progress.
        if (frames > 0) {
            splitStart = split;
            splitTarget = y;
        } else {
            split = y;
        }
        return true;
    }
    return false;
}

// A height exactly on the split takes the lower branch with t = 0, the middle colour. With the
// start colours and split 0, y = 240 gives t = 0.5 and red 64 + 128 * 0.5 = 128, returned as about
// 0.5.
void VisualScreenGradient::GetColorAt(Color* out, float y) const {
    if (out == nullptr)
        return;
    const ColorRamp* from = &top;
    const ColorRamp* to = &middle;
    float t = 0.0f;
    if (y < static_cast<float>(split)) {
        // A height above the screen with the split at 0 would divide by zero: the top colour.
        t = split != 0 ? y / static_cast<float>(split) : 0.0f;
    } else {
        from = &middle;
        to = &bottom;
        // With the split on the bottom edge the lower band has no height: the middle colour.
        const std::int32_t span = bottomEdge - split;
        t = span != 0 ? (y - static_cast<float>(split)) / static_cast<float>(span) : 0.0f;
    }
    *out = Color(Mix(from->current[0], to->current[0], t) * kChannelScale,
                 Mix(from->current[1], to->current[1], t) * kChannelScale,
                 Mix(from->current[2], to->current[2], t) * kChannelScale, 1.0f);
}
