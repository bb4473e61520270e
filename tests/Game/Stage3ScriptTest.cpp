// Stage 3's shipped scripts, read from the built archives: the kinds and models they name, the
// gates whose waves come before the frigates and darter rows they open, and how the timeline lays
// out the middle section and the Knight's hand-backs of the clock.
#include "Game/Character/Enemy/EnemyMiddleBossEscorted.h"

#include "Data/StringFormat.h"
#include "Data/TextIds.h"
#include "Data/TextTable.h"
#include "Game/CharacterFactory.h"
#include "Game/ScriptTestSupport.h"
#include "Game/StageScript.h"
#include "Support/ShippedData.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

namespace {

std::vector<ScriptEvent> LoadEvents(const std::string& file) {
    StageScript script;
    EXPECT_TRUE(script.Load(file, 0, false)) << file;
    return script.Events();
}

class Stage3Script : public ::testing::Test {
protected:
    void SetUp() override {
        SKIP_WITHOUT_SHIPPED_DATA(ShippedNeeds::Archives);
        events = LoadEvents(FormatString(Txt(txt::ScriptStageEventsFormat), 3));
        setup = LoadEvents(FormatString(Txt(txt::ScriptStageSetupFormat), 3));
        ASSERT_FALSE(events.empty());
        ASSERT_FALSE(setup.empty());
    }
    std::vector<ScriptEvent> Of(std::int32_t kind) const {
        std::vector<ScriptEvent> found;
        std::copy_if(events.begin(), events.end(), std::back_inserter(found),
                     [kind](const ScriptEvent& e) { return e.kind == kind; });
        return found;
    }
    // The first and last times of spawns under an instance name (-1 when none).
    std::pair<std::int32_t, std::int32_t> SpawnTimes(const std::string& name) const {
        std::int32_t first = -1;
        std::int32_t last = -1;
        for (const ScriptEvent& e : Of(kScriptSpawn))
            if (e.arguments.size() > 1 && e.arguments[1] == name) {
                first = first == -1 ? e.time : first;
                last = e.time;
            }
        return {first, last};
    }
    std::int32_t TimeOf(std::int32_t kind, const std::vector<std::string>& leading) const {
        for (const ScriptEvent& e : Of(kind))
            if (e.arguments.size() >= leading.size() &&
                std::equal(leading.begin(), leading.end(), e.arguments.begin()))
                return e.time;
        return -1;
    }

