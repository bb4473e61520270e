// The script files of the default data set, read from the built archives.
#include "Data/StringFormat.h"
#include "Data/TextIds.h"
#include "Data/TextTable.h"
#include "Game/CharacterFactory.h"
#include "Game/ScriptTestSupport.h"
#include "Game/StageScript.h"
#include "Platform/AudioDevice.h"
#include "Sound/SoundManager.h"
#include "Support/ShippedData.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace {

const char* const kMusicOrder[] = {"title",  "game01",  "game02",  "game03", "game04",  "game05", "game06",
                                   "game07", "game08",  "game09",  "game10", "game11",  "game12", "game13",
                                   "game14", "ending1", "ending2", "extra",  "results", "loading"};

class ShippedScriptsTest : public ::testing::Test {
protected:
    void SetUp() override {
        SKIP_WITHOUT_SHIPPED_DATA(ShippedNeeds::Archives);
    }

    static std::vector<std::string> Files() {
        return {Txt(txt::SetupScriptName),
                Txt(txt::ScriptSetupFile1),
                Txt(txt::ScriptSetupFile2),
                Txt(txt::ScriptExitFile),
                FormatString(Txt(txt::ScriptStageSetupFormat), 1),
                FormatString(Txt(txt::ScriptStageEventsFormat), 1),
                FormatString(Txt(txt::ScriptStageSetupFormat), 2),
                FormatString(Txt(txt::ScriptStageEventsFormat), 2),
                FormatString(Txt(txt::ScriptStageSetupFormat), 3),
                FormatString(Txt(txt::ScriptStageEventsFormat), 3),
                FormatString(Txt(txt::ScriptStageSetupFormat), 4),
                FormatString(Txt(txt::ScriptStageEventsFormat), 4),
                FormatString(Txt(txt::ScriptShortStageFormat), 4),
                FormatString(Txt(txt::ScriptStageSetupFormat), 5),
                FormatString(Txt(txt::ScriptStageEventsFormat), 5),
                FormatString(Txt(txt::ScriptStageSetupFormat), 6),
                FormatString(Txt(txt::ScriptStageEventsFormat), 6),
                FormatString(Txt(txt::ScriptStageSetupFormat), 7),
                FormatString(Txt(txt::ScriptStageEventsFormat), 7),
                FormatString(Txt(txt::ScriptStageEventsFormat), 8)};
    }
};

TEST_F(ShippedScriptsTest, EveryFileReadsWithoutAScriptError) {
    for (const std::string& file : Files()) {
        LogCapture log;
        StageScript script;
        EXPECT_TRUE(script.Load(file, 0, false)) << file;
        EXPECT_FALSE(script.Events().empty()) << file;
        EXPECT_EQ(log.Text(), "") << file;
    }
}

TEST_F(ShippedScriptsTest, TheSetupScriptRegistersTheTwentyTracksAsMusic500On) {
    plat::AudioDevice::SetManualMixing(true);
    ASSERT_TRUE(gSoundManager.Open(nullptr));
    {
        TestSession session;
        LogCapture log;
        EXPECT_TRUE(session->RunScriptFile(Txt(txt::SetupScriptName), true));
        EXPECT_EQ(log.Text(), "");
    }
    std::int32_t number = SoundManager::kFirstMusic;
    for (const char* name : kMusicOrder) {
        ASSERT_EQ(gSoundManager.musicEntries.count(name), 1u) << name;
        EXPECT_EQ(gSoundManager.musicEntries.at(name), number++) << name;
    }
    EXPECT_EQ(gSoundManager.musicEntries.size(), 20u);
    gSoundManager.Close();
    plat::AudioDevice::SetManualMixing(false);
}

