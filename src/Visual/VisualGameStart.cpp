/*
 * Turns a page number, cursors and glow levels into four panels that fade in and out. The setters
 * store what to show, Update counts the page's frames and moves the glows, and Draw asks
 * PanelVisibility how open each panel is. Reset has to run before anything appears, because it
 * fetches the two batches the draw helpers fill. With an owner attached, its row and difficulty
 * pick the layouts and help texts, while the visual's own row and choices pick the glows and
 * highlighted items, so both sides must be kept in step.
 */
#include "Visual/VisualGameStart.h"

#include "Data/TextIds.h"
#include "Data/TextTable.h"
#include "Graphics/FontSet.h"
#include "Graphics/ReadableText.h"
#include "Graphics/GraphicsDevice.h"
#include "Graphics/LineBatch.h"
#include "Graphics/SpriteBatch.h"
#include "Graphics/TriangleBatch.h"
#include "Visual/AppView.h"
#include "Visual/SettingsView.h"
#include "Visual/VisualManager.h"
#include "Visual/VisualSystemBG.h"

#include <algorithm>
#include <cmath>

namespace {

// A glow needs 15 frames to cross from 0 to 1, while a panel fades in 10.
constexpr float kGlowStep = 1.0f / 15.0f;
constexpr float kFadeStep = 0.1f;
constexpr int kLockLayer = 0;
constexpr int kCaptionFont = 4;
constexpr std::uint32_t kRed = 0xFF0000;
// The lock caption on its red badge: a pale red that reads on it.
constexpr std::uint32_t kLockText = 0xFFB0B0;
// The summary's right column: the items are 150 wide, so their centres stay 75 inside the edge,
// and a pixel more for the snap to whole screen pixels.
constexpr float kSummaryRightX = 564.0f;
// The practice stages' column on the item sheet.
constexpr float kStageItemsX = 150.0f;
constexpr float kStageItemsY = 192.0f;
constexpr float kNoLimit = 1.0e9f;

// Frame 3 gives 0.3; frame 10 and later stay at 1. Right after SetPage the count is 0, so the
// panel starts invisible.
float FadeIn(int frames) {
    return std::min(1.0f, kFadeStep * static_cast<float>(frames));
}

float FadeOut(int frames) {
    return std::max(0.0f, 1.0f - kFadeStep * static_cast<float>(frames));
}

// Moves the current entry towards 1 and the others towards 0, so old and new cross over: five
// frames after a change they stand near 0.67 and 0.33. An index outside the array lets all of them
// fade out.
void MoveGlows(float* glows, int count, int current) {
    for (int i = 0; i < count; ++i) {
        const float target = i == current ? 1.0f : 0.0f;
        // A glow already at its target takes the downward branch here; the snap below is what
        // keeps it from flickering.
        const float g = glows[i] < target ? glows[i] + kGlowStep : glows[i] - kGlowStep;
        // The tolerance absorbs the rounding of fifteen float steps, so that 15 frames always arrive.
        glows[i] = std::clamp(std::fabs(glows[i] - target) <= kGlowStep * 1.001f ? target : g, 0.0f, 1.0f);
    }
}

void SnapGlows(float* glows, int count, int current) {
    for (int i = 0; i < count; ++i) {
        glows[i] = i == current ? 1.0f : 0.0f;
    }
}

// Indices read from settings or scenes may lie outside the tables they pick from.
int Clamp(int value, int count) {
    // The count must be at least 1. With 4 entries, -1 becomes 0 and 9 becomes 3.
    return std::clamp(value, 0, count - 1);
}

} // namespace

VisualGameStart::VisualGameStart() {
    groupMask = 0;
    // The settings override is still null during construction, so the language comes from the
    // program's settings, or is English without any. The sheets are chosen once, so a later
    // language change needs a new instance.
    const SettingsView* s = Config();
    const bool english = s == nullptr || s->English();
    // The item names and the summary's caption are words too: all three sheets follow the language.
    summaryTexture = gGraphicsDevice.LoadTextureSharpAlpha(
        Txt(english ? txt::VisualGameStartSummaryPictureEn : txt::VisualGameStartSummaryPictureJa), true);
    itemTexture = gGraphicsDevice.LoadTextureSharpAlpha(
        Txt(english ? txt::VisualGameStartItemPictureEn : txt::VisualGameStartItemPictureJa), true);
    descriptionTexture = gGraphicsDevice.LoadTextureSharpAlpha(
        Txt(english ? txt::VisualGameStartTextPictureEn : txt::VisualGameStartTextPictureJa), true);
}

