// The session's frame and lists: run start, the fixed order of a frame, the list passes, the
// services game objects call to add, kill and cancel, and what the layers read.
#include "Game/GameSession.h"

#include "Data/TextIds.h"
#include "Game/Character/AttackObject.h"
#include "Game/Character/ChargeShot.h"
#include "Game/Character/ChargeWeapon.h"
#include "Game/Character/Enemy.h"
#include "Game/Character/Item.h"
#include "Game/Character/Player.h"
#include "Game/Character/PlayerShot.h"
#include "Game/Character/SceneViews.h"
#include "Game/ShotTargets.h"
#include "Game/VisualLookup.h"
#include "Platform/Log.h"
#include "Input/InputManager.h"
#include "Platform/LocalTime.h"
#include "Sound/SoundManager.h"
#include "Visual/VisualFader.h"
#include "Visual/VisualStatus.h"
#include "Visual/VisualTrails.h"

#include <iterator>
#include <utility>

// Set by the first session constructed and cleared by that session's destructor; a second session
// alive beside it leaves this pointer alone.
GameSession* gGameSession = nullptr;

namespace {

constexpr std::int32_t kStartDemo = 0;
constexpr std::int32_t kStartNewGame = 1;
constexpr std::int32_t kStartPractice = 2;
constexpr std::int32_t kStartPlayback = 3;
constexpr std::int32_t kStartReplayFile = 4;
// Runs that cannot run out of continues.
constexpr std::int32_t kUnlimitedCredits = 10000000;
constexpr std::int32_t kMuteNone = 0;
constexpr std::int32_t kMuteMusic = 2;
constexpr std::int32_t kFireButton = 4;
constexpr int kPauseButton = 8;
constexpr int kEscapeButton = 9;
// Port 0 carries the live devices, while port 1 carries the word the game plays from, live or
// replayed. Code that must answer the real player during playback reads port 0.
constexpr int kLivePort = 0;
// Volleys fall on frames whose counter divides by 3 (3, 6, 9 and so on), with at most one shot of
// each of the 4 types.
constexpr std::int32_t kVolleyInterval = 3;
constexpr std::int32_t kVolleyTypes = 4;
constexpr std::int32_t kFadeInFrames = 100;
constexpr std::int32_t kVolume = 100;

// Until the clear, the list still holds pointers to objects already deleted, so a destructor run
// from here must not walk the same list.
template <class List> void DeleteAll(List& list) {
    for (auto* object : list)
        delete object;
    list.clear();
}

// Relies on the numeric order of GameMode: values 0 to 4 pass, GameOver (5) and above do not. A
// new mode's number therefore decides whether frameCounter advances in it.
bool IsPlayLike(GameMode mode) {
    return static_cast<std::int32_t>(mode) <= static_cast<std::int32_t>(GameMode::Demo);
}

// The modes in which a person plays a run that counts: only these record input and add play time.
bool Records(GameMode mode) {
    return mode == GameMode::Play || mode == GameMode::StagePractice;
}

// The direction handed to OnPlayerHit; an object that is not an AttackObject has no angle and
// gives 0.
float AngleOf(Character* object) {
    auto* attack = dynamic_cast<AttackObject*>(object);
    return attack != nullptr ? attack->GetAngle() : 0.0f;
}

void TakeRunValues(GameSession& s, const RunStartSettings& settings) {
    s.startHitPoints = settings.startHitPoints;
    s.runFlag = static_cast<std::uint8_t>(settings.runFlag);
    s.runOptions = settings.runOptions;
    s.scoreRateA = settings.scoreRateA;
    s.scoreRateB = settings.scoreRateB;
}

// Replaces the difficulty that StartGame took from the settings as well, so that a playback runs
// under the values it was recorded with.
void TakeHeaderValues(GameSession& s, const ReplayHeader& header) {
    s.difficulty = header.difficulty;
    s.startHitPoints = header.startHitPoints;
    s.scoreRateA = header.scoreRateA;
    s.scoreRateB = header.scoreRateB;
    s.runFlag = static_cast<std::uint8_t>(header.runFlag);
    s.runOptions = header.runOptions;
}

// Section 0 gives the start stage, `section` the stage played from; false when the replay has no
// such sections.
bool SelectPlayback(GameSession& s, Replay* replay, std::int32_t section) {
    if (replay == nullptr || replay->header == nullptr || !replay->SelectSection(0))
        return false;
    // Section 0 is selected only to read the start stage; the second selection leaves the replay
    // standing at the section to be played. If that one fails, startStage has already changed, and
    // StartGame gives up the run.
    s.startStage = replay->GetSectionStage();
    if (!replay->SelectSection(section))
        return false;
    s.stage = replay->GetSectionStage();
    TakeHeaderValues(s, *replay->header);
    return true;
}

LocalTimeMark LocalTimeMarkNow() {
    const plat::LocalClockTime now = plat::LocalTimeNow();
    return {now.minute, now.second, now.millisecond};
}

} // namespace

