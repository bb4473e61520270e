/*
 * Moves an opacity along a straight line, one frame per Update, and fills the screen with one
 * colour at that opacity. FadeIn, FadeOut and the script keywords set up the line; Draw reads the
 * result.
 */
#include "Visual/VisualFader.h"

#include "Data/TextIds.h"
#include "Data/TextTable.h"
#include "Graphics/GraphicsDevice.h"

#include <cstdlib>

namespace {

std::uint32_t Channel(std::int32_t value) {
    // Read as unsigned, so negatives are large and draw as 255 like anything above.
    const auto u = static_cast<std::uint32_t>(value);
    // The cap keeps a channel from carrying into its neighbour when DrawColor adds the bytes.
    return u < 255u ? u : 255u;
}

} // namespace

VisualFader::VisualFader() {
    groupMask = kVisualGroupInGame;
}

VisualFader::VisualFader(const VisualScriptLine&) : VisualFader() {}

bool VisualFader::Update() {
    // This test also keeps a length of 0 from reaching the division. From 0 to 1 over 4 frames,
    // the first update gives 0.25 and the fourth gives exactly 1.
    if (frame < frames) {
        ++frame;
        alpha =
            startAlpha + (targetAlpha - startAlpha) * static_cast<float>(frame) / static_cast<float>(frames);
    }
    return true;
}

std::uint32_t VisualFader::DrawColor() const {
    return 0xFF000000u + Channel(red) * 65536u + Channel(green) * 256u + Channel(blue);
}

int VisualFader::DrawPercent() const {
    return static_cast<int>(alpha * 100.0f);
}

bool VisualFader::Draw() {
    gGraphicsDevice.FillScreenRgb(DrawColor(), static_cast<float>(DrawPercent()));
    return true;
}

void VisualFader::Reset() {
    frames = 0;
    frame = 0;
    startAlpha = 0.0f;
    targetAlpha = 0.0f;
    alpha = 0.0f;
    red = green = blue = 255;
}

bool VisualFader::FadeIn(std::int32_t n) {
    startAlpha = alpha;
    frames = n;
    frame = 0;
    targetAlpha = 0.0f;
    // Update never steps a fade of length 0, so the end value has to be set here.
    if (n == 0) {
        alpha = 0.0f;
    }
    return true;
}

bool VisualFader::FadeOut(std::int32_t n) {
    startAlpha = alpha;
    frames = n;
    frame = 0;
    targetAlpha = 1.0f;
    if (n == 0) {
        alpha = 1.0f;
    }
    return true;
}

bool VisualFader::Command(const VisualCommand& command) {
    if (command.size() < 2) {
        return false;
    }
    // Base keywords are tried first, so one of them would win over a fader keyword of the same
    // text.
    if (Visual::Command(command)) {
        return true;
    }
    const std::string& keyword = command[1];
    if (keyword == Txt(txt::VisualFaderKeywordColor)) {
        if (command.size() < 5) {
            return false;
        }
        red = std::atoi(command[2].c_str());
        green = std::atoi(command[3].c_str());
        blue = std::atoi(command[4].c_str());
        return true;
    }
    if (keyword == Txt(txt::VisualFaderKeywordUncover)) {
        return command.size() >= 3 && FadeIn(std::atoi(command[2].c_str()));
    }
    if (keyword == Txt(txt::VisualFaderKeywordCover)) {
        return command.size() >= 3 && FadeOut(std::atoi(command[2].c_str()));
    }
    return false;
}