// A cleared stage goes on to the next, the fourth in both its forms, up to the sixth, the last of
// a normal run: its end earns the first ending, then goes on (only the extra route lets NextStage
// leave the sixth stage) or ends the run. The seventh's end earns the second ending and goes on;
// the eighth ends the run.
TEST_F(ShippedScriptsTest, TheStagesRunOnToTheSixthWhoseEndEndsTheRunOrGoesOnToTheSeventhAndEighth) {
    for (const std::string& file :
         {FormatString(Txt(txt::ScriptStageEventsFormat), 1), FormatString(Txt(txt::ScriptStageEventsFormat), 2),
          FormatString(Txt(txt::ScriptStageEventsFormat), 3), FormatString(Txt(txt::ScriptStageEventsFormat), 4),
          FormatString(Txt(txt::ScriptShortStageFormat), 4), FormatString(Txt(txt::ScriptStageEventsFormat), 5),
          FormatString(Txt(txt::ScriptStageEventsFormat), 7)}) {
        StageScript events;
        ASSERT_TRUE(events.Load(file, 0, false)) << file;
        const ScriptEvent last = events.Events().back();
        EXPECT_EQ(last.kind, kScriptNextStage) << file;
        EXPECT_GT(last.time, 0);
        for (const ScriptEvent& e : events.Events())
            EXPECT_NE(e.kind, kScriptEndGame) << file << " line " << e.line;
    }

    StageScript sixth;
    ASSERT_TRUE(sixth.Load(FormatString(Txt(txt::ScriptStageEventsFormat), 6), 0, false));
    const std::vector<ScriptEvent>& e = sixth.Events();
    ASSERT_GE(e.size(), 3u);
    const std::size_t n = e.size();
    EXPECT_EQ(e[n - 3].kind, kScriptSetCounter);
    EXPECT_EQ(e[n - 3].arguments, (std::vector<std::string>{Txt(txt::CounterFirstEnding), "1"}));
    EXPECT_EQ(e[n - 2].kind, kScriptNextStage);
    EXPECT_EQ(e[n - 1].kind, kScriptEndGame);
    EXPECT_TRUE(e[n - 3].time == e[n - 1].time && e[n - 2].time == e[n - 1].time);
    // After the boss's last hand-back, while its rig is still breaking up (600 frames): on the
    // extra route the leaving boss is carried over into the next stage.
    EXPECT_GT(e[n - 1].time, 50000);
    EXPECT_LT(e[n - 1].time, 50600);

    // The seventh earns the second ending as it goes on, once the boss has burst apart and gone
    // (650 and 150 frames after its last hand-back at 500000).
    StageScript seventh;
    ASSERT_TRUE(seventh.Load(FormatString(Txt(txt::ScriptStageEventsFormat), 7), 0, false));
    const std::vector<ScriptEvent>& s7 = seventh.Events();
    ASSERT_GE(s7.size(), 2u);
    const ScriptEvent& earned = s7[s7.size() - 2];
    EXPECT_EQ(earned.kind, kScriptSetCounter);
    EXPECT_EQ(earned.arguments, (std::vector<std::string>{Txt(txt::CounterSecondEnding), "1"}));
    EXPECT_EQ(earned.time, s7.back().time);
    EXPECT_GE(s7.back().time, 500000 + 800);

    // The eighth ends the run once the rival ship has handed the clock to 9450, with the ending
    // counters as the seventh left them. Its first waves run from 20000, past its end.
    StageScript eighth;
    ASSERT_TRUE(eighth.Load(FormatString(Txt(txt::ScriptStageEventsFormat), 8), 0, false));
    const std::vector<ScriptEvent>& s8 = eighth.Events();
    std::vector<std::int32_t> ends;
    for (const ScriptEvent& e : s8) {
        if (e.kind == kScriptEndGame)
            ends.push_back(e.time);
    }
    ASSERT_EQ(ends.size(), 1u);
    EXPECT_GT(ends[0], 9450);
    for (const ScriptEvent& e : s8) {
        EXPECT_FALSE(e.time > ends[0] && e.time < 20000) << "line " << e.line;
        EXPECT_NE(e.kind, kScriptNextStage) << "line " << e.line;
        if (e.kind == kScriptSetCounter) {
            EXPECT_TRUE(e.arguments[0] != Txt(txt::CounterFirstEnding) &&
                        e.arguments[0] != Txt(txt::CounterSecondEnding))
                << "line " << e.line;
        }
    }
}

