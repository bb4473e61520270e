// Stage scripts: running events, fast-forward, stage loading, spawn commands.
#include "Data/BlockPoolSet.h"
#include "Data/LoadAbort.h"
#include "Data/StringFormat.h"
#include "Data/TextIds.h"
#include "Data/TextTable.h"
#include "Game/Character/Enemy.h"
#include "Game/Character/Enemy/EnemySpriteShot.h"
#include "Game/Character/EnemyBullet.h"
#include "Game/Character/ChargeShot.h"
#include "Game/Character/PatternBullet.h"
#include "Game/Character/Player.h"
#include "Game/Character/ScoreItem.h"
#include "Game/CharacterFactory.h"
#include "Game/GameSession.h"
#include "Game/ScriptWarnings.h"
#include "Game/SpawnArguments.h"
#include "Graphics/GraphicsDevice.h"
#include "Platform/HeapWarmer.h"
#include "Platform/Log.h"
#include "Sound/SoundManager.h"
#include "Visual/VisualManager.h"
#include "Visual/VisualStatus.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>

namespace {

// What RunScriptEvents answers after one indexed event.
constexpr int kOneEventRun = 7;
// ExecuteEvent: the loop goes on.
constexpr int kGoOn = -2;
// Marks the commands that game objects schedule, so that a rewind removes them.
constexpr std::uint8_t kInserted = 1;
constexpr std::int32_t kDefaultVolume = 100;
// NextStage leaves this stage only on the extra route.
constexpr std::int32_t kLastStageWithoutExtra = 5;
constexpr std::int32_t kShortStage = 3;
constexpr std::int32_t kShortStageNumber = 4;
// A fast-forward whose script keeps jumping back gives up this many frames after its target.
constexpr std::int32_t kFastForwardSlack = 60 * 60 * 10;
// Score items a stage may make in one frame: a boss's fall turns every enemy bullet on the field
// (some 1,700 when stage 7's second form falls) into one, beside the items still flying.
constexpr std::size_t kStageItemReserve = 3072;
// The densest fights so far on the hardest difficulty, with room to spare: stage 7's second form
// has up to 2,050 pattern bullets out and falls with some 3,700 objects on the field, 4,700 once
// its bullets have turned into items; stage 6 has 1,900 plain bullets out at once, stage 1's boss
// 300 destructible shots.
constexpr std::size_t kStageObjectReserve = 5600;
constexpr std::size_t kStageBulletReserve = 2304;
constexpr std::size_t kStagePatternBulletReserve = 2304;
constexpr std::size_t kStageSpriteShotReserve = 400;

// What a stage spawns in bursts comes from block pools filled here, so that its frames take no
// fresh heap. Each object holds a node of a session list, a first curve key and a first hit shape;
// their blocks are reserved by making and dropping as many.
void ReserveSpawnPools() {
    ScoreItem::ReservePool(kStageItemReserve);
    GamePools().Reserve(sizeof(EnemyBullet), kStageBulletReserve);
    GamePools().Reserve(sizeof(PatternBullet), kStagePatternBulletReserve);
    GamePools().Reserve(sizeof(EnemySpriteShot), kStageSpriteShotReserve);
    GamePools().Reserve(sizeof(EnemySpriteShotArmoured), kStageSpriteShotReserve);
    GamePools().Reserve(sizeof(HitShape), kStageObjectReserve);
    ObjectList<Character> nodes(kStageObjectReserve);
    SlopeKeyMap keys;
    for (std::size_t i = 0; i < kStageObjectReserve; ++i)
        keys.emplace(static_cast<float>(i), SlopeKey{});
}

// Pictures that objects appearing mid-stage load when made: decoded in the loading frame, not in
// the frame of the first one. The player's charge shot is on every stage; what enemies make is
// preloaded with the kinds that the stage gives models.
void PreloadObjectTextures() {
    ChargeShot::PreloadTextures();
}

Visual* FindVisual(TextId name) {
    return gVisualManager.Find(Txt(name));
}

VisualStatus* StatusDisplay() {
    return dynamic_cast<VisualStatus*>(FindVisual(txt::VisualNameStatus));
}

void ResetVisual(TextId name) {
    if (Visual* visual = FindVisual(name)) {
        visual->Reset();
    }
}

void DeactivateVisual(TextId name) {
    if (Visual* visual = FindVisual(name)) {
        visual->active = false;
    }
}

// Reads an event's arguments; a missing or malformed one is reported with the event's file and
// line, and the caller then skips the command.
class EventArguments {
public:
    EventArguments(const ScriptEvent& event, const std::string& keyword) : event_(event), keyword_(keyword) {}

