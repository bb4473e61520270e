#include "App/GameMain.h"

#include "App/FrameClock.h"
#include "App/FrameProfiler.h"
#include "App/SceneEnding.h"
#include "App/SceneModeSelect.h"
#include "App/SceneOptions.h"
#include "App/SceneRanking.h"
#include "App/SceneReplay.h"
#include "App/SceneTitle.h"
#include "App/SettingsGameHost.h"
#include "App/Settings.h"
#include "App/SystemFrameClock.h"
#include "Data/PackArchiveSet.h"
#include "Data/ProgramVersion.h"
#include "Data/TextIds.h"
#include "Data/TextTable.h"
#include "Game/Character/Player.h"
#include "Graphics/BatchVertex.h"
#include "Graphics/Color.h"
#include "Graphics/FontSet.h"
#include "Graphics/GraphicsDevice.h"
#include "Platform/Log.h"
#include "Graphics/SpriteBatch.h"
#include "Graphics/TextureRegion.h"
#include "Graphics/TriangleBatch.h"
#include "Input/InputManager.h"
#include "Platform/GlDevice.h"
#include "Platform/MessageBox.h"
#include "Platform/Sleep.h"
#include "Platform/StringResources.h"
#include "Platform/TickCount.h"
#include "Sound/SoundManager.h"
#include "Visual/Visual.h"
#include "Visual/VisualCapture.h"
#include "Visual/VisualFader.h"
#include "Visual/VisualManager.h"
#include "Visual/VisualStatus.h"

#include <algorithm>
#include <iterator>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <limits>

