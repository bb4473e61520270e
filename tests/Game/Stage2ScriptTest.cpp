// Stage 2's shipped scripts, read from the built archives: the kinds, models and visuals they
// name, what each difficulty meets on stage index 1, and how the timeline meets the clock that the
// middle boss and the six-turret boss hand back.
#include "Game/Character/Enemy/BossSixTurrets/EnemyBossSixTurrets.h"
#include "Game/Character/Enemy/EnemyBeamScout.h"
#include "Game/Character/Enemy/EnemyEscort.h"
#include "Game/Character/Enemy/EnemyHomingBattleship.h"
#include "Game/Character/Enemy/EnemyFighter.h"
#include "Game/Character/Enemy/EnemyInterceptor.h"
#include "Game/Character/Enemy/EnemyKindRig.h"
#include "Game/Character/Enemy/EnemyLaserBattleship.h"
#include "Game/Character/Enemy/EnemyScout.h"
#include "Game/Character/Enemy/EnemyStageSet.h"
#include "Game/Character/Enemy/EnemySwarm.h"
#include "Game/Character/Enemy/EnemyTrailMissile.h"
#include "Game/Character/Enemy/MiddleBoss/EnemyMiddleBoss.h"

#include "Data/StringFormat.h"
#include "Data/TextIds.h"
#include "Data/TextTable.h"
#include "Game/CharacterFactory.h"
#include "Game/ScriptTestSupport.h"
#include "Game/StageScript.h"
#include "Graphics/GraphicsDevice.h"
#include "Graphics/SceneInstance.h"
#include "Support/ShippedData.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

constexpr std::int32_t kFramesPerMinute = 60 * 60;
// The middle boss: the first form's entry, the second form's appearance and its life.
constexpr std::int32_t kFirstFormEntry = 900;
constexpr std::int32_t kSecondFormLife = EnemyMiddleBossStage1B::kTimeOut;
// Past its time the second form leaves at 5 a frame from about x 300.
constexpr std::int32_t kSecondFormLeave = 400;
// The six-turret boss: its appearance and the time limit of each life; between the lives it
// recentres for 120 frames and comes back over 90.
constexpr std::int32_t kBossAppear = 500;
constexpr std::int32_t kBossLifeLimit = 4800;
constexpr std::int32_t kBossRevival = 120 + 90;

std::vector<ScriptEvent> LoadEvents(const std::string& file) {
    StageScript script;
    EXPECT_TRUE(script.Load(file, 0, false)) << file;
    return script.Events();
}

std::vector<ScriptEvent> OfKind(const std::vector<ScriptEvent>& events, std::int32_t kind) {
    std::vector<ScriptEvent> found;
    std::copy_if(events.begin(), events.end(), std::back_inserter(found),
                 [kind](const ScriptEvent& e) { return e.kind == kind; });
    return found;
}

std::int32_t FirstTimeOf(const std::vector<ScriptEvent>& events, std::int32_t kind,
                         const std::vector<std::string>& leading) {
    for (const ScriptEvent& e : OfKind(events, kind)) {
        if (e.arguments.size() >= leading.size() &&
            std::equal(leading.begin(), leading.end(), e.arguments.begin()))
            return e.time;
    }
    return -1;
}

class Stage2Script : public ::testing::Test {
protected:
    void SetUp() override {
        SKIP_WITHOUT_SHIPPED_DATA(ShippedNeeds::Archives);
        events = LoadEvents(FormatString(Txt(txt::ScriptStageEventsFormat), 2));
        setup = LoadEvents(FormatString(Txt(txt::ScriptStageSetupFormat), 2));
        ASSERT_FALSE(events.empty());
        ASSERT_FALSE(setup.empty());
    }
    std::int32_t SpawnTime(TextId kind) const { return FirstTimeOf(events, kScriptSpawn, {Txt(kind)}); }
    std::int32_t CounterTime(TextId counter) const {
        return FirstTimeOf(events, kScriptSetCounter, {Txt(counter), "1"});
    }

    std::vector<ScriptEvent> events;
    std::vector<ScriptEvent> setup;
};

TEST_F(Stage2Script, BothFilesReadWithoutAScriptError) {
    for (const std::string& file : {FormatString(Txt(txt::ScriptStageSetupFormat), 2),
                                    FormatString(Txt(txt::ScriptStageEventsFormat), 2)}) {
        LogCapture log;
        StageScript script;
        EXPECT_TRUE(script.Load(file, 0, false)) << file;
        EXPECT_EQ(log.Text(), "") << file;
    }
}

