/*
 * Exercises the bookkeeping of VisualManager without a device: registration, updates, fades, text
 * commands, ordering and removal. Recording visuals write their events to a log in the fixture,
 * and the tests read call order from it by event name. Sorting happens inside DrawPasses, so the
 * order tests call it although its passes cannot begin here, then read the resulting list order
 * from an Update.
 */
#include "Visual/VisualManager.h"

#include "Data/TextIds.h"
#include "Data/TextTable.h"
#include "Support/VisualRecording.h"
#include "Visual/VisualStatus.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

// VisualStatus serves as a ready visual here; its own name is replaced before it is registered.
std::unique_ptr<Visual> Named(const char* name) {
    auto visual = std::make_unique<VisualStatus>();
    visual->name = name;
    return visual;
}

// A manager with recording visuals; Shutdown runs before the log goes away.
class ManagerFixture : public ::testing::Test {
protected:
    ~ManagerFixture() override { manager.Shutdown(); }

    // The manager owns the visual, so the returned pointer is good until that visual is removed or
    // the manager shuts down.
    RecordingVisual* Make(const std::string& name, std::int32_t group = 0, bool active = true) {
        auto visual = std::make_unique<RecordingVisual>(&log, name, group, active);
        RecordingVisual* raw = visual.get();
        EXPECT_TRUE(manager.Add(std::move(visual)));
        return raw;
    }
    // The names whose entries in the log end in `what`, in log order.
    std::vector<std::string> Logged(const std::string& what) const {
        std::vector<std::string> names;
        const std::string suffix = "." + what;
        for (const std::string& entry : log) {
            // The strict comparison asks for at least one character of name and keeps the
            // subtraction below from wrapping round on short entries. "game.update" gives "game"
            // for "update".
            if (entry.size() > suffix.size() &&
                entry.compare(entry.size() - suffix.size(), suffix.size(), suffix) == 0) {
                names.push_back(entry.substr(0, entry.size() - suffix.size()));
            }
        }
        return names;
    }
    // Shows the list order through one forced, unfiltered update. It empties the log first, so
    // earlier entries have to be checked before the call, and paused or inactive visuals are
    // missing from the result.
    std::vector<std::string> UpdateOrder() {
        log.clear();
        manager.Update(true, 0);
        return Logged("update");
    }

    std::vector<std::string> log;
    VisualManager manager;
};

using Names = std::vector<std::string>;

TEST(VisualManager, FindsRegisteredVisualsByExactName) {
    VisualManager manager;
    ASSERT_TRUE(manager.Add(Named("status")));
    EXPECT_NE(manager.Find("status"), nullptr);
    EXPECT_EQ(manager.Find("Status"), nullptr);
    EXPECT_EQ(manager.Find("stat"), nullptr);
    manager.Shutdown();
}

TEST(VisualManager, RefusesATakenNameAndKeepsTheFirst) {
    VisualManager manager;
    ASSERT_TRUE(manager.Add(Named("status")));
    Visual* first = manager.Find("status");
    EXPECT_FALSE(manager.Add(Named("status")));
    EXPECT_FALSE(manager.Add(nullptr));
    EXPECT_EQ(manager.Find("status"), first);
    EXPECT_EQ(manager.visuals.size(), 1u);
    manager.Shutdown();
}

// "resting" and "off" appear in no expected list: force overrides neither a pause nor inactivity.
TEST_F(ManagerFixture, UpdateHonoursForceGroupFilterPauseAndActivity) {
    Make("game", kVisualGroupInGame);
    Make("stage", kVisualGroupStage);
    Make("screen", 0);
    Make("_hidden", kVisualGroupInGame);
    Make("resting", kVisualGroupInGame)->paused = true;
    Make("off", kVisualGroupInGame, false);

    struct Case {
        bool force;
        std::int32_t filter;
        Names updated;
    };
    // Without force a name that starts with an underscore is left out, even when its group
    // matches. A filter of 0 lets all groups through; any other needs a shared bit, so "screen"
    // with group 0 fails both 17 and 16. Filter 16 takes the stage visual alone, and the extra bit
    // in 17 brings in the game group.
    const Case cases[] = {
        {false, 17, {"game", "stage"}},
        {true, 0, {"game", "stage", "screen", "_hidden"}},
        {false, 0, {"game", "stage", "screen"}},
        {true, 16, {"stage"}},
    };
    for (const Case& c : cases) {
        log.clear();
        EXPECT_TRUE(manager.Update(c.force, c.filter));
        EXPECT_EQ(Logged("update"), c.updated) << "force " << c.force << " filter " << c.filter;
    }
}

