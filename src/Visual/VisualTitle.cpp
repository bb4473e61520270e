/*
 * Steps and draws a title screen on top of the scene played by VisualScene. Update advances two
 * independent counters, the intro transition and the menu fade; the drawing code only reads them
 * and derives positions, blur and opacity from them. Draw goes from back to front: scene, logo and
 * captions, menu, level line. Text goes through the sprite batch of one layer, which is flushed
 * before the blend state is switched, so queued sprites keep the blend they were meant for.
 */
#include "Visual/VisualTitle.h"

#include "Data/TextIds.h"
#include "Data/TextTable.h"
#include "Graphics/FontSet.h"
#include "Graphics/ReadableText.h"
#include "Graphics/GraphicsDevice.h"
#include "Graphics/RenderStates.h"
#include "Graphics/SpriteBatch.h"
#include "Graphics/TriangleBatch.h"
#include "Platform/GlDevice.h"
#include "Visual/AppView.h"
#include "Visual/SettingsView.h"

#include <cstdio>

namespace {

constexpr RenderLayer kLayer = 0;
constexpr int kCaptionFont = 3;
constexpr int kLevelFont = 6;
constexpr std::uint32_t kWhite = 0xFFFFFF;
constexpr std::uint32_t kSecondCaptionColour = 0xC08020;
// Text is not cut at any edge.
constexpr float kNoLimit = 100000.0f;
// Width of each item in the menu picture. It cuts the item out and also places it, so a new
// picture needs matching widths here.
constexpr float kMenuItemWidths[VisualTitle::kMenuItems] = {175.0f, 102.0f, 129.0f, 65.0f};
constexpr float kMenuBlurBias = 1.76f;
// The menu lies over the turning planet and its ring: a dark plate behind it (its left edge
// fading in over a few steps) keeps every item readable, and the items not chosen are drawn sharp
// over their soft glow at this strength.
constexpr float kPlateLeft = 395.0f;
// The fade is 30 pixels wide and lies left of the plate, from x 365 to 395, in six strips of 5
// pixels.
constexpr float kPlateFade = 30.0f;
constexpr float kPlateTop = 198.0f;
constexpr float kPlateBottom = 346.0f;
constexpr float kPlateAlpha = 0.7f;
constexpr int kPlateFadeSteps = 6;
constexpr float kOtherItemAlpha = 0.75f;
constexpr std::int32_t kSlowFrames = 300;

void SetDestBlend(std::uint32_t blend) {
    if (plat::GlDevice* device = gGraphicsDevice.GetDevice())
        device->SetRenderState(plat::GlRenderState::DestBlend, blend);
}

// Clearing after the draw keeps the same sprites from going out again with the batch's next flush.
void DrawAndClear(SpriteBatch& batch) {
    batch.Draw();
    batch.Clear();
}

} // namespace

VisualTitle::VisualTitle(const VisualScriptLine& tokens) : VisualScene(tokens) {
    order = 1000;
    groupMask = 0;
    logoTexture = gGraphicsDevice.LoadTextureSharpAlpha(Txt(txt::VisualTitleLogoFile), false);
    glintTexture = gGraphicsDevice.LoadTextureSharpAlpha(Txt(txt::VisualTitleGlintFile), false);
    // The menu exists in both languages; the settings choose one once.
    const SettingsView* settings = TheAppView().ProgramSettings();
    // Without settings the menu is English.
    const bool english = settings == nullptr || settings->English();
    menuTexture = gGraphicsDevice.LoadTextureSharpAlpha(
        Txt(english ? txt::VisualTitleMenuFileEn : txt::VisualTitleMenuFileJa), false);
}

VisualTitle::~VisualTitle() {
    gGraphicsDevice.ReleaseTexture(logoTexture);
    gGraphicsDevice.ReleaseTexture(glintTexture);
    gGraphicsDevice.ReleaseTexture(menuTexture);
}

// The transition fields are not touched here: a finished intro stays finished until
// StartTransition(-1).
void VisualTitle::Reset() {
    // The scene runs once from 4 s to 25 s; `looping` is left as it is.
    playing = true;
    loopStart = 4.0f;
    loopEnd = 25.0f;
    speed = 0.007f;
    time = 4.0f;
    // Puts the scene at its 4 s pose now, without waiting for the first Update.
    ApplyTime();
    rampFrames = 0;
    menuShown = false;
    menuFade = 0;
}

// Without `immediate` only the target changes and Update moves menuFade one step a frame, so a
// full fade takes 15 frames and a change of mind halfway turns back from the current step.
void VisualTitle::ShowMenu(bool show, bool immediate) {
    menuShown = show;
    if (immediate)
        menuFade = show ? kMenuFadeSteps : 0;
}