TEST_F(Stage2Script, EveryKindPlacedHasItsModelAndTheVisualsTheBossesDriveExist) {
    std::set<std::string> keys;
    for (const CharacterFactory::Entry& entry : CharacterFactory::Entries())
        keys.insert(Txt(entry.key));
    std::set<std::string> aliases;
    for (const ScriptEvent& e : OfKind(setup, kScriptModel))
        aliases.insert(e.arguments.at(0));
    for (const ScriptEvent& e : OfKind(events, kScriptSpawn)) {
        ASSERT_GE(e.arguments.size(), 2u) << "line " << e.line;
        EXPECT_EQ(keys.count(e.arguments[0]), 1u) << "line " << e.line << ": " << e.arguments[0];
        EXPECT_EQ(aliases.count(e.arguments[0]), 1u) << "line " << e.line << ": " << e.arguments[0];
    }
    // What the kinds spawn themselves needs models too: turrets, interceptors, missiles, fighters.
    for (TextId kind : {txt::KindBossTurret, txt::KindInterceptor, txt::KindTrailMissile, txt::KindFighter,
                        txt::KindSpriteShot, txt::KindMiddleBoss, txt::KindMiddleBossSecond})
        EXPECT_EQ(aliases.count(Txt(kind)), 1u) << Txt(kind);
    // The visuals the middle boss and the boss find by name, of the types they call.
    std::map<std::string, std::string> created;
    for (const ScriptEvent& e : OfKind(setup, kScriptVisualCreate))
        created[e.arguments.at(1)] = e.arguments.at(0);
    EXPECT_EQ(created[Txt(txt::StandInSceneB)], Txt(txt::VisualTypeScene));
    EXPECT_EQ(created[Txt(txt::SixTurretsScene)], Txt(txt::VisualTypeSceneGraph));
    EXPECT_EQ(created[Txt(txt::MiddleBossAppearScene)], Txt(txt::VisualTypeSceneGraphFlat));
}

TEST_F(Stage2Script, TheScenesItDrawsLoadWithTheirDockNodeMarkedObjectsAndBones) {
    SceneInstance* body = SceneInstance::Load(Txt(txt::GraphSceneFile), Txt(txt::GraphObjectFolder));
    ASSERT_NE(body, nullptr);
    EXPECT_FALSE(body->Bones().empty());
    int marked = 0;
    int skinned = 0;
    for (const auto& [id, object] : body->Objects()) {
        marked += body->Items()[id].name.find(Txt(txt::GraphOptionalMark)) != std::string::npos ? 1 : 0;
        for (const SceneVertex& v : object.triangles.vertices)
            if (!v.weights.empty()) {
                ++skinned;
                break;
            }
    }
    EXPECT_EQ(marked, 6);
    EXPECT_GE(skinned, 1);
    EXPECT_GT(body->GetEndTime(), 299.0 / 30.0);
    body->Release();

    SceneInstance* gate = SceneInstance::Load(Txt(txt::FlatSceneFile), Txt(txt::FlatObjectFolder));
    ASSERT_NE(gate, nullptr);
    EXPECT_FALSE(gate->Objects().empty());
    gate->Release();

    std::vector<std::string> harbour;
    for (const ScriptEvent& e : OfKind(setup, kScriptVisualCreate))
        if (e.arguments.at(1) == Txt(txt::StandInSceneB))
            harbour = e.arguments;
    ASSERT_EQ(harbour.size(), 4u);
    SceneInstance* scene = SceneInstance::Load(harbour[2], harbour[3]);
    ASSERT_NE(scene, nullptr);
    bool dock = false;
    for (const auto& [id, item] : scene->Items())
        dock = dock || item.name == Txt(txt::MiddleBossDockNode);
    EXPECT_TRUE(dock);
    scene->Release();
}

