// The craft launcher: which commands make a launcher, a twin rotor or nothing, the entry to its
// corner, the waves each pattern launches on each difficulty, the fan and aimed bullets, the
// counter protocol, the withdrawal and the death that cancels its bullets; and the shipped models
// of the launcher and the twin rotor with every part their classes use.
#include "Support/TrackedFloorStandIn.h"
#include "Game/Character/Enemy/EnemyCraftLauncher.h"

#include "Game/Character/Enemy/EnemyKindRig.h"
#include "Game/Character/Enemy/EnemyTwinRotor.h"

#include "Data/NumberText.h"
#include "Data/TextIds.h"
#include "Graphics/GraphicsDevice.h"
#include "Graphics/SceneNode.h"
#include "Support/ShippedData.h"

#include <cmath>

namespace {

// Sets up a launcher whose interceptor commands are recorded instead of carried out, with the
// pattern counter at 0. The tests steer it through that counter: they bring it to its station,
// write a new value, step once and look at what it sent.
class CraftLauncherTest : public EnemyKindTest {
protected:
    void SetUp() override {
        EnemyKindTest::SetUp();
        model = BuildModel({{txt::CraftLauncherCorePart, {0, 0, 0}}});
        RegisterModel(txt::KindCraftLauncher, model);
        RecordSpawns(txt::KindInterceptor);
        SetCounter(Txt(txt::LauncherPattern), 0);
    }
    std::unique_ptr<EnemyCraftLauncher> Make(std::int32_t difficulty, std::int32_t corner) {
        // Stage 2 is where this command makes a launcher; on stage 4 the same command makes a twin
        // rotor.
        SetGame(2, difficulty);
        return Take<EnemyCraftLauncher>(EnemyCraftLauncher::Create(
            Params(model, {Txt(txt::KindCraftLauncher), "launcher", std::to_string(corner)})));
    }
    // Flies the launcher to its station; it attacks on the next change of the pattern counter.
    std::unique_ptr<EnemyCraftLauncher> Stationed(std::int32_t difficulty, std::int32_t corner) {
        auto launcher = Make(difficulty, corner);
        EXPECT_NE(launcher, nullptr);
        // The last entry step brings the launcher to state 10, and one more lets it wait there.
        // The pattern counter has to stay at its old value until this is done, since it is a
        // change that starts an attack.
        for (int f = 0; f < EnemyCraftLauncher::kEntryFrames + 1; ++f)
            Step(*launcher);
        return launcher;
    }
    // The tests use type 23 for the fan and type 234 for the aimed bullets.
    std::int32_t CountType(std::int32_t type) const {
        std::int32_t n = 0;
        for (EnemyBullet* bullet : Bullets())
            n += bullet->GetType() == type ? 1 : 0;
        return n;
    }
    // The distances (token 4) of the interceptors launched so far.
    static std::vector<double> Distances() {
        std::vector<double> out;
        // at() throws when a command is too short, so a missing token fails the test instead of
        // reading past the end.
        for (const auto& command : RecordedSpawns())
            out.push_back(ReadLeadingDouble(command.at(4)));
        return out;
    }
    std::int32_t model = -1;
};

TEST_F(CraftLauncherTest, TheCreatorPicksByStageTagBlockCounterAndCorner) {
    auto* floor = rig->AddVisual(Txt(txt::VisualTypeTrackedModels), std::make_unique<TrackedFloorStandIn>());
    floor->node = LaunchNode(320.0f, 240.0f);
    struct Case {
        std::int32_t stage, difficulty, block;
        std::vector<std::string> args;
        const char* made;
    };
    const std::string tag2 = Txt(txt::EnemyTagDifficulty2);
    // On stage 2 the launcher needs a corner from 0 to 3 and a block counter of 0, so 4, -1 and no
    // corner at all give nothing. On stage 4 the rotor needs five arguments and ignores the block
    // counter. The difficulty tag shuts out difficulty 1 but not 2.
    const Case cases[] = {
        {2, 0, 0, {"1"}, "launcher"},
        {2, 0, 1, {"1"}, "none"},
        {2, 3, 0, {"4"}, "none"},
        {2, 3, 0, {"-1"}, "none"},
        {2, 3, 0, {}, "none"},
        {4, 0, 0, {"320", "100", "200", "0", "120"}, "rotor"},
        {4, 1, 0, {"320", "100", "200", "0", "120", tag2}, "none"},
        {4, 2, 0, {"320", "100", "200", "0", "120", tag2}, "rotor"},
        {4, 3, 1, {"320", "100", "200", "0", "120"}, "rotor"},
        {4, 3, 0, {"320", "100", "200", "0"}, "none"},
    };
    for (const Case& c : cases) {
        SetGame(c.stage, c.difficulty);
        // The counter is read when the command is carried out, so each row sets it before calling
        // the creator.
        SetCounter(Txt(txt::LauncherBlock), c.block);
        std::vector<std::string> tokens = {Txt(txt::KindCraftLauncher), "launcher"};
        tokens.insert(tokens.end(), c.args.begin(), c.args.end());
        std::unique_ptr<Character> made(EnemyCraftLauncher::Create(Params(model, tokens)));
        // A dynamic_cast of a null pointer gives null, so a refused command falls through both
        // tests to "none".
        const char* got = dynamic_cast<EnemyCraftLauncher*>(made.get()) != nullptr ? "launcher"
                          : dynamic_cast<EnemyTwinRotor*>(made.get()) != nullptr ? "rotor"
                                                                                 : "none";
        EXPECT_STREQ(got, c.made) << c.stage << " d" << c.difficulty << " block " << c.block << " "
                                  << c.args.size();
    }
}

TEST_F(CraftLauncherTest, ItFliesFromTheCentreToItsCornerAndOnlyThenTakesShots) {
    auto launcher = Make(2, 1);
    ASSERT_NE(launcher, nullptr);
    // One step short of the full entry, to prove that the launcher cannot be hit on any frame of
    // the way.
    for (int f = 0; f < EnemyCraftLauncher::kEntryFrames - 1; ++f) {
        Step(*launcher);
        EXPECT_TRUE(launcher->GetHitArea().Shapes().empty()) << f;
    }
    Step(*launcher);
    EXPECT_EQ(launcher->GetState(), 10);
    EXPECT_EQ(launcher->GetHitArea().Shapes().size(), 1u);
    // Corner 1 is the lower right one, at (610, 450).
    EXPECT_NEAR(launcher->GetX(), 610.0f, 0.5f);
    EXPECT_NEAR(launcher->GetY(), 450.0f, 0.5f);
    EXPECT_EQ(launcher->GetHitPoints(), 1700);
}

TEST_F(CraftLauncherTest, PatternOneOnTheTopDifficultyLaunchesFiveAtShrinkingDistances) {
    auto launcher = Stationed(3, 0);
    SetCounter(Txt(txt::LauncherPattern), 1);
    Step(*launcher);
    EXPECT_EQ(launcher->GetState(), 1);
    // Each launch is 40 nearer than the one before: 190 - 40 * 4 = 30 for the fifth. The values
    // are whole numbers, so they survive the way through text exactly.
    const std::vector<double> expected = {190, 150, 110, 70, 30};
    EXPECT_EQ(Distances(), expected);
    for (const auto& command : RecordedSpawns()) {
        ASSERT_EQ(command.size(), 7u);
        EXPECT_EQ(command[1], Txt(txt::LaunchWaveName1));
        // The command carries the launcher's node id, and its tokens 3 and 6 are the same for all
        // five; the distance in token 4 is what sets them apart.
        EXPECT_EQ(ReadLeadingInt(command[2]), launcher->GetNodeId());
        EXPECT_DOUBLE_EQ(ReadLeadingDouble(command[3]), -0.5);
        EXPECT_DOUBLE_EQ(ReadLeadingDouble(command[6]), 6.0);
    }
    EXPECT_EQ(CountType(23), 10);
    EXPECT_EQ(CountType(234), 5);
    // The bullets bear the launcher's serial, which is how its death finds the ones to cancel.
    for (EnemyBullet* bullet : Bullets())
        EXPECT_EQ(bullet->GetSerial(), launcher->GetSerial());
}

TEST_F(CraftLauncherTest, WhatAnAttackSendsByDifficultyAndCorner) {
    struct Case {
        std::int32_t difficulty, corner, pattern;
        std::size_t launched;
        std::int32_t fan, aimed;
    };
    // A row reads difficulty, corner, pattern, then the launches, fan bullets and aimed bullets
    // expected. The bullets follow the difficulty alone: 12 and 0 on difficulty 0, none on 1, 10
    // and 3 on 2, 10 and 5 on 3. The launches depend on the pattern as well, and in pattern 1 on
    // the corner.
    const Case cases[] = {
        // Difficulty 0 launches nothing but fires the twelve-bullet fan; difficulty 1 only launches.
        {0, 0, 1, 0, 12, 0}, {1, 0, 1, 3, 0, 0}, {1, 1, 2, 4, 0, 0},
        // The left-hand corners launch nothing in pattern 1 but still fire.
        {3, 2, 1, 0, 10, 5}, {2, 3, 1, 0, 10, 3},
        {2, 0, 3, 4, 10, 3}, {3, 1, 4, 4, 10, 5}, {1, 2, 5, 5, 0, 0}, {2, 3, 7, 7, 10, 3}, {0, 1, 6, 0, 12, 0},
    };
    for (const Case& c : cases) {
        RecordedSpawns().clear();
        ClearFired();
        // Back to 0 before the new launcher flies in. The first two rows both use pattern 1, so
        // without this the second would see no change and attack with nothing.
        SetCounter(Txt(txt::LauncherPattern), 0);
        auto launcher = Stationed(c.difficulty, c.corner);
        SetCounter(Txt(txt::LauncherPattern), c.pattern);
        Step(*launcher);
        EXPECT_EQ(RecordedSpawns().size(), c.launched) << c.difficulty << " " << c.corner << " " << c.pattern;
        EXPECT_EQ(CountType(23), c.fan) << c.difficulty << " " << c.corner << " " << c.pattern;
        EXPECT_EQ(CountType(234), c.aimed) << c.difficulty << " " << c.corner << " " << c.pattern;
    }
}

TEST_F(CraftLauncherTest, PatternFiveOnOneLaunchSpreadsNothingAndStillDrawsItsNumbers) {
    // Difficulty 0 makes one launch: its direction is the low end, and its two draws are made.
    auto launcher = Stationed(0, 2);
    // Read after the entry, so that draws made on the way do not count.
    const std::uint32_t before = gGameRandom.GetDrawCount();
    SetCounter(Txt(txt::LauncherPattern), 5);
    Step(*launcher);
    // A lower bound, which leaves room for other draws in the same step. The launch count below is
    // 1 even though difficulty 0 sends no interceptor command, so the draws belong to working out
    // the launch, not to sending it.
    EXPECT_GE(gGameRandom.GetDrawCount() - before, 2u);
    EXPECT_EQ(launcher->GetLaunchCount(), 1);
}

TEST_F(CraftLauncherTest, TheSameValueTriggersNothingAndOnlyAChangeStartsAnAttack) {
    auto launcher = Stationed(1, 0);
    SetCounter(Txt(txt::LauncherPattern), 2);
    Step(*launcher);
    EXPECT_EQ(RecordedSpawns().size(), 4u);
    RecordedSpawns().clear();
    // The counter still holds 2, so this step must send nothing.
    Step(*launcher);
    EXPECT_TRUE(RecordedSpawns().empty());
    SetCounter(Txt(txt::LauncherPattern), 3);
    Step(*launcher);
    const std::size_t first = RecordedSpawns().size();
    EXPECT_EQ(first, 3u);
    // An attack is sent whole in one step. Thirty more steps with an unchanged counter add
    // nothing, and the state keeps the pattern's number.
    for (int f = 0; f < 30; ++f)
        Step(*launcher);
    EXPECT_EQ(RecordedSpawns().size(), first);
    EXPECT_EQ(launcher->GetState(), 3);
}

TEST_F(CraftLauncherTest, ItWithdrawsAtFrame1280AndIsGoneWithoutAKill) {
    auto launcher = Stationed(2, 0);
    // The launcher's own frame count is used because the flight to the station has already spent
    // part of the 1280 frames.
    while (launcher->GetFrame() < EnemyCraftLauncher::kWithdrawFrame - 1)
        Step(*launcher);
    EXPECT_EQ(launcher->GetState(), 10);
    Step(*launcher);
    EXPECT_EQ(launcher->GetState(), 11);
    EXPECT_TRUE(launcher->GetHitArea().Shapes().empty());
    // The exit is counted from the step after the one that entered state 11.
    const int frames = StepFor(*launcher, 400);
    EXPECT_EQ(frames, EnemyCraftLauncher::kExitFrames);
    EXPECT_TRUE(launcher->IsDead());
    EXPECT_FALSE(launcher->IsKilled());
    // Well past the field's right edge at 640, so it is out of sight when it is removed.
    EXPECT_NEAR(launcher->GetX(), 790.0f, 1.0f);
}

TEST_F(CraftLauncherTest, AKilledLauncherCancelsTheBulletsItStamped) {
    auto launcher = Stationed(3, 1);
    // The serial has to be set before the attack, because the bullets take it over when they are
    // fired.
    launcher->SetSerial(7);
    SetCounter(Txt(txt::LauncherPattern), 4);
    Step(*launcher);
    ASSERT_FALSE(Bullets().empty());
    // The bullets are put in the session's list of enemy objects, which is where the dying
    // launcher can reach them.
    for (EnemyBullet* bullet : Bullets())
        rig->session.enemyObjects.push_back(bullet);
    launcher->Die();
    EXPECT_TRUE(launcher->IsDead());
    // A cancelled bullet may be dead already or still fading out; a vanish counter of -1 means
    // that it is doing neither.
    for (EnemyBullet* bullet : Bullets())
        EXPECT_TRUE(bullet->IsDead() || bullet->GetVanishCounter() != -1);
    // These pointers are borrowed from the fixture's own list of shots, so they are taken out
    // before that list goes away.
    rig->session.enemyObjects.clear();
}

// This test has no fixture, so it starts the graphics device itself and has to shut it down at the
// end.
TEST(CraftLauncherModels, TheShippedLauncherAndTwinRotorHaveEveryPartTheirClassesUse) {
    SKIP_WITHOUT_SHIPPED_DATA(ShippedNeeds::ArchivesAndWindow);
    ASSERT_NO_FATAL_FAILURE(StartTestDevice(64, 48));
    struct Model {
        const char* file;
        std::vector<TextId> parts;
    };
    const Model models[] = {
        {"data\\model\\craftlauncher.lws", {txt::CraftLauncherCorePart}},
        {"data\\model\\twinrotor.lws",
         {txt::TwinRotorPartA, txt::TwinRotorPartB, txt::TwinRotorHubA, txt::TwinRotorHubB, txt::TwinRotorTipA1,
          txt::TwinRotorTipA2, txt::TwinRotorTipA3, txt::TwinRotorTipA4, txt::TwinRotorTipB1, txt::TwinRotorTipB2,
          txt::TwinRotorTipB3, txt::TwinRotorTipB4, txt::TwinRotorCore}},
    };
    for (const Model& model : models) {
        SceneNode* root = gGraphicsDevice.GetNode(gGraphicsDevice.LoadModel(model.file, ""));
        // A model that failed to load stops the test here, because the part search below goes
        // through this pointer. A missing part is only noted, so one run names all that are
        // absent.
        ASSERT_NE(root, nullptr) << model.file;
        for (TextId part : model.parts)
            EXPECT_NE(root->FindByName(Txt(part)), nullptr) << model.file << ": " << Txt(part);
        // Each model is removed before the next is loaded, so a part can be found only in its own
        // tree.
        gGraphicsDevice.DestroyNodeTree(root);
    }
    gGraphicsDevice.Shutdown();
}

} // namespace