namespace {

constexpr std::int64_t kSleepMargin = 1000;
constexpr std::int64_t kLateAfter = 2 * GameMain::kFramePeriod;
constexpr int kRecentStates = 12;
constexpr double kMaxFrameRate = 60.0;
constexpr int kStateOnTime = 0;
constexpr int kStateLate = 1;
constexpr int kStateResync = 2;
constexpr int kMaxTimerPeriod = 10;
constexpr int kSystemDataVersion = 4;
constexpr int kSystemDataMissing = 4;
constexpr int kStartKindNewGame = 1;
constexpr int kBestStageFirstEnding = 6;
constexpr int kBestStageSecondEnding = 8;
constexpr int kDifficultyMultiplier[4] = {1, 1, 2, 3};
constexpr int kScenes = 7;

// Buttons of port 0 that the frame loop reads.
constexpr int kButtonFast = 4;
constexpr int kButtonSlow = 5;
constexpr int kButtonSkip = 8;

// Replay speeds as the status display shows them.
constexpr int kSpeedHalf = 0;

// Loader. A call yields after about two frames' work, so the loading screen keeps moving.
constexpr std::int64_t kLoadBudget = 2 * GameMain::kFramePeriod;
constexpr int kLastScriptStep = 16;
constexpr int kBuiltInVisualsStep = 17;
constexpr int kLastLoadingStep = 19;
// The built-in batches the title needs: its two visuals, and the last batch with the fader that
// uncovers it (which also sorts). The others are made after the title shows, one a frame.
constexpr int kTitleBatches[] = {0, 1, VisualManager::kLastBuiltInBatch};
constexpr int kLaterBatches[] = {2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
constexpr int kLaterBatchCount = static_cast<int>(std::size(kLaterBatches));
constexpr std::int32_t kLoadedFadeInFrames = 100;
// What a script run answers when it executed one event and more may follow.
constexpr int kScriptEventRun = 7;
constexpr TextId kLoaderScripts[8] = {txt::LoaderScript1, txt::LoaderScript2, txt::LoaderScript3,
                                      txt::LoaderScript4, txt::LoaderScript5, txt::LoaderScript6,
                                      txt::LoaderScript7, txt::LoaderScript8};
constexpr int kFontCount = 16;
constexpr TextId kFontDescriptions[kFontCount] = {
    txt::FontDescription00, txt::FontDescription01, txt::FontDescription02, txt::FontDescription03,
    txt::FontDescription04, txt::FontDescription05, txt::FontDescription06, txt::FontDescription07,
    txt::FontDescription08, txt::FontDescription09, txt::FontDescription10, txt::FontDescription11,
    txt::FontDescription12, txt::FontDescription13, txt::FontDescription14, txt::FontDescription15};

// A regular grid of equal cells one pixel apart; ids follow the walk order.
struct AtlasFamily {
    int firstId;
    int cellWidth;
    int cellHeight;
    int across;
    int down;
    int x;
    int y;
    bool columnByColumn;
    float pivotX;
    float pivotY;
};

constexpr AtlasFamily kAtlasAFamilies[] = {
    {100, 12, 12, 5, 8, 0, 0, false, 6, 6},
    {140, 18, 18, 5, 8, 65, 0, false, 9, 9},
    {180, 41, 11, 4, 3, 160, 0, true, 12, 5},
    {220, 21, 21, 9, 1, 0, 152, false, 10.5f, 10.5f},
    {230, 22, 4, 9, 1, 198, 152, false, 11, 2},
    {240, 11, 11, 12, 1, 0, 174, false, 5.5f, 5.5f},
    {270, 21, 9, 9, 1, 144, 174, false, 15.5f, 4.5f},
    {290, 25, 5, 8, 1, 0, 186, false, 12.5f, 2.5f},
    {298, 24, 5, 1, 1, 208, 186, false, 12.5f, 2.5f},
    {310, 27, 7, 5, 1, 233, 186, false, 13.5f, 3.5f},
    {330, 21, 11, 3, 4, 373, 186, false, 10.5f, 5.5f},
    {350, 23, 23, 2, 8, 439, 186, false, 11.5f, 11.5f},
    {370, 74, 5, 3, 8, 0, 378, true, 2.5f, 2.5f},
    {400, 100, 5, 1, 8, 225, 378, false, 2.5f, 2.5f},
    {410, 11, 11, 1, 1, 326, 378, false, 5.5f, 5.5f},
    {420, 29, 29, 9, 2, 0, 426, false, 14.5f, 14.5f},
    // The colour variants beyond those above, so that every bullet family's cell formula finds a cell.
    {192, 41, 11, 6, 3, 0, 200, true, 12, 5},
    {229, 21, 21, 1, 1, 220, 240, false, 10.5f, 10.5f},
    {239, 22, 4, 1, 1, 245, 240, false, 11, 2},
    {252, 11, 11, 18, 1, 0, 240, false, 5.5f, 5.5f},
    {279, 21, 9, 1, 1, 245, 246, false, 15.5f, 4.5f},
    {299, 25, 5, 1, 1, 270, 240, false, 12.5f, 2.5f},
    {315, 27, 7, 5, 1, 0, 264, false, 13.5f, 3.5f},
    {366, 23, 23, 2, 2, 150, 264, false, 11.5f, 11.5f},
    {394, 74, 5, 1, 6, 330, 0, false, 2.5f, 2.5f},
    {408, 74, 5, 1, 2, 330, 36, false, 2.5f, 2.5f},
    {411, 74, 5, 1, 9, 330, 48, false, 2.5f, 2.5f},
    {438, 29, 29, 2, 1, 200, 264, false, 14.5f, 14.5f},
    {440, 74, 5, 1, 10, 406, 0, false, 2.5f, 2.5f},
};

constexpr int kAtlasASingleCount = 14;
constexpr int kAtlasASingles[kAtlasASingleCount] = {51, 52, 53, 56, 57, 58, 61, 65, 66, 70, 71, 72, 73, 74};
constexpr int kSinglesAcross = 7;
constexpr float kSinglesX = 270;
constexpr float kSinglesY = 426;
constexpr float kSingleSize = 24;
constexpr float kSingleCell = kSingleSize + 1;

void CutFamily(ImageTable& images, TextureSlot slot, const AtlasFamily& f) {
    const int count = f.across * f.down;
    for (int n = 0; n < count; ++n) {
        const int column = f.columnByColumn ? n / f.down : n % f.across;
        const int row = f.columnByColumn ? n % f.down : n / f.across;
        const float left = static_cast<float>(f.x + column * (f.cellWidth + 1));
        const float top = static_cast<float>(f.y + row * (f.cellHeight + 1));
        images[f.firstId + n] =
            TextureRegion::FromEdges(slot, left, top, left + static_cast<float>(f.cellWidth),
                                     top + static_cast<float>(f.cellHeight), f.pivotX, f.pivotY);
    }
}

// Cell `index` of atlas D's 8-pixel glyph grid, 8 columns wide, starting at (384, firstRow).
TextureRegion GlyphCell(TextureSlot slot, int firstRow, int index) {
    const float left = static_cast<float>(384 + 8 * (index % 8));
    const float top = static_cast<float>(firstRow + 8 * (index / 8));
    return TextureRegion::FromEdges(slot, left, top, left + 7, top + 7, 3.5f, 3.5f);
}

const char* LoadingPictureName(const Settings& settings) {
    return Txt(settings.english ? txt::LoadingPictureEn : txt::LoadingPictureJa);
}

// Loading screen.
constexpr float kScreenWidth = 640;
constexpr float kScreenHeight = 480;
constexpr std::uint32_t kOpaqueBlack = 0xff000000u;
constexpr float kPictureSize = 512;
constexpr float kPictureScale = 1.25f;
constexpr int kProgressSegments = 20;
constexpr float kLitAlpha = 0.85f;
constexpr float kUnlitAlpha = 0.3f;

} // namespace

GameMain::Services GameMain::GlobalServices() {
    return Services{&SystemFrameClock::Instance(), &gFrameProfiler, &gInputManager, &gSoundManager,
                    &gVisualManager};
}

GameMain::GameMain() : GameMain(GlobalServices()) {}

GameMain::GameMain(const Services& services) : services_(services) {
    timerPeriod_ = 1;
    bool accepted = plat::BeginTimerPeriod(timerPeriod_);
    while (!accepted && timerPeriod_ <= kMaxTimerPeriod) {
        ++timerPeriod_;
        accepted = plat::BeginTimerPeriod(timerPeriod_);
    }
    gameRandom.Seed(plat::TickCountMs());
    effectRandom.Seed(plat::TickCountMs());

    versionMajor_ = program_version::Major();
    versionMinor_ = program_version::Minor();

    const FrameClock::LocalTime local = services_.clock->LocalTimeNow();
    lastMinute_ = local.minute;
    lastSecond_ = local.second;
    lastMillisecond_ = local.millisecond;

    settings_ = std::make_unique<Settings>();
    // Test and tool instances keep their records to themselves; the program's instance is the
    // first one and publishes its record.
    if (gSettings == nullptr) {
        gSettings = settings_.get();
    }
    sceneTitle_ = std::make_unique<SceneTitle>(settings_.get());
    sceneModeSelect_ = std::make_unique<SceneModeSelect>(settings_.get());
    // The replay screen reads this game's settings (its language, its default rates), not the
    // program's.
    SceneReplay::Services replayServices;
    replayServices.settings = settings_.get();
    sceneReplay_ = std::make_unique<SceneReplay>(replayServices);
    sceneEnding_ = std::make_unique<SceneEnding>();
    sceneRanking_ = std::make_unique<SceneRanking>();
    sceneOptions_ = std::make_unique<SceneOptions>(settings_.get());
    host_ = std::make_unique<SettingsGameHost>(settings_.get(), sceneEnding_.get());
    session_.SetHost(host_.get());
}

GameMain::~GameMain() {
    if (gSettings == settings_.get()) {
        gSettings = nullptr;
    }
}

void GameMain::SetSceneTitle(std::unique_ptr<SceneTitle> scene) {
    if (scene) {
        sceneTitle_ = std::move(scene);
    }
}

bool GameMain::Start() {
    LoadSystemData();
    std::srand(static_cast<unsigned>(std::time(nullptr)));
    nextFrameTime_ = services_.clock->Now();
    std::fputs(Txt(txt::GameMainStartedText), stderr);
    return true;
}

void GameMain::ShowSystemDataMessage(unsigned messageId) {
    const plat::Language language = settings_->english ? plat::Language::English : plat::Language::Japanese;
    const char* title = plat::ResourceString(120, language);
    const char* text = plat::ResourceString(messageId, language);
    const char* fallback = Txt(txt::ResourceDefaultText);
    plat::ShowMessageBox(nullptr, title ? title : fallback, text ? text : fallback, plat::MessageIcon::None);
}

void GameMain::LoadSystemData() {
    // The messages wait for the settings file: its language is the one the player just chose in the
    // launch menu, and a new system data file holds none yet.
    unsigned messages[2] = {};
    int messageCount = 0;
    const int result = settings_->LoadSystemData();
    if (result == kSystemDataMissing) {
        settings_->ResetProgress();
        // The message says the file has been created, so it is, with the fresh records, before the
        // message shows; when it cannot be written the message would not be true and is not shown.
        // Its flush to disk does not hold up the start.
        const int saved = settings_->CreateSystemData();
        if (saved == 0) {
            messages[messageCount++] = 115;
        } else {
            log_warning("the new system data file could not be written (%d)", saved);
        }
    } else if (result != 0) {
        settings_->ResetProgress();
    }
    if (settings_->fileVersion > kSystemDataVersion) {
        messages[messageCount++] = 121;
        settings_->fileVersion = kSystemDataVersion;
    } else if (settings_->fileVersion < kSystemDataVersion) {
        messages[messageCount++] = 122;
        settings_->fileVersion = kSystemDataVersion;
    }
    // Read after the system data so that the settings file's values win.
    settings_->ReadIni();
    for (int i = 0; i < messageCount; ++i) {
        ShowSystemDataMessage(messages[i]);
    }
}

void GameMain::PrepareLoading() {
    // The pass targets must be the device's first two slots, which the visual passes render into.
    gGraphicsDevice.CreateRenderTexture(-1);
    gGraphicsDevice.CreateRenderTexture(-1);
    // The visual manager holds back its cross-fade while the game is paused, times its drawing and
    // asks whether the profiler's overlay is shown.
    VisualManager::FrameHooks& hooks = services_.visuals->hooks;
    hooks.gamePaused = &session_.paused;
    hooks.beginSection = [](const char* name) { gFrameProfiler.Begin(name); };
    hooks.endSection = [](const char* name) { gFrameProfiler.End(name); };
    hooks.overlayShown = [] { return gFrameProfiler.overlayShown; };
    loadingPicture_ = gGraphicsDevice.LoadTexture(LoadingPictureName(*settings_), true);
}

bool GameMain::LoadStep() {
    const std::int64_t start = services_.clock->Now();
    SoundManager& sound = *services_.sound;
    if (sound.musicPlayer == nullptr) {
        sound.muteMode = 0;
        sound.PlayMusic(Txt(txt::MusicLoading), 100);
        sound.Update();
    }
    // The steps' texture files are decoded on other threads while the steps go on, across
    // calls: between calls only the loading picture is drawn, which is not in the batch. Every
    // texture is filled before the title, so nothing ever draws one half made.
    gGraphicsDevice.BeginTextureBatch();
    for (;;) {
        if (loadingStep_ >= kLastLoadingStep) {
            gGraphicsDevice.EndTextureBatch();
            FinishLoading();
            return true;
        }
        if (RunLoadingStep()) {
            ++loadingStep_;
            loadingSubStep_ = 0;
        } else {
            ++loadingSubStep_;
        }
        // Checked only between steps, so one long sub-step may overrun the budget.
        if (services_.clock->Now() - start >= kLoadBudget) {
            return false;
        }
    }
}

void GameMain::MakeLaterVisuals(bool all) {
    while (laterBatch_ >= 0 && laterBatch_ < kLaterBatchCount) {
        gGraphicsDevice.BeginTextureBatch();
        services_.visuals->CreateBuiltIn(kLaterBatches[laterBatch_++]);
        gGraphicsDevice.EndTextureBatch();
        // Appended after the sorted ones; the next drawing puts them in their places.
        services_.visuals->resortPending = true;
        if (laterBatch_ == kLaterBatchCount) {
            // The preloaded archive images are not needed once everything is loaded.
            gPackArchiveSet.FreePreloaded();
        }
        if (!all) {
            break;
        }
    }
}

bool GameMain::RunLoadingStep() {
    const int step = loadingStep_;
    if (step == 0) {
        return LoadSpriteTables(loadingSubStep_);
    }
    if (step <= kLastScriptStep) {
        if (step % 2 == 1) {
            session_.LoadScriptFile(Txt(kLoaderScripts[step / 2]));
            return true;
        }
        return session_.RunScriptEvents(0, loadingSubStep_, false) != kScriptEventRun;
    }
    if (step == kBuiltInVisualsStep) {
        services_.visuals->CreateBuiltIn(kTitleBatches[loadingSubStep_]);
        return loadingSubStep_ + 1 >= static_cast<int>(std::size(kTitleBatches));
    }
    // Step 18 has nothing left to do: the preloaded archive images serve the visuals made after
    // the title shows, and go with the last of them.
    return true;
}

void GameMain::FinishLoading() {
    laterBatch_ = 0;
    // The time spent loading is not lateness: the title's first frame is due at once and drawn,
    // not dropped to catch up with a clock started before loading.
    nextFrameTime_ = services_.clock->Now() - kFramePeriod;
    lateCount_ = 0;
    Visual* fader = services_.visuals->Find(Txt(txt::VisualNameFader));
    if (fader != nullptr) {
        fader->Activate();
    }
    // Covered at once, then uncovered over 100 frames.
    if (auto* screenFader = dynamic_cast<VisualFader*>(fader)) {
        screenFader->FadeOut(0);
        screenFader->FadeIn(kLoadedFadeInFrames);
    }
    services_.visuals->FadeToPass(0, 0);
    sceneTitle_->Enter();
    services_.sound->muteMode = 0;
    services_.sound->PlayMusic(Txt(txt::MusicTitle), 100);
}

bool GameMain::LoadSpriteTables(int subStep) {
    ImageTable& images = gGraphicsDevice.GetImageTable();
    switch (subStep) {
    case 0:
        for (int i = 0; i < kFontCount; ++i) {
            gFontSet.Load(Txt(kFontDescriptions[i]), i);
        }
        // A camera needs a device's back buffer; the device releases its cameras at shutdown.
        if (gGraphicsDevice.IsReady()) {
            gGraphicsDevice.CreateCamera();
        }
        return false;
    case 1: {
        const TextureSlot slot = gGraphicsDevice.LoadTextureSharpAlpha(Txt(txt::AtlasA), false);
        for (const AtlasFamily& f : kAtlasAFamilies) {
            CutFamily(images, slot, f);
        }
        for (int i = 0; i < kAtlasASingleCount; ++i) {
            const float left = kSinglesX + kSingleCell * static_cast<float>(i % kSinglesAcross);
            const float top = kSinglesY + kSingleCell * static_cast<float>(i / kSinglesAcross);
            images[kAtlasASingles[i]] = TextureRegion::FromEdges(
                slot, left, top, left + kSingleSize, top + kSingleSize, kSingleSize / 2, kSingleSize / 2);
        }
        return false;
    }
    case 2: {
        const TextureSlot slot = gGraphicsDevice.LoadTextureSharpAlpha(Txt(txt::AtlasB), true);
        images[0] = TextureRegion::FromEdges(slot, 1, 41, 10, 58, 0, 0);
        images[1] = TextureRegion::FromEdges(slot, 11, 41, 42, 56, 0, 0);
        return false;
    }
    case 3: {
        const TextureSlot slot = gGraphicsDevice.LoadTextureSharpAlpha(Txt(txt::AtlasC), true);
        for (int k = 0; k < 36; ++k) {
            const float left = 40.0f * static_cast<float>(k % 12);
            const float top = 40.0f * static_cast<float>(k / 12);
            images[500 + k] = TextureRegion::FromEdges(slot, left, top, left + 39, top + 39, 20, 20);
            images[550 + k] = TextureRegion::FromEdges(slot, left, top + 120, left + 39, top + 159, 20, 20);
        }
        return false;
    }
    case 4: {
        const TextureSlot slot = gGraphicsDevice.LoadTextureSharpAlpha(Txt(txt::AtlasD), true);
        for (int i = 0; i <= 9; ++i) {
            images[700 + i] = GlyphCell(slot, 336, i);
        }
        for (int j = 1; j <= 26; ++j) {
            images[709 + j] = GlyphCell(slot, 352, j);
        }
        return false;
    }
    case 5: {
        const TextureSlot slot = gGraphicsDevice.LoadTextureSharpAlpha(Txt(txt::AtlasE), true);
        images[200] = TextureRegion::FromEdges(slot, 470, 135, 506, 144, 0, 0);
        return true;
    }
    default:
        return false;
    }
}

bool GameMain::DrawLoadingScreen() {
    gGraphicsDevice.BeginScene();
    const ColorVertex black[4] = {
        {0, 0, 0, 1, kOpaqueBlack},
        {kScreenWidth, 0, 0, 1, kOpaqueBlack},
        {0, kScreenHeight, 0, 1, kOpaqueBlack},
        {kScreenWidth, kScreenHeight, 0, 1, kOpaqueBlack},
    };
    const ColorVertex first[3] = {black[0], black[1], black[2]};
    const ColorVertex second[3] = {black[1], black[3], black[2]};
    TriangleBatch::DrawTriangleNow(first);
    TriangleBatch::DrawTriangleNow(second);

    const Color white(1, 1, 1, 1);
    const TextureRegion picture =
        TextureRegion::FromEdges(loadingPicture_, 0, 0, kPictureSize, kPictureSize, 0, 0);
    SpriteBatch::DrawSpriteNow(picture, 0, 0, kPictureScale, kPictureScale, 0, 1, white, 0);

    plat::GlDevice* device = gGraphicsDevice.GetDevice();
    if (device != nullptr) {
        device->SetRenderState(plat::GlRenderState::DestBlend, plat::kGlBlendOne);
    }
    const TextureRegion segment = TextureRegion::FromEdges(loadingPicture_, 461, 385, 486, 420, 12.5f, 12.5f);
    for (int i = 0; i < kProgressSegments; ++i) {
        SpriteBatch::DrawSpriteNow(segment, 7.5f + 15.0f * static_cast<float>(i), 7.5f, 0.6f, 0.6f, 0,
                                   ProgressSegmentAlpha(i), white, 0);
    }
    const TextureRegion mark = TextureRegion::FromEdges(loadingPicture_, 486, 385, 511, 420, 12.5f, 12.5f);
    for (int j = 0; j < loadingSubStep_; ++j) {
        SpriteBatch::DrawSpriteNow(mark, 5.0f + 10.0f * static_cast<float>(j), 20.0f, 0.4f, 0.4f, 0,
                                   kLitAlpha, white, 0);
    }
    if (device != nullptr) {
        device->SetRenderState(plat::GlRenderState::DestBlend, plat::kGlBlendInvSrcAlpha);
    }
    gGraphicsDevice.EndScene();
    gGraphicsDevice.Present();
    return true;
}

float GameMain::ProgressSegmentAlpha(int segment) const {
    return segment < loadingStep_ ? kLitAlpha : kUnlitAlpha;
}

bool GameMain::OnActivate(bool active) {
    if (settings_->runWhileInactive) {
        return true;
    }
    active_ = active;
    if (!active) {
        services_.visuals->InvalidatePassTextures();
        services_.sound->PauseMusic();
        services_.sound->PauseSound(SoundManager::kAllCues);
        if (currentScene_ == kSceneGame) {
            session_.pauseRequested = 1;
        }
    } else if (static_cast<std::int32_t>(session_.mode) <
                   static_cast<std::int32_t>(GameMode::ContinueCountdown) &&
               !session_.paused) {
        services_.sound->ResumeMusic();
        services_.sound->ResumeSound(SoundManager::kAllCues);
    }
    return true;
}

void GameMain::UpdateRecords() {
    const int difficulty = std::clamp(session_.difficulty, 0, 3);
    settings_->AddPlayPoints(session_.stage * kDifficultyMultiplier[difficulty]);
    settings_->UpdateHighScores(session_.bestNoRespawn, session_.bestWithRespawn);
    const bool secondEnding = session_.counters.Get(Txt(txt::CounterSecondEnding)) > 0;
    const bool firstEnding = session_.counters.Get(Txt(txt::CounterFirstEnding)) > 0;
    if (secondEnding) {
        settings_->UpdateBestStage(kBestStageSecondEnding);
    } else if (firstEnding) {
        settings_->UpdateBestStage(kBestStageFirstEnding);
    } else {
        settings_->UpdateBestStage(session_.stage);
    }
    if (secondEnding) {
        settings_->MarkEndingSeen(true);
    } else if (firstEnding) {
        settings_->MarkEndingSeen(false);
    }
}

bool GameMain::SwitchScene(int scene) {
    // Every other scene may show any built-in visual; a quit needs none.
    if (scene != kSceneTitle && scene != kSceneQuit) {
        MakeLaterVisuals(true);
    }
    switch (scene) {
    case kSceneTitle:
        services_.visuals->FadeToPass(0, 100);
        sceneTitle_->Enter();
        if (currentScene_ == kSceneGame || currentScene_ == kSceneRanking || currentScene_ == kSceneOptions) {
            services_.sound->muteMode = 0;
            services_.sound->PlayMusic(Txt(txt::MusicTitle), 100);
        }
        break;
    case kSceneModeSelect:
        sceneModeSelect_->Enter();
        break;
    case kSceneGame: {
        // A run that plays a replay file (a demo, a file named in the settings) starts once the
        // file has loaded on a thread of its own; the window goes on meanwhile.
        std::string path;
        bool fromArchive = false;
        if (host_ && GameSession::FileReplayOf(host_->RunStart(), path, fromArchive)) {
            startLoad_.Start(path, [fromArchive](Replay& replay, const std::string& file) {
                return replay.Load(file, fromArchive);
            });
            startPath_ = path;
            currentScene_ = kSceneGame;
            return true;
        }
        return StartRun();
    }
    case kSceneEnding:
        sceneEnding_->Enter();
        break;
    case kSceneRanking:
        sceneRanking_->Enter();
        if (settings_->startKind == kStartKindNewGame && !settings_->playSwitch) {
            UpdateRecords();
        }
        break;
    case kSceneReplay:
        sceneReplay_->Enter();
        break;
    case kSceneOptions:
        sceneOptions_->Enter();
        break;
    case kSceneQuit:
        return false;
    default:
        break;
    }
    currentScene_ = scene;
    return true;
}

int GameMain::RingIndex(int counter) {
    const int r = counter % kRingSize;
    return r < 0 ? r + kRingSize : r;
}

double GameMain::MeasureFrameRate(std::int64_t now, int& highestRecentState) const {
    const int c = frameCounter_;
    double accumulated = 0.0;
    double sum = 0.0;
    int samples = 0;
    highestRecentState = 0;
    for (int i = 0; i < kRingSize; ++i) {
        const std::int64_t newer = (i == 0) ? now : frameStart_[RingIndex(c - i)];
        const int older = RingIndex(c - i - 1);
        accumulated += static_cast<std::int32_t>(static_cast<std::uint32_t>(newer - frameStart_[older]));
        const int state = frameState_[older];
        // A tick that skipped its drawing adds its interval to the one before it.
        if (!frameSkipped_[older]) {
            // Equal start times (the empty ring after start-up) count as an unbounded rate.
            sum += accumulated != 0.0 ? 1000000.0 / accumulated : std::numeric_limits<double>::infinity();
            ++samples;
            accumulated = 0.0;
        }
        if (i < kRecentStates) {
            highestRecentState = std::max(highestRecentState, state);
        }
    }
    if (samples == 0) {
        return std::numeric_limits<double>::quiet_NaN();
    }
    const double rate = sum / samples;
    return rate > kMaxFrameRate ? kMaxFrameRate : rate;
}

int GameMain::UpdatesThisTick() {
    InputManager& input = *services_.input;
    if (session_.mode == GameMode::ReplayPlayback && !session_.paused) {
        const bool fast = input.IsHeld(kButtonFast, 0);
        const bool slow = input.IsHeld(kButtonSlow, 0);
        int updates = 1;
        int speed = 1;
        if (fast && slow) {
            updates = speed = 8;
        } else if (fast) {
            updates = speed = 2;
        } else if (slow) {
            updates = (frameCounter_ & 1) ? 1 : 0;
            speed = kSpeedHalf;
        }
        if (VisualStatus* status = status_.Get(*services_.visuals)) {
            status->SetReplaySpeed(speed);
        }
        return updates;
    }
    if ((session_.mode == GameMode::Play || session_.mode == GameMode::StagePractice) && session_.player &&
        session_.player->weaponSuspended && input.IsHeld(kButtonSkip, 0)) {
        return 3;
    }
    return 1;
}

void GameMain::RunUpdates(int updates, int results[kScenes], bool& drawWanted) {
    FrameProfiler& profiler = *services_.profiler;
    VisualCapture* capture = capture_.Get(*services_.visuals);
    for (int n = 0; n < updates; ++n) {
        profiler.BeginAt(sections_.scene);
        results[0] = sceneTitle_->Update();
        results[1] = sceneModeSelect_->Update();
        results[2] = session_.Update();
        results[3] = sceneEnding_->Update();
        results[4] = sceneRanking_->Update();
        results[5] = sceneOptions_->Update();
        results[6] = sceneReplay_->Update();
        profiler.EndAt(sections_.scene);
        // The visuals wait until the run has played its first frame. Its clock does not tell:
        // a script may jump it back to 0, and the picture and the pause menu would stop.
        const bool runStarting = currentScene_ == kSceneGame && (startLoad_.Active() || session_.RunStarting());
        if (!runStarting) {
            profiler.BeginAt(sections_.visual);
            services_.visuals->Update(true, 0);
            profiler.EndAt(sections_.visual);
        }
        services_.sound->Update();
        if (std::any_of(results, results + kScenes, [](int r) { return r != kStay; })) {
            break;
        }
        if (capture && capture->capturePending) {
            drawWanted = true;
            break;
        }
    }
}

bool GameMain::StartRun() {
    currentScene_ = kSceneGame;
    Replay& replay = sceneReplay_->GetReplay();
    if (!session_.StartGame(&replay)) {
        // A replay that cannot be played: back to the title as from a finished run. The title's
        // demonstration start covered the screen, and only a played run uncovers it.
        if (auto* fader = dynamic_cast<VisualFader*>(services_.visuals->Find(Txt(txt::VisualNameFader))))
            fader->FadeIn(kLoadedFadeInFrames);
        return SwitchScene(kSceneTitle);
    }
    if (session_.mode == GameMode::ReplayPlayback && replay.current != 0) {
        services_.visuals->Update(true, 0);
    }
    return true;
}

bool GameMain::PollPendingStart() {
    if (!startLoad_.Active())
        return true;
    if (!startLoad_.Ended())
        return false;
    const int result = startLoad_.Result();
    session_.OfferFileReplay(startLoad_.Take(), result, startPath_);
    StartRun();
    return true;
}

void GameMain::AccumulatePlayTime() {
    const FrameClock::LocalTime local = services_.clock->LocalTimeNow();
    const int elapsed = ((local.minute - lastMinute_) * 60 + local.second - lastSecond_) * 1000 +
                        local.millisecond - lastMillisecond_;
    settings_->AddTime(elapsed, false);
    lastMinute_ = local.minute;
    lastSecond_ = local.second;
    lastMillisecond_ = local.millisecond;
}

bool GameMain::Frame() {
    FrameClock& clock = *services_.clock;
    std::int64_t now = clock.Now();
    ++frameCounter_;
    bool drawWanted = true;
    bool resync = false;

    const std::int64_t due = nextFrameTime_ + kFramePeriod;
    if (now + kSleepMargin <= due) {
        clock.SleepOneMillisecond();
        --frameCounter_;
        return true;
    }
    while (now < due) {
        clock.SpinPause();
        now = clock.Now();
    }
    if (now > nextFrameTime_ + kLateAfter) {
        ++lateCount_;
        if (lateCount_ > allowedSkips_) {
            resync = true;
        } else {
            drawWanted = false;
        }
    }

    int highestRecentState = 0;
    const double frameRate = MeasureFrameRate(now, highestRecentState);
    VisualStatus* status = status_.Get(*services_.visuals);
    if (status) {
        status->SetFps(static_cast<float>(frameRate));
    }
    const int state = resync ? kStateResync : (lateCount_ != 0 ? kStateLate : kStateOnTime);
    if (status) {
        status->SetFpsState(std::max(state, highestRecentState));
    }
    const int entry = RingIndex(frameCounter_);
    frameStart_[entry] = now;
    frameState_[entry] = state;
    nextFrameTime_ = resync ? now : nextFrameTime_ + kFramePeriod;

    if (sections_.frame < 0) {
        // In the order they are first timed.
        FrameProfiler& profiler = *services_.profiler;
        sections_.frame = profiler.SectionIndex(Txt(txt::ProfileSectionFrame));
        sections_.scene = profiler.SectionIndex(Txt(txt::ProfileSectionScene));
        sections_.visual = profiler.SectionIndex(Txt(txt::ProfileSectionVisual));
    }
    services_.profiler->BeginAt(sections_.frame);
    PollPendingStart();
    services_.input->Poll();
    int results[kScenes];
    std::fill(results, results + kScenes, kStay);
    const int updates = UpdatesThisTick();
    if (active_ || session_.pauseRequested) {
        RunUpdates(updates, results, drawWanted);
    }

    AccumulatePlayTime();
    frameSkipped_[RingIndex(frameCounter_)] = !drawWanted;
    services_.visuals->Draw(drawWanted && !skipDrawing_, active_);
    if (drawWanted) {
        lateCount_ = 0;
        // The moment the player first sees the title, for start-up measurements.
        if (!firstFrameShown_ && !skipDrawing_ && active_) {
            firstFrameShown_ = true;
            log_info("first frame shown");
        }
    }
    // After the frame is shown, so that the title's first frames wait for none of them.
    MakeLaterVisuals(false);
    for (int result : results) {
        if (result != kStay && !SwitchScene(result)) {
            return false;
        }
    }
    services_.profiler->EndAt(sections_.frame);
    return true;
}

bool GameMain::Teardown() {
    if (!settings_) {
        return true;
    }
    sceneTitle_->Shutdown();
    sceneEnding_->Shutdown();
    session_.Shutdown();
    session_.SetHost(nullptr);
    host_.reset();
    plat::EndTimerPeriod(timerPeriod_);
    sceneTitle_.reset();
    if (gSettings == settings_.get()) {
        gSettings = nullptr;
    }
    // Writes the settings file and saves the system data file.
    settings_.reset();
    sceneEnding_.reset();
    sceneOptions_.reset();
    sceneRanking_.reset();
    sceneModeSelect_.reset();
    sceneReplay_.reset();
    return true;
}