TEST_F(Stage2Script, TheMiddleBossIsDrivenAndTheTimelineMeetsEveryHandBack) {
    const std::int32_t first = FirstTimeOf(events, kScriptSpawn, {Txt(txt::KindMiddleBoss)});
    const std::int32_t second = FirstTimeOf(events, kScriptSpawn, {Txt(txt::KindMiddleBossSecond)});
    ASSERT_GT(first, 0);
    ASSERT_GT(second, first);
    // Channels open only after the entry, and the leave comes after them and before the second form.
    for (std::int32_t c = 0; c < EnemyMiddleBossStage1A::kChannels; ++c) {
        const std::int32_t on =
            FirstTimeOf(events, kScriptSetCounter, {EnemyMiddleBossStage1A::AttackOnCounter(c), "1"});
        EXPECT_GE(on, first + kFirstFormEntry) << "channel " << c;
    }
    const std::int32_t leave = CounterTime(txt::MiddleBossLeaveCounter);
    ASSERT_GT(leave, first + kFirstFormEntry);
    EXPECT_LT(leave, second);
    // The forms hand the clock to 20000, the boss to 30000 and 40000: events at those very times
    // would never run; each section's stand-by jump comes only after the latest hand-back.
    const std::int32_t handBacks[] = {EnemyMiddleBossForm::kSectionEndTime,
                                      EnemyBossSixTurrets::kFirstDeathTime,
                                      EnemyBossSixTurrets::kSecondDeathTime};
    for (const ScriptEvent& e : events)
        for (const std::int32_t t : handBacks)
            EXPECT_NE(e.time, t) << "line " << e.line;
    const std::int32_t boss = SpawnTime(txt::KindBossSixTurrets);
    ASSERT_GT(boss, EnemyMiddleBossForm::kSectionEndTime);
    std::map<std::int32_t, std::int32_t> jumps;
    for (const ScriptEvent& e : OfKind(events, kScriptJump))
        jumps[std::atoi(e.arguments.at(0).c_str())] = e.time;
    ASSERT_EQ(jumps.size(), 3u);
    EXPECT_GT(jumps[EnemyMiddleBossForm::kSectionEndTime],
              second + 280 + 180 + kSecondFormLife + kSecondFormLeave);
    EXPECT_LT(jumps[EnemyMiddleBossForm::kSectionEndTime], EnemyMiddleBossForm::kSectionEndTime);
    EXPECT_GT(jumps[EnemyBossSixTurrets::kFirstDeathTime], boss + kBossAppear + kBossLifeLimit);
    EXPECT_LT(jumps[EnemyBossSixTurrets::kFirstDeathTime], EnemyBossSixTurrets::kFirstDeathTime);
    EXPECT_GT(jumps[EnemyBossSixTurrets::kSecondDeathTime],
              EnemyBossSixTurrets::kFirstDeathTime + kBossRevival + kBossLifeLimit);
    // Nothing is placed between the hand-backs but by the bosses themselves.
    for (const ScriptEvent& e : OfKind(events, kScriptSpawn))
        EXPECT_TRUE(e.time <= second || (e.time > EnemyMiddleBossForm::kSectionEndTime && e.time <= boss))
            << "line " << e.line;

    // The boss after the warning, its body scene shown by then, and the stage's end after its wreck.
    const std::int32_t show =
        FirstTimeOf(events, kScriptVisualCommand, {Txt(txt::VisualNameWarning), Txt(txt::VisualKeywordShow)});
    const std::int32_t activate = FirstTimeOf(events, kScriptVisualCommand,
                                              {Txt(txt::SixTurretsScene), Txt(txt::VisualKeywordActivate)});
    ASSERT_GT(show, EnemyMiddleBossForm::kSectionEndTime);
    EXPECT_GE(boss, show);
    EXPECT_GT(activate, 0);
    EXPECT_LE(activate, boss);
    const ScriptEvent& last = events.back();
    EXPECT_EQ(last.kind, kScriptNextStage);
    EXPECT_GE(last.time, EnemyBossSixTurrets::kSecondDeathTime + EnemyBossSixTurrets::kDefeatFrames);
}

TEST_F(Stage2Script, TheWavesAndTheShortestFightsTakeThreeToFiveMinutes) {
    const std::int32_t first = FirstTimeOf(events, kScriptSpawn, {Txt(txt::KindMiddleBoss)});
    const std::int32_t boss = SpawnTime(txt::KindBossSixTurrets);
    // Without the bosses' own fights: the waves before the middle boss and between it and the boss.
    const std::int32_t waves = first + (boss - EnemyMiddleBossForm::kSectionEndTime);
    EXPECT_LE(waves, 5 * kFramesPerMinute);
    // The shortest the middle boss can be (its untouchable entry and appearance) and the boss (its
    // appearance and its revival), with the end after the wreck.
    const std::int32_t tail = events.back().time - EnemyBossSixTurrets::kSecondDeathTime;
    const std::int32_t shortest = waves + kFirstFormEntry + 280 + 180 + kBossAppear + kBossRevival + tail;
    EXPECT_GE(shortest, 3 * kFramesPerMinute);
}

template <class T> bool Is(const Enemy& enemy) {
    return dynamic_cast<const T*>(&enemy) != nullptr;
}

