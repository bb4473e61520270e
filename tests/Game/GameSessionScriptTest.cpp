// The session's script side: commands, jumps, errors, spawning by kind key, fast-forward and the
// stage files.
#include "Data/BlockPoolSet.h"
#include "Data/TextIds.h"
#include "Data/TextTable.h"
#include "Game/Character/Enemy.h"
#include "Game/Character/ScoreItem.h"
#include "Game/Character/Enemy/EnemyKind.h"
#include "Game/CharacterFactory.h"
#include "Game/GameSessionTestSupport.h"
#include "Game/ScriptWarnings.h"
#include "Platform/AudioDevice.h"
#include "Game/GameSession.h"
#include "Game/ScriptTestSupport.h"
#include "Sound/SoundManager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Two test kinds stand in for enemy classes: they take the places of two real kind keys.
std::string KindX() {
    return Txt(txt::KindFighter);
}
// The second kind is the one that X and killed enemies schedule as an escort, so its count tells
// scheduled spawns from direct ones.
std::string KindY() {
    return Txt(txt::KindScout);
}

// Creators receive nothing but the spawn parameters, so a test sets the switches here before
// running its script and reads the counts here afterwards.
struct KindLog {
    int createdX = 0;
    int createdY = 0;
    int killed = 0;
    // What a new X does at construction.
    int scheduleDelay = 0;
    bool scheduleAtOnce = false;
    bool killSchedulesSpawn = false;
};
// Shared by the creators, the enemies and the tests. SetUp replaces it whole, so neither a count
// nor a switch carries over into the next test.
KindLog gKinds;

class TestEnemy : public Enemy {
public:
    // Called in the course of a KillEnemies command, so the submitted spawn changes the event list
    // while the session is still running events. The delay of 1 puts the escort at the next script
    // time, out of reach of the kill in progress.
    bool OnKilled() override {
        ++gKinds.killed;
        if (gKinds.killSchedulesSpawn) {
            gGameSession->SubmitCommand(1, {Txt(txt::ScriptKeywordSpawn), KindY(), "escort"});
        }
        return true;
    }
};

// Checks what a creator may rely on: the model has already been resolved, and the tokens begin
// with the kind key, the Spawn keyword being gone. The returned object is handed over to the
// caller.
Character* CreateX(const SpawnParameters& params) {
    ++gKinds.createdX;
    EXPECT_NE(params.modelIndex, -1);
    EXPECT_EQ(params.tokens[0], KindX());
    // Zero means no escort is scheduled. It could not serve as a delay here, since a command
    // submitted with delay 0 spawns at once instead of becoming an event.
    if (gKinds.scheduleDelay != 0) {
        gGameSession->SubmitCommand(gKinds.scheduleDelay, {Txt(txt::ScriptKeywordSpawn), KindY(), "escort"});
    }
    if (gKinds.scheduleAtOnce) {
        // A command for the very time being run, as a clock moved by a jump could make one.
        gGameSession->script.InsertCommand(0, {Txt(txt::ScriptKeywordSpawn), KindY(), "now"}, 1);
    }
    return new TestEnemy;
}

// Schedules nothing, so a chain started by X ends with its escorts.
Character* CreateY(const SpawnParameters&) {
    ++gKinds.createdY;
    return new TestEnemy;
}

// An enemy with what a real one holds in pooled blocks: a hit shape and curve keys.
class ShapedEnemy : public Enemy {
public:
    ShapedEnemy() {
        // This single shape is what the pool test later looks for in each enemy, to see that its
        // blocks survived the growth of the pools.
        AddHitShape(0, kHitBox, -4.0f, -4.0f, 4.0f, 4.0f);
        AddAnimationKey(0, 0.0f, 0.0f);
        AddAnimationKey(10, 1.0f, 0.0f);
    }
};

Character* CreateShaped(const SpawnParameters&) {
    return new ShapedEnemy;
}

// Yields a Character that is not an Enemy, for the case where a creator returns the wrong type.
Character* CreatePlainCharacter(const SpawnParameters&) {
    return new Character;
}