VisualGameStart::~VisualGameStart() {
    for (TextureSlot slot : {summaryTexture, itemTexture, descriptionTexture}) {
        // A negative slot means no texture is held, so there is nothing to give back.
        if (slot >= 0) {
            gGraphicsDevice.ReleaseTexture(slot);
        }
    }
}

const SettingsView* VisualGameStart::Config() const {
    return settings != nullptr ? settings : TheAppView().ProgramSettings();
}

VisualSystemBG* VisualGameStart::Backdrop() const {
    if (backdrop != nullptr) {
        return backdrop;
    }
    // The cast yields null when the visual found is of another type, so callers check the result.
    // Nothing is cached; the lookup repeats on each call.
    return dynamic_cast<VisualSystemBG*>(gVisualManager.Find(Txt(txt::VisualNameSystemBG)));
}

int VisualGameStart::SceneRow() const {
    return Clamp(owner != nullptr ? owner->Row() : row, kRows);
}

int VisualGameStart::SceneDifficulty() const {
    return Clamp(owner != nullptr ? owner->GameMode() : choiceA, kChoicesA);
}

bool VisualGameStart::PracticeLocked() const {
    return owner != nullptr && owner->FirstTime();
}

int VisualGameStart::PracticeItems(int difficulty) const {
    // Without settings the count is 0, which the clamp raises to 1; a count of 12 would be cut to
    // 8, the size of the glow array.
    const SettingsView* s = Config();
    const int count = s != nullptr ? s->BestStageOf(Clamp(difficulty, kChoicesA)) : 0;
    return std::clamp(count, 1, kChoicesB);
}

// Returns to the opening page and first row, but brings back the last difficulty and stage from
// the settings. The glows snap so that the restored choices do not animate in.
void VisualGameStart::Reset() {
    row = 0;
    page = 0;
    previousPage = 0;
    pageFrames = 0;
    const SettingsView* s = Config();
    choiceA = s != nullptr ? Clamp(s->LastGameMode(), kChoicesA) : 0;
    choiceB = s != nullptr ? Clamp(s->LastPracticeStage(), kChoicesB) : 0;
    SnapGlows(rowGlow, kRows, 0);
    SnapGlows(choiceAGlow, kChoicesA, choiceA);
    SnapGlows(choiceBGlow, kChoicesB, choiceB);
    // Both batches come from the backdrop's layer.
    sprites = gGraphicsDevice.GetSpriteBatch(VisualSystemBG::kLayer);
    triangles = gGraphicsDevice.GetTriangleBatch(VisualSystemBG::kLayer);
}

void VisualGameStart::SetRow(std::int32_t value) {
    row = value;
}

void VisualGameStart::SetChoiceA(std::int32_t value, bool snap) {
    choiceA = value;
    if (snap) {
        // Without the snap, the following updates carry the glow to the new choice.
        SnapGlows(choiceAGlow, kChoicesA, value);
    }
}

void VisualGameStart::SetChoiceB(std::int32_t value, bool snap) {
    choiceB = value;
    if (snap) {
        SnapGlows(choiceBGlow, kChoicesB, value);
    }
}

void VisualGameStart::SetPage(std::int32_t value) {
    // Setting the same page again restarts its clock but keeps previousPage, so the fade that
    // opened the page plays again.
    pageFrames = 0;
    if (value != page) {
        previousPage = page;
        page = value;
    }
}

bool VisualGameStart::Update() {
    ++pageFrames;
    // Update 11 on the opening page gives 11/55 = 0.2. Any other page, or a later frame, shows the
    // strip in full.
    const float v = page == kPageOpening && pageFrames <= kTitleFrames
                        ? static_cast<float>(pageFrames) / static_cast<float>(kTitleFrames)
                        : 1.0f;
    if (VisualSystemBG* bg = Backdrop()) {
        bg->SetPanelStyle(0, v);
    }
    MoveGlows(rowGlow, kRows, row);
    MoveGlows(choiceAGlow, kChoicesA, choiceA);
    MoveGlows(choiceBGlow, kChoicesB, choiceB);
    return true;
}

