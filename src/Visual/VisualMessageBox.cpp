/*
 * Draws the right-hand column of a results screen, where panels appear one after another as a
 * state number rises, above a panel of record icons. Callers move it on with SetState, which
 * restarts the state's frame count; Update advances the counters and hands the title strip's value
 * to the system background, and Draw turns state, frame count and the results fields into panels.
 * The background object draws the panel frames and the stage grid, so without one nothing is
 * drawn. Text, numbers and connectors queue in batches fetched by Reset, and Draw flushes them as
 * its last step.
 */
#include "Visual/VisualMessageBox.h"

#include "Data/TextIds.h"
#include "Data/TextTable.h"
#include "Data/TweakTables.h"
#include "Graphics/Color.h"
#include "Graphics/FontSet.h"
#include "Graphics/ReadableText.h"
#include "Graphics/GraphicsDevice.h"
#include "Graphics/LineBatch.h"
#include "Graphics/SpriteBatch.h"
#include "Graphics/TextureRegion.h"
#include "Graphics/TriangleBatch.h"
#include "Visual/AppView.h"
#include "Visual/SettingsView.h"
#include "Visual/VisualBatches.h"
#include "Visual/VisualManager.h"
#include "Visual/VisualSystemBG.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <string>
#include <vector>

namespace {

constexpr float kNoLimit = 1.0e9f;
// The middle of the panels, which span 410 to 620: (410 + 620) / 2 = 515.
constexpr float kColumnX = 515.0f;
constexpr int kStripStyle = 1;
// The stage grid of the run: tall enough for a row of every stage, up to just under the ticker band.
constexpr float kStagesTop = 80.0f;
constexpr int kTextFont = 4;
constexpr int kNumberFont = 15;
constexpr std::uint32_t kWhite = 0xFFFFFF;
constexpr std::uint32_t kConnectorColour = 0x2040FF;
constexpr std::uint32_t kReplayNameColour = 0x80FF00;
// Red, light enough to read on the panel.
constexpr std::uint32_t kMessageColour = 0xFFA8A8;
// The answer not under the cursor: dimmer, still readable.
constexpr float kOtherAnswer = 0.7f;
// With the registration panel the column needs more room than its usual places give: that panel moves up
// and the closing panel below it, so that none covers another.
constexpr float kRegistrationTop = 205.0f;
// 205 - 245 = -40: the registration panel goes from 245..325 to 205..285, which leaves 15 below
// the header panel's bottom edge at 190.
constexpr float kRegistrationShift = kRegistrationTop - 245.0f;
// 15 below the moved registration panel (285). The closing panel is 60 high, so it ends at 360, 10
// above the records panel at 370.
constexpr float kClosingTopAfterRegistration = 300.0f;
// The pulse advances 2.4 degrees per frame.
constexpr float kPulseStep = 0.0418879f;
constexpr float kIconY = 389.0f;
constexpr float kIconAlpha = 0.85f;
constexpr float kNumberScale = 0.8f;
constexpr float kNumberAlpha = 0.6f;

// States in which the panels open.
constexpr int kHeaderOpens = 2;
// States 3, 4 and 5 share this one panel and only change its contents.
constexpr int kRegistrationOpens = 3;
constexpr int kClosingOpens = 6;
constexpr int kUploadAccepted = 2;
// Values of results.replaySaveResult; any value other than these two shows the header panel's
// third picture.
constexpr int kReplaySaveFailed = 1;
constexpr int kReplaySaved = 2;

// Both the steady tint of a record icon that is not announced and the point the pulse starts from.
const Color kBaseTint(0.2f, 0.7f, 1.0f, 1.0f);

// A name in two lines, broken after the separator nearest its middle (kept whole without one).
std::vector<std::string> SplitNearMiddle(const std::string& name) {
    const size_t middle = name.size() / 2;
    size_t best = std::string::npos;
    // The last character is left out, so a trailing separator never gives an empty second line,
    // and an empty name skips the loop. On equal distance the earlier separator stays. For
    // "AB_CD_EF" the middle is 4; the separators at 2 and 5 lie 2 and 1 away, so 5 wins.
    for (size_t i = 0; i + 1 < name.size(); ++i) {
        if (name[i] == '_' && (best == std::string::npos || (i > middle ? i - middle : middle - i) <
                                                                 (best > middle ? best - middle : middle - best))) {
            best = i;
        }
    }
    if (best == std::string::npos) {
        return {name};
    }
    // The separator stays at the end of the first line: "AB_CD_" and "EF".
    return {name.substr(0, best + 1), name.substr(best + 1)};
}

Color PulseTint(int frameCounter) {
    const Color white(1.0f, 1.0f, 1.0f, 1.0f);
    return kBaseTint + (white - kBaseTint) * std::sin(static_cast<float>(frameCounter) * kPulseStep);
}

std::uint32_t Rgb(const Color& c) {
    // The alpha byte is masked off because the number drawing takes its alpha as a separate
    // argument.
    return c.ToArgb() & 0xFFFFFFu;
}

} // namespace