// Swaps in a creator for one kind key and puts the earlier one back at the end of the scope.
// Scopes on the same key nest: a local one over the fixture's `x_` gives back CreateX, and `x_`
// then gives back the real creator. That works as long as they end in reverse order. A null
// creator is allowed and leaves the kind without a class.
class ScopedCreator {
public:
    ScopedCreator(const std::string& key, CreatorFunction creator)
        : key_(key), previous_(CharacterFactory::ReplaceCreator(key, creator)) {}
    ~ScopedCreator() { CharacterFactory::ReplaceCreator(key_, previous_); }
    // A copy would restore the previous creator a second time, perhaps over one installed since.
    ScopedCreator(const ScopedCreator&) = delete;
    ScopedCreator& operator=(const ScopedCreator&) = delete;

private:
    std::string key_;
    CreatorFunction previous_;
};

// Members are destroyed in reverse order, so both creators are restored before the session goes.
// The factory table is global, and without the restoring, later tests would get the test kinds in
// place of the real ones.
class SessionScriptTest : public ::testing::Test {
protected:
    void SetUp() override { gKinds = KindLog(); }

    // Registers the model alias a kind key needs (an empty node).
    void GiveModel(const std::string& key) {
        const std::string none = Txt(txt::ScriptNoFile);
        // A failed ASSERT leaves only this helper, not the test that called it. The test then goes
        // on with a kind that has no model, and its later counts fail as well.
        ASSERT_TRUE(session->models->Register(key, none, none));
    }

    // The index -1 asks for the whole of the given time; an index from 0 up picks a single event
    // of that time.
    int Run(std::int32_t time) { return session->RunScriptEvents(time, -1, false); }

    TestSession session;
    ScopedCreator x_{KindX(), CreateX};
    ScopedCreator y_{KindY(), CreateY};
};

TEST_F(SessionScriptTest, CommandsRunInFileOrderAtTheirTime) {
    // Lines ahead of the first At belong to time 0. Counter `a` is set twice there, so its 2 shows
    // that file order decides, and the Model line between commands of the same time does not
    // disturb it.
    session.Load("SetCounter a 1\nSetCounter a 2\nModel m\nAt 10\nSetCounter b 3\nSetCounter a 4");
    EXPECT_EQ(Run(0), -1);
    EXPECT_EQ(session->counters.Get("a"), 2);
    EXPECT_EQ(session->counters.Get("b"), 0);
    EXPECT_NE(session->models->Find("m"), -1);
    EXPECT_EQ(Run(10), -1);
    EXPECT_EQ(session->counters.Get("a"), 4);
    EXPECT_EQ(session->counters.Get("b"), 3);
}

TEST_F(SessionScriptTest, AnIndexedRunDoesOneEventAndSays7) {
    session.Load("SetCounter a 1\nSetCounter b 1");
    // Index 1 is the second event, since counting starts at 0, and the first is left undone. Index
    // 2 lies past the end: nothing runs, and the result is -1 as after a full run.
    EXPECT_EQ(session->RunScriptEvents(0, 1, false), 7);
    EXPECT_EQ(session->counters.Get("a"), 0);
    EXPECT_EQ(session->counters.Get("b"), 1);
    EXPECT_EQ(session->RunScriptEvents(0, 0, false), 7);
    EXPECT_EQ(session->RunScriptEvents(0, 2, false), -1);
    EXPECT_EQ(session->counters.Get("a"), 1);
}

TEST_F(SessionScriptTest, JumpsGoToNumbersOrLabels) {
    struct Case {
        const char* script;
        std::int32_t expected;
        bool logged;
    };
    // A label is looked up before the word is read as a number: "0" jumps to 30 when a label bears
    // that name, and without one a jump to 0 is an error that leaves the clock at 5. Only leading
    // digits count, so 12abc goes to 12. The upper limit itself is allowed: 1000000 logs nothing,
    // anything held back to a limit does.
    const Case cases[] = {
        {"At 5\nJump 100", 100, false},
        {"At 5\nJump 12abc", 12, false},
        {"Label start\nAt 5\nJump start", 0, false},
        {"At 50\nLabel l\nAt 5\nJump l", 50, false},
        {"At 30\nLabel 0\nAt 5\nJump 0", 30, false},
        {"At 5\nJump 0", 5, true},
        {"At 5\nJump nowhere", 5, true},
        // The clock is held to 0..kMaxScriptTime, with a script error.
        {"At 5\nJump -3", 0, true},
        {"At 5\nJump 2147483647", kMaxScriptTime, true},
        {"At 5\nJump 1000000", kMaxScriptTime, false},
    };
    for (const Case& c : cases) {
        LogCapture log;
        session.Load(c.script, "j.txt");
        // The time to run is passed as an argument, so the clock is set by hand to match it. The
        // failed jumps are recognised by its still being 5.
        session->scriptTime = 5;
        Run(5);
        EXPECT_EQ(session->scriptTime, c.expected) << c.script;
        EXPECT_EQ(log.Text().find("j.txt line") != std::string::npos, c.logged) << c.script << log.Text();
    }
    session->scriptTime = 7;
    session->JumpToLabel("nowhere");
    EXPECT_EQ(session->scriptTime, 7);
}