void VisualTitle::StartTransition(std::int32_t frames) {
    if (frames == -1) {
        transitionFrames = -1;
        transitionProgress = 0.0f;
        return;
    }
    // Progress stays at 1 after the end, so a finished transition also blocks a new one until -1
    // has cancelled it. Before the first Update progress is still 0, and a second call replaces
    // the first.
    if (transitionProgress > 0.0f)
        return;
    transitionFrames = frames;
    transitionFrame = 0;
    // Update never steps a transition of 0 frames, which also spares it a division by zero, so the
    // end value has to be set here.
    if (frames == 0)
        transitionProgress = 1.0f;
}

void VisualTitle::SlowToStop() {
    rampFrames = kSlowFrames;
    // Taken from the current speed, so that 300 steps add up to exactly minus that speed: from
    // 0.007 each step is about -0.0000233.
    speedStep = speed * (-1.0f / static_cast<float>(kSlowFrames));
}

bool VisualTitle::Update() {
    VisualScene::Update();
    // Stops by itself with progress at exactly 1, and a cancelled transition (-1) never passes
    // this test. Frame 15 of 60 gives 0.25.
    if (transitionFrame < transitionFrames) {
        transitionFrame += 1;
        transitionProgress = static_cast<float>(transitionFrame) / static_cast<float>(transitionFrames);
    }
    if (menuShown) {
        if (menuFade < kMenuFadeSteps)
            menuFade += 1;
    } else if (menuFade > 0) {
        menuFade -= 1;
    }
    return true;
}

bool VisualTitle::Draw() {
    if (owner == nullptr)
        return false;
    VisualScene::Draw();
    DrawOverlay();
    DrawMenu();
    DrawLevelLine();
    return true;
}

void VisualTitle::DrawOverlay() {
    const float p = transitionProgress;
    const Color white = kColorWhite;

    // The two large logo pieces slide together and come into focus.
    const float a = p > 0.9f ? 1.0f : p / 0.9f;
    // At progress 0.45, a is 0.5 and c is 20: the pieces stand at y 402 and 395, closing in on 382
    // and 415 from opposite sides, with a blur bias of 4 and a squeeze of 1.15.
    const float c = (1.0f - a) * 40.0f;
    RenderStates::SetLodBias((1.0f - a) * 8.0f);
    SetDestBlend(plat::kGlBlendInvSrcAlpha);
    const float squeeze = 1.3f - 0.3f * a;
    SpriteBatch::DrawSpriteNow(TextureRegion::FromEdges(logoTexture, 6, 10, 153, 90, 79.5f, 50.0f), 202.0f,
                               382.0f + c, 1.0f, squeeze, 0.0f, a, white, 0.0f);
    SpriteBatch::DrawSpriteNow(TextureRegion::FromEdges(logoTexture, 173, 26, 510, 106, 341.5f, 66.0f),
                               610.0f, 415.0f - c, 1.0f, squeeze, 0.0f, a, white, 0.0f);

    // At progress 0.9, b is 0.5: the piece is half opaque, 10 pixels left of its place and
    // stretched to 1.15.
    const float b = p > 0.8f ? (p - 0.8f) * 5.0f : 0.0f;
    RenderStates::SetLodBias((1.0f - b) * 8.0f);
    SpriteBatch::DrawSpriteNow(TextureRegion::FromEdges(logoTexture, 0, 220, 120, 240, 60.0f, 10.0f),
                               550.0f - (1.0f - b) * 20.0f, 444.0f, 1.3f - 0.3f * b, 1.0f, 0.0f, b, white,
                               0.0f);

    RefPtr<SpriteBatch> batch = gGraphicsDevice.GetSpriteBatch(kLayer);
    DrawAndClear(*batch);
    SetDestBlend(plat::kGlBlendOne);
    RenderStates::SetLodBias(0.0f);

    // The glints grow out of the logo at the very end.
    const float k = p > 0.95f ? 1.0f : (p > 0.9f ? (p - 0.9f) * 20.0f : 0.0f);
    // The glints grow by widening the cut-out, not by fading: at 0.925 the first shows 30 of its
    // 60 columns, and at 0.975 the second shows 67.5 of its 135 rows. The second starts when the
    // first is complete.
    const float e = p > 0.95f ? (p - 0.95f) * 20.0f : 0.0f;
    SpriteBatch::DrawSpriteNow(TextureRegion::FromEdges(glintTexture, 430, 100, 430 + 60 * k, 143, 0, 0),
                               579.0f, 337.0f, 1.0f, 1.0f, 0.0f, 1.0f, white, 0.0f);
    SpriteBatch::DrawSpriteNow(TextureRegion::FromEdges(glintTexture, 490, 100, 506, 100 + 135 * e, 0, 0),
                               599.0f, 293.0f, 1.0f, 1.0f, 0.0f, 1.0f, white, 0.0f);

    const float captionScale = ReadableScale(kCaptionFont);
    gFontSet.DrawText(batch.Get(), 0.0f, 0.0f, Txt(txt::VisualTitleCaption), kCaptionFont, captionScale, captionScale, 0.0f, 1.0f, kWhite,
                      kNoLimit, kNoLimit);
    char version[64];
    std::snprintf(version, sizeof version, Txt(txt::VisualTitleVersionFormat), TheAppView().VersionMajor(),
                  TheAppView().VersionMinor());
    // Continues where the caption before it ended, so no other text may be drawn between the two.
    gFontSet.DrawTextAtPen(batch.Get(), version, kCaptionFont, captionScale, captionScale, 0.0f, 1.0f, kWhite, kNoLimit, kNoLimit);
    const char* second = Txt(txt::VisualTitleSecondCaption);
    // Right-aligned to x 607. Cutting the width to a whole number keeps the start on a whole
    // pixel.
    const float secondX =
        607.0f - static_cast<float>(static_cast<int>(gFontSet.GetTextWidth(second, kCaptionFont, captionScale)));
    // Enlarged, the caption keeps its foot where the small one has it.
    const float secondY = 467.0f - gFontSet.GetLineHeight(0, kCaptionFont, captionScale);
    gFontSet.DrawText(batch.Get(), secondX, secondY, second, kCaptionFont, captionScale, captionScale, 0.0f, p > 0.98f ? 1.0f : 0.0f,
                      kSecondCaptionColour, kNoLimit, kNoLimit);
    // The captions must go out while the blend is still additive; the menu's dark plate then needs
    // the alpha blend set after it.
    DrawAndClear(*batch);
    SetDestBlend(plat::kGlBlendInvSrcAlpha);
}