VisualMessageBox::VisualMessageBox() {
    // With no group bit set, the manager's reset, deactivate and pause group operations never
    // match this visual, and an update filtered by group passes it over.
    groupMask = 0;
    const SettingsView* s = TheAppView().ProgramSettings();
    // English is also the choice when there are no settings. The sheet is picked once here, so a
    // later change of language does not reach a visual that already exists.
    const bool english = s == nullptr || s->English();
    pictureTexture = gGraphicsDevice.LoadTextureSharpAlpha(
        Txt(english ? txt::VisualMessageBoxPicturesEn : txt::VisualMessageBoxPicturesJa), false);
    iconTexture = gGraphicsDevice.LoadTextureSharpAlpha(Txt(txt::VisualMessageBoxIcons), false);
    Reset();
}

VisualMessageBox::~VisualMessageBox() {
    for (TextureSlot slot : {pictureTexture, iconTexture}) {
        // A negative slot means no texture is held, the same test the drawing methods make before
        // using one.
        if (slot >= 0) {
            gGraphicsDevice.ReleaseTexture(slot);
        }
    }
}

// Returns to state 0 and fetches the layer's batches again, which Draw needs. The pulse counter,
// the textures and the results are left as they are.
void VisualMessageBox::Reset() {
    state_ = 0;
    stateFrames_ = 0;
    message_.clear();
    sprites_ = gGraphicsDevice.GetSpriteBatch(kLayer);
    triangles_ = gGraphicsDevice.GetTriangleBatch(kLayer);
    lines_ = gGraphicsDevice.GetLineBatch(kLayer);
    std::fill(std::begin(announcements_), std::end(announcements_), 0);
}

// Setting the state it is already in also restarts the count, so that state's panel fades in
// again.
void VisualMessageBox::SetState(std::int32_t state) {
    state_ = state;
    stateFrames_ = 0;
}

void VisualMessageBox::SetText(const std::string& text) {
    message_ = text;
}

void VisualMessageBox::QueueAnnouncement(std::int32_t announcement) {
    // Numbers come from the settings' record keeping; anything else has no flag to set.
    if (announcement >= 0 && announcement < kAnnouncements) {
        // The flag stays set until Reset, so the icon goes on pulsing through all later states.
        announcements_[announcement] = 1;
    }
}

bool VisualMessageBox::IsAnnounced(int announcement) const {
    return announcement >= 0 && announcement < kAnnouncements && announcements_[announcement] != 0;
}

// Climbs from 0 to 1 over kOpeningFrames while in state 0; any other state gives 1 at once, even
// if the climb was cut short.
float VisualMessageBox::TitleStripValue() const {
    if (state_ != 0 || stateFrames_ > kOpeningFrames) {
        return 1.0f;
    }
    return static_cast<float>(stateFrames_) / static_cast<float>(kOpeningFrames);
}

// A panel fades in over ten frames of its opening state, for example 0.4 at frame 4. Once the
// state has gone past, it is fully shown, so a state that is skipped makes its panel appear
// without a fade.
float VisualMessageBox::PanelVisibility(int opensAt) const {
    if (state_ < opensAt) {
        return 0.0f;
    }
    if (state_ > opensAt) {
        return 1.0f;
    }
    return std::min(1.0f, 0.1f * static_cast<float>(stateFrames_));
}

std::uint32_t VisualMessageBox::PulseColor(int frameCounter) {
    return Rgb(PulseTint(frameCounter));
}

// Moves the start to the left as digits are added, so that one, two and three digits stay roughly
// centred on the icon.
float VisualMessageBox::LevelNumberX(int level) {
    if (level > 99) {
        return 425.0f;
    }
    if (level > 9) {
        return 429.0f;
    }
    return 434.0f;
}