TEST_F(SessionScriptTest, NextStageEndsTheRunOfEventsExceptOnTheSixthStageWithoutTheExtraRoute) {
    struct Case {
        std::int32_t stage;
        std::uint8_t extra;
        bool skipped;
    };
    // Stages count from 0, so 5 is the sixth. There, without the extra route, NextStage lets the
    // following line run and `after` becomes 1; in the other two cases the run ends first and it
    // stays 0.
    for (const Case c : {Case{5, 0, true}, Case{5, 1, false}, Case{4, 0, false}}) {
        session.Load("NextStage\nSetCounter after 1");
        // Without this the 1 set by the first case would still stand in the next two, which expect
        // 0.
        session->counters.Clear();
        session->stage = c.stage;
        session->extraStage = c.extra;
        EXPECT_EQ(Run(0), -1);
        EXPECT_EQ(session->counters.Get("after"), c.skipped ? 1 : 0) << c.stage << " " << int(c.extra);
    }
}

TEST_F(SessionScriptTest, MissingOrMalformedArgumentsAreLoggedAndTheCommandIsSkipped) {
    // Each line is a word short, or has text or a number out of range where a usable number is
    // needed. The names `x` and `alias` are picked up again below, to show that a rejected command
    // left no trace.
    const char* bad[] = {
        "Spawn",
        "SpawnAlways",
        "Model",
        "Model alias file",
        "MusicDefine name",
        "MusicDefine name file 1",
        "MusicDefine name file -1 5",
        "MusicDefine name file 1 x",
        "MusicPlay",
        "MusicPlay name loud",
        "MusicFade 10",
        "MusicFade x 10",
        "MusicLoop name 1",
        "SoundPlay",
        "SoundPlay cue loud",
        "VisualCreate scene",
        "VisualRemove",
        "VisualCommand world",
        "VisualSetOrder world",
        "VisualSetOrder world first",
        "PlayerPosition",
        "PlayerPosition one",
        "PlayerPosition 0 10",
        "PlayerPosition 0 x 10",
        "PlayerPosition 1 10 x 20",
        "FadeToPass 1",
        "SetGamePass",
        "Jump",
        "Jump nowhere",
        "SetCounter",
        "SetCounter x",
        "SetCounter x many",
        "PreloadTexture",
    };
    for (const char* line : bad) {
        LogCapture log;
        session.Load(std::string(line) + "\nSetCounter after 1", "e.txt");
        session->counters.Clear();
        Run(0);
        EXPECT_NE(log.Text().find("e.txt line 1"), std::string::npos) << line << ": " << log.Text();
        EXPECT_EQ(log.Text().find("line 2"), std::string::npos) << line;
        // Skipped, and the game goes on.
        EXPECT_EQ(session->counters.Values().count("x"), 0u) << line;
        EXPECT_EQ(session->counters.Get("after"), 1) << line;
    }
    // Two of the lines name `alias` or leave it incomplete; a half-read Model line must not
    // register it.
    EXPECT_EQ(session->models->Find("alias"), -1);
}

TEST_F(SessionScriptTest, WellFormedCommandsLogNothing) {
    LogCapture log;
    // The counterpart of the malformed lines: the same commands in their short and long forms,
    // with optional arguments left out or given. Nop takes any words, and a counter may be
    // negative.
    session.Load("Nop anything at all\n"
                 "Model m\n"
                 "MusicDefine name file\n"
                 "MusicDefine name file 10 20\n"
                 "MusicPlay name\n"
                 "MusicPlay name 50\n"
                 "MusicFade 10 0\n"
                 "MusicLoop name 1 2\n"
                 "StopMusic\n"
                 "SoundPlay cue\n"
                 "FadeToPass 0 0\n"
                 "SetGamePass 0\n"
                 "PlayerPosition 1\n"
                 "PlayerPosition 1 30 100 200\n"
                 "PlayerPosition 0 100 200\n"
                 "KillEnemies\n"
                 "CancelEnemyObjects\n"
                 "SetCounter c -3\n");
    Run(0);
    EXPECT_EQ(log.Text(), "");
    EXPECT_EQ(session->counters.Get("c"), -3);
}

