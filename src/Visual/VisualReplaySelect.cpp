#include "Visual/VisualReplaySelect.h"

#include "Data/StringFormat.h"
#include "Data/TextIds.h"
#include "Data/TextTable.h"
#include "Graphics/FontSet.h"
#include "Graphics/GraphicsDevice.h"
#include "Graphics/LineBatch.h"
#include "Graphics/SpriteBatch.h"
#include "Graphics/TextureRegion.h"
#include "Graphics/TriangleBatch.h"
#include "Visual/AppView.h"
#include "Visual/VisualBatches.h"
#include "Visual/VisualManager.h"
#include "Visual/VisualSystemBG.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>

namespace {

constexpr int kFont = 4;
constexpr int kMarkerFont = 6;
constexpr float kLineEnd = 210.0f;
// The particulars are laid out on lines 8 pixels apart; a taller font is scaled down to that.
constexpr float kLinePitch = 8.0f;
constexpr float kGlowStep = 1.0f / 15.0f;
constexpr float kBandAngleStep = 0.034906585f;
// The replay-stage panel: tall enough for a row of every stage, up to just under the ticker band.
constexpr float kStagesLeft = 240.0f;
constexpr float kStagesTop = 80.0f;
constexpr float kStagesRight = 620.0f;
constexpr float kStagesBottom = 445.0f;
constexpr std::uint32_t kWhite = 0xFFFFFF;
// Light enough to read on the panel, still plainly red.
constexpr std::uint32_t kRed = 0xFF8080;
constexpr std::uint32_t kGreen = 0x80FF00;
// The labels' orange, light enough to read over the backdrop at any phase of its animation.
constexpr std::uint32_t kOrange = 0xFFA64D;
constexpr std::uint32_t kYellow = 0xFFFF00;
constexpr std::uint32_t kBlack = 0x000000;
constexpr std::int32_t kRateUnit = 10000;
constexpr std::int32_t kHitPointUnit = 100000;
constexpr int kDescriptionTop[VisualReplaySelect::kItems] = {281, 297, 329};
constexpr int kDescriptionHeight[VisualReplaySelect::kItems] = {14, 30, 14};
constexpr TextId kItemText[VisualReplaySelect::kItems] = {
    txt::VisualReplaySelectItemOpen, txt::VisualReplaySelectItemSection, txt::VisualReplaySelectItemPlay};
constexpr TextId kMonths[12] = {
    txt::VisualReplaySelectMonth1,  txt::VisualReplaySelectMonth2,  txt::VisualReplaySelectMonth3,
    txt::VisualReplaySelectMonth4,  txt::VisualReplaySelectMonth5,  txt::VisualReplaySelectMonth6,
    txt::VisualReplaySelectMonth7,  txt::VisualReplaySelectMonth8,  txt::VisualReplaySelectMonth9,
    txt::VisualReplaySelectMonth10, txt::VisualReplaySelectMonth11, txt::VisualReplaySelectMonth12};
constexpr TextId kDifficulties[4] = {txt::VisualOptionsGameItem1, txt::VisualOptionsGameItem2,
                                     txt::VisualOptionsGameItem3, txt::VisualOptionsGameItem4};
constexpr TextId kModelTexts[3] = {txt::VisualReplaySelectModel0, txt::VisualReplaySelectModel1,
                                   txt::VisualReplaySelectModel2};

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
#pragma GCC diagnostic ignored "-Wformat-security"
template <class... Args> std::string FormatText(TextId format, Args... args) {
    return FormatString(Txt(format), args...);
}
#pragma GCC diagnostic pop

std::tm LocalTime(std::uint32_t seconds) {
    const std::time_t t = static_cast<std::time_t>(seconds);
    std::tm local{};
    localtime_r(&t, &local);
    return local;
}

float ParticularsScale() {
    const float height = gFontSet.GetLineHeight(1, kFont, 1.0f);
    return height > kLinePitch ? kLinePitch / height : 1.0f;
}

} // namespace

