// Stage 1's shipped scripts, read from the built archives: the kinds and models they place, what
// each difficulty meets, the stage's length and how its timeline meets the boss's clock jumps.
#include "Game/Character/Enemy/EnemyFighter.h"
#include "Game/Character/Enemy/EnemyKindRig.h"
#include "Game/Character/Enemy/EnemyScout.h"
#include "Game/Character/Enemy/EnemySpriteShot.h"
#include "Game/Character/Enemy/EnemyStageSet.h"
#include "Game/Character/Enemy/EnemySwarm.h"
#include "Game/Character/Enemy/EnemyTrailMissile.h"

#include "Data/StringFormat.h"
#include "Data/TextIds.h"
#include "Data/TextTable.h"
#include "Game/CharacterFactory.h"
#include "Game/ScriptTestSupport.h"
#include "Game/StageScript.h"
#include "Visual/VisualManager.h"
#include "Support/ShippedData.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

// What the trail boss does with the stage clock: it takes over its flight once the first scene
// view's time reaches this many seconds, fights from 300 frames later with a 5400-frame countdown,
// and at the latest starts its final approach (clock to 19999) when its second grid ends, four
// cycle states of 720, 500, 700 and 90 frames after the first.
constexpr double kBossTakeoverSceneTime = 90.333336;
constexpr std::int32_t kBossArrivalFrames = 300;
constexpr std::int32_t kBossCountdown = 5400;
constexpr std::int32_t kBossLatestFinalApproach = 720 + 500 + 700 + 90 + 720 + 500 + 700;
// Slack for the states the cycle passes through at once.
constexpr std::int32_t kBossStateSlack = 20;
constexpr std::int32_t kFinalApproachTime = 19999;
constexpr std::int32_t kBossEndTime = 30000;
// Time-out and wreck: the boss leaves 550 frames after its time runs out, or bursts for 600.
constexpr std::int32_t kBossExitFrames = 600;
constexpr std::int32_t kFramesPerMinute = 60 * 60;

std::vector<ScriptEvent> LoadEvents(const std::string& file) {
    StageScript script;
    EXPECT_TRUE(script.Load(file, 0, false)) << file;
    return script.Events();
}

std::vector<ScriptEvent> StageEvents() {
    return LoadEvents(FormatString(Txt(txt::ScriptStageEventsFormat), 1));
}

std::vector<ScriptEvent> SetupEvents() {
    return LoadEvents(FormatString(Txt(txt::ScriptStageSetupFormat), 1));
}

std::vector<ScriptEvent> OfKind(const std::vector<ScriptEvent>& events, std::int32_t kind) {
    std::vector<ScriptEvent> found;
    std::copy_if(events.begin(), events.end(), std::back_inserter(found),
                 [kind](const ScriptEvent& e) { return e.kind == kind; });
    return found;
}

std::vector<ScriptEvent> Spawns(const std::vector<ScriptEvent>& events) {
    return OfKind(events, kScriptSpawn);
}

// The first spawn of a kind; its time is -1 when there is none.
ScriptEvent FirstSpawnOf(const std::vector<ScriptEvent>& events, TextId kind) {
    for (const ScriptEvent& e : Spawns(events)) {
        if (!e.arguments.empty() && e.arguments[0] == Txt(kind))
            return e;
    }
    ScriptEvent none;
    none.time = -1;
    return none;
}

// The first visual command to a visual with a keyword; its time is -1 when there is none.
ScriptEvent FirstVisualCommand(const std::vector<ScriptEvent>& events, const std::string& visual,
                               const std::string& keyword) {
    for (const ScriptEvent& e : OfKind(events, kScriptVisualCommand)) {
        if (e.arguments.size() >= 2 && e.arguments[0] == visual && e.arguments[1] == keyword)
            return e;
    }
    ScriptEvent none;
    none.time = -1;
    return none;
}

// When the boss takes over: its spawn, then the scene view played from a time at a speed (the
// stage's last play command; the first, at time 0, starts the stage's own flight).
std::int32_t BossTakeover(const std::vector<ScriptEvent>& events) {
    ScriptEvent play;
    play.time = -1;
    for (const ScriptEvent& e : OfKind(events, kScriptVisualCommand))
        if (e.arguments.size() >= 2 && e.arguments[0] == Txt(txt::PlayerSceneView1) &&
            e.arguments[1] == Txt(txt::VisualSceneKeyPlay))
            play = e;
    if (play.time <= 0 || play.arguments.size() < 5)
        return -1;
    const double from = std::atof(play.arguments[2].c_str());
    const double speed = std::atof(play.arguments[4].c_str());
    if (speed <= 0.0 || from > kBossTakeoverSceneTime)
        return -1;
    return play.time + static_cast<std::int32_t>(std::ceil((kBossTakeoverSceneTime - from) / speed));
}