// A command that names what does not exist, or gives a place far off any field, is said once for
// its script line (the game goes on): a line run again by a jump or a replay says nothing new.
TEST_F(SessionScriptTest, UnknownNamesAndNumbersOutOfRangeAreSaidOnceForTheirLine) {
    // The fixture's CreateX reads no numbers, so the range case needs a creator that asks for one.
    // It replaces CreateX until this test ends.
    const ScopedCreator reading(KindX(), [](const SpawnParameters& params) -> Character* {
        enemykind::Number(params, 1);
        return new TestEnemy;
    });
    GiveModel(KindX());
    // With a model but no creator, this key gets past the model check and fails on the kind. The
    // key `nomodel` fails one step earlier, which is why the two messages differ.
    GiveModel("notakind");
    struct Case {
        std::string line;
        const char* said;
    };
    const Case cases[] = {
        {"Spawn nomodel a", "no model (no Model line gave the kind one) \"nomodel\""},
        {"SpawnAlways notakind a", "no kind \"notakind\""},
        {"Spawn " + KindX() + " a 2147483647", "argument 2 \"2147483647\" lies outside -1000000..1000000"},
        {"Model alias missing.lwo missing.lwo", "no model file"},
        {"VisualCommand nobody reset", "VisualCommand: no visual \"nobody\""},
        {"VisualRemove nobody", "VisualRemove: no visual \"nobody\""},
        {"VisualSetOrder nobody 5", "VisualSetOrder: no visual \"nobody\""},
        {"PlayerPosition 0 1e39 1e39", "argument 1 \"1e39\" lies outside"},
        {"PlayerPosition 1 30 -1e39 10", "argument 2 \"-1e39\" lies outside"},
    };
    for (const Case& c : cases) {
        // What has been said is remembered beyond a single session.Load, which is the very thing
        // tested here. Clearing it first keeps warnings from earlier tests from silencing this
        // case.
        scriptwarn::Forget();
        LogCapture log;
        // Loads and runs the same line three times, as a replay would; one warning must come out
        // of it.
        for (int again = 0; again < 3; ++again) {
            session.Load(c.line + "\nSetCounter after 1", "e.txt");
            Run(0);
        }
        const std::string& text = log.Text();
        const std::string place = "script e.txt line 1: ";
        const auto at = text.find(place);
        ASSERT_NE(at, std::string::npos) << c.line << ": " << text;
        EXPECT_NE(text.find(c.said), std::string::npos) << c.line << ": " << text;
        // Searches on from the end of the first hit, so a second mention of the same line would be
        // found.
        EXPECT_EQ(text.find(place, at + place.size()), std::string::npos) << c.line << ": said more than once: " << text;
        EXPECT_EQ(session->counters.Get("after"), 1) << c.line;
    }
    session->ClearObjects(false);
}

// Music is known once the sound device is open: a name the script never defined is said.
TEST_F(SessionScriptTest, MusicTheScriptNeverDefinedIsSaidOnce) {
    plat::AudioDevice::SetManualMixing(true);
    ASSERT_TRUE(gSoundManager.Open(nullptr));
    scriptwarn::Forget();
    {
        LogCapture log;
        session.Load("MusicPlay nosuch\nMusicLoop nosuch 1 2\nMusicPlay nosuch");
        Run(0);
        EXPECT_NE(log.Text().find("line 1: MusicPlay: no music \"nosuch\""), std::string::npos) << log.Text();
        EXPECT_NE(log.Text().find("line 2: MusicLoop: no music \"nosuch\""), std::string::npos) << log.Text();
        EXPECT_NE(log.Text().find("line 3: MusicPlay"), std::string::npos) << log.Text();
    }
    gSoundManager.Close();
}