bool VisualMessageBox::RankingEnabled() const {
    // A negative override means the tweak table decides; 0 forces the panel off and a positive
    // value forces it on. Without a table the panel is off.
    if (rankingSwitchOverride >= 0) {
        return rankingSwitchOverride != 0;
    }
    const TweakTable* tuning = gTweakTables.DefaultTable();
    return tuning != nullptr && tuning->GetInt(Txt(txt::TweakRankingKey)) != 0;
}

// The result is both the announcement flag to test and the choice of icon. Value 1 gives 5, while
// 2 and 3 give 6, so the second bit outranks the first; 0 and anything above 3 give -1, which
// draws no icon.
int VisualMessageBox::EndingAnnouncement(std::uint32_t endingsSeen) {
    if (endingsSeen == 1) {
        return 5;
    }
    return endingsSeen == 2 || endingsSeen == 3 ? 6 : -1;
}

VisualSystemBG* VisualMessageBox::Background() const {
    if (backgroundOverride != nullptr) {
        return backgroundOverride;
    }
    // Looked up on each call rather than kept, so a background that has been removed is not used
    // again. The cast gives null when the name is missing or belongs to another type.
    return dynamic_cast<VisualSystemBG*>(gVisualManager.Find(Txt(txt::VisualNameSystemBG)));
}

const SettingsView* VisualMessageBox::Config() const {
    return settings != nullptr ? settings : TheAppView().ProgramSettings();
}

bool VisualMessageBox::Update() {
    ++frameCounter_;
    // Counted before the strip value is read, so the first update after SetState works with frame
    // 1. The manager skips paused visuals, so fades and pulse stand still then.
    ++stateFrames_;
    if (VisualSystemBG* background = Background()) {
        background->SetPanelStyle(kStripStyle, TitleStripValue());
    }
    return true;
}

// The four edges cut the picture out of the language's sheet. The pivot is about half its size,
// which centres it on the column: edges 1 to 175 are 174 wide, pivot 87.
void VisualMessageBox::DrawPicture(float left, float top, float right, float bottom, float pivotX,
                                   float pivotY, float y, float alpha) const {
    if (pictureTexture < 0) {
        return;
    }
    const TextureRegion region =
        TextureRegion::FromEdges(pictureTexture, left, top, right, bottom, pivotX, pivotY);
    gFontSet.DrawTextPicture(region, kColumnX, y, 1.0f, 1.0f, alpha, Color(1.0f, 1.0f, 1.0f, 1.0f),
                             "results message");
}

void VisualMessageBox::DrawAnswers(float y, float v) {
    // The answers come from the language's sheet, beside its question: the same words as the pause
    // menu's confirmation in either language.
    if (pictureTexture < 0) {
        return;
    }
    const int choice = results.choice;
    const float edges[2][4] = {{1.0f, 279.0f, 61.0f, 296.0f}, {1.0f, 299.0f, 61.0f, 316.0f}};
    const float lefts[2] = {470.0f, 540.0f};
    for (int answer = 0; answer < 2; ++answer) {
        const float* e = edges[answer];
        const TextureRegion region = TextureRegion::FromEdges(pictureTexture, e[0], e[1], e[2], e[3], 0.0f, 0.0f);
        // The panel's fade scales both answers, so their contrast holds while it opens: at v = 0.5
        // they get 0.5 and 0.35. A choice other than 0 or 1 leaves both dim.
        gFontSet.DrawTextPicture(region, lefts[answer], y, 1.0f, 1.0f, choice == answer ? v : kOtherAnswer * v,
                                 Color(1.0f, 1.0f, 1.0f, 1.0f), "results answer");
    }
}

// A bar that ends 15 above the lower panel, then a triangle narrowing to a point on its top edge.
// From 190 to 280 the bar runs to 265; from 190 to 205 it has no height and only the triangle
// shows.
void VisualMessageBox::DrawConnector(float top, float bottom, float v) {
    triangles_->AddRect(410.0f, top, 418.0f, bottom - 15.0f, kConnectorColour, 0.2f * v, 0.0f);
    triangles_->AddTriangleSolid(410.0f, bottom, 410.0f, bottom - 15.0f, 425.0f, bottom - 15.0f,
                                 kConnectorColour, 0.2f * v);
}