// The rival ship moves the clock to 9450 at its last fall: nothing of stage 8 may be scheduled
// between its arrival and that time, and it must arrive early enough for its longest fight. The
// pod releaser's fall schedules seeker pods up to 2400: no jump may leave the stretch from its
// arrival before then.
TEST_F(ShippedScriptsTest, TheEighthStageLeavesTheRivalAndThePodReleaserTheirTimes) {
    StageScript eighth;
    ASSERT_TRUE(eighth.Load(FormatString(Txt(txt::ScriptStageEventsFormat), 8), 0, false));
    std::int32_t rival = -1;
    std::int32_t releaser = -1;
    for (const ScriptEvent& e : eighth.Events()) {
        if (e.kind != kScriptSpawn || e.arguments.empty())
            continue;
        if (e.arguments[0] == Txt(txt::KindMiddlePlayer))
            rival = e.time;
        if (e.arguments[0] == Txt(txt::KindMiddlePodReleaser))
            releaser = e.time;
    }
    ASSERT_GE(rival, 0);
    ASSERT_GE(releaser, 0);
    EXPECT_LE(rival, 5700);
    EXPECT_LT(releaser, 2400);
    for (const ScriptEvent& e : eighth.Events()) {
        EXPECT_FALSE(e.time > rival && e.time <= 9450) << "line " << e.line << " at " << e.time;
        if (e.kind == kScriptJump) {
            EXPECT_FALSE(e.time >= releaser && e.time < 2400) << "line " << e.line << " at " << e.time;
        }
    }
}

// A jump sets the clock inside the events of its own time, and the next frame runs the time after
// the one it lands on: an event at a jump's landing time would never run.
TEST_F(ShippedScriptsTest, NoEventWaitsAtTheTimeAJumpLandsOn) {
    std::vector<std::string> files = {FormatString(Txt(txt::ScriptShortStageFormat), 4)};
    for (int stage = 1; stage <= 8; ++stage)
        files.push_back(FormatString(Txt(txt::ScriptStageEventsFormat), stage));
    for (const std::string& file : files) {
        StageScript events;
        ASSERT_TRUE(events.Load(file, 0, false)) << file;
        std::set<std::int32_t> landings;
        for (const ScriptEvent& e : events.Events()) {
            std::int32_t time = 0;
            if (e.kind == kScriptJump && !e.arguments.empty() && StageScript::ParseInt(e.arguments[0], &time))
                landings.insert(time);
        }
        for (const ScriptEvent& e : events.Events())
            EXPECT_EQ(landings.count(e.time), 0u) << file << " line " << e.line << " at " << e.time;
    }
}

// A built stage's events spawn only kinds the factory builds, each under a model alias its setup
// registers, and command only visuals that its setup creates or that every run has (the built-in
// title card and warning, and what the run's first script makes), switching them off included: no
// stage names another stage's views; the setup's own models name factory kinds, so a typo in either
// file would silently create nothing.
struct BuiltStage {
    int stage;
    std::vector<TextId> visuals; // what the setup (or the run's first script) must create
    std::vector<TextId> spawned; // the families the events must place
    std::vector<TextId> models;  // kinds placed by other kinds, which need their models too
};