    std::size_t Count() const { return event_.arguments.size(); }

    bool Has(std::size_t index) const {
        if (index < Count()) {
            return true;
        }
        log_warning(Txt(txt::ScriptErrorMissingArgument), event_.file.c_str(), event_.line, keyword_.c_str(),
                    static_cast<int>(index));
        return false;
    }
    const std::string& Text(std::size_t index) const { return event_.arguments[index]; }
    bool Int(std::size_t index, std::int32_t* value) const {
        return Has(index) && Check(index, StageScript::ParseInt(Text(index), value));
    }
    bool NonNegative(std::size_t index, std::int32_t* value) const {
        return Has(index) && Check(index, StageScript::ParseInt(Text(index), value) && *value >= 0);
    }
    // A place or a distance on the field: held to the range spawn arguments have, which also
    // keeps it a float.
    bool Number(std::size_t index, float* value) const {
        double parsed = 0.0;
        if (!Has(index) || !Check(index, StageScript::ParseNumber(Text(index), &parsed))) {
            return false;
        }
        if (std::fabs(parsed) > kSpawnArgumentLimit) {
            const double held = parsed > 0.0 ? kSpawnArgumentLimit : -kSpawnArgumentLimit;
            if (scriptwarn::First(scriptwarn::Topic::PositionRange, keyword_)) {
                log_warning("%s: %s: argument %d \"%s\" lies outside %d..%d; %g is taken",
                            scriptwarn::Where().c_str(), keyword_.c_str(), static_cast<int>(index),
                            Text(index).c_str(), static_cast<int>(-kSpawnArgumentLimit),
                            static_cast<int>(kSpawnArgumentLimit), held);
            }
            parsed = held;
        }
        *value = static_cast<float>(parsed);
        return true;
    }
    // Says once for the command's line that the name it gives (of a model, visual, music or
    // counter) is unknown.
    void Unknown(scriptwarn::Topic topic, const char* what, const std::string& name) const {
        if (scriptwarn::First(topic, name)) {
            log_warning("%s: %s: no %s \"%s\"", scriptwarn::Where().c_str(), keyword_.c_str(), what, name.c_str());
        }
    }
    // A volume argument that may be left out.
    bool Volume(std::size_t index, std::int32_t* value) const {
        *value = kDefaultVolume;
        return index >= Count() || Int(index, value);
    }
    void CountError() const {
        log_warning(Txt(txt::ScriptErrorArgumentCount), event_.file.c_str(), event_.line, keyword_.c_str(),
                    static_cast<int>(Count()));
    }
    void MusicNotLoaded() const {
        log_warning(Txt(txt::ScriptErrorMusicNotLoaded), event_.file.c_str(), event_.line, keyword_.c_str(),
                    Text(0).c_str(), Text(1).c_str());
    }
    void TimeOutOfRange(std::int32_t held) const {
        log_warning(Txt(txt::ScriptErrorTimeOutOfRange), event_.file.c_str(), event_.line, keyword_.c_str(),
                    Text(0).c_str(), static_cast<int>(kMaxScriptTime), static_cast<int>(held));
    }
    void UnknownLabel(const std::string& label) const {
        log_warning(Txt(txt::ScriptErrorUnknownLabel), event_.file.c_str(), event_.line, keyword_.c_str(),
                    label.c_str());
    }

private:
    bool Check(std::size_t index, bool ok) const {
        if (!ok) {
            log_warning(Txt(txt::ScriptErrorMalformedArgument), event_.file.c_str(), event_.line,
                        keyword_.c_str(), static_cast<int>(index), Text(index).c_str());
        }
        return ok;
    }