VisualReplaySelect::VisualReplaySelect() : VisualReplaySelect(nullptr) {}

VisualReplaySelect::VisualReplaySelect(Source* sourceIn) : source(sourceIn) {
    LoadDescriptions();
    Reset();
}

VisualReplaySelect::~VisualReplaySelect() {
    if (descriptionTexture >= 0) {
        gGraphicsDevice.ReleaseTexture(descriptionTexture);
    }
}

const VisualReplaySelect::Source& VisualReplaySelect::Scene() const {
    if (source != nullptr) {
        return *source;
    }
    return TheAppView().ReplayScene();
}

VisualSystemBG* VisualReplaySelect::Backdrop() const {
    if (backdropOverride != nullptr) {
        return backdropOverride;
    }
    return dynamic_cast<VisualSystemBG*>(gVisualManager.Find(Txt(txt::VisualNameSystemBG)));
}

void VisualReplaySelect::LoadDescriptions() {
    const TextId name =
        Scene().English() ? txt::VisualReplaySelectDescriptionsEn : txt::VisualReplaySelectDescriptionsJa;
    descriptionTexture = gGraphicsDevice.LoadTextureSharpAlpha(Txt(name), false);
}

void VisualReplaySelect::Reset() {
    sprites_ = gGraphicsDevice.GetSpriteBatch(kLayer);
    triangles_ = gGraphicsDevice.GetTriangleBatch(kLayer);
    lines_ = gGraphicsDevice.GetLineBatch(kLayer);
    frameCounter = 0;
    std::fill(std::begin(itemGlow), std::end(itemGlow), 0.0f);
}

bool VisualReplaySelect::Update() {
    ++frameCounter;
    const Source& scene = Scene();
    float v = 1.0f;
    if (scene.SubState() == 0) {
        const int frames = scene.SubStateFrames();
        v = frames > kOpeningFrames ? 1.0f : static_cast<float>(frames) / kOpeningFrames;
    }
    if (VisualSystemBG* backdrop = Backdrop()) {
        backdrop->SetPanelStyle(kPanelStyle, v);
    }
    const int cursor = scene.MenuCursor();
    for (int i = 0; i < kItems; ++i) {
        const float step = i == cursor ? kGlowStep : -kGlowStep;
        itemGlow[i] = std::clamp(itemGlow[i] + step, 0.0f, 1.0f);
    }
    return true;
}

float VisualReplaySelect::BandAlpha(int frames) {
    return 0.15f * std::cos(static_cast<float>(frames) * kBandAngleStep) + 0.2f;
}

bool VisualReplaySelect::RunSettingsChanged(const ReplaySummary& replay) const {
    if (!replay.hasHeader) {
        return false;
    }
    const ReplaySummary& h = replay;
    const Source& scene = Scene();
    return h.scoreRateA != scene.DefaultRateA(h.difficulty) ||
           (h.scoreRateB != scene.DefaultRateB(h.difficulty) && h.scoreRateB != kNeutralRateB) ||
           h.startHitPoints != kDefaultStartHitPoints || h.runOptions != 0;
}

void VisualReplaySelect::DrawBatches() {
    DrawAndClearBatches(*sprites_, *triangles_, *lines_);
}

bool VisualReplaySelect::Draw() {
    if (!sprites_ || !triangles_ || !lines_) {
        return true;
    }
    const Source& scene = Scene();
    scene.DescribeLoadedReplay(replay_);
    VisualSystemBG* backdrop = Backdrop();
    if (backdrop != nullptr) {
        backdrop->DrawReplayStagesOf(replay_, sprites_.Get(), triangles_.Get(), lines_.Get(), kStagesLeft,
                                     kStagesTop, kStagesRight, kStagesBottom);
    }
    if (scene.ReplayLoaded()) {
        DrawParticulars(backdrop, replay_);
    }
    DrawBatches();
    if (scene.SubState() != 0) {
        DrawMenu(backdrop);
    }
    if (backdrop != nullptr) {
        backdrop->DrawPanel(20.0f, 385.0f, 220.0f, 445.0f, Txt(txt::VisualGameStartCaptionHelp), 1.0f, false);
    }
    DrawBatches();
    return true;
}

