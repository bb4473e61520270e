/*
 * Fills a manager with its built-in visuals and checks the resulting draw order, pass, group and
 * active flag of each, then the creation of further visuals from script words and the routing of
 * text commands to them. The tests share a fixture whose manager starts empty; those that look at
 * the built-in set call CreateAll first. Expected names come from the text table, so they are
 * compared as the same strings the manager looks up.
 */
#include "Visual/VisualManager.h"

#include "Data/TextIds.h"
#include "Data/TextTable.h"
#include "Support/VisualRecording.h"
#include "Visual/VisualCapture.h"
#include "Visual/VisualFader.h"
#include "Visual/VisualStatus.h"
#include "Visual/VisualTitle.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace {

using Names = std::vector<std::string>;

class BuiltIns : public ::testing::Test {
protected:
    ~BuiltIns() override { manager.Shutdown(); }

    // Runs batches 0 to 12 in ascending order. CreateBuiltIn returns true for batch 12 alone,
    // which is how a caller learns that the set is complete.
    void CreateAll() {
        for (int batch = 0; batch <= 12; ++batch) {
            EXPECT_EQ(manager.CreateBuiltIn(batch), batch == 12) << batch;
        }
    }
    // Keeps the order of the manager's own list, so comparing the result with a fixed list tests
    // the sorting as well as the membership.
    Names PassOrder(std::int32_t pass) const {
        Names names;
        for (const auto& visual : manager.visuals) {
            if (visual->pass == pass) {
                names.push_back(visual->name);
            }
        }
        return names;
    }

    VisualManager manager;
};

Names Texts(std::initializer_list<TextId> ids) {
    Names names;
    for (TextId id : ids) {
        names.emplace_back(Txt(id));
    }
    return names;
}

TEST_F(BuiltIns, BatchesOutsideTheRangeCreateNothing) {
    // False is also what batches 0 to 11 return after doing their work, so the return value alone
    // does not prove that nothing was made; the empty list does.
    EXPECT_FALSE(manager.CreateBuiltIn(13));
    EXPECT_FALSE(manager.CreateBuiltIn(-1));
    EXPECT_TRUE(manager.visuals.empty());
}

TEST_F(BuiltIns, AllBatchesGiveTheSortedPassesWithOnlyTheCaptureActive) {
    CreateAll();
    // 24 visuals in pass 0 and 5 in pass 1. Adding a built-in changes this count, one of the
    // expected name lists and possibly the counts in the tests below.
    ASSERT_EQ(manager.visuals.size(), 29u);
    EXPECT_FALSE(manager.resortPending);

    // Status and empty share order 8000; which comes first is not significant.
    Names game = PassOrder(0);
    const Names expectedGame = Texts({
        txt::VisualNameTitleModel,    txt::VisualNameTitle,       txt::VisualNameWorld,
        txt::VisualNameScoreItems,    txt::VisualNameTrails,      txt::VisualNameEffects,
        txt::VisualNameScreenEffects, txt::VisualNameWeapon,      txt::VisualNamePlayerShots,
        txt::VisualNameScorePopups,   txt::VisualNameStageTitle,  txt::VisualNamePlayerModel,
        txt::VisualNameBullets,       txt::VisualNameInvert,      txt::VisualNameCapture,
        txt::VisualNameWarning,       txt::VisualNameStatus,      txt::VisualNameEmpty,
        txt::VisualNameBanner,        txt::VisualNameCaption,     txt::VisualNameFader,
        txt::VisualNamePauseMenu,     txt::VisualNameEndingModel, txt::VisualNameEnding,
    });
    // This has to stop the test on a mismatch, because the next lines index entries 16 and 17
    // directly.
    ASSERT_EQ(game.size(), expectedGame.size());
    // Entry 16 is where the expected list has the status display; if the empty visual came first,
    // the two are exchanged before the comparison.
    if (game[16] == Txt(txt::VisualNameEmpty)) {
        std::swap(game[16], game[17]);
    }
    EXPECT_EQ(game, expectedGame);
    EXPECT_EQ(PassOrder(1), Texts({txt::VisualNameSystemBG, txt::VisualNameMessageBox, txt::VisualNameOptions,
                                   txt::VisualNameReplaySelect, txt::VisualNameGameStart}));

    for (const auto& visual : manager.visuals) {
        EXPECT_EQ(visual->active, visual->name == Txt(txt::VisualNameCapture)) << visual->name;
    }
    EXPECT_NE(dynamic_cast<VisualTitle*>(manager.Find(Txt(txt::VisualNameTitle))), nullptr);
    EXPECT_NE(dynamic_cast<VisualFader*>(manager.Find(Txt(txt::VisualNameFader))), nullptr);
    EXPECT_NE(dynamic_cast<VisualStatus*>(manager.Find(Txt(txt::VisualNameStatus))), nullptr);
    EXPECT_NE(dynamic_cast<VisualCapture*>(manager.Find(Txt(txt::VisualNameCapture))), nullptr);
    // The settings announce new records to the message box under their own entry.
    EXPECT_NE(manager.Find(Txt(txt::SettingsMessageBoxVisual)), nullptr);
}