// For other start kinds the two output arguments are left untouched.
bool GameSession::FileReplayOf(const RunStartSettings& settings, std::string& path, bool& fromArchive) {
    if (settings.startKind == kStartReplayFile) {
        path = settings.replayPath;
        fromArchive = false;
        return true;
    }
    if (settings.startKind == kStartDemo) {
        path = Txt(settings.demoChoice ? txt::SessionDemoReplay2 : txt::SessionDemoReplay1);
        fromArchive = true;
        return true;
    }
    return false;
}

// Holds one offer at a time, replacing an earlier one. A null replay counts as no offer, and
// LoadFileReplay then reads the file itself.
void GameSession::OfferFileReplay(std::unique_ptr<Replay> replay, int result, const std::string& path) {
    offeredReplay_ = std::move(replay);
    offeredResult_ = result;
    offeredPath_ = path;
}

bool GameSession::LoadFileReplay(const std::string& path, bool fromArchive) {
    int error = 0;
    // The offered load's result stands in for a fresh load, failure included: a nonzero result is
    // reported without trying the file again. The replay is moved out only on success.
    if (offeredReplay_ != nullptr && offeredPath_ == path) {
        error = offeredResult_;
        if (error == 0)
            fileReplay = std::move(*offeredReplay_);
    } else {
        error = fileReplay.Load(path, fromArchive);
    }
    // An offer serves one start at most; one for another path is dropped here too.
    offeredReplay_.reset();
    if (error != 0) {
        log_warning(Txt(txt::SessionReplayNotLoaded), path.c_str(), error);
        return false;
    }
    // File replays and demos begin at section 0, so the stage played equals the start stage.
    return SelectPlayback(*this, &fileReplay, 0);
}

GameSession::GameSession() : models(std::make_unique<ModelTable>()), shotTargets_(std::make_unique<ShotTargets>()) {
    shotCandidates_.reserve(ShotTargets::kReserved);
    if (gGameSession == nullptr)
        gGameSession = this;
    // The layers read the program's game the way its objects do.
    if (gGameSession == this && GetGameView() == nullptr)
        SetGameView(this);
}

GameSession::~GameSession() {
    // A session that ran in place of the program's gives the layers back to the program's game.
    if (GetGameView() == this)
        SetGameView(gGameSession != this ? gGameSession : nullptr);
    // Objects are destroyed while gGameSession still points here, because game objects reach the
    // session through it; the pointer is cleared last.
    ClearObjects(false);
    delete player;
    if (gGameSession == this)
        gGameSession = nullptr;
}