    const ScriptEvent& event_;
    const std::string& keyword_;
};

// Numbers a new object and appends it to the enemies; an object that is no enemy is dropped.
bool AdoptSpawned(GameSession& session, Character* created, const std::string& kindKey) {
    if (created == nullptr) {
        return false;
    }
    auto* enemy = dynamic_cast<Enemy*>(created);
    if (enemy == nullptr) {
        log_warning(Txt(txt::FactoryNotAnEnemy), kindKey.c_str());
        delete created;
        return false;
    }
    enemy->SetSerial(++session.spawnSerial);
    session.enemies.push_back(enemy);
    return true;
}

// Says once for the command's place why a spawn made nothing, unless its kind declined.
void SayNothingMade(const GameSession& session, const std::string& kindKey) {
    const char* what = nullptr;
    scriptwarn::Topic topic = scriptwarn::Topic::UnknownModel;
    if (session.models->Find(kindKey) == -1) {
        what = "model (no Model line gave the kind one)";
    } else {
        const auto& kinds = CharacterFactory::Entries();
        const bool known = std::any_of(kinds.begin(), kinds.end(),
                                       [&](const CharacterFactory::Entry& e) { return kindKey == Txt(e.key); });
        if (known) {
            return;
        }
        what = "kind";
        topic = scriptwarn::Topic::UnknownKind;
    }
    if (scriptwarn::First(topic, kindKey)) {
        log_warning("%s: spawn: no %s \"%s\"", scriptwarn::Where().c_str(), what, kindKey.c_str());
    }
}

bool SpawnFrom(GameSession& session, const std::vector<std::string>& command) {
    if (command.empty() || !session.TakeSpawn()) {
        return false;
    }
    Character* created = CharacterFactory::Create(command, *session.models);
    if (created == nullptr) {
        SayNothingMade(session, command[0]);
        return false;
    }
    return AdoptSpawned(session, created, command[0]);
}

void RunModel(GameSession& session, const EventArguments& args) {
    if (!args.Has(0)) {
        return;
    }
    if (args.Count() == 2) {
        args.CountError();
        return;
    }
    const std::string none = Txt(txt::ScriptNoFile);
    // A stage set up again registers its aliases again, which keeps the first model quietly.
    const bool had = session.models->Find(args.Text(0)) != -1;
    const bool registered = args.Count() == 1 ? session.models->Register(args.Text(0), none, none)
                                              : session.models->Register(args.Text(0), args.Text(1), args.Text(2));
    if (!registered && !had) {
        const std::string files = args.Count() == 1 ? none : args.Text(1) + " / " + args.Text(2);
        args.Unknown(scriptwarn::Topic::UnknownModel, "model file", files);
    }
}

void RunMusicDefine(const EventArguments& args) {
    if (!args.Has(1)) {
        return;
    }
    if (args.Count() == 3) {
        args.CountError();
        return;
    }
    std::int32_t loopStart = 0;
    std::int32_t loopEnd = 0;
    if (args.Count() >= 4 && !(args.NonNegative(2, &loopStart) && args.NonNegative(3, &loopEnd))) {
        return;
    }
    if (!gSoundManager.RegisterMusic(args.Text(0), args.Text(1), static_cast<std::uint32_t>(loopStart),
                                     static_cast<std::uint32_t>(loopEnd))) {
        args.MusicNotLoaded();
    }
}

void RunPlayerPosition(GameSession& session, const EventArguments& args) {
    std::int32_t mode = 0;
    if (!args.Int(0, &mode)) {
        return;
    }
    Player* player = session.player;
    if (mode == 1) {
        std::int32_t frames = 0;
        float x = 0.0f;
        float y = 0.0f;
        const bool move = args.Count() >= 4;
        if (move && !(args.Int(1, &frames) && args.Number(2, &x) && args.Number(3, &y))) {
            return;
        }
        if (player == nullptr) {
            return;
        }
        player->SetWeaponSuspended(true);
        if (!move) {
            return;
        }
        if (frames > 0) {
            session.moveFramesLeft = frames;
            session.moveStepX = (x - player->GetX()) / static_cast<float>(frames);
            session.moveStepY = (y - player->GetY()) / static_cast<float>(frames);
        } else {
            player->PlaceAt(x, y);
        }
        return;
    }
    float x = 0.0f;
    float y = 0.0f;
    if (!(args.Number(1, &x) && args.Number(2, &y)) || player == nullptr) {
        return;
    }
    player->SetWeaponSuspended(false);
    player->PlaceAt(x, y);
}

void RunJump(GameSession& session, const EventArguments& args) {
    if (!args.Has(0)) {
        return;
    }
    std::int32_t time = 0;
    if (StageScript::ParseInt(args.Text(0), &time) && time != 0) {
        // A clock below 0 or past the longest stage never reaches an event again, and one near
        // 2^31 would wrap on the next frame.
        const std::int32_t held = StageScript::TruncateTime(time);
        if (held != time) {
            args.TimeOutOfRange(held);
        }
        session.scriptTime = held;
        return;
    }
    if (session.script.FindLabel(args.Text(0)) == -1) {
        args.UnknownLabel(args.Text(0));
        return;
    }
    session.JumpToLabel(args.Text(0));
}

// Music the script has not defined (a closed sound device defines none and plays none anyway).
void CheckMusic(const EventArguments& args) {
    if (gSoundManager.isOpen && gSoundManager.musicEntries.count(args.Text(0)) == 0) {
        args.Unknown(scriptwarn::Topic::UnknownMusic, "music", args.Text(0));
    }
}

void CheckVisual(const EventArguments& args) {
    if (gVisualManager.Find(args.Text(0)) == nullptr) {
        args.Unknown(scriptwarn::Topic::UnknownVisual, "visual", args.Text(0));
    }
}

// Runs one event: kGoOn, -1 after NextStage, or what EndGame answered.
int ExecuteEvent(GameSession& session, const ScriptEvent& event) {
    const scriptwarn::CommandPlace place(event.file, event.line);
    const EventArguments args(event, session.script.Keyword(event.kind));
    std::int32_t a = 0;
    std::int32_t b = 0;
    switch (event.kind) {
    case kScriptSpawn:
        if (args.Has(0) && session.spawningEnabled != 0) {
            SpawnFrom(session, event.arguments);
        }
        break;
    case kScriptSpawnAlways:
        if (args.Has(0)) {
            session.SpawnNow(event.arguments, true);
        }
        break;
    case kScriptModel:
        RunModel(session, args);
        break;
    case kScriptMusicDefine:
        RunMusicDefine(args);
        break;
    case kScriptMusicPlay:
        if (args.Has(0) && args.Volume(1, &a)) {
            CheckMusic(args);
            gSoundManager.PlayMusic(args.Text(0), a);
        }
        break;
    case kScriptStopMusic:
        gSoundManager.StopMusic();
        break;
    case kScriptMusicFade:
        if (args.Int(0, &a) && args.Int(1, &b)) {
            gSoundManager.FadeMusic(a, b);
        }
        break;
    case kScriptMusicLoop:
        if (args.Has(0) && args.Int(1, &a) && args.Int(2, &b)) {
            CheckMusic(args);
            gSoundManager.SetMusicEntryLoopRange(args.Text(0), a, b);
        }
        break;
    case kScriptSoundPlay:
        if (args.Has(0) && args.Volume(1, &a)) {
            gSoundManager.PlaySound(args.Text(0), a);
        }
        break;
    case kScriptVisualCreate:
        if (args.Has(1)) {
            gVisualManager.CreateFromScript(event.arguments);
        }
        break;
    case kScriptVisualRemove:
        if (args.Has(0)) {
            CheckVisual(args);
            gVisualManager.Remove(args.Text(0));
        }
        break;
    case kScriptVisualCommand:
        if (args.Has(1)) {
            CheckVisual(args);
            gVisualManager.RouteCommand(event.arguments);
        }
        break;
    case kScriptVisualSetOrder:
        if (args.Has(0) && args.Int(1, &a)) {
            CheckVisual(args);
            gVisualManager.SetOrder(args.Text(0), a);
        }
        break;
    case kScriptNextStage:
        if (session.extraStage == 0 && session.stage == kLastStageWithoutExtra) {
            break;
        }
        session.NextStage();
        return -1;
    case kScriptPlayerPosition:
        RunPlayerPosition(session, args);
        break;
    case kScriptFadeToPass:
        if (args.Int(0, &a) && args.Int(1, &b)) {
            gVisualManager.FadeToPass(a, b);
        }
        break;
    case kScriptSetGamePass:
        if (args.Int(0, &a)) {
            gVisualManager.SetGamePass(a);
        }
        break;
    case kScriptEndGame:
        return session.EndGame();
    case kScriptKillEnemies:
        session.KillAllEnemies(false);
        break;
    case kScriptCancelEnemyObjects:
        session.CancelObjects(-1, true);
        break;
    case kScriptJump:
        RunJump(session, args);
        break;
    case kScriptSetCounter:
        if (args.Has(0) && args.Int(1, &a)) {
            session.counters.Set(args.Text(0), a);
        }
        break;
    case kScriptPreloadTexture:
        if (args.Has(0))
            gGraphicsDevice.PreloadTexture(args.Text(0), true);
        break;
    default:
        break;
    }
    return kGoOn;
}

} // namespace