void VisualTitle::DrawMenu() {
    const float m = static_cast<float>(menuFade) / static_cast<float>(kMenuFadeSteps);
    const int selected = owner->MenuCursor();
    const Color white = kColorWhite;
    const Color highlight(1.0f, 0.75f, 0.75f, 1.0f);

    // Rows of the picture are 30 apart and 23 high: item 2 is cut from 60 to 83. The pivot is the
    // middle of the item's width, so the glow grows evenly to both sides.
    auto item = [this](int i) {
        const float w = kMenuItemWidths[i];
        const float top = 30.0f * static_cast<float>(i);
        return TextureRegion::FromEdges(menuTexture, 0, top, w, top + 23.0f, w / 2.0f, 10.0f);
    };
    // Half the width is added because of the centred pivot. The left edges step back by 10 an
    // item: 450, 440, 430, 420.
    auto itemX = [](int i) { return 450.0f - 10.0f * static_cast<float>(i) + kMenuItemWidths[i] / 2.0f; };
    auto itemY = [](int i) { return 220.0f + 36.0f * static_cast<float>(i); };

    TriangleBatch::FillRectNow(kPlateLeft, kPlateTop, 640.0f, kPlateBottom, 0x000000, kPlateAlpha * m, 0.0f);
    // Dividing by one more than the step count keeps every strip between nothing and the plate:
    // with the menu fully up the alphas run 0.1, 0.2 and so on to 0.6, and the plate follows with
    // 0.7.
    for (int step = 0; step < kPlateFadeSteps; ++step) {
        const float w = kPlateFade / static_cast<float>(kPlateFadeSteps);
        const float x = kPlateLeft - kPlateFade + w * static_cast<float>(step);
        const float a = kPlateAlpha * m * static_cast<float>(step + 1) / static_cast<float>(kPlateFadeSteps + 1);
        TriangleBatch::FillRectNow(x, kPlateTop, x + w, kPlateBottom, 0x000000, a, 0.0f);
    }
    // Every item blurred and a little enlarged, then each sharp on top: the chosen one in full.
    RenderStates::SetLodBias(kMenuBlurBias);
    for (int i = 0; i < kMenuItems; ++i) {
        const bool chosen = i == selected;
        gFontSet.DrawTextPicture(item(i), itemX(i), itemY(i), 1.08f, 1.08f, chosen ? m : 0.3f * m,
                                 chosen ? highlight : white, "title menu glow");
    }
    RenderStates::SetLodBias(0.0f);
    for (int i = 0; i < kMenuItems; ++i) {
        gFontSet.DrawTextPicture(item(i), itemX(i), itemY(i), 1.0f, 1.0f, i == selected ? m : kOtherItemAlpha * m,
                                 white, "title menu item");
    }
    DrawAndClear(*gGraphicsDevice.GetSpriteBatch(kLayer));
}

// Tied to the fade counter but not faded: the line stands at full strength from the menu's first
// fade step until the counter is back at 0.
void VisualTitle::DrawLevelLine() {
    const SettingsView* settings = owner->Records();
    if (menuFade == 0 || settings == nullptr)
        return;
    char line[64];
    std::snprintf(line, sizeof line, Txt(txt::VisualTitleLevelFormat), settings->PlayerLevel());
    RefPtr<SpriteBatch> batch = gGraphicsDevice.GetSpriteBatch(kLayer);
    gFontSet.DrawText(batch.Get(), 0.0f, 464.0f, line, kLevelFont, 1.0f, 1.0f, 0.0f, 1.0f, kWhite, kNoLimit,
                      kNoLimit);
    DrawAndClear(*batch);
}