void VisualReplaySelect::DrawRightAligned(const std::string& text, const char* reference, float y,
                                          std::uint32_t colour) {
    const float scale = ParticularsScale();
    const float x = std::trunc(kLineEnd - gFontSet.GetTextWidth(reference, kFont, scale));
    // A warning colour is drawn in full; white reads at the lines' usual strength.
    const float alpha = colour == kWhite ? 0.8f : 1.0f;
    gFontSet.DrawText(sprites_.Get(), x, y, text.c_str(), kFont, scale, scale, 0.0f, alpha, colour, 640.0f,
                      480.0f);
}

void VisualReplaySelect::DrawParticulars(VisualSystemBG* backdrop, const ReplaySummary& replay) {
    if (!replay.hasHeader) {
        return;
    }
    const ReplaySummary& h = replay;
    const Source& scene = Scene();
    const bool changed = RunSettingsChanged(replay);
    const float x1 = 20.0f;
    const float y1 = changed ? 180.0f : 243.0f;
    if (backdrop != nullptr) {
        backdrop->DrawPanel(x1, y1, 220.0f, 380.0f, Txt(txt::VisualReplaySelectParticularsCaption), 1.0f,
                            false);
    }
    const float y0 = y1 + 15.0f;
    const float scale = ParticularsScale();

    std::string labels = Txt(txt::VisualReplaySelectLabels);
    if (changed) {
        labels += Txt(txt::VisualReplaySelectLabelsChanged);
    }
    gFontSet.DrawText(sprites_.Get(), x1 + 10.0f, y0, labels.c_str(), kFont, scale, scale, 0.0f, 1.0f,
                      kOrange, 640.0f, 480.0f);

    DrawRightAligned(FormatText(txt::VisualReplaySelectVersionFormat, h.major, h.minor),
                     Txt(txt::VisualReplaySelectVersionReference), y0 + 8.0f,
                     h.minor != scene.ProgramMinorVersion() ? kRed : kWhite);

    const char* difficulty = h.difficulty >= 0 && h.difficulty < 4 ? Txt(kDifficulties[h.difficulty]) : "";
    DrawRightAligned(FormatText(txt::VisualReplaySelectScoreFormat, difficulty,
                                static_cast<long long>(h.bestNoRespawn / 100),
                                static_cast<long long>(h.bestWithRespawn / 100),
                                static_cast<long long>(h.finalScore / 100),
                                static_cast<long long>(h.finalScore % 100)),
                     Txt(txt::VisualReplaySelectScoreReference), y0 + 16.0f, kWhite);

    const std::tm start = LocalTime(h.startTime);
    const std::tm end = LocalTime(h.endTime);
    const int month = std::clamp(start.tm_mon, 0, 11);
    DrawRightAligned(FormatText(txt::VisualReplaySelectDateFormat, start.tm_year + 1900, Txt(kMonths[month]),
                                start.tm_mday),
                     Txt(txt::VisualReplaySelectDateReference), y0 + 80.0f, kWhite);
    DrawRightAligned(FormatText(txt::VisualReplaySelectTimeFormat, start.tm_hour, start.tm_min, start.tm_sec),
                     Txt(txt::VisualReplaySelectTimeReference), y0 + 88.0f, kWhite);
    // The end time follows the start time on its line.
    gFontSet.DrawTextAtPen(
        sprites_.Get(),
        FormatText(txt::VisualReplaySelectEndTimeFormat, end.tm_hour, end.tm_min, end.tm_sec).c_str(), kFont,
        scale, scale, 0.0f, 0.8f, kWhite, 640.0f, 480.0f);
    DrawRightAligned(
        Txt((h.runFlag & 0xFF) != 0 ? txt::VisualReplaySelectFlagOn : txt::VisualReplaySelectFlagOff),
        Txt(txt::VisualReplaySelectFlagReference), y0 + 96.0f, kWhite);
    if (!changed) {
        return;
    }

    const int rateA = h.scoreRateA;
    const int rateB = h.scoreRateB;
    DrawRightAligned(
        FormatText(txt::VisualReplaySelectRateFormat, rateA / kRateUnit, (rateA % kRateUnit) / 1000),
        Txt(txt::VisualReplaySelectRateReference), y0 + 112.0f,
        rateA != scene.DefaultRateA(h.difficulty) ? kGreen : kWhite);
    DrawRightAligned(
        FormatText(txt::VisualReplaySelectRateBFormat, rateB / kRateUnit, (rateB % kRateUnit) / 1000),
        Txt(txt::VisualReplaySelectRateReference), y0 + 120.0f,
        rateB != scene.DefaultRateB(h.difficulty) ? kGreen : kWhite);
    const int lives = h.startHitPoints / kHitPointUnit;
    DrawRightAligned(FormatText(txt::VisualReplaySelectLivesFormat, lives),
                     Txt(txt::VisualReplaySelectLivesReference), y0 + 128.0f, lives != 3 ? kGreen : kWhite);
    const int model = h.runOptions & 3;
    DrawRightAligned(model < 3 ? Txt(kModelTexts[model]) : "", Txt(txt::VisualReplaySelectModelReference),
                     y0 + 144.0f, model != 0 ? kGreen : kWhite);
    const bool weapon = (h.runOptions & 4) != 0;
    DrawRightAligned(Txt(weapon ? txt::VisualReplaySelectWeapon1 : txt::VisualReplaySelectWeapon0),
                     Txt(txt::VisualReplaySelectWeaponReference), y0 + 160.0f, weapon ? kGreen : kWhite);
}