// Tears down the previous run, picks mode, stage and run values by start kind, then builds player,
// route and stage. On failure it returns false with no player, running 0 and mode LeaveToTitle;
// Update only answers -1 in that state, so the caller must act on the false.
bool GameSession::StartGame(Replay* recorded) {
    // The layers draw the running game's player, objects and items.
    SetGameView(this);
    // A catch-up left over from the previous run is ended while that run's player and objects
    // still exist.
    if (catchingUp_) {
        EndFastForward();
        catchingUp_ = false;
    }
    delete player;
    player = nullptr;
    running = 0;
    refusalSaid_ = false;
    // The steps below run before the first Update, which otherwise resets the count, so spawns of
    // the previous run must not weigh on them.
    BeginSpawnFrame();
    ClearObjects(false);
    VisualStatus* status = FindVisualAs<VisualStatus>(txt::VisualNameStatus);
    if (status != nullptr) {
        status->SetTargetGauge(0, nullptr);
        status->SetTargetGauge(1, nullptr);
    }

    const RunStartSettings settings = host_ != nullptr ? host_->RunStart() : RunStartSettings{};
    startKind = settings.startKind;
    frameCounter = 0;
    spawnSerial = 0;
    difficulty = settings.difficulty;
    recordedReplay = recorded;
    gSoundManager.muteMode = kMuteNone;
    gInputManager.ResetPort(1);
    // The default for every start kind; only a new game replaces it below.
    credits = kUnlimitedCredits;

    bool ready = true;
    switch (settings.startKind) {
    case kStartNewGame:
        mode = GameMode::Play;
        // Starting the run uses one continue itself: a continueCount of 3 leaves 2 credits, and
        // the default of 1 leaves none.
        credits = settings.continueCount - 1;
        if (host_ != nullptr)
            host_->CountCreditUsed();
        TakeRunValues(*this, settings);
        startStage = settings.newGameStage;
        stage = startStage;
        break;
    case kStartPractice:
        mode = GameMode::StagePractice;
        TakeRunValues(*this, settings);
        startStage = settings.practiceStage;
        stage = startStage;
        break;
    case kStartPlayback:
        mode = GameMode::ReplayPlayback;
        // Stage and run values come from the replay's header here, not from the settings. A null
        // replay or a missing section makes the start fail.
        ready = SelectPlayback(*this, recordedReplay, settings.replayStartSection);
        break;
    case kStartReplayFile:
    case kStartDemo: {
        const bool demo = settings.startKind == kStartDemo;
        // Only a replay file mutes the music; a demo keeps the kMuteNone set above.
        if (!demo)
            gSoundManager.muteMode = kMuteMusic;
        mode = demo ? GameMode::Demo : GameMode::ReplayFromFile;
        std::string path;
        bool fromArchive = false;
        // The answer can be ignored because both start kinds that reach this case name a file.
        FileReplayOf(settings, path, fromArchive);
        ready = LoadFileReplay(path, fromArchive);
        if (!demo)
            gSoundManager.StopMusic();
        break;
    }
    default:
        log_warning(Txt(txt::SessionUnknownStartKind), static_cast<int>(settings.startKind));
        ready = false;
        break;
    }
    if (!ready) {
        mode = GameMode::LeaveToTitle;
        return false;
    }
    // Both modes are assigned directly, since going through SetMode would count as an accepted
    // continue.
    previousMode = mode;

    // Decoded only now because a playback has replaced runOptions with its header's. Bits 0-1 are
    // the model option, bit 2 the weapon option and bit 3 noDamage: 13 (binary 1101) gives 1, 1
    // and 1.
    modelOption = runOptions & 3;
    weaponOption = static_cast<std::uint8_t>((runOptions >> 2) & 1);
    noDamage = static_cast<std::uint8_t>((runOptions >> 3) & 1);

    // The global qualifier is needed because the member function Player() hides the class name
    // here.
    player = new ::Player();
    player->Reset();
    RunSetupScripts();
    DecideRoute();
    // The stage's clock starts at 0, the moment the recording's first seed stands for.
    scriptTime = 0;
    SeedRunStart();
    LoadStage(stage);
    // Comes after the set-up scripts and the stage load, so the run's first frame does not see
    // counter values left by them.
    counters.Clear();

    closing = settings.noRecord ? 1 : 0;
    paused = 0;
    pauseRequested = 0;
    menuCursor = 0;
    menuLevel = 0;
    pauseLength = 0;
    modeFrames = 0;
    moveFramesLeft = 0;
    if (closing != 0 && status != nullptr)
        status->SetModeFlag(1);

    BeginRunInput();
    // When the start left a catch-up to do, Update calls ShowRunStart once that is over, so the
    // fade does not run during it.
    if (!catchingUp_)
        ShowRunStart();

    // Set only after every step that can fail, because Update does nothing while it is 0.
    running = 1;
    bestNoRespawn.Reset();
    bestWithRespawn.Reset();
    // Taken at the very end so that the time spent loading is not counted as play.
    playTimeMark = LocalTimeMarkNow();
    return true;
}

// Needs the player to exist. The fader is put fully out at once and then brought in over 100
// frames, about 1.7 seconds at 60 Hz.
void GameSession::ShowRunStart() {
    gVisualManager.FadeToPass(0, 0);
    if (VisualFader* fader = FindVisualAs<VisualFader>(txt::VisualNameFader)) {
        fader->pass = 0;
        fader->FadeOut(0);
        fader->FadeIn(kFadeInFrames);
    }
    if (VisualStatus* status = FindVisualAs<VisualStatus>(txt::VisualNameStatus))
        status->SetHitPoints(player->GetHitPoints());
}