void VisualMessageBox::DrawRecordsPanel(VisualSystemBG* background) {
    background->DrawPanel(410.0f, 370.0f, 620.0f, 440.0f, Txt(txt::VisualMessageBoxCaptionRecords), 1.0f,
                          false);
    const SettingsView* s = Config();
    if (s == nullptr) {
        return;
    }
    // Taken once per draw, so all announced icons pulse in step.
    const Color pulse = PulseTint(frameCounter_);
    const auto tintOf = [&](int announcement) { return IsAnnounced(announcement) ? pulse : kBaseTint; };
    const auto icon = [&](float left, float top, float x, const Color& tint) {
        if (iconTexture < 0) {
            return;
        }
        const TextureRegion region =
            TextureRegion::FromEdges(iconTexture, left, top, left + 33.0f, top + 33.0f, 0.0f, 0.0f);
        SpriteBatch::DrawSpriteNow(region, x, kIconY, 1.0f, 1.0f, 0.0f, kIconAlpha, tint, 0.0f);
    };
    const float numberScale = ReadableScale(kNumberFont, kNumberScale);
    const int level = s->PlayerLevel();
    if (level >= 2) {
        const Color tint = tintOf(0);
        icon(221.0f, 157.0f, 419.0f, tint);
        gFontSet.DrawNumber(sprites_.Get(), LevelNumberX(level), 396.0f, level, kNumberFont, numberScale,
                            numberScale, 0.0f, kNumberAlpha, Rgb(tint), kNoLimit, kNoLimit);
    }
    // Flag 0 belongs to the level, so mode i uses flag i + 1. Mode 1 takes its icon from 187 on
    // the sheet, draws it at 483 and puts its number at 509. A mode without a best stage leaves
    // its place empty; the others do not close up.
    for (int i = 0; i < SettingsView::kModes; ++i) {
        const int bestStage = s->BestStageOf(i);
        if (bestStage <= 0) {
            continue;
        }
        const Color tint = tintOf(i + 1);
        const float offset = 32.0f * static_cast<float>(i);
        icon(153.0f + 34.0f * static_cast<float>(i), 123.0f, 451.0f + offset, tint);
        gFontSet.DrawNumber(sprites_.Get(), 477.0f + offset, 407.0f, bestStage, kNumberFont, numberScale,
                            numberScale, 0.0f, kNumberAlpha, Rgb(tint), kNoLimit, kNoLimit);
    }
    const int ending = EndingAnnouncement(s->EndingsSeenBits());
    if (ending >= 0) {
        icon(ending == 5 ? 187.0f : 153.0f, 157.0f, 579.0f, tintOf(ending));
    }
}

void VisualMessageBox::DrawHeaderPanel(VisualSystemBG* background) {
    if (state_ < kHeaderOpens) {
        return;
    }
    const float v = PanelVisibility(kHeaderOpens);
    background->DrawPanel(410.0f, 110.0f, 620.0f, 190.0f, Txt(txt::VisualMessageBoxCaptionReplay), v,
                          state_ == kHeaderOpens);
    if (state_ == kHeaderOpens) {
        DrawPicture(1.0f, 1.0f, 175.0f, 14.0f, 87.0f, 6.5f, 140.0f, v);
        DrawAnswers(155.0f, v);
        return;
    }
    // Past the opening state v is already 1, so the outcome shows at full strength without a fade
    // of its own.
    const int saved = results.replaySaveResult;
    if (saved == kReplaySaveFailed) {
        DrawPicture(1.0f, 85.0f, 174.0f, 116.0f, 86.5f, 15.5f, 150.0f, v);
    } else if (saved == kReplaySaved) {
        std::string name = results.replayName;
        for (char& c : name) {
            // The cast to unsigned char is needed because toupper is undefined for negative
            // values, which a plain char can hold.
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        }
        const float scale = ReadableScale(kTextFont);
        const bool small = SmallBackBuffer();
        // Enlarged, a long name is broken in two at the separator nearest its middle, with the
        // picture above moved up to make room.
        const std::vector<std::string> lines = small ? SplitNearMiddle(name) : std::vector<std::string>{name};
        DrawPicture(1.0f, 17.0f, 174.0f, 49.0f, 86.5f, 16.0f, small ? 132.0f : 140.0f, 1.0f);
        float y = small ? 150.0f : 165.0f;
        for (const std::string& line : lines) {
            // Measured at the scale it is drawn with; otherwise the line would sit off centre.
            const float half = gFontSet.GetTextWidth(line.c_str(), kTextFont, scale) / 2.0f;
            gFontSet.DrawText(sprites_.Get(), kColumnX - half, y, line.c_str(), kTextFont, scale, scale, 0.0f, 0.8f,
                              kReplayNameColour, kNoLimit, kNoLimit);
            y += gFontSet.GetLineHeight(0, kTextFont, scale);
        }
    } else {
        DrawPicture(1.0f, 52.0f, 175.0f, 83.0f, 87.0f, 15.0f, 150.0f, v);
    }
}