TEST_F(ManagerFixture, APausedGameHoldsTheFadeButNotTheVisuals) {
    RecordingVisual* layer = Make("layer", kVisualGroupInGame);
    std::uint8_t gamePaused = 1;
    // The manager gets the address and reads the flag at each update, so changing the local
    // variable below is enough to end the pause.
    manager.hooks.gamePaused = &gamePaused;
    manager.FadeToPass(1, 2);

    manager.Update(true, 0);
    manager.Update(true, 0);
    EXPECT_EQ(layer->updates, 2);
    // Two updates reached the layer, yet the fade has not moved. After the pause one step of two
    // gives 1 - 1/2 = 0.5.
    EXPECT_EQ(manager.fadeFrame, 0);
    EXPECT_TRUE(manager.fading);

    gamePaused = 0;
    manager.Update(true, 0);
    EXPECT_EQ(manager.fadeFrame, 1);
    EXPECT_FLOAT_EQ(manager.fadeAlpha, 0.5f);
}

TEST(VisualManager, AFadeStepsTheOldPassDownAndSwitchesOnItsLastFrame) {
    VisualManager manager;
    manager.FadeToPass(1, 30);
    // The first 29 updates lower the alpha by 1/30 each, 0.5 at k = 15, and leave pass 0 shown.
    // The 30th makes the switch.
    for (int k = 1; k < 30; ++k) {
        manager.Update(true, 0);
        EXPECT_FLOAT_EQ(manager.fadeAlpha, 1.0f - static_cast<float>(k) / 30.0f) << k;
        EXPECT_EQ(manager.shownPass, 0) << k;
        EXPECT_TRUE(manager.fading) << k;
    }
    manager.Update(true, 0);
    EXPECT_EQ(manager.shownPass, 1);
    EXPECT_FALSE(manager.fading);
    EXPECT_FLOAT_EQ(manager.fadeAlpha, 0.0f);
    // Once over, the shown pass is drawn opaque again.
    manager.Update(true, 0);
    EXPECT_FLOAT_EQ(manager.fadeAlpha, 1.0f);
}

TEST(VisualManager, FadeToPassOverNoFramesSwitchesAtOnce) {
    VisualManager manager;
    manager.FadeToPass(1, 0);
    EXPECT_EQ(manager.shownPass, 1);
    EXPECT_FALSE(manager.fading);

    // Starting a fade just records the target and the length. The shown pass stays 1 until updates
    // have counted the frames.
    manager.FadeToPass(0, 100);
    EXPECT_EQ(manager.shownPass, 1);
    EXPECT_EQ(manager.targetPass, 0);
    EXPECT_EQ(manager.fadeFrames, 100);
    EXPECT_EQ(manager.fadeFrame, 0);
    EXPECT_TRUE(manager.fading);
}

TEST_F(ManagerFixture, SendCommandSplitsAtBlanksOnly) {
    RecordingVisual* a = Make("a");
    Make("b");

    // False does not mean the command was lost: the visual got both tokens, without the extra
    // blanks, and did not understand "b".
    EXPECT_FALSE(manager.SendCommand("  a   b "));
    ASSERT_EQ(a->commands.size(), 1u);
    EXPECT_EQ(a->commands[0], (VisualCommand{"a", "b"}));

    // Blanks only: a tab stays inside its token.
    EXPECT_FALSE(manager.SendCommand(std::string("a ") + Txt(txt::VisualKeywordDeactivate) + "\tx"));
    ASSERT_EQ(a->commands.size(), 2u);
    EXPECT_EQ(a->commands[1], (VisualCommand{"a", std::string(Txt(txt::VisualKeywordDeactivate)) + "\tx"}));

    // One token never reaches the visual, even when it names one.
    EXPECT_FALSE(manager.SendCommand("a"));
    EXPECT_FALSE(manager.SendCommand("   "));
    EXPECT_FALSE(manager.SendCommand(std::string("nobody ") + Txt(txt::VisualKeywordReset)));
    EXPECT_EQ(a->commands.size(), 2u);

    // A keyword the visual knows gives true and takes effect at once.
    EXPECT_TRUE(manager.SendCommand(std::string("a ") + Txt(txt::VisualKeywordDeactivate)));
    EXPECT_FALSE(a->active);
}