// Comparing with startStage keeps this false at the first frame of later stages, where stageFrames
// may be 0 again.
bool GameSession::RunStarting() const {
    return catchingUp_ || (stageFrames <= 0 && stage == startStage);
}

// Runs one tick. A catch-up or a pause takes the whole tick and returns -1 before any counter
// moves; otherwise the input is loaded and exactly one of continue countdown, hit pause or play
// frame runs.
int GameSession::Update() {
    if (running == 0)
        return -1;
    if (catchingUp_) {
        // A player who leaves a file replay or a demonstration need not wait for it to catch up.
        const bool leave = (mode == GameMode::ReplayFromFile || mode == GameMode::Demo) &&
                           (gInputManager.IsTriggered(kPauseButton, kLivePort) ||
                            gInputManager.IsTriggered(kEscapeButton, kLivePort));
        // Leaving skips the step, but the start is still completed before the mode changes, so the
        // session never stays half set up. One step of 600 frames covers ten seconds of play.
        if (leave || StepFastForward(kCatchUpFramesPerUpdate)) {
            FinishPlaybackStart();
            ShowRunStart();
            if (leave)
                SetMode(GameMode::LeaveToTitle);
        }
        return -1;
    }
    if (paused != 0) {
        UpdatePauseMenu();
        return -1;
    }
    inputEnded_ = 0;
    // frameCounter stands still in the countdown, the hit pause and game over, while modeFrames
    // counts in every mode.
    if (IsPlayLike(mode))
        ++frameCounter;
    ++modeFrames;
    LoadFrameInput();

    BeginSpawnFrame();
    int scene = -1;
    if (mode == GameMode::ContinueCountdown) {
        UpdateContinue();
    } else if (mode == GameMode::HitPause) {
        UpdateHitPause();
    } else {
        scene = PlayFrame();
    }
    // Closes the spawn count even when the frame is about to return a scene.
    EndSpawnFrame();
    if (scene != -1)
        return scene;
    AccountPlayTime();
    return -1;
}

// The order is part of the game's behaviour, and replays depend on it: player, items, shots,
// enemies, script events, then enemy objects. Objects released by enemies therefore step in the
// same frame, while an enemy that a script event adds to the list first steps in the next one.
int GameSession::PlayFrame() {
    if (Records(mode))
        RecordFrameInput();
    UpdatePlayer();
    // A forced movement, applied on top of the player's own step for a set number of frames.
    if (moveFramesLeft > 0) {
        --moveFramesLeft;
        player->Move(moveStepX, moveStepY, true);
    }
    CollectScoreItems();
    CollideShots();
    // Enemies that die leave the list during the pass but stay allocated until the script events
    // have run, so a pointer to one remains valid up to that point.
    std::vector<Enemy*> removed;
    UpdateEnemies(removed, false);
    // The clocks advance before the events are run: with scriptTime at 0 before the frame, the
    // events of time 1 run.
    ++stageFrames;
    ++scriptTime;
    const int ended = RunScriptEvents(scriptTime, -1, false);
    // The frame's dead enemies go even when the game ends here.
    DeleteRemoved(removed);
    if (ended != -1)
        return ended;
    UpdateEnemyObjects();
    if (VisualStatus* status = FindVisualAs<VisualStatus>(txt::VisualNameStatus))
        status->SetScore(player->Score().total);
    return CheckModes();
}

void GameSession::AccountPlayTime() {
    if (!Records(mode))
        return;
    const LocalTimeMark now = LocalTimeMarkNow();
    // Hours are not kept. From 10:59.990 to 11:00.007 gives (60 - 59) * 1000 - 983 = 17 ms. Across
    // a full hour the result is negative, which the host ignores as outside 0..1000.
    const std::int32_t ms = ((now.minute - playTimeMark.minute) * 60 + (now.second - playTimeMark.second)) * 1000 +
                            (now.millisecond - playTimeMark.millisecond);
    if (host_ != nullptr)
        host_->AddPlayTime(ms);
    playTimeMark = now;
}