// The stage title card lies over the place the ship starts from: the ship, and the bullets after it,
// draw over the card, while the status display still lies over both.
TEST_F(BuiltIns, TheShipAndItsBulletsDrawOverTheStageTitleCard) {
    CreateAll();
    // A larger order value is drawn later and so lies on top; the comparisons place the card
    // between the score popups and the player model.
    const std::int32_t card = manager.Find(Txt(txt::VisualNameStageTitle))->order;
    EXPECT_LT(card, manager.Find(Txt(txt::VisualNamePlayerModel))->order);
    EXPECT_LT(card, manager.Find(Txt(txt::VisualNameBullets))->order);
    EXPECT_GT(card, manager.Find(Txt(txt::VisualNameScorePopups))->order);
    EXPECT_GT(manager.Find(Txt(txt::VisualNameStatus))->order, manager.Find(Txt(txt::VisualNameBullets))->order);
}

TEST_F(BuiltIns, GroupsFollowTheLayersKinds) {
    CreateAll();
    const Names ungrouped = Texts(
        {txt::VisualNameTitle, txt::VisualNameTitleModel, txt::VisualNameSystemBG, txt::VisualNameMessageBox,
         txt::VisualNameOptions, txt::VisualNameGameStart, txt::VisualNameReplaySelect, txt::VisualNameEnding,
         txt::VisualNameEndingModel, txt::VisualNameCapture, txt::VisualNamePauseMenu});
    for (const auto& visual : manager.visuals) {
        // Eleven names are ungrouped, which leaves 18 of the 29 visuals in the in-game group. Both
        // directions are checked: a listed visual must have mask 0, and one left out must have the
        // in-game mask.
        const bool screen = std::find(ungrouped.begin(), ungrouped.end(), visual->name) != ungrouped.end();
        EXPECT_EQ(visual->groupMask, screen ? 0 : kVisualGroupInGame) << visual->name;
    }
}

TEST_F(BuiltIns, SetGamePassMovesTheInGameLayersOnly) {
    CreateAll();
    EXPECT_TRUE(manager.SetGamePass(1));
    // The banner and the caption are in the in-game group and still keep pass 0, so the group mask
    // alone does not decide which visuals move.
    const Names stay =
        Texts({txt::VisualNameCapture, txt::VisualNameBanner, txt::VisualNameCaption, txt::VisualNameTitle,
               txt::VisualNameTitleModel, txt::VisualNameEnding, txt::VisualNameEndingModel});
    int moved = 0;
    for (const auto& visual : manager.visuals) {
        if (std::find(stay.begin(), stay.end(), visual->name) != stay.end()) {
            EXPECT_EQ(visual->pass, 0) << visual->name;
        } else {
            EXPECT_EQ(visual->pass, 1) << visual->name;
            // Counts the visuals that really changed pass. The five that were in pass 1 from the
            // start are ungrouped and add nothing. The 18 in-game visuals less banner and caption
            // give 16, and the pause menu, which moves although it is ungrouped, makes 17.
            moved += visual->groupMask == kVisualGroupInGame || visual->name == Txt(txt::VisualNamePauseMenu);
        }
    }
    EXPECT_EQ(moved, 17);
}

TEST_F(BuiltIns, ScriptVisualsNeedAFreeNameAndAKnownBuiltKind) {
    std::vector<std::string> log;
    manager.Add(std::make_unique<RecordingVisual>(&log, "taken"));
    const std::string fader = Txt(txt::VisualTypeFader);

    EXPECT_FALSE(manager.CreateFromScript({}));
    // A kind without a name is refused, just like an empty word list.
    EXPECT_FALSE(manager.CreateFromScript({fader}));
    EXPECT_FALSE(manager.CreateFromScript({fader, "taken"}));
    EXPECT_TRUE(log.empty()) << "the visual holding the name is untouched";
    EXPECT_FALSE(manager.CreateFromScript({"no-such-kind", "fresh"}));
    EXPECT_EQ(manager.visuals.size(), 1u);

    // Words after the kind and the name do not prevent the creation.
    ASSERT_TRUE(manager.CreateFromScript({fader, "fresh", "ignored"}));
    Visual* made = manager.Find("fresh");
    ASSERT_NE(dynamic_cast<VisualFader*>(made), nullptr);
    EXPECT_FALSE(made->active);
    EXPECT_EQ(made->order, 0);
    // The new visual sits at the end of the list and no sort is left pending.
    EXPECT_EQ(manager.visuals.back().get(), made);
    EXPECT_FALSE(manager.resortPending);

    // Removing the holder frees the name, so the request refused above now succeeds and the name
    // leads to a fader.
    EXPECT_TRUE(manager.Remove("taken"));
    EXPECT_TRUE(manager.CreateFromScript({fader, "taken"}));
    EXPECT_NE(dynamic_cast<VisualFader*>(manager.Find("taken")), nullptr);
}

TEST_F(BuiltIns, ABuiltInFaderAnswersTheScriptsCommands) {
    CreateAll();
    const std::string name = Txt(txt::VisualNameFader);
    auto* fader = dynamic_cast<VisualFader*>(manager.Find(name));
    ASSERT_NE(fader, nullptr);
    // CreateAll leaves the fader inactive, so it is activated before it is told to cover. The
    // first word of the command selects the visual and the rest is its command.
    EXPECT_TRUE(manager.SendCommand(name + " " + Txt(txt::VisualKeywordActivate)));
    EXPECT_TRUE(manager.SendCommand(name + " " + Txt(txt::VisualFaderKeywordCover) + " 2"));
    // One Update out of the two requested brings the cover halfway, to an alpha of 0.5.
    manager.Update(false, kVisualGroupInGame);
    EXPECT_FLOAT_EQ(fader->alpha, 0.5f);
}

} // namespace