// A script that puts a huge burst at one time: one frame makes no more than its bound, says once
// what it refused, and the next frame makes its share again.
TEST_F(SessionScriptTest, AFrameSpawnsAtMostItsBoundAndSaysOnceWhatItRefused) {
    // One hundred above the bound, whatever the bound is, so the refusal must name exactly 100
    // spawns.
    constexpr int kBurst = GameSession::kMostSpawnsPerFrame + 100;
    std::string text = "At 1\n";
    for (int i = 0; i < kBurst; ++i)
        text += "Spawn " + KindX() + " a\n";
    text += "At 2\n";
    for (int i = 0; i < 10; ++i)
        text += "Spawn " + KindX() + " b\n";
    SessionRig rig;
    const std::string none = Txt(txt::ScriptNoFile);
    // The rig has its own session, which GiveModel does not reach, so the model is registered on
    // it directly. Without a model the spawns would fail for that reason and the bound would not
    // be tested.
    ASSERT_TRUE(rig.session.models->Register(KindX(), none, none));
    rig.Begin();
    rig.LoadScript(text);
    LogCapture log;
    rig.Frame();
    EXPECT_EQ(gKinds.createdX, GameSession::kMostSpawnsPerFrame);
    rig.Frame();
    // Ten more from time 2: the count against the bound starts afresh with each frame, and the 100
    // refused spawns are not made up for later.
    EXPECT_EQ(gKinds.createdX, GameSession::kMostSpawnsPerFrame + 10);
    const std::string refusal = "100 spawns refused at script time 1";
    const auto said = log.Text().find(refusal);
    ASSERT_NE(said, std::string::npos) << log.Text();
    EXPECT_EQ(log.Text().find("refused", said + refusal.size()), std::string::npos) << log.Text();
    rig.session.ClearObjects(false);
}

TEST_F(SessionScriptTest, SpawnCreatesByKindKeyAndNumbersTheEnemies) {
    GiveModel(KindX());
    session.Load("Spawn " + KindX() + " a 1 2\nSpawn " + KindX() + " b\nAt 5\nSpawn " + KindX() +
                 " c\nSpawnAlways " + KindX() + " d");
    Run(0);
    ASSERT_EQ(session->enemies.size(), 2u);
    EXPECT_EQ(session->enemies.front()->GetSerial(), 1);
    EXPECT_EQ(session->enemies.back()->GetSerial(), 2);
    EXPECT_EQ(session->spawnSerial, 2);
    // While a fast-forward rebuilds a stage only SpawnAlways creates.
    session->spawningEnabled = 0;
    Run(5);
    EXPECT_EQ(gKinds.createdX, 3);
    // Spawn `c` was refused while spawning was disabled and used up no number, so the SpawnAlways
    // enemy gets serial 3 and not 4.
    ASSERT_EQ(session->enemies.size(), 3u);
    EXPECT_EQ(session->enemies.back()->GetSerial(), 3);
}

TEST_F(SessionScriptTest, AKindWithoutAModelOrClassCreatesNothing) {
    // A kind whose creator is taken away, one with no model and an unknown key make nothing.
    const std::string withoutClass = Txt(txt::KindHomingBattleship);
    // Taking the creator away while the kind keeps its model leaves the missing class as the one
    // reason for failure. KindY is the reverse case: it has a creator but is given no model, so
    // CreateY must not be called.
    const ScopedCreator unbuilt(withoutClass, nullptr);
    GiveModel(withoutClass);
    GiveModel("unknownkind");
    session.Load("Spawn " + KindY() + " a\nSpawn unknownkind b\nSpawn " + withoutClass + " c\nSpawnAlways " +
                 withoutClass + " e");
    Run(0);
    EXPECT_TRUE(session->enemies.empty());
    EXPECT_EQ(gKinds.createdY, 0);
    // An empty parameter set holds no kind key at all; the factory answers with null instead of
    // reading a first token that is not there.
    EXPECT_EQ(CharacterFactory::Create({}, *session->models), nullptr);
}

TEST_F(SessionScriptTest, AnObjectThatIsNoEnemyIsDropped) {
    ScopedCreator plain(Txt(txt::KindSniper), CreatePlainCharacter);
    GiveModel(Txt(txt::KindSniper));
    LogCapture log;
    // The creator does return an object, but SpawnNow reports failure, keeps it out of the enemy
    // list and logs the kind.
    EXPECT_FALSE(session->SpawnNow({Txt(txt::KindSniper), "a"}, false));
    EXPECT_TRUE(session->enemies.empty());
    EXPECT_NE(log.Text().find(Txt(txt::KindSniper)), std::string::npos);
}