class Stage1Script : public ::testing::Test {
protected:
    void SetUp() override {
        SKIP_WITHOUT_SHIPPED_DATA(ShippedNeeds::Archives);
        events = StageEvents();
        setup = SetupEvents();
        ASSERT_FALSE(events.empty());
        ASSERT_FALSE(setup.empty());
    }

    std::vector<ScriptEvent> events;
    std::vector<ScriptEvent> setup;
};

TEST_F(Stage1Script, BothFilesReadWithoutAScriptError) {
    for (const std::string& file : {FormatString(Txt(txt::ScriptStageSetupFormat), 1),
                                    FormatString(Txt(txt::ScriptStageEventsFormat), 1)}) {
        LogCapture log;
        StageScript script;
        EXPECT_TRUE(script.Load(file, 0, false)) << file;
        EXPECT_EQ(log.Text(), "") << file;
    }
}

TEST_F(Stage1Script, EveryKindPlacedIsAFactoryKeyWhoseModelTheSetupRegisters) {
    std::set<std::string> keys;
    for (const CharacterFactory::Entry& entry : CharacterFactory::Entries())
        keys.insert(Txt(entry.key));
    std::set<std::string> aliases;
    for (const ScriptEvent& e : OfKind(setup, kScriptModel)) {
        ASSERT_FALSE(e.arguments.empty()) << "line " << e.line;
        EXPECT_NE(e.arguments.size(), 2u) << "line " << e.line;
        aliases.insert(e.arguments[0]);
    }
    const std::vector<ScriptEvent> spawns = Spawns(events);
    ASSERT_FALSE(spawns.empty());
    for (const ScriptEvent& e : spawns) {
        // Kind key, instance name and at least the arguments of the kind.
        ASSERT_GE(e.arguments.size(), 2u) << "line " << e.line;
        EXPECT_EQ(keys.count(e.arguments[0]), 1u) << "line " << e.line << ": " << e.arguments[0];
        EXPECT_EQ(aliases.count(e.arguments[0]), 1u) << "line " << e.line << ": " << e.arguments[0];
    }
}

TEST_F(Stage1Script, TheMusicPlayedIsDefinedByTheGamesSetup) {
    std::set<std::string> defined;
    for (const ScriptEvent& e : OfKind(LoadEvents(Txt(txt::SetupScriptName)), kScriptMusicDefine))
        defined.insert(e.arguments.at(0));
    // A restart of the stage runs only the events file's time-0 events, and those muted: the
    // stage's music must start later, from the events file, or a restarted stage stays silent.
    EXPECT_TRUE(OfKind(setup, kScriptMusicPlay).empty());
    const std::vector<ScriptEvent> plays = OfKind(events, kScriptMusicPlay);
    ASSERT_EQ(plays.size(), 2u);
    EXPECT_GT(plays[0].time, 0);
    for (const ScriptEvent& e : plays)
        EXPECT_EQ(defined.count(e.arguments.at(0)), 1u) << e.arguments.at(0);
    // The boss's own music, from before its warning ends to its takeover.
    EXPECT_NE(plays[0].arguments[0], plays[1].arguments[0]);
    const ScriptEvent hide =
        FirstVisualCommand(events, Txt(txt::VisualNameWarning), Txt(txt::VisualKeywordHide));
    EXPECT_GE(plays[1].time, hide.time);
    EXPECT_LT(plays[1].time, BossTakeover(events));
}

TEST_F(Stage1Script, TheStageLastsThreeToFiveMinutesWhateverTheBossFightTakes) {
    const ScriptEvent boss = FirstSpawnOf(events, txt::KindBossParticleTrail);
    ASSERT_GE(boss.time, 0);
    const std::int32_t takeover = BossTakeover(events);
    ASSERT_GT(takeover, boss.time);
    // The end: the last event after the boss's own end time.
    const ScriptEvent& last = events.back();
    ASSERT_GT(last.time, kBossEndTime);
    EXPECT_EQ(last.kind, kScriptNextStage);
    const std::int32_t afterBoss = last.time - kBossEndTime;
    EXPECT_GE(afterBoss, kBossExitFrames);
    const std::int32_t fight = takeover + kBossArrivalFrames;
    const std::int32_t shortest = fight + afterBoss;
    const std::int32_t longest = fight + kBossCountdown + afterBoss;
    EXPECT_GE(shortest, 3 * kFramesPerMinute);
    EXPECT_LE(longest, 5 * kFramesPerMinute);
    // The waves are over before the boss shows.
    for (const ScriptEvent& e : Spawns(events))
        EXPECT_LE(e.time, boss.time) << "line " << e.line;
}