void VisualMessageBox::DrawRegistrationPanel(VisualSystemBG* background) {
    if (state_ < kRegistrationOpens) {
        return;
    }
    const float v = PanelVisibility(kRegistrationOpens);
    const float d = kRegistrationShift;
    background->DrawPanel(410.0f, 245.0f + d, 620.0f, 325.0f + d, Txt(txt::VisualMessageBoxCaptionRanking), v,
                          state_ >= 3 && state_ <= 5);
    DrawConnector(190.0f, 245.0f + d, v);
    switch (state_) {
    case 3:
        DrawPicture(1.0f, 118.0f, 175.0f, 132.0f, 87.0f, 7.0f, 275.0f + d, v);
        DrawAnswers(290.0f + d, v);
        break;
    case 4:
        DrawPicture(1.0f, 136.0f, 166.0f, 150.0f, 82.5f, 7.0f, 285.0f + d, v);
        break;
    case 5: {
        DrawPicture(1.0f, 154.0f, 174.0f, 185.0f, 86.5f, 15.5f, 275.0f + d, v);
        const float scale = ReadableScale(kTextFont);
        const float half = gFontSet.GetTextWidth(message_.c_str(), kTextFont, scale) / 2.0f;
        gFontSet.DrawText(sprites_.Get(), kColumnX - half, 300.0f + d, message_.c_str(), kTextFont, scale, scale,
                          0.0f, v, kMessageColour, kNoLimit, kNoLimit);
        break;
    }
    default:
        // Reached from state 6 on, as lower states have returned or have their own case. The
        // upload's outcome thus stays visible above the closing panel.
        if (results.uploadResult == kUploadAccepted) {
            DrawPicture(1.0f, 224.0f, 174.0f, 256.0f, 86.5f, 16.0f, 285.0f + d, 1.0f);
        } else {
            DrawPicture(1.0f, 189.0f, 174.0f, 221.0f, 86.5f, 16.0f, 285.0f + d, v);
        }
        break;
    }
}

void VisualMessageBox::DrawClosingPanel(VisualSystemBG* background, bool registrationShown) {
    if (state_ < kClosingOpens) {
        return;
    }
    const float v = PanelVisibility(kClosingOpens);
    const float top = registrationShown ? kClosingTopAfterRegistration : 280.0f;
    background->DrawPanel(410.0f, top, 620.0f, top + 60.0f, Txt(txt::VisualMessageBoxCaptionClosing), v, true);
    DrawPicture(1.0f, 260.0f, 176.0f, 275.0f, 82.5f, 6.5f, top + 30.0f, 1.0f);
    // Starts at the bottom of the panel above: 325 - 40 = 285 with the registration panel, or the
    // header's 190 without it.
    DrawConnector(registrationShown ? 325.0f + kRegistrationShift : 190.0f, top, v);
}

bool VisualMessageBox::Draw() {
    VisualSystemBG* background = Background();
    if (background == nullptr || !sprites_ || !triangles_ || !lines_) {
        return true;
    }
    background->DrawReplayStages(sprites_.Get(), triangles_.Get(), lines_.Get(), 15.0f, kStagesTop, 395.0f,
                                 440.0f);
    DrawRecordsPanel(background);
    DrawHeaderPanel(background);
    const bool registration = RankingEnabled();
    if (registration) {
        DrawRegistrationPanel(background);
    }
    DrawClosingPanel(background, registration);
    // DrawPasses does not draw the layer batches itself, so what the panels queued has to be drawn
    // here, after the last of them.
    DrawAndClearBatches(*sprites_, *triangles_, *lines_);
    return true;
}