TEST_F(SessionScriptTest, SubmittedCommandsSpawnAtOnceOrAfterTheirDelay) {
    GiveModel(KindX());
    const std::string spawn = Txt(txt::ScriptKeywordSpawn);
    // The event at 100 is there to give the scheduled one something to come before: events are
    // kept in time order, so the command due at 12 moves to the front.
    session.Load("At 100\nNop");
    Run(9);
    EXPECT_TRUE(session->SubmitCommand(0, {spawn, KindX(), "now"}));
    EXPECT_EQ(gKinds.createdX, 1);
    // True means accepted, not spawned: the count stays at 1 until the clock reaches 9 + 3 = 12.
    EXPECT_TRUE(session->SubmitCommand(3, {spawn, KindX(), "later", "7"}));
    EXPECT_EQ(gKinds.createdX, 1);
    const ScriptEvent scheduled = session->script.Events().front();
    EXPECT_EQ(scheduled.time, 12);
    EXPECT_EQ(scheduled.arguments, (std::vector<std::string>{KindX(), "later", "7"}));
    Run(12);
    EXPECT_EQ(gKinds.createdX, 2);
    EXPECT_EQ(session->enemies.size(), 2u);
    // A delayed request becomes a Spawn event: it creates only while spawning is enabled.
    session->SubmitCommand(1, {spawn, KindX(), "later"});
    session->spawningEnabled = 0;
    // With spawning disabled an immediate request is refused on the spot, while the delayed one
    // above was accepted and then creates nothing when time 13 is run.
    EXPECT_FALSE(session->SubmitCommand(0, {spawn, KindX(), "now"}));
    Run(13);
    EXPECT_EQ(gKinds.createdX, 2);
    EXPECT_FALSE(session->SubmitCommand(0, {}));
}

TEST_F(SessionScriptTest, SpawnsThatScheduleSpawnsRunEachEventOnce) {
    GiveModel(KindX());
    GiveModel(KindY());
    gKinds.scheduleDelay = 1;
    gKinds.scheduleAtOnce = true;
    // Each X adds one Y for time 10, the time being run, and one for time 11. At 10 that gives `c`
    // plus two, so 3; at 11 two more, so 5; with the two X there are 7 enemies. Insertions shift
    // the events behind them, so a run that kept a bare position would repeat or skip some.
    session.Load("At 10\nSpawn " + KindX() + " a\nSpawn " + KindX() + " b\nSpawn " + KindY() + " c");
    Run(10);
    EXPECT_EQ(gKinds.createdX, 2);
    // c, and the two commands scheduled for the time being run.
    EXPECT_EQ(gKinds.createdY, 3);
    Run(11);
    EXPECT_EQ(gKinds.createdY, 5);
    EXPECT_EQ(session->enemies.size(), 7u);
}

TEST_F(SessionScriptTest, AKillWhoseVictimsScheduleSpawnsRunsEachEventOnce) {
    GiveModel(KindX());
    GiveModel(KindY());
    gKinds.killSchedulesSpawn = true;
    // The second KillEnemies must find only `b`: two kills in all show that `a` is not killed
    // again. Each death schedules one escort for time 11, which makes the two Y.
    session.Load("At 10\nSpawn " + KindX() + " a\nKillEnemies\nSpawn " + KindX() + " b\nKillEnemies");
    Run(10);
    EXPECT_EQ(gKinds.createdX, 2);
    EXPECT_EQ(gKinds.killed, 2);
    Run(11);
    EXPECT_EQ(gKinds.createdY, 2);
}

TEST_F(SessionScriptTest, ARewindRerunsTimeZeroThenEmptiesTheCountersAndDropsScheduledCommands) {
    GiveModel(KindX());
    session.Load("SetCounter zero 5\nSpawnAlways " + KindX() + " a\nAt 5\nSetCounter five 1\nAt 8\nSpawn " +
                 KindX() + " b");
    Run(0);
    ASSERT_EQ(gKinds.createdX, 1);
    // Going forward from 0 does not run time 0 again: `zero` keeps its 5 and no second SpawnAlways
    // enemy appears.
    EXPECT_TRUE(session->FastForward(10, false, true));
    EXPECT_EQ(session->scriptTime, 10);
    EXPECT_EQ(session->counters.Get("zero"), 5);
    EXPECT_EQ(session->counters.Get("five"), 1);
    // Spawn does not create while fast-forwarding; SpawnAlways does.
    EXPECT_EQ(gKinds.createdX, 1);
    EXPECT_EQ(session->spawningEnabled, 1);
    // Due at 20, behind the last script event at 8, so it is found at the back. The inserted mark
    // is what tells it from events read from the file.
    session->SubmitCommand(10, {Txt(txt::ScriptKeywordSpawn), KindX(), "pending"});
    ASSERT_EQ(session->script.Events().back().inserted, 1);

    // Going back from 10 to 3 starts over. Time 0 runs again, which makes the second X, and the
    // counters are emptied after that, so `zero` reads 0 and not 5. Time 5 is not reached.
    // Commands scheduled in the abandoned stretch must not fire in the new one.
    EXPECT_TRUE(session->FastForward(3, false, true));
    EXPECT_EQ(session->scriptTime, 3);
    EXPECT_EQ(gKinds.createdX, 2);
    EXPECT_EQ(session->counters.Get("zero"), 0);
    EXPECT_EQ(session->counters.Get("five"), 0);
    for (const ScriptEvent& e : session->script.Events()) {
        EXPECT_EQ(e.inserted, 0);
    }
    EXPECT_EQ(session->spawningEnabled, 1);
}