TEST_F(Stage1Script, TheTimelineMeetsTheBossesClockJumps) {
    const std::int32_t takeover = BossTakeover(events);
    ASSERT_GT(takeover, 0);
    // Before the boss takes over: its warning, shown and hidden.
    const ScriptEvent show =
        FirstVisualCommand(events, Txt(txt::VisualNameWarning), Txt(txt::VisualKeywordShow));
    const ScriptEvent hide =
        FirstVisualCommand(events, Txt(txt::VisualNameWarning), Txt(txt::VisualKeywordHide));
    ASSERT_GE(show.time, FirstSpawnOf(events, txt::KindBossParticleTrail).time);
    EXPECT_GT(hide.time, show.time);
    EXPECT_LE(hide.time, takeover);

    // The boss moves the clock to 19999 and 30000, whose events would never run; the next frame
    // runs those of the time after.
    for (const ScriptEvent& e : events) {
        EXPECT_NE(e.time, kFinalApproachTime) << "line " << e.line;
        EXPECT_NE(e.time, kBossEndTime) << "line " << e.line;
    }
    // A stage whose boss never came ends by a jump to the boss's end time, after the latest time a
    // boss that did come reaches its final approach, and the natural clock meets nothing else
    // before that.
    const std::vector<ScriptEvent> jumps = OfKind(events, kScriptJump);
    ASSERT_EQ(jumps.size(), 1u);
    EXPECT_EQ(std::atoi(jumps[0].arguments.at(0).c_str()), kBossEndTime);
    EXPECT_GT(jumps[0].time, takeover + kBossArrivalFrames + kBossLatestFinalApproach + kBossStateSlack);
    EXPECT_LT(jumps[0].time, kFinalApproachTime);
    // Past the warning only the boss's music and visual commands (the city view's fog, its
    // continue and its stop) may run: none moves the clock or spawns.
    const auto stopsTheCityView = [](const ScriptEvent& e) {
        return e.kind == kScriptVisualCommand && e.arguments.size() == 2 &&
               e.arguments[0] == Txt(txt::PlayerSceneView1) &&
               e.arguments[1] == Txt(txt::VisualKeywordDeactivate);
    };
    for (const ScriptEvent& e : events) {
        if (e.time > hide.time && e.time < kFinalApproachTime && e.kind != kScriptMusicPlay &&
            e.kind != kScriptVisualCommand && !stopsTheCityView(e)) {
            EXPECT_EQ(e.kind, kScriptJump) << "line " << e.line;
        }
    }
    // Nothing leaves the stage but its last event.
    EXPECT_TRUE(OfKind(events, kScriptEndGame).empty());
    EXPECT_EQ(OfKind(events, kScriptNextStage).size(), 1u);
}

template <class T> bool Is(const Enemy& enemy) {
    return dynamic_cast<const T*>(&enemy) != nullptr;
}

// Every class the stage's commands make on stage 1 (index 0).
struct StageClass {
    const char* name;
    bool (*is)(const Enemy&);
};
const StageClass kStageClasses[] = {
    {"fighter 0", &Is<EnemyFighterStraight>}, {"fighter 1", &Is<EnemyFighterWanderer>},
    {"fighter 2", &Is<EnemyFighterGunner>},   {"fighter 3", &Is<EnemyFighterSplitter>},
    {"fighter 4", &Is<EnemyFighterSweeper>},  {"set gunner", &Is<EnemyStageSetGunner>},
    {"needle scout", &Is<EnemyScoutNeedle>},  {"swarm shooter", &Is<EnemySwarmShooter>},
    {"sprite shot", &Is<EnemySpriteShot>},    {"turning missile", &Is<EnemyTrailMissileTurning>},
};

// The enemies each difficulty meets: every spawn command through the factory, as the session
// would run it on stage 1 (index 0).
class Stage1Census : public EnemyKindTest {
protected:
    void SetUp() override {
        SKIP_WITHOUT_SHIPPED_DATA(ShippedNeeds::Archives);
        EnemyKindTest::SetUp();
        // Every alias as an empty model: the census counts classes, not parts.
        const std::string none = Txt(txt::ScriptNoFile);
        for (const ScriptEvent& e : OfKind(SetupEvents(), kScriptModel))
            rig->session.models->Register(e.arguments.at(0), none, none);
    }