float VisualGameStart::PanelVisibility(Panel panel, int page, int previousPage, int frames, int sceneRow) {
    switch (panel) {
    case Panel::GameKind:
        if (page == kPageOpening) {
            return 0.0f;
        }
        return page == kPageRow && previousPage == kPageOpening ? FadeIn(frames) : 1.0f;
    case Panel::Difficulty:
        if (page == kPageChoiceA && previousPage == kPageRow) {
            return FadeIn(frames);
        }
        if (page == kPageRow && previousPage == kPageChoiceA) {
            return FadeOut(frames);
        }
        // Pages above 5, such as kPageCancelled, hide this panel at once without a fade; the game
        // kind panel stays visible there.
        return page == kPageOpening || page == kPageRow || page > 5 ? 0.0f : 1.0f;
    case Panel::Practice:
        // Row 2 is the one that has a stage to choose, so for other rows this panel stays closed
        // on all pages.
        if (sceneRow != 2) {
            return 0.0f;
        }
        if (page == kPageChoiceB && previousPage == kPageChoiceA) {
            return FadeIn(frames);
        }
        // Confirm can return straight to choice A, in which case this panel and the summary fade
        // out together.
        if (page == kPageChoiceA && (previousPage == kPageChoiceB || previousPage == kPageConfirm)) {
            return FadeOut(frames);
        }
        return page == kPageOpening || page == kPageRow || page == kPageChoiceA || page > 5 ? 0.0f : 1.0f;
    case Panel::Summary:
        if (page == kPageConfirm && (previousPage == kPageChoiceA || previousPage == kPageChoiceB)) {
            return FadeIn(frames);
        }
        if ((page == kPageChoiceA || page == kPageChoiceB) && previousPage == kPageConfirm) {
            return FadeOut(frames);
        }
        return page == kPageOpening || page == kPageRow || page == kPageChoiceA || page == kPageChoiceB ||
                       page > 5
                   ? 0.0f
                   : 1.0f;
    }
    return 0.0f;
}

float VisualGameStart::PanelVisibility(Panel panel) const {
    return PanelVisibility(panel, page, previousPage, pageFrames, SceneRow());
}

void VisualGameStart::DrawItems(int count, int highlighted, const float* glows, float v, float regionX,
                                float regionY, float x, float y, float stepX, float stepY) const {
    const auto drawOne = [&](int j) {
        const float h = glows[j];
        // The square root lets most of the growth happen early: a glow of 0.25 already gives a =
        // 0.95, halfway from 0.9 to 1.
        const float a = std::sqrt(h) * 0.1f + 0.9f;
        const float fj = static_cast<float>(j);
        // Items are stacked 40 pixels apart on the sheet, and 75, 20 is the middle of one.
        // Practice item 2 therefore starts at 192 + 80 = 272.
        const TextureRegion region(itemTexture, regionX, regionY + 40.0f * fj, 150.0f, 40.0f, 75.0f, 20.0f);
        gFontSet.DrawTextPicture(region, x + stepX * fj, y + stepY * fj, a * (0.2f * v + 0.8f), a * v,
                                 0.4f * h + 0.6f, kColorWhite, "game start item");
    };
    for (int j = 0; j < count; ++j) {
        if (j != highlighted) {
            drawOne(j);
        }
    }
    // The highlighted item goes last because neighbours overlap: they are 40 high but placed 30 or
    // 22 apart. An index outside the list highlights nothing.
    if (highlighted >= 0 && highlighted < count) {
        drawOne(highlighted);
    }
}

void VisualGameStart::DrawLock(float x, float y, float alpha) {
    // The plate grows down with its caption's face.
    const float c = ReadableScale(kCaptionFont);
    // The plate is at least 10 high: a line height of 14 gives 16, and one of 6 gives 10.
    const float bottom = y + std::max(10.0f, gFontSet.GetLineHeight(0, kCaptionFont, c) + 2.0f);
    TriangleBatch::FillRectNow(x, y, x + 96.0f, bottom, kRed, 0.3f * alpha, 0.0f);
    LineBatch::DrawRectOutlineNow(x, y, x + 96.0f, bottom, kRed, alpha, 0.0f);
    gFontSet.DrawText(sprites.Get(), x + 5.0f, y + 2.0f, Txt(txt::VisualGameStartLockCaption), kCaptionFont, c, c,
                      0.0f, alpha, kLockText, kNoLimit, kNoLimit);
}