TEST_F(SessionScriptTest, AFastForwardThatKeepsJumpingBackGivesUp) {
    LogCapture log;
    // Time 5 always sends the clock back to 1, so 100 can never be reached and the fast-forward
    // has to stop by itself. Even then it must enable spawning again, or the rest of the stage
    // would stay empty.
    session.Load("At 5\nJump 1");
    session->FastForward(100, false, true);
    EXPECT_LT(session->scriptTime, 100);
    EXPECT_NE(log.Text().find("fast-forward"), std::string::npos);
    EXPECT_EQ(session->spawningEnabled, 1);
}

// What a data set gets wrong is said: a stage or run-start script that is missing, a file without
// a line in it, music that is no Ogg Vorbis file. A file of comments sets nothing up on purpose.
TEST_F(SessionScriptTest, MissingAndEmptyScriptsAndUnreadableMusicAreLogged) {
    // There is deliberately no entry for the first stage's setup script or for the song, and the
    // layers file holds nothing but blank lines. The notes file exists but holds plain text, so a
    // missing file and an unreadable one are both tried.
    ScriptArchive archive({
        {"script\\stage1.txt", "SetCounter events 1"},
        {"script\\stage2_setup.txt", ""},
        {"script\\stage2.txt", "# nothing here yet\n"},
        {"script\\game_start.txt", "MusicDefine tune sound\\notes.txt\nMusicDefine song sound\\gone.ogg"},
        {"script\\game_layers.txt", "\r\n   \r\n"},
        {"sound\\notes.txt", "these are words, not sound"},
    });
    ASSERT_TRUE(archive.Ready());
    // Another test may have left the shared sound manager open. It is opened here only if needed,
    // and closed at the end only if this test opened it.
    const bool soundWasOpen = gSoundManager.isOpen;
    ASSERT_TRUE(soundWasOpen || gSoundManager.Open(nullptr));
    {
        LogCapture log;
        session->LoadStage(0);
        EXPECT_NE(log.Text().find("script data\\script\\stage1_setup.txt cannot be opened"), std::string::npos)
            << log.Text();
        // A missing setup script is reported but does not keep the events file from being loaded
        // and run.
        EXPECT_EQ(session->counters.Get("events"), 1);
    }
    {
        LogCapture log;
        session->LoadStage(1);
        EXPECT_NE(log.Text().find("script data\\script\\stage2_setup.txt is empty"), std::string::npos) << log.Text();
        // A script with nothing but a comment is accepted silently. The search text does not match
        // the setup file's name, which was logged just before.
        EXPECT_EQ(log.Text().find("stage2.txt"), std::string::npos) << log.Text();
    }
    {
        LogCapture log;
        session->RunSetupScripts();
        EXPECT_NE(log.Text().find("line 1: MusicDefine: music \"tune\" from sound\\notes.txt cannot be loaded"),
                  std::string::npos)
            << log.Text();
        EXPECT_NE(log.Text().find("line 2: MusicDefine: music \"song\" from sound\\gone.ogg cannot be loaded"),
                  std::string::npos)
            << log.Text();
        EXPECT_NE(log.Text().find("game_layers.txt is empty"), std::string::npos) << log.Text();
    }
    if (!soundWasOpen)
        gSoundManager.Close();
}