    // The class names made on a difficulty, with how often each is made; commands that made
    // nothing go to `declined`. Each made enemy is stepped once: it must still be on the field.
    // The middle enemy and the boss are left out: their kinds decide by no tag and are tested
    // with their classes.
    std::map<std::string, int> Census(std::int32_t difficulty, std::vector<const ScriptEvent*>* declined) {
        SetGame(0, difficulty);
        std::map<std::string, int> made;
        for (const ScriptEvent& e : spawns) {
            if (e.arguments[0] == Txt(txt::KindReplicator) ||
                e.arguments[0] == Txt(txt::KindBossParticleTrail))
                continue;
            Character* created = CharacterFactory::Create(e.arguments, *rig->session.models);
            auto enemy = Take<Enemy>(created);
            if (enemy == nullptr) {
                declined->push_back(&e);
                continue;
            }
            ++made[ClassOf(*enemy)];
            Step(*enemy);
            EXPECT_FALSE(enemy->IsDead()) << "line " << e.line << " on difficulty " << difficulty;
            ClearFired();
        }
        return made;
    }

    static std::string ClassOf(const Enemy& enemy) {
        for (const StageClass& c : kStageClasses) {
            if (c.is(enemy))
                return c.name;
        }
        return "other";
    }

    std::vector<ScriptEvent> spawns = Spawns(StageEvents());
};

TEST_F(Stage1Census, EveryDifficultyMeetsEveryFighterTypeAndEveryKindOfTheStage) {
    int previousTotal = 0;
    for (std::int32_t d = 0; d < 4; ++d) {
        std::vector<const ScriptEvent*> declined;
        const std::map<std::string, int> made = Census(d, &declined);
        int total = 0;
        for (const StageClass& c : kStageClasses) {
            const std::string name = c.name;
            const auto found = made.find(name);
            EXPECT_TRUE(found != made.end() && found->second > 0) << name << " on difficulty " << d;
            if (found != made.end())
                total += found->second;
        }
        EXPECT_EQ(made.count("other"), 0u) << "difficulty " << d;
        // A command declines only by its difficulty tag.
        for (const ScriptEvent* e : declined) {
            const std::string& tag = e->arguments.back();
            EXPECT_TRUE(tag == Txt(txt::EnemyTagDifficulty1) || tag == Txt(txt::EnemyTagDifficulty2) ||
                        tag == Txt(txt::EnemyTagDifficultyTop))
                << "line " << e->line << " on difficulty " << d;
        }
        // Harder difficulties meet more, never fewer.
        EXPECT_GT(total, previousTotal) << "difficulty " << d;
        previousTotal = total;
    }
    // Every tag allows the top difficulty.
    std::vector<const ScriptEvent*> declined;
    Census(3, &declined);
    EXPECT_TRUE(declined.empty());
}

TEST_F(Stage1Census, TheMiddleEnemiesComeMidStageAndTheBossLast) {
    std::vector<std::int32_t> replicators;
    std::vector<std::int32_t> bosses;
    std::int32_t lastWave = 0;
    for (const ScriptEvent& e : spawns) {
        if (e.arguments[0] == Txt(txt::KindReplicator))
            replicators.push_back(e.time);
        else if (e.arguments[0] == Txt(txt::KindBossParticleTrail))
            bosses.push_back(e.time);
        else
            lastWave = std::max(lastWave, e.time);
    }
    ASSERT_FALSE(replicators.empty());
    ASSERT_EQ(bosses.size(), 1u);
    // The replicators in the middle third of the waves; the boss after every wave.
    EXPECT_GT(replicators.front(), lastWave / 3);
    EXPECT_LT(replicators.back(), 2 * lastWave / 3);
    EXPECT_GT(bosses[0], lastWave);
    // The replicator's command: the resting point in tokens 3 and 4, on the field.
    for (const ScriptEvent& e : spawns) {
        if (e.arguments[0] != Txt(txt::KindReplicator))
            continue;
        ASSERT_EQ(e.arguments.size(), 5u) << "line " << e.line;
        const int x = std::atoi(e.arguments[3].c_str());
        const int y = std::atoi(e.arguments[4].c_str());
        EXPECT_TRUE(x > 200 && x < 600 && y > 60 && y < 420) << "line " << e.line;
    }
}

} // namespace