    std::vector<ScriptEvent> events;
    std::vector<ScriptEvent> setup;
};

TEST_F(Stage3Script, BothFilesReadWithoutAScriptErrorAndEveryKindPlacedIsBuiltWithItsModel) {
    for (const std::string& file : {FormatString(Txt(txt::ScriptStageSetupFormat), 3),
                                    FormatString(Txt(txt::ScriptStageEventsFormat), 3)}) {
        LogCapture log;
        StageScript script;
        EXPECT_TRUE(script.Load(file, 0, false)) << file;
        EXPECT_EQ(log.Text(), "") << file;
    }
    std::set<std::string> built;
    for (const CharacterFactory::Entry& entry : CharacterFactory::Entries())
        if (entry.create != nullptr)
            built.insert(Txt(entry.key));
    std::set<std::string> aliases;
    for (const ScriptEvent& e : setup)
        if (e.kind == kScriptModel)
            aliases.insert(e.arguments.at(0));
    const std::string knight = Txt(txt::KindBossKnight);
    const bool knightBuilt = built.count(knight) == 1;
    for (const ScriptEvent& e : Of(kScriptSpawn)) {
        ASSERT_GE(e.arguments.size(), 2u) << "line " << e.line;
        // The Knight comes with its own models and scene.
        if (e.arguments[0] == knight && !knightBuilt)
            continue;
        EXPECT_EQ(built.count(e.arguments[0]), 1u) << "line " << e.line << ": " << e.arguments[0];
        EXPECT_EQ(aliases.count(e.arguments[0]), 1u) << "line " << e.line << ": " << e.arguments[0];
    }
    // What the kinds spawn themselves: riders, reinforcements and the swarm craft of both keys.
    for (TextId kind : {txt::KindAttacker, txt::KindEscort, txt::KindSwarm, txt::KindSwarmSecond,
                        txt::KindSmallCraft, txt::KindMiddleEscort, txt::KindSpriteShot})
        EXPECT_EQ(aliases.count(Txt(kind)), 1u) << Txt(kind);
    EXPECT_EQ(TimeOf(kScriptSpawn, {knight}), TimeOf(kScriptVisualCommand, {Txt(txt::VisualNameWarning), "hide"}));
}

TEST_F(Stage3Script, EveryGateWaveComesBeforeWhatItOpens) {
    struct Gate {
        TextId counter;
        TextId opened;
        // Frames the gate's last enemy needs to be shot down in.
        std::int32_t leeway;
    } const gates[] = {
        {txt::DarterGateCounter, txt::DarterGateTag, 400},
        {txt::FrigateGateA1, txt::FrigateInstanceA, 300},
        {txt::FrigateGateA2, txt::FrigateInstanceA, 300},
        {txt::FrigateGateB, txt::FrigateInstanceB, 250},
        {txt::FrigateGateC, txt::FrigateInstanceC, 250},
    };
    for (const Gate& gate : gates) {
        const auto [first, last] = SpawnTimes(Txt(gate.counter));
        ASSERT_NE(first, -1) << Txt(gate.counter);
        std::int32_t opened = -1;
        for (const ScriptEvent& e : Of(kScriptSpawn))
            if (e.arguments.size() > 1 && (e.arguments[1] == Txt(gate.opened) || e.arguments.back() == Txt(gate.opened)))
                opened = opened == -1 ? e.time : opened;
        ASSERT_NE(opened, -1) << Txt(gate.opened);
        EXPECT_GE(opened, last + gate.leeway) << Txt(gate.counter);
        // The gate counters start clear.
        EXPECT_EQ(TimeOf(kScriptSetCounter, {Txt(gate.counter), "0"}), 0) << Txt(gate.counter);
    }
    // The counts the frigates B and C ask for are the sizes of their waves.
    EXPECT_EQ(std::count_if(events.begin(), events.end(),
                            [](const ScriptEvent& e) {
                                return e.kind == kScriptSpawn && e.arguments.at(1) == Txt(txt::FrigateGateB);
                            }),
              5);
    EXPECT_EQ(std::count_if(events.begin(), events.end(),
                            [](const ScriptEvent& e) {
                                return e.kind == kScriptSpawn && e.arguments.at(1) == Txt(txt::FrigateGateC);
                            }),
              6);
}

TEST_F(Stage3Script, TheMiddleSectionOutlastsTheBossAndTheTimelineMeetsTheKnightsHandBacks) {
    const std::int32_t boss = TimeOf(kScriptSpawn, {Txt(txt::KindMiddleBossEscorted)});
    ASSERT_NE(boss, -1);
    // The escorts its wreck calls engage in turn once the swarm wave counts as destroyed.
    EXPECT_EQ(TimeOf(kScriptSetCounter, {Txt(txt::SwarmWaveDestroyed), "1"}), boss);
    // It leaves on its time limit 180 frames after it; the chain stops only after that.
    const std::int32_t stop = TimeOf(kScriptSetCounter, {Txt(txt::SwarmSpawnStop), "1"});
    EXPECT_GE(stop, boss + EnemyMiddleBossEscorted::kTimeLimit + 180);
    EXPECT_GT(TimeOf(kScriptSetCounter, {Txt(txt::EscortRemoveAll), "1"}), stop);
    const std::int32_t warning = TimeOf(kScriptVisualCommand, {Txt(txt::VisualNameWarning), "show"});
    EXPECT_GT(warning, stop);
    // Nothing moves the clock before the Knight does: 20000 after its first life, 30000 after its
    // second; each has a fallback jump and events after it.
    std::vector<std::int32_t> jumps;
    for (const ScriptEvent& e : Of(kScriptJump)) {
        EXPECT_GT(e.time, warning);
        jumps.push_back(std::stoi(e.arguments.at(0)));
    }
    EXPECT_EQ(jumps, (std::vector<std::int32_t>{20000, 30000}));
    EXPECT_TRUE(std::any_of(events.begin(), events.end(),
                            [](const ScriptEvent& e) { return e.time > 20000 && e.time < 30000; }));
    EXPECT_EQ(events.back().kind, kScriptNextStage);
    EXPECT_GT(events.back().time, 30000);
}

} // namespace