struct StageClass {
    const char* name;
    bool (*is)(const Enemy&);
};
const StageClass kStageClasses[] = {
    {"escort gunner", &Is<EnemyEscortGunner>},
    {"escort decoy", &Is<EnemyEscortDecoy>},
    {"swarm shooter", &Is<EnemySwarmShooter>},
    {"scout", &Is<EnemyScout>},
    {"laser set", &Is<EnemyStageSetLaser>},
    {"aimed missile", &Is<EnemyTrailMissileAimed>},
    {"laser interceptor", &Is<EnemyInterceptorLaser>},
    {"wanderer", &Is<EnemyFighterWanderer>},
    {"beam scout", &Is<EnemyBeamScout>},
    {"laser battleship", &Is<EnemyLaserBattleship>},
    {"homing battleship", &Is<EnemyHomingBattleship>},
};

// The families a difficulty may go without: the scouts on the easiest, the beam scout below hard.
bool MetOn(const std::string& family, std::int32_t difficulty) {
    if (family == "scout")
        return difficulty > 0;
    if (family == "beam scout")
        return difficulty > 1;
    return true;
}

// The enemies each difficulty meets on stage index 1: every wave command through the factory.
class Stage2Census : public EnemyKindTest {
protected:
    void SetUp() override {
        SKIP_WITHOUT_SHIPPED_DATA(ShippedNeeds::Archives);
        EnemyKindTest::SetUp();
        // The warships sail the nodes of the scene the stage's setup creates.
        ASSERT_GE(gGraphicsDevice.LoadScene("data\\scene\\battleshipcourse.lws", "data\\scene"), 0);
        const std::string none = Txt(txt::ScriptNoFile);
        for (const ScriptEvent& e :
             OfKind(LoadEvents(FormatString(Txt(txt::ScriptStageSetupFormat), 2)), kScriptModel))
            rig->session.models->Register(e.arguments.at(0), none, none);
        spawns = OfKind(LoadEvents(FormatString(Txt(txt::ScriptStageEventsFormat), 2)), kScriptSpawn);
    }
    std::map<std::string, int> Census(std::int32_t difficulty, std::vector<const ScriptEvent*>* declined) {
        SetGame(1, difficulty);
        std::map<std::string, int> made;
        for (const ScriptEvent& e : spawns) {
            const std::string& kind = e.arguments[0];
            if (kind == Txt(txt::KindMiddleBoss) || kind == Txt(txt::KindMiddleBossSecond) ||
                kind == Txt(txt::KindBossSixTurrets))
                continue;
            auto enemy = Take<Enemy>(CharacterFactory::Create(e.arguments, *rig->session.models));
            if (enemy == nullptr) {
                declined->push_back(&e);
                continue;
            }
            std::string name = "other";
            for (const StageClass& c : kStageClasses)
                if (c.is(*enemy))
                    name = c.name;
            ++made[name];
            Step(*enemy);
            EXPECT_FALSE(enemy->IsDead()) << "line " << e.line << " on difficulty " << difficulty;
            ClearFired();
            for (Enemy* spawned : rig->session.enemies)
                delete spawned;
            rig->session.enemies.clear();
        }
        return made;
    }
    std::vector<ScriptEvent> spawns;
};

TEST_F(Stage2Census, EveryDifficultyMeetsEveryFamilyAndTheHarderMeetMore) {
    int previousTotal = 0;
    for (std::int32_t d = 0; d < 4; ++d) {
        std::vector<const ScriptEvent*> declined;
        const std::map<std::string, int> made = Census(d, &declined);
        int total = 0;
        for (const StageClass& c : kStageClasses) {
            const auto found = made.find(c.name);
            if (MetOn(c.name, d)) {
                EXPECT_TRUE(found != made.end() && found->second > 0) << c.name << " on difficulty " << d;
            }
            if (found != made.end())
                total += found->second;
        }
        EXPECT_EQ(made.count("other"), 0u) << "difficulty " << d;
        // Commands decline by a difficulty tag, or, on the easiest, by a laser set's stop left of 320.
        for (const ScriptEvent* e : declined) {
            const std::string& tag = e->arguments.back();
            const bool tagged = tag == Txt(txt::EnemyTagDifficulty1) ||
                                tag == Txt(txt::EnemyTagDifficulty2) ||
                                tag == Txt(txt::EnemyTagDifficultyTop);
            const bool nearSet = d == 0 && e->arguments[0] == Txt(txt::KindStageSet);
            EXPECT_TRUE(tagged || nearSet) << "line " << e->line << " on difficulty " << d;
        }
        EXPECT_GT(total, previousTotal) << "difficulty " << d;
        previousTotal = total;
    }
}

} // namespace