void GameSession::Shutdown() {
    if (catchingUp_) {
        EndFastForward();
        catchingUp_ = false;
    }
    ClearObjects(false);
    // The player goes here too, not with the session at exit: its weapon lets go of its layer,
    // its looping cue and its texture, and those services are gone by then.
    delete player;
    player = nullptr;
    running = 0;
    gSoundManager.StopMusic();
    // Models go last, after every object that might use one has been deleted.
    models->ReleaseAll();
}

void GameSession::AddShot(AttackObject* shot) {
    if (shot != nullptr)
        playerShots.push_back(shot);
}

// Enemies that keep on stage are spared unless forced. Die does not take an enemy out of the list;
// UpdateEnemies does that once the enemy reports itself dead.
void GameSession::KillAllEnemies(bool force) {
    // An empty list has no last element, so std::prev below would be invalid.
    if (enemies.empty())
        return;
    // Only the enemies there when the command ran: a victim that spawns a successor at once must
    // not make the kill go on for ever.
    const auto last = std::prev(enemies.end());
    for (auto it = enemies.begin();; ++it) {
        Enemy* enemy = *it;
        if (!enemy->IsKilled() && (force || !enemy->KeepsOnStage()))
            enemy->Die();
        if (it == last)
            break;
    }
}

// Player shots all vanish whatever the serial. On the enemy side -1 takes every object, 0 every
// object whose serial is not -1, and another number, say 5, only the objects with serial 5.
// Vanishing leaves them in their lists, so this may be called during a pass.
void GameSession::CancelObjects(std::int32_t serial, bool enemySide) {
    if (!enemySide) {
        for (AttackObject* shot : playerShots)
            shot->Vanish();
        return;
    }
    for (Character* object : enemyObjects) {
        const std::int32_t owner = object->GetSerial();
        if (serial == -1 || (serial == 0 && owner != -1) || (serial != 0 && owner == serial))
            object->Vanish();
    }
}

// Enemy objects and items always go; keepActors spares the enemies and the player's shots. The
// player is never touched here.
void GameSession::ClearObjects(bool keepActors) {
    DeleteAll(enemyObjects);
    DeleteAll(scoreItems);
    if (keepActors)
        return;
    DeleteAll(playerShots);
    DeleteAll(enemies);
}

void GameSession::UpdatePlayer() {
    player->Step();
    VisualSceneCamera* holder = nullptr;
    float x = 0.0f;
    float y = 0.0f;
    if (IsPlayLike(mode) && player->weaponSuspended != 0) {
        ForEachSceneView([&](VisualSceneCamera& view) {
            if (view.HoldsPlayer()) {
                view.GetStandInScreenPosition(&x, &y);
                holder = &view;
            }
        });
    }
    // Set every frame, so that a null holder also ends an earlier view's hold on the trails.
    if (VisualTrails* trails = FindVisualAs<VisualTrails>(txt::VisualNameTrails))
        trails->SetViewSource(holder);
    // Comes after Step, so the held position overrides the movement just made.
    if (holder != nullptr)
        player->PlaceAt(x, y);

    // Reads port 1, so a replay fires the same volleys as the recorded run.
    if (!gInputManager.IsHeld(kFireButton, 1) || !player->IsWeaponUsable() || player->IsDead() ||
        frameCounter % kVolleyInterval != 0)
        return;
    bool fired = false;
    for (std::int32_t type = 0; type < kVolleyTypes; ++type) {
        if (player->countdown != 0)
            continue;
        playerShots.push_back(new PlayerShot(player, type, frameCounter));
        fired = true;
    }
    // One cue for the whole volley, however many types fired.
    if (fired)
        gSoundManager.PlaySound(Txt(txt::SessionCueVolley), kVolume);
}

// Steps each enemy and takes over what it released. With `cancelling`, the released objects are
// deleted at once and the player cannot be hit. Dead enemies move from the list to `removed`,
// which then owns them until DeleteRemoved.
void GameSession::UpdateEnemies(std::vector<Enemy*>& removed, bool cancelling) {
    for (auto it = enemies.begin(); it != enemies.end();) {
        Enemy* enemy = *it;
        enemy->Step();
        std::vector<Character*>& children = enemy->Children();
        for (Character* child : children) {
            if (cancelling) {
                delete child;
                continue;
            }
            enemyObjects.push_back(child);
            // The objects of an enemy killed in this frame still enter the list, so that
            // UpdateEnemyObjects can delete them in the normal way.
            if (enemy->KilledThisFrame())
                child->Vanish();
        }
        // Ownership has passed on; without the clear, the same pointers would be added or deleted
        // again next frame.
        children.clear();
        if (!cancelling && player != nullptr) {
            if (enemy->HitTest(false, player, nullptr, nullptr) && !player->IsDead()) {
                float direction = 0.0f;
                float length = 0.0f;
                const plat::Vec3 delta = enemy->GetScreenDelta();
                XYToPolar(delta.x, delta.y, &direction, &length);
                OnPlayerHit(direction);
            }
        }
        if (enemy->IsDead()) {
            enemy->Vanish();
            removed.push_back(enemy);
            it = enemies.erase(it);
        } else {
            ++it;
        }
    }
}