void ExpectRegisteredKindsAndVisuals(const BuiltStage& c) {
    SCOPED_TRACE("stage " + std::to_string(c.stage));
    std::set<std::string> factoryKinds;
    for (const CharacterFactory::Entry& entry : CharacterFactory::Entries())
        if (entry.create != nullptr)
            factoryKinds.insert(Txt(entry.key));

    StageScript setup;
    ASSERT_TRUE(setup.Load(FormatString(Txt(txt::ScriptStageSetupFormat), c.stage), 0, false));
    std::set<std::string> models;
    std::set<std::string> visuals = {Txt(txt::VisualNameStageTitle), Txt(txt::VisualNameWarning)};
    StageScript runStart;
    ASSERT_TRUE(runStart.Load(Txt(txt::ScriptSetupFile1), 0, false));
    for (const ScriptEvent& e : runStart.Events())
        if (e.kind == kScriptVisualCreate && e.arguments.size() >= 2)
            visuals.insert(e.arguments[1]);
    for (const ScriptEvent& e : setup.Events()) {
        ASSERT_FALSE(e.arguments.empty()) << "line " << e.line;
        if (e.kind == kScriptModel) {
            models.insert(e.arguments[0]);
            EXPECT_TRUE(factoryKinds.count(e.arguments[0]) == 1 || e.arguments[0] == "ship" ||
                        e.arguments[0] == "itema" || e.arguments[0] == "itemb")
                << "setup line " << e.line << ": " << e.arguments[0];
        } else if (e.kind == kScriptVisualCreate) {
            ASSERT_GE(e.arguments.size(), 2u) << "line " << e.line;
            visuals.insert(e.arguments[1]);
        }
    }
    for (TextId needed : c.visuals)
        EXPECT_EQ(visuals.count(Txt(needed)), 1u) << Txt(needed);
    for (TextId needed : c.models)
        EXPECT_EQ(models.count(Txt(needed)), 1u) << Txt(needed);

    StageScript events;
    ASSERT_TRUE(events.Load(FormatString(Txt(txt::ScriptStageEventsFormat), c.stage), 0, false));
    std::set<std::string> spawned;
    for (const ScriptEvent& e : events.Events()) {
        if (e.kind == kScriptSpawn || e.kind == kScriptSpawnAlways) {
            ASSERT_FALSE(e.arguments.empty()) << "line " << e.line;
            spawned.insert(e.arguments[0]);
            EXPECT_EQ(factoryKinds.count(e.arguments[0]), 1u) << "line " << e.line << ": " << e.arguments[0];
            EXPECT_EQ(models.count(e.arguments[0]), 1u) << "line " << e.line << ": " << e.arguments[0];
        } else if (e.kind == kScriptVisualCommand) {
            ASSERT_GE(e.arguments.size(), 2u) << "line " << e.line;
            EXPECT_EQ(visuals.count(e.arguments[0]), 1u) << "line " << e.line << ": " << e.arguments[0];
        }
    }
    for (TextId kind : c.spawned)
        EXPECT_EQ(spawned.count(Txt(kind)), 1u) << Txt(kind);
}

TEST_F(ShippedScriptsTest, TheBuiltStagesSpawnOnlyRegisteredKindsAndCommandVisualsTheyHave) {
    const BuiltStage stages[] = {
        {5,
         {txt::FormationTurntable, txt::PlayerSceneView4, txt::VisualTypeTrackedModels},
         {txt::KindScout, txt::KindCraftLauncher, txt::KindLaserGunship, txt::KindLaserGunshipLaser,
          txt::KindInterceptor, txt::KindBeamWheel, txt::KindEscortCarrier, txt::KindBossFormation},
         {}},
        {6,
         {txt::StageTimelineVisualName},
         {txt::KindStriker, txt::KindMissileLauncher, txt::KindStageSet, txt::KindMiddleEscort, txt::KindReplicator,
          txt::KindBossTwinUnits},
         {txt::KindCraftHatch, txt::KindSmallCraft, txt::KindAttacker, txt::KindBossTwinUnitA,
          txt::KindBossTwinUnitB, txt::KindFighter, txt::KindSniper, txt::KindSpriteShot}},
        {7,
         {txt::VisualTypeDarkness, txt::ThreeFormsAura, txt::ThreeFormsStartScene, txt::FormScene1,
          txt::PlayerSceneView1, txt::PlayerSceneView2, txt::FormScene4, txt::PlayerSceneView4, txt::FormScene6,
          txt::VisualNameCaptureTarget},
         {txt::KindSpriteDrone, txt::KindLightOrb, txt::KindSpriteBurst, txt::KindPod, txt::KindStageSet,
          txt::KindSlowTrap, txt::KindScout, txt::KindBossThreeForms},
         {txt::KindSpriteShot}},
        {8,
         {},
         {txt::KindFighter, txt::KindBeamScout, txt::KindScout, txt::KindLaserBattleship, txt::KindHomingBattleship,
          txt::KindReplicator, txt::KindStriker, txt::KindMissileLauncher, txt::KindCraftLauncher,
          txt::KindMiddlePodReleaser, txt::KindMiddlePlayer},
         {txt::KindSeekerPod, txt::KindSeeker, txt::KindSpriteShot, txt::KindSpriteDrone, txt::KindDasher,
          txt::KindInterceptor, txt::KindTrailMissile}},
    };
    for (const BuiltStage& c : stages)
        ExpectRegisteredKindsAndVisuals(c);
}

} // namespace