TEST_F(ManagerFixture, SetOrderShowsAtTheNextResortAndTheOrderKeywordWaitsForOne) {
    Make("x")->order = 10;
    Make("y")->order = 20;
    Make("z")->order = 30;

    EXPECT_FALSE(manager.SetOrder("nobody", 0));
    EXPECT_FALSE(manager.resortPending);

    // The keyword changes the order value of z but asks for no re-sort, so the DrawPasses below
    // leaves the list as x, y, z although z now has the lowest value.
    EXPECT_TRUE(manager.SendCommand(std::string("z ") + Txt(txt::VisualKeywordOrder) + " 5"));
    EXPECT_EQ(manager.Find("z")->order, 5);
    // No device here: the passes cannot begin, but the re-sort comes first and would run.
    manager.DrawPasses(false);
    EXPECT_EQ(UpdateOrder(), (Names{"x", "y", "z"}));

    // SetOrder marks the list for sorting, and the next DrawPasses does it. That sort also picks
    // up the earlier change to z: y 1, z 5, x 10.
    EXPECT_TRUE(manager.SetOrder("y", 1));
    EXPECT_TRUE(manager.resortPending);
    EXPECT_EQ(UpdateOrder(), (Names{"x", "y", "z"}));
    manager.DrawPasses(false);
    EXPECT_FALSE(manager.resortPending);
    EXPECT_EQ(UpdateOrder(), (Names{"y", "z", "x"}));
}

TEST_F(ManagerFixture, AVisualAddedAfterTheResortComesLastUntilTheNext) {
    Make("late")->order = 50;
    // The value is the one the visual already has; the call is made for the re-sort it requests.
    // Add requests none, so "first" is appended behind "late" despite its lower order.
    manager.SetOrder("late", 50);
    manager.DrawPasses(false);
    Make("first")->order = 0;
    EXPECT_EQ(UpdateOrder(), (Names{"late", "first"}));
    manager.SetOrder("late", 50);
    manager.DrawPasses(false);
    EXPECT_EQ(UpdateOrder(), (Names{"first", "late"}));
}

TEST_F(ManagerFixture, RemoveDestroysOneVisualAndKeepsTheOthersInOrder) {
    Make("a");
    Make("b");
    Make("c");
    EXPECT_FALSE(manager.Remove("nobody"));
    EXPECT_TRUE(manager.Remove("b"));
    // The visual is destroyed within Remove itself. This is checked before UpdateOrder, which
    // empties the log.
    EXPECT_EQ(Logged("destroyed"), (Names{"b"}));
    EXPECT_EQ(manager.Find("b"), nullptr);
    EXPECT_FALSE(manager.Remove("b"));
    EXPECT_EQ(UpdateOrder(), (Names{"a", "c"}));
}

TEST_F(ManagerFixture, GroupOperationsTouchOnlyVisualsSharingABit) {
    RecordingVisual* layer = Make("layer", kVisualGroupInGame);
    RecordingVisual* stage = Make("stage", kVisualGroupStage);
    // Group 0 has no bit to share, so none of the group calls below can reach this visual.
    RecordingVisual* capture = Make("capture", 0);

    manager.ResetGroup(kVisualGroupStage | kVisualGroupInGame);
    EXPECT_EQ(Logged("reset"), (Names{"layer", "stage"}));

    manager.PauseGroup(17, true);
    EXPECT_TRUE(layer->paused);
    EXPECT_TRUE(stage->paused);
    EXPECT_FALSE(capture->paused);
    // Both paused visuals drop out of the update, which leaves the one without a group.
    EXPECT_EQ(UpdateOrder(), (Names{"capture"}));
    manager.PauseGroup(17, false);
    EXPECT_FALSE(layer->paused);

    // Deactivating goes by the same bit test: the layer is in another group and stays active.
    manager.DeactivateGroup(kVisualGroupStage);
    EXPECT_TRUE(layer->active);
    EXPECT_FALSE(stage->active);
    EXPECT_TRUE(capture->active);
}

TEST_F(ManagerFixture, ShutdownDestroysEveryVisualInListOrder) {
    Make("a");
    Make("b");
    Make("c");
    EXPECT_TRUE(manager.Shutdown());
    // The log outlives the visuals, so their destruction can still be read after Shutdown has
    // emptied the list.
    EXPECT_EQ(Logged("destroyed"), (Names{"a", "b", "c"}));
    EXPECT_EQ(manager.Find("a"), nullptr);
    EXPECT_TRUE(manager.visuals.empty());
}

} // namespace