bool GameSession::RunScriptFile(const std::string& name, bool abortable) {
    script.Reset();
    scriptFileName = name;
    if (!script.Load(name, 0, abortable)) {
        log_warning(Txt(txt::ScriptErrorFileMissing), name.c_str());
        return false;
    }
    RunScriptEvents(0, -1, abortable);
    return true;
}

void GameSession::LoadScriptFile(const std::string& name) {
    script.Reset();
    scriptFileName = name;
    // The loader's scripts are optional parts of a data set: one that is not there is no fault.
    script.Load(name, 0, false);
}

int GameSession::RunScriptEvents(std::int32_t time, std::int32_t index, bool abortable) {
    while (!(abortable && gLoadAbort.load(std::memory_order_acquire))) {
        const ScriptEvent event = script.NextEventAt(time, index);
        if (event.kind == 0) {
            return -1;
        }
        const int result = ExecuteEvent(*this, event);
        if (result != kGoOn) {
            return result;
        }
        if (index != -1) {
            return kOneEventRun;
        }
    }
    return -1;
}

bool GameSession::FastForward(std::int32_t target, bool reset, bool force) {
    BeginFastForward(target, reset, force);
    StepFastForward(std::numeric_limits<std::int64_t>::max());
    EndFastForward();
    return true;
}