TEST_F(SessionScriptTest, StagesLoadTheirSetupAndEventsFiles) {
    ScriptArchive archive({
        {"script\\stage1_setup.txt", "SetCounter setup 1\nAt 5\nSetCounter setuplater 1"},
        {"script\\stage1.txt", "SetCounter events 1\nAt 5\nSetCounter eventslater 1"},
        {"script\\stage4.txt", "SetCounter full 1"},
        {"script\\stage4_short.txt", "SetCounter short 1"},
        {"script\\game_start.txt", "SetCounter start 1"},
        {"script\\game_layers.txt", "SetCounter layers 1"},
        {"script\\game_exit.txt", "SetCounter exit 1"},
    });
    ASSERT_TRUE(archive.Ready());
    // A clock other than 0 beforehand, so that the reset done by LoadStage can be seen.
    session->scriptTime = 40;
    session->LoadStage(0);
    EXPECT_EQ(session->stage, 0);
    EXPECT_EQ(session->scriptTime, 0);
    EXPECT_EQ(session->scriptFileName, "data\\script\\stage1.txt");
    EXPECT_EQ(session->counters.Get("setup"), 1);
    EXPECT_EQ(session->counters.Get("events"), 1);
    // The events file's timeline stays; the setup file gave only its time-0 events.
    Run(5);
    EXPECT_EQ(session->counters.Get("eventslater"), 1);
    EXPECT_EQ(session->counters.Get("setuplater"), 0);

    // Stage index 3 has two events files, and this flag chooses between them. The short one goes
    // first because counters are not cleared in between: `full` can be shown to be 0 only before
    // the full file has run.
    session->fullStage4 = 0;
    session->LoadStage(3);
    EXPECT_EQ(session->counters.Get("short"), 1);
    EXPECT_EQ(session->counters.Get("full"), 0);
    session->fullStage4 = 1;
    session->LoadStage(3);
    EXPECT_EQ(session->counters.Get("full"), 1);

    session->RunSetupScripts();
    EXPECT_EQ(session->counters.Get("start"), 1);
    EXPECT_EQ(session->counters.Get("layers"), 1);
    session->RunExitScript();
    EXPECT_EQ(session->counters.Get("exit"), 1);
    // A missing file is answered with false, so a caller can tell it from a script that ran.
    EXPECT_FALSE(session->RunScriptFile("data\\script\\missing.txt", false));
    EXPECT_TRUE(session->RunScriptFile("data\\script\\game_exit.txt", true));
}

// The pools are reserved for the densest fight known; a later stage that spawns more in one frame
// grows them, and everything spawned lives and is given back.
TEST_F(SessionScriptTest, AStageDenserThanThePoolReservesGrowsThem) {
    constexpr std::size_t kEnemies = 8000;
    ScopedCreator shaped(KindX(), CreateShaped);
    std::string events = "At 1\n";
    for (std::size_t i = 0; i < kEnemies; ++i)
        events += "Spawn " + KindX() + " e\n";
    ScriptArchive archive({{"script\\stage1_setup.txt", "SetCounter setup 1"}, {"script\\stage1.txt", events}});
    ASSERT_TRUE(archive.Ready());
    GiveModel(KindX());
    session->LoadStage(0);
    const std::size_t enemySize = sizeof(ShapedEnemy);
    // The pools are shared by the whole process, so blocks are counted against this starting value
    // and not against zero.
    const std::size_t enemiesBefore = GamePools().InUse(enemySize);
    // More items than the pool holds, however far earlier tests grew it.
    const std::size_t items = ScoreItem::PoolCapacity() + 1000;

    Run(1);
    for (std::size_t i = 0; i < items; ++i)
        session->DropScoreItem(static_cast<float>(i % 640), 100.0f, 10, 0.0f, 0.0f, true, false, true);
    ASSERT_EQ(session->enemies.size(), kEnemies);
    ASSERT_EQ(session->scoreItems.size(), items);
    EXPECT_EQ(GamePools().InUse(enemySize), enemiesBefore + kEnemies);
    EXPECT_GE(ScoreItem::PoolCapacity(), items);
    // Growing must leave blocks already handed out intact: each enemy still has the one hit shape
    // from its constructor.
    for (Enemy* enemy : session->enemies)
        ASSERT_EQ(enemy->GetHitArea().Shapes().size(), 1u);

    session->ClearObjects(false);
    // Back to the starting count: clearing the session returned the blocks of all 8000 enemies,
    // those from the grown part of the pool as well.
    EXPECT_EQ(GamePools().InUse(enemySize), enemiesBefore);
}

} // namespace