void VisualGameStart::DrawDescription(float left, float top, float right, float bottom, float y, float k,
                                      float alpha, float r, float g, float b) {
    const TextureRegion region = TextureRegion::FromEdges(descriptionTexture, left, top, right, bottom, 0, 0);
    // The text slides left as k rises: x is 60 at 0, 45 at 0.5 and 30 at 1.
    float x = (2.0f - k) * 30.0f;
    // The sprite is added only when NoteTextPicture returns true.
    if (gFontSet.NoteTextPicture(region, x, y, 1.0f, 1.0f, alpha, "game start help")) {
        sprites->AddSprite(region, x, y, 1.0f, 1.0f, 0.0f, alpha, Color(r, g, b, 1.0f), 0, 0.0f);
    }
}

// Marks the 20-pixel gap to the panel on the left, from 190 to 210 or from 400 to 420, with a
// small block and a triangle that touches this panel's edge.
void VisualGameStart::DrawCorner(float left, float v) {
    const std::uint32_t colour = 0xFF000000u | VisualSystemBG::kBlue;
    triangles->AddRect(left - 20.0f, 302.0f, left - 15.0f, 310.0f, colour, 0.25f * v, 0.0f);
    triangles->AddTriangleSolid(left, 310.0f, left - 15.0f, 310.0f, left - 15.0f, 295.0f, colour, 0.25f * v);
}

void VisualGameStart::DrawGameKindPanel(VisualSystemBG* bg) {
    const float v = PanelVisibility(Panel::GameKind);
    if (v <= 0.0f) {
        return;
    }
    if (bg != nullptr) {
        bg->DrawPanel(10, 90, 190, 310, Txt(txt::VisualGameStartCaptionGameKind), v, page == kPageRow);
    }
    DrawItems(kRows, Clamp(row, kRows), rowGlow, v, 210.0f, 0.0f, 92.0f, 180.0f, 8.0f, 30.0f);
    if (PracticeLocked()) {
        // Placed over the practice item, which is index 2 and so drawn at 108, 240.
        DrawLock(65.0f, 234.0f, v);
    }
    if (page == kPageRow) {
        const int r = SceneRow();
        const float fr = static_cast<float>(r);
        // The heading follows the panel's fade, but the name and description follow the row's
        // glow, so they slide in anew when the row changes. Row 1 reads its name from 126 to 139
        // and its description from 140 to 157.
        const float k = rowGlow[r];
        DrawDescription(180, 77, 450, 93, 335, v, v, 1, 1, 1);
        DrawDescription(180, 94 + 32 * fr, 450, 107 + 32 * fr, 370, k, k, 0.25f, 1, 0.25f);
        DrawDescription(180, 108 + 32 * fr, 511, 125 + 32 * fr, 386, k, k, 1, 1, 1);
    }
}

void VisualGameStart::DrawDifficultyPanel(VisualSystemBG* bg) {
    const float v = PanelVisibility(Panel::Difficulty);
    if (v <= 0.0f) {
        return;
    }
    const bool demo = SceneRow() == 0;
    if (bg != nullptr) {
        bg->DrawPanel(210, 90, 400, 310,
                      Txt(demo ? txt::VisualGameStartCaptionDemo : txt::VisualGameStartCaptionDifficulty), v,
                      page == kPageChoiceA);
    }
    DrawCorner(210.0f, v);
    // Row 0 has its own list of two items in another part of the sheet; the other rows share the
    // four difficulties.
    if (demo) {
        DrawItems(2, choiceA, choiceAGlow, v, 0.0f, 120.0f, 292.0f, 150.0f, 8.0f, 30.0f);
    } else {
        DrawItems(kChoicesA, choiceA, choiceAGlow, v, 360.0f, 0.0f, 292.0f, 150.0f, 8.0f, 30.0f);
    }
    if (SceneRow() == 2) {
        const SettingsView* s = Config();
        for (int d = 0; d < kChoicesA; ++d) {
            // A difficulty without a best stage gets a badge, and without settings all four do.
            // The offsets repeat the item steps of 8 and 30, which keeps each badge on its item.
            if (s == nullptr || s->BestStageOf(d) <= 0) {
                DrawLock(247.0f + 8.0f * static_cast<float>(d), 145.0f + 30.0f * static_cast<float>(d), v);
            }
        }
    }
    if (page == kPageChoiceA) {
        // The clamped value is needed here because it indexes the glow array. Difficulty 2 reads
        // its name from 302 to 317 and its description from 318 to 349.
        const int d = SceneDifficulty();
        const float fd = static_cast<float>(d);
        const float k = choiceAGlow[d];
        if (demo) {
            DrawDescription(180, 16 * fd, 511, 16 * fd + 15, 335, k, k, 1, 1, 1);
        } else {
            DrawDescription(180, 189, 450, 205, 335, v, v, 1, 1, 1);
            DrawDescription(180, 206 + 48 * fd, 450, 221 + 48 * fd, 370, k, k, 1, 1, 0.25f);
            DrawDescription(180, 222 + 48 * fd, 511, 253 + 48 * fd, 386, k, k, 1, 1, 1);
        }
    }
}