void GameSession::BeginFastForward(std::int32_t target, bool reset, bool force) {
    if (reset) {
        ClearObjects(false);
        if (VisualStatus* status = StatusDisplay()) {
            status->SetTargetGauge(0, nullptr);
            status->SetTargetGauge(1, nullptr);
        }
        ResetVisual(txt::VisualNameEffects);
        ResetVisual(txt::VisualNameScreenEffects);
        DeactivateVisual(txt::VisualNameScreenEffects);
    }
    spawningEnabled = 0;
    fastForward_.savedMuteMode = gSoundManager.muteMode;
    gSoundManager.muteMode = 1;

    if (target < scriptTime) {
        gVisualManager.ResetGroup(kVisualGroupStage);
        ResetVisual(txt::VisualNameWarning);
        ResetVisual(txt::VisualNameStageTitle);
        ResetVisual(txt::VisualNameBanner);
        if (VisualStatus* status = StatusDisplay()) {
            status->ShowTime(-1);
        }
        gSoundManager.Reset();
        scriptTime = 0;
        RunScriptEvents(0, -1, false);
        counters.Clear();
        script.RemoveInserted();
    }

    fastForward_.target = target;
    fastForward_.force = force;
    fastForward_.limit = static_cast<std::int64_t>(target > 0 ? target : 0) + kFastForwardSlack;
    fastForward_.frames = 0;
    fastForward_.stage = stage;
    fastForward_.mode = mode;
    fastForward_.running = running;
    fastForward_.ran.clear();
    if (target > scriptTime) {
        fastForward_.ran.resize(static_cast<std::size_t>(kMaxScriptTime) + 1);
    }
}

const char* GameSession::FastForwardStop(int eventsResult) const {
    const bool leaving = mode == GameMode::LeaveToTitle || mode == GameMode::LeaveToResults;
    // A playback's start catches up before the run is marked running; only a run that was
    // running and stopped has ended.
    const bool stopped = fastForward_.running != 0 && running == 0;
    if (eventsResult != -1 || stopped || (leaving && mode != fastForward_.mode)) {
        return "the run ended";
    }
    if (stage != fastForward_.stage) {
        return "the stage ended";
    }
    if (!enemies.empty()) {
        // An enemy may still move the clock (a boss hands its time over).
        return nullptr;
    }
    if (scriptTime > script.LastEventTime()) {
        return "the script has nothing left to run before it";
    }
    // The next frame runs scriptTime + 1: run before (a jump went back), with nothing else to
    // move the clock, it leads back here again.
    const auto next = static_cast<std::size_t>(scriptTime) + 1;
    if (next < fastForward_.ran.size() && fastForward_.ran[next]) {
        return "the script goes round in a loop";
    }
    return nullptr;
}

