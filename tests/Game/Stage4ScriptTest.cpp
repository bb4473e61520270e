// Stage 4's shipped scripts, read from the built archives: the kinds and models both events files
// name, the visuals the kinds look up by name, and how each file's timeline meets the heavy
// launcher's volley clock, the middle boss's time limit and the Delegator's hand-back of the clock.
#include "Game/Character/Enemy/Delegator/EnemyBossDelegator.h"
#include "Game/Character/Enemy/EnemyHeavyLauncher.h"
#include "Game/Character/Enemy/MiddleBoss/EnemyMiddleBoss.h"

#include "Data/StringFormat.h"
#include "Data/TextIds.h"
#include "Data/TextTable.h"
#include "Game/CharacterFactory.h"
#include "Game/ScriptTestSupport.h"
#include "Game/StageScript.h"
#include "Graphics/SceneCamera.h"
#include "Support/ShippedData.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

namespace {

std::vector<ScriptEvent> LoadEvents(const std::string& file) {
    LogCapture log;
    StageScript script;
    EXPECT_TRUE(script.Load(file, 0, false)) << file;
    EXPECT_EQ(log.Text(), "") << file;
    return script.Events();
}

// The frames the riding launcher's path takes from leaving its anchor to the player's plane.
constexpr std::int32_t kLauncherApproach = 788;
// The Delegator's longest fight: six lives on the hardest, every one timed out at the longest
// countdown, with its entry, pauses and exit.
constexpr std::int32_t kLongestDelegatorFight = 300 + 6 * (3660 + 90 + 90) + 300;

class Stage4Script : public ::testing::Test {
protected:
    void SetUp() override {
        SKIP_WITHOUT_SHIPPED_DATA(ShippedNeeds::Archives);
        setup = LoadEvents(FormatString(Txt(txt::ScriptStageSetupFormat), 4));
        forms = {LoadEvents(FormatString(Txt(txt::ScriptStageEventsFormat), 4)),
                 LoadEvents(FormatString(Txt(txt::ScriptShortStageFormat), 4))};
        ASSERT_FALSE(setup.empty());
        for (const std::vector<ScriptEvent>& events : forms)
            ASSERT_FALSE(events.empty());
    }
    static std::vector<ScriptEvent> Of(const std::vector<ScriptEvent>& events, std::int32_t kind) {
        std::vector<ScriptEvent> found;
        std::copy_if(events.begin(), events.end(), std::back_inserter(found),
                     [kind](const ScriptEvent& e) { return e.kind == kind; });
        return found;
    }
    static std::int32_t TimeOf(const std::vector<ScriptEvent>& events, std::int32_t kind,
                               const std::vector<std::string>& leading) {
        for (const ScriptEvent& e : Of(events, kind))
            if (e.arguments.size() >= leading.size() &&
                std::equal(leading.begin(), leading.end(), e.arguments.begin()))
                return e.time;
        return -1;
    }
    // The name the setup gives the visual of a type made from a file (or none).
    std::string Created(TextId type, const std::string& file = "") const {
        for (const ScriptEvent& e : Of(setup, kScriptVisualCreate))
            if (e.arguments.size() >= 2 && e.arguments[0] == Txt(type) &&
                (file.empty() || (e.arguments.size() > 2 && e.arguments[2] == file)))
                return e.arguments[1];
        return "";
    }

