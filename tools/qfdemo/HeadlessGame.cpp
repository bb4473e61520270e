#include "HeadlessGame.h"

#include "App/GameMain.h"
#include "App/SceneTitle.h"
#include "Data/PackArchiveSet.h"
#include "Data/TextIds.h"
#include "Data/TextTable.h"
#include "Data/TweakTables.h"
#include "Game/Character/Player.h"
#include "Game/GameSession.h"
#include "Game/ReplayFormat.h"
#include "Graphics/FontSet.h"
#include "Graphics/GraphicsDevice.h"
#include "Input/InputManager.h"
#include "Platform/VideoCheck.h"
#include "Sound/SoundManager.h"
#include "Visual/VisualManager.h"

#include <SDL.h>

namespace {

// The logical screen, and the smallest back buffer the game offers: what the game reads does not
// depend on the back buffer's size, and the loading screen draws a quarter of the pixels.
constexpr int kWidth = 640;
constexpr int kHeight = 480;
constexpr int kBackWidth = 320;
constexpr int kBackHeight = 240;
// The loader finishes in one call on a clock that stands still; this only bounds a loader that
// never reports its end.
constexpr int kMaxLoadCalls = 1000;

} // namespace

// The title as a run started by the tool leaves it: idle until it is entered again, so that
// neither its menu nor its attract mode reads the run's keys.
class HeadlessGame::Title : public SceneTitle {
public:
    using SceneTitle::SceneTitle;
    bool Enter() override {
        left_ = false;
        return SceneTitle::Enter();
    }
    int Update() override { return left_ ? GameMain::kStay : SceneTitle::Update(); }
    void Leave() { left_ = true; }

private:
    bool left_ = false;
};

HeadlessGame::HeadlessGame() : profiler_(clock_) {}

HeadlessGame::~HeadlessGame() {
    Close();
}

std::string HeadlessGame::Open(plat::Keyboard* keyboard) {
    if (plat::CheckVideo() != plat::VideoCheckResult::Ok)
        return "no video or no OpenGL 3.3 context";
    if (!window_.Create("qfdemo", kBackWidth, kBackHeight))
        return std::string("no window: ") + SDL_GetError();
    if (!gPackArchiveSet.IsInitialised() && !gPackArchiveSet.Init(4))
        return "the archives data00.qmb .. data03.qmb of the current folder cannot be read";
    if (!gGraphicsDevice.Init(kWidth, kHeight))
        return "the drawing device cannot be prepared";
    DisplaySettings display;
    display.window = window_.Handle();
    display.width = kBackWidth;
    display.height = kBackHeight;
    if (!gGraphicsDevice.CreateDevice(display))
        return std::string("the drawing device cannot be made: ") + SDL_GetError();
    deviceOpen_ = true;
    gVisualManager.RegisterDeviceListener();
    gTweakTables.ReloadAll();

    gInputManager.SetDevices(nullptr, keyboard);
    gInputManager.joystickId = -1;
    gInputManager.ResetPort(0);
    gInputManager.ResetPort(1);

    game_ = std::make_unique<GameMain>(
        GameMain::Services{&clock_, &profiler_, &gInputManager, &gSoundManager, &gVisualManager});
    // Game objects reach the session through the global; the program's own GameMain stays idle.
    previousSession_ = gGameSession;
    gGameSession = &game_->Session();
    SceneTitle::Services services;
    services.input = &gInputManager;
    services.sound = &gSoundManager;
    services.visuals = &gVisualManager;
    services.session = &game_->Session();
    auto title = std::make_unique<Title>(&game_->GetSettings(), services);
    title_ = title.get();
    game_->SetSceneTitle(std::move(title));
    game_->SkipDrawing(true);

    game_->PrepareLoading();
    for (int call = 0; call < kMaxLoadCalls; ++call) {
        if (game_->LoadStep())
            return "";
    }
    return "the loader did not finish";
}

bool HeadlessGame::StartRun() {
    title_->Leave();
    // What the title leaves behind when a game starts from it.
    for (TextId name : {txt::VisualNameTitle, txt::VisualNameTitleModel})
        if (Visual* v = gVisualManager.Find(Txt(name)))
            v->Deactivate();
    game_->SwitchScene(GameMain::kSceneGame);
    return Scene() == GameMain::kSceneGame;
}

bool HeadlessGame::Tick() {
    Player* ship = Session().player;
    if (untouchable_ && ship != nullptr)
        ship->invulnerableFrames = replay_format::kMaxFrames;
    // Due now: the tick neither waits nor counts as late.
    clock_.now = game_->NextFrameTime() + GameMain::kFramePeriod;
    return game_->Frame();
}

int HeadlessGame::Scene() const {
    return game_->CurrentScene();
}

GameSession& HeadlessGame::Session() {
    return game_->Session();
}

Settings& HeadlessGame::GameSettings() {
    return game_->GetSettings();
}

void HeadlessGame::Close() {
    if (game_) {
        game_->Teardown();
        title_ = nullptr;
        game_.reset();
        gGameSession = previousSession_;
    }
    gInputManager.SetDevices(nullptr, nullptr);
    if (deviceOpen_) {
        gVisualManager.Shutdown();
        gGraphicsDevice.Shutdown();
        gFontSet.Clear();
        deviceOpen_ = false;
    }
    // The video system stays started for the process: stopping it unloads Mesa's dispatch tables
    // and leaves their blocks unreachable.
    window_.Destroy();
}