bool GameSession::StepFastForward(std::int64_t maxFrames) {
    std::vector<Enemy*> removed;
    for (std::int64_t step = 0; scriptTime < fastForward_.target; ++step) {
        if (step == maxFrames) {
            return false;
        }
        if (++fastForward_.frames > fastForward_.limit) {
            log_warning(Txt(txt::ScriptErrorFastForwardLimit), static_cast<int>(fastForward_.target),
                        static_cast<int>(fastForward_.limit));
            break;
        }
        BeginSpawnFrame();
        ++scriptTime;
        if (static_cast<std::size_t>(scriptTime) < fastForward_.ran.size()) {
            fastForward_.ran[static_cast<std::size_t>(scriptTime)] = true;
        }
        const int result = RunScriptEvents(scriptTime, -1, false);
        removed.clear();
        UpdateEnemies(removed, true);
        DeleteRemoved(removed);
        gSoundManager.Update();
        gVisualManager.Update(fastForward_.force, kVisualGroupInGame | kVisualGroupStage);
        EndSpawnFrame();
        if (const char* why = FastForwardStop(result)) {
            log_warning("fast-forward to %d stopped at %d: %s", static_cast<int>(fastForward_.target),
                        static_cast<int>(scriptTime), why);
            break;
        }
    }
    return true;
}

bool GameSession::TakeSpawn() {
    if (spawnsThisFrame_ < kMostSpawnsPerFrame && enemies.size() < kMostEnemies) {
        ++spawnsThisFrame_;
        return true;
    }
    ++spawnsRefused_;
    return false;
}

void GameSession::BeginSpawnFrame() {
    spawnsThisFrame_ = 0;
    spawnsRefused_ = 0;
}

void GameSession::EndSpawnFrame() {
    if (spawnsRefused_ == 0 || refusalSaid_) {
        return;
    }
    refusalSaid_ = true;
    log_warning("%d spawns refused at script time %d: one frame makes at most %d, and at most %d enemies "
                "are alive (said once a run)",
                static_cast<int>(spawnsRefused_), static_cast<int>(scriptTime), static_cast<int>(kMostSpawnsPerFrame),
                static_cast<int>(kMostEnemies));
}

void GameSession::EndFastForward() {
    gSoundManager.muteMode = fastForward_.savedMuteMode;
    ResetVisual(txt::VisualNameScorePopups);
    spawningEnabled = 1;
}

void GameSession::LoadStage(std::int32_t stageIndex) {
    stage = stageIndex;
    stageFrames = 0;
    scriptTime = 0;
    ReserveSpawnPools();
    PreloadObjectTextures();
    // The setup file contributes only its time-0 events; the events file's timeline stays loaded.
    RunScriptFile(FormatString(Txt(txt::ScriptStageSetupFormat), stageIndex + 1), false);
    const std::string events = stageIndex == kShortStage && fullStage4 == 0
                                   ? FormatString(Txt(txt::ScriptShortStageFormat), kShortStageNumber)
                                   : FormatString(Txt(txt::ScriptStageEventsFormat), stageIndex + 1);
    RunScriptFile(events, false);
    // The scripts have given the stage's kinds their models.
    if (models != nullptr)
        CharacterFactory::PreloadPictures(*models);
    // What the scripts and pictures needed only while loading is not kept for the stage.
    plat::ReturnFreedMemory();
}

void GameSession::RunSetupScripts() {
    RunScriptFile(Txt(txt::ScriptSetupFile1), false);
    RunScriptFile(Txt(txt::ScriptSetupFile2), false);
    gVisualManager.ResetGroup(kVisualGroupInGame | kVisualGroupStage);
    ResetVisual(txt::VisualNamePauseMenu);
    if (VisualStatus* status = StatusDisplay(); status != nullptr && player != nullptr) {
        status->SetHitPoints(player->GetHitPoints());
    }
    DeactivateVisual(txt::VisualNameScreenEffects);
}

void GameSession::RunExitScript() {
    RunScriptFile(Txt(txt::ScriptExitFile), false);
    gVisualManager.DeactivateGroup(kVisualGroupStage);
}

bool GameSession::SubmitCommand(std::int32_t delay, const std::vector<std::string>& tokens) {
    if (delay != 0) {
        return script.InsertCommand(delay, tokens, kInserted);
    }
    if (tokens.empty() || spawningEnabled == 0) {
        return false;
    }
    return SpawnFrom(*this, std::vector<std::string>(tokens.begin() + 1, tokens.end()));
}

bool GameSession::SpawnNow(const std::vector<std::string>& tokens, bool force) {
    if (!force && spawningEnabled == 0) {
        return false;
    }
    return SpawnFrom(*this, tokens);
}

void GameSession::JumpToLabel(const std::string& label) {
    const std::int32_t time = script.FindLabel(label);
    if (time != -1) {
        scriptTime = time;
    }
}