void GameSession::DeleteRemoved(std::vector<Enemy*>& removed) {
    for (Enemy* enemy : removed)
        delete enemy;
    removed.clear();
}

void GameSession::UpdateEnemyObjects() {
    for (auto it = enemyObjects.begin(); it != enemyObjects.end();) {
        Character* object = *it;
        // A dead object is not stepped, but its remaining children are still collected below. The
        // player's state is checked for each object, so once a hit has killed the player, later
        // objects in the pass do not hit again.
        if (!object->IsDead()) {
            if (object->Step() && player != nullptr && !player->IsDead())
                OnPlayerHit(AngleOf(object));
        }
        std::vector<Character*>& children = object->Children();
        // Children are taken over before their parent is deleted, and are stepped later in this
        // same pass. The iterator must survive this append.
        enemyObjects.insert(enemyObjects.end(), children.begin(), children.end());
        children.clear();
        if (object->IsDead()) {
            delete object;
            it = enemyObjects.erase(it);
        } else {
            ++it;
        }
    }
}

GamePlayerView GameSession::Player() const {
    GamePlayerView view;
    // Without a player the view keeps its defaults, which the layers can read between runs.
    if (player == nullptr)
        return view;
    view.exists = true;
    view.x = player->GetX();
    view.y = player->GetY();
    view.dx = player->GetScreenDelta().x;
    view.dy = player->GetScreenDelta().y;
    view.hitPoints = player->GetHitPoints();
    view.weaponSuspended = player->weaponSuspended != 0;
    if (const ChargeWeapon* weapon = player->Weapon()) {
        view.chargeLevel = weapon->GetChargeLevel();
        if (const ChargeShot* held = weapon->GetShot()) {
            view.hasHeldShot = true;
            view.heldShotX = held->GetX();
            view.heldShotY = held->GetY();
        }
    }
    return view;
}

std::int64_t GameSession::ItemScore() const {
    return player != nullptr ? player->Score().categories[2] : 0;
}

// Either pointer may be null; without a replay both values are 0.
void GameSession::ReplaySections(std::int32_t* current, std::int32_t* count) const {
    const Replay* replay = PlaybackReplay();
    if (current != nullptr)
        *current = replay != nullptr ? replay->current : 0;
    if (count != nullptr)
        *count = replay != nullptr ? replay->SectionCount() : 0;
}

void GameSession::DrawEnemies() {
    for (Enemy* enemy : enemies)
        enemy->Draw2D();
}

void GameSession::DrawPlayerShots() {
    for (AttackObject* shot : playerShots)
        shot->Draw2D();
}

void GameSession::DrawEnemyObjects() {
    for (Character* object : enemyObjects)
        object->Draw2D();
}

// Appends to `out` without clearing it; items whose Draw returns false add nothing.
void GameSession::CollectItemSprites(std::uint32_t scoreColour, std::uint32_t energyColour, float spriteWeight,
                                     float markerWeight, std::vector<Sprite>& out) {
    for (Item* item : scoreItems) {
        Sprite sprite;
        if (item->Draw(scoreColour, energyColour, spriteWeight, markerWeight, &sprite))
            out.push_back(sprite);
    }
}

// For file replays and demos this is never null, even before a file has been loaded; for other
// start kinds it is the replay given to StartGame, which may be null.
const Replay* GameSession::PlaybackReplay() const {
    if (startKind == kStartDemo || startKind == kStartReplayFile)
        return &fileReplay;
    return recordedReplay;
}

Replay* GameSession::PlaybackReplay() {
    // Casting const away is sound because this overload is called on a non-const session, which
    // owns fileReplay or holds a non-const pointer.
    return const_cast<Replay*>(std::as_const(*this).PlaybackReplay());
}
