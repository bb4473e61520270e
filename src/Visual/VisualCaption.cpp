/*
 * Picks a strip of rows from a language-dependent sheet by caption number and draws it while one
 * value, reveal, runs from 0 to 1. Command restarts that value, Update advances it, and Draw
 * derives sharpness, height and opacity from it.
 */
#include "Visual/VisualCaption.h"

#include "Data/TextIds.h"
#include "Data/TextTable.h"
#include "Graphics/GraphicsDevice.h"
#include "Graphics/RenderStates.h"
#include "Graphics/SpriteBatch.h"
#include "Visual/AppView.h"
#include "Visual/SettingsView.h"

#include <algorithm>
#include <cstdlib>

namespace {

// Caption n covers sheet rows kRowTable[n] to kRowTable[n + 1].
constexpr int kRowTable[] = {-1, 0, 1, 2, 3, 5, 7, 9, 11, 13, 14, 15, 16, 17, 19, 21, 23, 25, 27, 28, 28};
// 21 entries, so the last number with an end row is 19.
constexpr int kRowTableSize = sizeof kRowTable / sizeof kRowTable[0];
constexpr float kRevealStep = 1.0f / 30.0f;

} // namespace

VisualCaption::VisualCaption() {
    groupMask = kVisualGroupInGame;
    const SettingsView* settings = TheAppView().ProgramSettings();
    // English is also the choice when there are no settings yet.
    const bool english = settings == nullptr || settings->English();
    captionSheet = gGraphicsDevice.LoadTextureSharpAlpha(
        Txt(english ? txt::VisualCaptionSheetEn : txt::VisualCaptionSheetJa), true);
}

VisualCaption::~VisualCaption() {
    if (captionSheet >= 0)
        gGraphicsDevice.ReleaseTexture(captionSheet);
}

void VisualCaption::Reset() {
    captionNumber = 0;
    reveal = 0.0f;
}

bool VisualCaption::Command(const VisualCommand& command) {
    if (Visual::Command(command))
        return true;
    if (command.size() < 3 || command[1] != Txt(txt::VisualCaptionKeyword))
        return false;
    captionNumber = std::atoi(command[2].c_str());
    // Starts the unfolding again, even for the caption already showing.
    reveal = 0.0f;
    return true;
}

bool VisualCaption::Update() {
    if (captionNumber != 0)
        reveal = std::min(reveal + kRevealStep, 1.0f);
    return true;
}

bool VisualCaption::Rows(std::int32_t number, int* first, int* end) {
    // Script numbers outside the table draw nothing rather than read past it.
    if (number < 1 || number + 1 >= kRowTableSize)
        return false;
    *first = kRowTable[number];
    *end = kRowTable[number + 1];
    // Caption 4 gives rows 3 to 5, two rows; caption 19 gives 28 to 28, which is empty and returns
    // false.
    return *end > *first;
}

bool VisualCaption::Draw() {
    int d = 0;
    int e = 0;
    if (!Rows(captionNumber, &d, &e))
        return true;
    RenderStates::SetDepthTest(false);
    // The positive bias picks blurrier mip levels. Halfway, at reveal 0.5, the bias is 1, the
    // height factor 1.5 and the opacity 0.5.
    RenderStates::SetLodBias((1.0f - reveal) * 2.0f);
    const auto rows = static_cast<float>(e - d);
    SpriteBatch::DrawSpriteRectNow(captionSheet, 0.0f, 511.0f, kRowHeight * static_cast<float>(d) + 0.5f,
                                   kRowHeight * static_cast<float>(e), 30.0f, 60.0f, 1.0f, 2.0f - reveal, 0.0f, 0.0f,
                                   7.5f * rows - 0.5f, reveal, kColorWhite, 0.0f);
    // Reset at once, or whatever is drawn next would be blurred.
    RenderStates::SetLodBias(0.0f);
    RenderStates::SetDepthTest(true);
    return true;
}