void VisualGameStart::DrawPracticePanel(VisualSystemBG* bg) {
    const float v = PanelVisibility(Panel::Practice);
    if (v <= 0.0f) {
        return;
    }
    if (bg != nullptr) {
        bg->DrawPanel(420, 90, 625, 310, Txt(txt::VisualGameStartCaptionPractice), v, page == kPageChoiceB);
    }
    DrawCorner(420.0f, v);
    // The list length follows the visual's own choiceA, so changing the difficulty changes how
    // many stages are listed.
    DrawItems(PracticeItems(choiceA), choiceB, choiceBGlow, v, kStageItemsX, kStageItemsY, 505.0f, 130.0f, 6.0f,
              22.0f);
    if (page == kPageChoiceB) {
        DrawDescription(180, 397, 511, 428, 335, v, v, 1, 1, 1);
    }
}

void VisualGameStart::DrawSummary() {
    const float v = PanelVisibility(Panel::Summary);
    if (v <= 0.0f) {
        return;
    }
    const int r = SceneRow();
    const float alpha = 0.8f * v;
    const auto item = [&](float regionX, float regionY, float x, float y) {
        const TextureRegion region(itemTexture, regionX, regionY, 150.0f, 40.0f, 75.0f, 20.0f);
        if (gFontSet.NoteTextPicture(region, x, y, 1.0f, 1.0f, alpha, "game start choice")) {
            sprites->AddSprite(region, x, y, 1.0f, 1.0f, 0.0f, alpha, kColorWhite, 0, 0.0f);
        }
    };
    // The game kind slides in from the left as the summary opens: 465 at 0, 490 at 0.5, 515 at 1.
    const float kindX = 515.0f - 50.0f * (1.0f - v);
    const float fr = static_cast<float>(r);
    const float fa = static_cast<float>(Clamp(choiceA, kChoicesA));
    // Practice lists three choices, at heights 350, 390 and 430; the other kinds list two, at 370
    // and 410, around the same middle of 390.
    if (r == 2) {
        item(210.0f, 40.0f * fr, kindX, 350.0f);
        item(360.0f, 40.0f * fa, 515.0f, 390.0f);
        item(kStageItemsX, kStageItemsY + 40.0f * static_cast<float>(Clamp(choiceB, kChoicesB)), kSummaryRightX,
             430.0f);
    } else {
        item(210.0f, 40.0f * fr, kindX, 370.0f);
        if (r == 0) {
            // The list for row 0 has two entries, so choiceA is clamped to 2 instead of 4; a
            // stored 3 shows the second entry, at 160 on the sheet.
            item(0.0f, 120.0f + 40.0f * static_cast<float>(Clamp(choiceA, 2)), kSummaryRightX, 410.0f);
        } else {
            item(360.0f, 40.0f * fa, kSummaryRightX, 410.0f);
        }
    }
    sprites->AddSprite(TextureRegion::FromEdges(summaryTexture, 0, 110, 214, 133, 107, 11.5f), 515.0f, 390.0f,
                       1.0f, 1.0f, 0.0f, v, kColorWhite, 0, 0.0f);
    if (page == kPageConfirm) {
        DrawDescription(180, 428, 450, 459, 370, v, v, 1, 1, 1);
    }
}

bool VisualGameStart::Draw() {
    // Before the first Reset there are no batches, and the helpers below use them without
    // checking.
    if (!sprites || !triangles) {
        return true;
    }
    VisualSystemBG* bg = Backdrop();
    DrawGameKindPanel(bg);
    DrawDifficultyPanel(bg);
    DrawPracticePanel(bg);
    DrawSummary();
    // The help panel does not depend on the page and is always fully visible when a backdrop
    // exists.
    if (bg != nullptr) {
        bg->DrawPanel(20, 320, 380, 450, Txt(txt::VisualGameStartCaptionHelp), 1.0f, false);
    }
    // The helpers queue sprites and triangles, so drawing comes after all of them. Clearing
    // afterwards keeps this frame's entries from being drawn again in the next.
    sprites->Draw();
    sprites->Clear();
    triangles->Draw();
    triangles->Clear();
    return true;
}