void VisualReplaySelect::DrawMenu(VisualSystemBG* backdrop) {
    const Source& scene = Scene();
    const bool loaded = scene.ReplayLoaded();
    const int cursor = scene.MenuCursor();
    const int items = loaded ? kItems : 1;
    if (backdrop != nullptr) {
        for (int i = 0; i < items; ++i) {
            backdrop->DrawMenuItem(sprites_.Get(), triangles_.Get(), Txt(kItemText[i]), 25.0f,
                                   100.0f + 25.0f * i, i == cursor, 1.0f);
        }
    }
    if (loaded && !replay_.sections.empty()) {
        const float top =
            VisualSystemBG::GridRowTop(kStagesTop, replay_.sections[0].stage + scene.SectionOffset());
        const float p = BandAlpha(frameCounter);
        const std::uint32_t colour = scene.SubState() == 2 ? kYellow : kWhite;
        triangles_->AddRect(kStagesLeft + 15.0f, top, kStagesRight - 15.0f, top + VisualSystemBG::kGridRowHeight,
                            colour, p, 0.0f);
        // Three pixels left of where the band's marker would sit, clear of the row's stage picture.
        gFontSet.DrawText(sprites_.Get(), kStagesLeft + 20.0f, top + 15.0f, Txt(txt::VisualReplaySelectMarker),
                          kMarkerFont, 0.8f, 0.8f, 0.0f, std::min(1.0f, 3.0f * p), kBlack, 640.0f, 480.0f);
    }
    if (cursor >= 0 && cursor < kItems && descriptionTexture >= 0) {
        const float g = itemGlow[cursor];
        const TextureRegion region = TextureRegion::FromEdges(
            descriptionTexture, 0.0f, static_cast<float>(kDescriptionTop[cursor]), 177.0f,
            static_cast<float>(kDescriptionTop[cursor] + kDescriptionHeight[cursor]), 0.0f, 0.0f);
        gFontSet.DrawTextPicture(region, (1.0f - g) * 30.0f + 28.0f, 400.0f, 1.0f, 1.0f, g, Color(1, 1, 1, 1),
                                 "replay help");
    }
}