    std::vector<ScriptEvent> setup;
    std::vector<std::vector<ScriptEvent>> forms;
};

TEST_F(Stage4Script, EveryKindPlacedIsBuiltWithItsModelAndTheVisualsTheKindsLookUpAreMade) {
    std::set<std::string> built;
    for (const CharacterFactory::Entry& entry : CharacterFactory::Entries())
        if (entry.create != nullptr)
            built.insert(Txt(entry.key));
    std::set<std::string> aliases;
    for (const ScriptEvent& e : Of(setup, kScriptModel))
        aliases.insert(e.arguments.at(0));
    for (const std::vector<ScriptEvent>& events : forms)
        for (const ScriptEvent& e : Of(events, kScriptSpawn)) {
            ASSERT_GE(e.arguments.size(), 2u) << "line " << e.line;
            EXPECT_EQ(built.count(e.arguments[0]), 1u) << "line " << e.line << ": " << e.arguments[0];
            EXPECT_EQ(aliases.count(e.arguments[0]), 1u) << "line " << e.line << ": " << e.arguments[0];
        }
    // What the kinds spawn themselves: the heavy carrier's missile, the carrier's modules, the
    // launchers' motherships and frigate mounts, the motherships' aimers and pods, the middle
    // boss's fighters.
    for (TextId kind : {txt::KindTrailMissile, txt::KindCarrierModule, txt::KindMothership, txt::KindBeamFrigate,
                        txt::KindFighter, txt::KindPod})
        EXPECT_EQ(aliases.count(Txt(kind)), 1u) << Txt(kind);
    // The one marker visual of the fighters, raiders, middle boss and player; the Delegator's shell;
    // the anchor the riding launcher follows; the gate's scene, which the Delegator's last life
    // commands.
    EXPECT_EQ(Created(txt::VisualTypeNodeMarkers), Txt(txt::MarkerVisualName));
    EXPECT_EQ(Created(txt::VisualTypeTargetSphere), Txt(txt::DelegatorSphereName));
    // A scene's camera takes its file's name: the launcher finds its anchor's camera by it.
    const std::string anchorScene = "data\\scene\\launcheranchor.lws";
    EXPECT_NE(Created(txt::VisualTypeScene, anchorScene), "");
    EXPECT_EQ(SceneCamera::NameFromPath(anchorScene), Txt(txt::LauncherAnchorCamera));
    const std::string lastLife = Txt(txt::DelegatorLastLifeCommand);
    EXPECT_EQ(Created(txt::VisualTypeScene, "data\\scene\\stage4.lws"), lastLife.substr(0, lastLife.find(' ')));
}

TEST_F(Stage4Script, BothFormsMeetTheLauncherClockTheMiddleBossLimitAndTheDelegatorsHandBack) {
    const std::string anchorView = Created(txt::VisualTypeScene, "data\\scene\\launcheranchor.lws");
    for (std::size_t form = 0; form < forms.size(); ++form) {
        const std::vector<ScriptEvent>& events = forms[form];
        // The riding launcher comes in with its anchor scene playing from `start` seconds: it
        // leaves the anchor at 36 s and reaches the player's plane before its first volley.
        const std::int32_t launcher =
            TimeOf(events, kScriptSpawn, {Txt(txt::KindHeavyLauncher), Txt(txt::HeavyLauncherRidingName)});
        ASSERT_NE(launcher, -1) << form;
        float start = -1.0f;
        for (const ScriptEvent& e : Of(events, kScriptVisualCommand))
            if (e.time == launcher && e.arguments.size() > 2 && e.arguments[0] == anchorView &&
                e.arguments[1] == Txt(txt::VisualSceneKeyPlay))
                start = std::stof(e.arguments[2]);
        ASSERT_GE(start, 0.0f) << form;
        EXPECT_EQ(TimeOf(events, kScriptVisualCommand, {anchorView, Txt(txt::VisualKeywordActivate)}), launcher);
        const auto departure = launcher + static_cast<std::int32_t>((EnemyHeavyLauncher::kDepartureTime - start) * 60.0f);
        EXPECT_LT(departure + kLauncherApproach, EnemyHeavyLauncher::kVolleyClock) << form;
        // The middle boss's time limit and wreck are over before the warning, whose end brings the
        // Delegator.
        const std::int32_t middle = TimeOf(events, kScriptSpawn, {Txt(txt::KindMiddleBoss)});
        ASSERT_NE(middle, -1) << form;
        EXPECT_GT(middle, EnemyHeavyLauncher::kVolleyClock) << form;
        const std::int32_t warning = TimeOf(events, kScriptVisualCommand, {Txt(txt::VisualNameWarning), "show"});
        EXPECT_GE(warning, middle + EnemyMiddleBossStage3::kTimeOut + EnemyMiddleBossStage3::kDeathFrames) << form;
        const std::int32_t boss = TimeOf(events, kScriptSpawn, {Txt(txt::KindBossDelegator)});
        EXPECT_EQ(boss, TimeOf(events, kScriptVisualCommand, {Txt(txt::VisualNameWarning), "hide"})) << form;
        // No jump between the launcher and its volleys; after the warning only the fallback to the
        // Delegator's hand-back, later than its longest fight.
        for (const ScriptEvent& e : Of(events, kScriptJump)) {
            EXPECT_FALSE(e.time >= launcher && e.time <= EnemyHeavyLauncher::kVolleyClock + 8 * 120) << form;
            if (e.time > warning) {
                EXPECT_EQ(std::stoi(e.arguments.at(0)), EnemyBossDelegator::kScriptTimeAtEnd) << form;
                EXPECT_GE(e.time, boss + kLongestDelegatorFight) << form;
            }
        }
        EXPECT_EQ(events.back().kind, kScriptNextStage) << form;
        EXPECT_GT(events.back().time, EnemyBossDelegator::kScriptTimeAtEnd) << form;
    }
}

} // namespace
