// The missile launcher kind and the craft hatch: which commands make a launcher, a hatch carrier or
// nothing; the launcher's approach, opening and attack (missiles stepping along its rail, a score
// item per launch, sprite shots by difficulty) and its wreck; the hatch carrier's release; and the
// hatch that takes over the carrier's hatch node, rises and releases its small craft, refusing any
// node that is no hatch of a live carrier.
#include "Game/Character/Enemy/EnemyMissileLauncher.h"

#include "Game/Character/Enemy/EnemyCraftHatch.h"
#include "Game/Character/Enemy/EnemyKind.h"
#include "Game/Character/Enemy/EnemyKindRig.h"

#include "Data/NumberText.h"
#include "Data/RandomGenerator.h"
#include "Data/TextIds.h"
#include "Graphics/CameraNode.h"
#include "Graphics/GraphicsDevice.h"
#include "Graphics/SceneNode.h"
#include "Support/ShippedData.h"
#include "Visual/VisualManager.h"
#include "Visual/VisualWorld.h"

#include <array>
#include <cmath>

namespace {

// Drives the missile launcher, the hatch carrier and the craft hatch frame by frame on small
// hand-built models, and reads the results from their state, hit shapes, screen positions and
// recorded spawns. SetUp builds the models and starts the spawn recording that the tests later
// count. Create switches the game to a stage and difficulty and calls the launcher's creator,
// which yields a launcher or a carrier; a hatch is then made from the node numbers of a carrier
// that already exists. Launchers and hatches are owned by the test, while carriers made through
// Carrier belong to the session's enemy list. The last test repeats the geometry checks on the
// shipped models.
class MissileLauncherTest : public EnemyKindTest {
protected:
    void SetUp() override {
        EnemyKindTest::SetUp();
        // The z offsets put frame part 1 at one end and parts 2 and 3 at the other. The two rail
        // parts sit apart in y, at 0.7 and -0.7, so a missile's place between them can be read off
        // as a fraction.
        launcherModel = BuildModel({{txt::LauncherFramePart1, {0, 0, -1.1f}},
                                    {txt::LauncherFramePart2, {0, 0.9f, 0.65f}},
                                    {txt::LauncherFramePart3, {0, -0.9f, 0.65f}},
                                    {txt::LauncherCorePart, {0, 0, 0.15f}},
                                    {txt::LauncherShotPart, {0, 0, -1.3f}},
                                    {txt::LauncherRailPartA, {0, 0.7f, -0.1f}},
                                    {txt::LauncherRailPartB, {0, -0.7f, -0.1f}},
                                    {txt::LauncherAimPart, {0, 0.7f, 0.5f}},
                                    {txt::LauncherHalfPartA, {0, 0, 0}},
                                    {txt::LauncherHalfPartB, {0, 0, 0}}});
        // The carrier reuses the launcher's frame part names, so the model handed to the creator
        // must fit the stage. Its hatch part sits at the same spot as frame part 3.
        carrierModel = BuildModel({{txt::LauncherFramePart1, {0, 0, 1.1f}},
                                   {txt::LauncherFramePart2, {0, 0, -1.1f}},
                                   {txt::LauncherFramePart3, {0, 0.85f, 0}},
                                   {txt::HatchCarrierHatchPart, {0, 0.85f, 0}}});
        // The two craft hatch nodes hang below the hatch part rather than below the root, so
        // whoever takes over the hatch node takes them along with it.
        SceneNode* hatch = gGraphicsDevice.GetNode(carrierModel)->FindByName(Txt(txt::HatchCarrierHatchPart));
        for (TextId part : {txt::CraftHatchPart, txt::CraftHatchBoxPart}) {
            SceneNode* node = gGraphicsDevice.GetNode(gGraphicsDevice.CreateNode());
            node->SetName(Txt(part));
            node->SetParent(hatch, false);
        }
        // An empty model is enough for the hatch: it takes its node from the carrier, as the node
        // number checks below show.
        hatchModel = BuildModel({});
        // Spawns of these three kinds can be read back through SpawnsOf as lists of text tokens.
        // The carrier's own spawn of a hatch is recorded just in the test that needs it.
        RecordSpawns(txt::KindTrailMissile);
        RecordSpawns(txt::KindSpriteShot);
        RecordSpawns(txt::KindSmallCraft);
    }
    // Builds the command as tokens: kind, a name, then the test's arguments. SetGame acts on the
    // shared game, so making a launcher after a carrier leaves the game on stage 2. The caller
    // takes over the returned pointer, which is null when the creator refuses the command.
    Character* Create(std::int32_t stage, std::int32_t difficulty, std::vector<std::string> arguments) {
        SetGame(stage, difficulty);
        std::vector<std::string> tokens = {Txt(txt::KindMissileLauncher), "launcher"};
        tokens.insert(tokens.end(), arguments.begin(), arguments.end());
        // Stage 5 is where the creator makes a hatch carrier, so that stage gets the carrier model
        // and the others get the launcher's.
        return EnemyMissileLauncher::Create(Params(stage == 5 ? carrierModel : launcherModel, tokens));
    }
    // Passes no difficulty tag, so on stage 2 a launcher is made whatever the difficulty.
    std::unique_ptr<EnemyMissileLauncher> Launcher(std::int32_t difficulty) {
        return Take<EnemyMissileLauncher>(Create(2, difficulty, {"200"}));
    }
    // A hatch carrier in the session's enemy list (the session deletes it).
    EnemyHatchCarrier* Carrier(std::int32_t difficulty) {
        static const TextId tags[4] = {txt::EnemyTagDifficulty0, txt::EnemyTagDifficulty1, txt::EnemyTagDifficulty2,
                                       txt::EnemyTagDifficulty3};
        // On stage 5 the tag must match the difficulty exactly, hence the table lookup; difficulty
        // 2 sends EnemyTagDifficulty2. The difficulty must lie between 0 and 3, the size of the
        // table.
        auto* carrier = dynamic_cast<EnemyHatchCarrier*>(Create(5, difficulty, {"200", Txt(tags[difficulty])}));
        // A hatch is made from a live carrier named by its node number, and the session's list is
        // where the carrier stands while that happens. Null is kept out of the list and returned
        // for the test to assert on.
        if (carrier != nullptr)
            rig->session.enemies.push_back(carrier);
        return carrier;
    }
    // Leaves the stage and difficulty as they were, and passes the arguments through unchecked so
    // that tests can send malformed ones.
    Character* CreateHatch(std::vector<std::string> arguments) {
        std::vector<std::string> tokens = {Txt(txt::KindCraftHatch), Txt(txt::MissileLauncherName)};
        tokens.insert(tokens.end(), arguments.begin(), arguments.end());
        return EnemyCraftHatch::Create(Params(hatchModel, tokens));
    }
    // Sends the carrier's node number and then the number of its hatch part as text, the same
    // tokens the carrier itself spawns a hatch with. The carrier's hatch must not have been taken
    // yet, or the creator refuses and the result is null.
    std::unique_ptr<EnemyCraftHatch> HatchOf(EnemyHatchCarrier& carrier) {
        return Take<EnemyCraftHatch>(CreateHatch({std::to_string(carrier.GetNodeId()),
                                                  std::to_string(carrier.FindPart(Txt(txt::HatchCarrierHatchPart)))}));
    }
    // Needs the world visual to be registered under its name, since the camera is found through
    // the index it holds.
    static CameraNode* StageCamera() {
        const auto* world = dynamic_cast<VisualWorld*>(gVisualManager.Find(Txt(txt::VisualNameWorld)));
        return gGraphicsDevice.GetCamera(world->cameraIndex);
    }
    // All three stay at -1 until SetUp has filled them with node numbers.
    std::int32_t launcherModel = -1;
    std::int32_t carrierModel = -1;
    std::int32_t hatchModel = -1;
};

enum class Made { None, Launcher, Carrier };

TEST_F(MissileLauncherTest, TheCreatorWantsTheExactTagOnStage5AndTag2FromDifficulty2Elsewhere) {
    const std::string t0 = Txt(txt::EnemyTagDifficulty0), t1 = Txt(txt::EnemyTagDifficulty1),
                      t2 = Txt(txt::EnemyTagDifficulty2), top = Txt(txt::EnemyTagDifficultyTop);
    struct Case {
        std::int32_t stage, difficulty;
        std::vector<std::string> arguments;
        Made made;
    };
    // On stage 5 a tag below or above the difficulty gives nothing, and so does having no tag or
    // the top tag. Elsewhere tag 2 is refused at difficulty 1 and accepted at 2, while a command
    // without a tag makes a launcher even at difficulty 0.
    const Case cases[] = {
        {5, 1, {"200", t1}, Made::Carrier}, {5, 2, {"200", t1}, Made::None}, {5, 0, {"200", t1}, Made::None},
        {5, 0, {"200", t0}, Made::Carrier}, {5, 3, {"200"}, Made::None},    {5, 3, {"200", top}, Made::None},
        {2, 1, {"200", t2}, Made::None},    {2, 2, {"200", t2}, Made::Launcher}, {4, 0, {"200"}, Made::Launcher},
        // Only tag 2 is a tag of the launcher.
        {0, 0, {"200", t1}, Made::Launcher}, {6, 0, {"200", top}, Made::Launcher},
    };
    for (const Case& c : cases) {
        // Owning the result here frees it at the end of each round, whichever class it turned out
        // to be.
        std::unique_ptr<Character> made(Create(c.stage, c.difficulty, c.arguments));
        const Made got = dynamic_cast<EnemyHatchCarrier*>(made.get()) != nullptr      ? Made::Carrier
                         : dynamic_cast<EnemyMissileLauncher*>(made.get()) != nullptr ? Made::Launcher
                                                                                      : Made::None;
        // The message prints the last argument, so a case needs at least one; an untagged case
        // shows its 200.
        EXPECT_EQ(got, c.made) << c.stage << " d" << c.difficulty << " " << c.arguments.back();
    }
}

TEST_F(MissileLauncherTest, TheLauncherApproachesOpensAndOnlyThenTakesShots) {
    auto launcher = Launcher(1);
    ASSERT_NE(launcher, nullptr);
    EXPECT_EQ(launcher->GetHitPoints(), 350);
    // Without hit shapes the launcher cannot be struck on its way in, and this is checked after
    // each approach step, including the one that moves it to state 1.
    for (int f = 0; f < EnemyMissileLauncher::kApproachFrames; ++f) {
        Step(*launcher);
        EXPECT_TRUE(launcher->GetHitArea().Shapes().empty());
    }
    EXPECT_EQ(launcher->GetState(), 1);
    // Far in the depth at x 600 (planar), where the depth's perspective draws it in.
    EXPECT_NEAR(launcher->GetPlanarPosition().x, 600.0f - 3.5f, 0.5f);
    // Stops one step short of the end so that the last opening frame and the switch to state 2 can
    // be told apart.
    for (int f = 0; f < EnemyMissileLauncher::kOpeningFrames - 1; ++f)
        Step(*launcher);
    // The opening animation gains 2/15 per step, so after 89 steps it stands at about 11.87.
    EXPECT_NEAR(launcher->GetAnimationTime(), 89.0f * 2.0f / 15.0f, 1e-4f);
    EXPECT_TRUE(launcher->GetHitArea().Shapes().empty());
    Step(*launcher);
    EXPECT_EQ(launcher->GetState(), 2);
    EXPECT_EQ(launcher->GetHitArea().Shapes().size(), 3u);
    // The step that enters state 2 spawns nothing yet; the first missile comes on the attack's
    // first counted frame.
    EXPECT_TRUE(RecordedSpawns().empty());
}

TEST_F(MissileLauncherTest, MissilesStepAlongTheRailAndEachLeavesAScoreItem) {
    struct Case {
        std::int32_t difficulty;
        std::vector<std::int32_t> frames;
        std::size_t shots;
    };
    // The launch interval shrinks with difficulty: 18 frames at 0, 15 at 1 and 8 at 3. The counts
    // of 4, 5 and 9 missiles follow from the listed frames.
    const Case cases[] = {
        {0, {1, 19, 37, 55}, 0},
        {1, {1, 16, 31, 46, 61}, 9},
        {3, {1, 9, 17, 25, 33, 41, 49, 57, 65}, 24},
    };
    for (const Case& c : cases) {
        RecordedSpawns().clear();
        // The spawn record and the score items outlive a round, so both are emptied to let the
        // counts start from zero. The list holds plain pointers, so the items are deleted before
        // it is cleared.
        for (Item* item : rig->session.scoreItems)
            delete item;
        rig->session.scoreItems.clear();
        auto launcher = Launcher(c.difficulty);
        ASSERT_NE(launcher, nullptr);
        while (launcher->GetState() != 2)
            Step(*launcher);
        std::vector<std::int32_t> frames;
        // Where the rail's ends stood at each launch: the launcher slides as it fires.
        std::vector<std::array<float, 4>> rails;
        while (launcher->GetState() == 2) {
            // A launch is noticed by the record growing across one step. Missile i is later
            // matched with rails[i], which relies on a step launching at most one missile.
            const std::size_t before = SpawnsOf(txt::KindTrailMissile).size();
            Step(*launcher);
            if (SpawnsOf(txt::KindTrailMissile).size() == before)
                continue;
            // A launch on the very step that leaves the attack state would be noted as -1 and so
            // fail the comparison, because the state's frame count no longer refers to the attack.
            frames.push_back(launcher->GetState() == 2 ? launcher->GetStateFrames() : -1);
            std::array<float, 4> r{};
            // The array holds end A in its first two slots and end B in the last two, read after
            // the step and therefore at the position the missile was launched from.
            ASSERT_TRUE(launcher->GetPartXY(Txt(txt::LauncherRailPartA), &r[0], &r[1]));
            ASSERT_TRUE(launcher->GetPartXY(Txt(txt::LauncherRailPartB), &r[2], &r[3]));
            rails.push_back(r);
        }
        EXPECT_EQ(frames, c.frames) << c.difficulty;
        EXPECT_EQ(launcher->GetMissileCount(), static_cast<std::int32_t>(c.frames.size()));
        EXPECT_EQ(rig->session.scoreItems.size(), c.frames.size());
        EXPECT_EQ(SpawnsOf(txt::KindSpriteShot).size(), c.shots) << c.difficulty;
        const auto missiles = SpawnsOf(txt::KindTrailMissile);
        for (std::size_t i = 0; i < missiles.size(); ++i) {
            // Stops here if the token count is off, since the lines below index the tokens
            // directly.
            ASSERT_EQ(missiles[i].size(), 5u);
            EXPECT_EQ(missiles[i][1], Txt(txt::SeekerPodTag));
            // The first starts at rail end B, each next a tenth of the way further towards A.
            const double g = 0.1 * static_cast<double>(i % 10);
            const auto& r = rails[i];
            EXPECT_NEAR(ReadLeadingDouble(missiles[i][2]), g * r[0] + (1 - g) * r[2], 0.01);
            EXPECT_NEAR(ReadLeadingDouble(missiles[i][3]), g * r[1] + (1 - g) * r[3], 0.01);
        }
    }
}

TEST_F(MissileLauncherTest, TheWreckDriftsOnWithLooksOnlyFromTheEffectGeneratorAndBurstsAt35) {
    auto launcher = Launcher(2);
    ASSERT_NE(launcher, nullptr);
    while (launcher->GetState() != 2)
        Step(*launcher);
    // Dying must not draw from the game's generator. An extra draw would shift the numbers that
    // later gameplay gets.
    const std::uint32_t gameDraws = gGameRandom.GetDrawCount();
    const plat::Vec3 before = launcher->GetPosition();
    launcher->Die();
    EXPECT_EQ(gGameRandom.GetDrawCount(), gameDraws);
    EXPECT_TRUE(launcher->GetHitArea().Shapes().empty());
    // Half A drifts up-ish, half B down-ish.
    EXPECT_LT(launcher->GetDriftA().y * launcher->GetDriftB().y, 0.0f);
    EXPECT_NEAR(std::hypot(launcher->GetDriftA().x, launcher->GetDriftA().y), 0.0035f, 1e-5f);
    SceneNode* half = gGraphicsDevice.GetNode(launcher->FindPart(Txt(txt::LauncherHalfPartA)));
    ASSERT_NE(half, nullptr);
    // Taken in world space, so later readings include the movement of the launcher the half
    // belongs to.
    const plat::Vec3 start = half->GetPositionVec(SceneSpace::World);
    // Counting from 1 makes this kWreckFrames - 1 steps. The wreck must still be there afterwards
    // and be gone after exactly one more.
    for (int f = 1; f < EnemyMissileLauncher::kWreckFrames; ++f)
        Step(*launcher);
    EXPECT_FALSE(launcher->IsDead());
    EXPECT_NE(half->GetPositionVec(SceneSpace::World).y, start.y);
    EXPECT_NE(launcher->GetPosition().x, before.x);
    Step(*launcher);
    EXPECT_TRUE(launcher->IsDead());
}

TEST_F(MissileLauncherTest, TheHatchCarrierReleasesItsHatchAtFrame70AndLeavesAt140) {
    EnemyHatchCarrier* carrier = Carrier(2);
    ASSERT_NE(carrier, nullptr);
    EXPECT_EQ(carrier->GetHitArea().Shapes().size(), 2u);
    // Recording starts after the carrier is made but before its first step, so the release below
    // is caught.
    RecordSpawns(txt::KindCraftHatch);
    // One step fewer than kStopFrame, which shows that the hatch is not released early.
    for (int f = 1; f < EnemyHatchCarrier::kStopFrame; ++f)
        Step(*carrier);
    EXPECT_TRUE(SpawnsOf(txt::KindCraftHatch).empty());
    Step(*carrier);
    EXPECT_NEAR(carrier->GetX(), 400.0f, 0.01f);
    const auto hatches = SpawnsOf(txt::KindCraftHatch);
    ASSERT_EQ(hatches.size(), 1u);
    // These are the four tokens HatchOf builds by hand, so the hatch tests feed the creator what a
    // carrier really sends.
    EXPECT_EQ(hatches[0], (std::vector<std::string>{Txt(txt::KindCraftHatch), Txt(txt::MissileLauncherName),
                                                    std::to_string(carrier->GetNodeId()),
                                                    std::to_string(carrier->FindPart(
                                                        Txt(txt::HatchCarrierHatchPart)))}));
    // After the stop the carrier takes as many steps again to leave, 70 and 70 making 140. The 200
    // is just an upper bound on the steps.
    EXPECT_EQ(StepFor(*carrier, 200), EnemyHatchCarrier::kStopFrame);
    EXPECT_TRUE(carrier->IsDead());
    // Dead without being killed tells a carrier that flew off from one that was shot down.
    EXPECT_FALSE(carrier->IsKilled());
    EXPECT_NEAR(carrier->GetX(), 700.0f, 0.01f);
}

TEST_F(MissileLauncherTest, TheHatchTakesOverTheCarriersHatchRisesAndReleasesItsCraftOnce) {
    // Craft per release, indexed by difficulty. The count does not simply grow: the highest
    // difficulty releases 10, fewer than 12 or 16.
    const std::size_t released[4] = {8, 12, 16, 10};
    for (std::int32_t d = 0; d < 4; ++d) {
        RecordedSpawns().clear();
        EnemyHatchCarrier* carrier = Carrier(d);
        ASSERT_NE(carrier, nullptr);
        // Brings the carrier some way in, yet short of its stop at frame 70, so that it is still
        // moving when the hatch is taken.
        for (int f = 0; f < 30; ++f)
            Step(*carrier);
        const std::int32_t hatchNode = carrier->FindPart(Txt(txt::HatchCarrierHatchPart));
        float hx = 0, hy = 0;
        ASSERT_TRUE(enemykind::NodeScreenPosition(hatchNode, &hx, &hy));
        auto hatch = HatchOf(*carrier);
        ASSERT_NE(hatch, nullptr);
        // The hatch adopts the carrier's own node instead of copying it, and the node is moved
        // under the stage camera without a jump on screen.
        EXPECT_EQ(hatch->GetNodeId(), hatchNode);
        EXPECT_EQ(gGraphicsDevice.GetNode(hatchNode)->GetParent(), StageCamera());
        EXPECT_NEAR(hatch->GetX(), hx, 0.01f);
        EXPECT_NEAR(hatch->GetY(), hy, 0.01f);
        ASSERT_EQ(hatch->GetHitArea().Shapes().size(), 1u);
        EXPECT_EQ(hatch->GetHitArea().Shapes()[0].id, kShapeHarmless);
        // The carrier moves on without it.
        Step(*carrier);
        // The carrier has just moved, so an unchanged hatch position proves the node no longer
        // follows its former parent.
        float x = 0, y = 0;
        ASSERT_TRUE(enemykind::NodeScreenPosition(hatchNode, &x, &y));
        EXPECT_NEAR(x, hx, 0.01f);
        EXPECT_NEAR(y, hy, 0.01f);
        for (int f = 1; f < EnemyCraftHatch::kReleaseFrame; ++f)
            Step(*hatch);
        EXPECT_TRUE(SpawnsOf(txt::KindSmallCraft).empty());
        Step(*hatch);
        // Smaller y is higher on the screen: by its release frame the hatch has risen 65 from
        // where it was taken.
        EXPECT_NEAR(hatch->GetY(), hy - 65.0f, 0.01f);
        const auto craft = SpawnsOf(txt::KindSmallCraft);
        ASSERT_EQ(craft.size(), released[d]);
        // Each craft command carries the hatch's node number, so that node has to exist when the
        // craft are made.
        EXPECT_EQ(craft[0], (std::vector<std::string>{Txt(txt::KindSmallCraft), Txt(txt::KindSmallCraft),
                                                      std::to_string(hatchNode)}));
        EXPECT_TRUE(hatch->IsDead());
        EXPECT_TRUE(hatch->IsLaunched());
        // The counter is kept in the session and runs on through the loop, reaching 1 to 4. It
        // goes up once per hatch, not once per craft.
        EXPECT_EQ(rig->session.counters.Get(Txt(txt::MissileLauncherName)), d + 1);
    }
}

TEST_F(MissileLauncherTest, AHatchShotDownAtFrame59ReleasesNothing) {
    EnemyHatchCarrier* carrier = Carrier(1);
    ASSERT_NE(carrier, nullptr);
    auto hatch = HatchOf(*carrier);
    ASSERT_NE(hatch, nullptr);
    // Leaves the hatch one step before its release, the last moment at which shooting it down can
    // still hold back the craft.
    for (int f = 1; f < EnemyCraftHatch::kReleaseFrame; ++f)
        Step(*hatch);
    hatch->Die();
    EXPECT_TRUE(hatch->IsDead());
    EXPECT_FALSE(hatch->IsLaunched());
    EXPECT_TRUE(SpawnsOf(txt::KindSmallCraft).empty());
}

TEST_F(MissileLauncherTest, AHatchIsMadeOnlyFromAHatchOfALiveCarrierAndOnlyOnce) {
    EnemyHatchCarrier* carrier = Carrier(1);
    ASSERT_NE(carrier, nullptr);
    const std::string carrierNode = std::to_string(carrier->GetNodeId());
    const std::string hatchNode = std::to_string(carrier->FindPart(Txt(txt::HatchCarrierHatchPart)));
    const std::string frameNode = std::to_string(carrier->FindPart(Txt(txt::LauncherFramePart1)));
    // The launcher is alive too, so its node numbers are valid ones. What they lack is a hatch
    // carrier behind them.
    auto launcher = Launcher(1);
    ASSERT_NE(launcher, nullptr);
    const std::string launcherPart = std::to_string(launcher->FindPart(Txt(txt::LauncherCorePart)));
    // The refusals run while the carrier is alive and still holds its hatch, so the arguments
    // themselves are the reason for each. They cover too few tokens, the carrier's root given as
    // its hatch, numbers that name no node, and a part from another model.
    const std::vector<std::string> refused[] = {
        {},
        {carrierNode},
        {carrierNode, carrierNode},
        {carrierNode, "-1"},
        {carrierNode, "99999"},
        // A part of another enemy's model, under its node.
        {std::to_string(launcher->GetNodeId()), launcherPart},
        {carrierNode, launcherPart},
    };
    for (const auto& arguments : refused)
        EXPECT_EQ(std::unique_ptr<Character>(CreateHatch(arguments)), nullptr) << arguments.size();
    auto hatch = Take<EnemyCraftHatch>(CreateHatch({carrierNode, hatchNode}));
    ASSERT_NE(hatch, nullptr);
    // Once taken over the hatch is nobody's to take again.
    EXPECT_EQ(std::unique_ptr<Character>(CreateHatch({carrierNode, hatchNode})), nullptr);
    // A carrier that is going takes no part in it.
    carrier->SetDead();
    // The hatch node has already left the carrier, so this asks for a node that is still in the
    // carrier's tree.
    EXPECT_EQ(std::unique_ptr<Character>(CreateHatch({carrierNode, frameNode})), nullptr);
}

TEST_F(MissileLauncherTest, TheCarriersDeletionLeavesTheTakenHatchAndTheHatchFreesItAfter) {
    auto* carrier = Carrier(1);
    ASSERT_NE(carrier, nullptr);
    const std::int32_t hatchNode = carrier->FindPart(Txt(txt::HatchCarrierHatchPart));
    auto hatch = HatchOf(*carrier);
    ASSERT_NE(hatch, nullptr);
    // Taken off the list first, because the session deletes what is on it and would otherwise
    // delete the carrier a second time.
    rig->session.enemies.remove(carrier);
    delete carrier;
    // Had the hatch node stayed below the carrier it would have gone with it. The step after this
    // shows that the hatch runs on without its carrier.
    ASSERT_NE(gGraphicsDevice.GetNode(hatchNode), nullptr);
    Step(*hatch);
    hatch.reset();
    // Taking the node over also means owning it: its number stops resolving once the hatch is
    // gone.
    EXPECT_EQ(gGraphicsDevice.GetNode(hatchNode), nullptr);
}

// The shipped models as their classes turn them: the launcher's nose and missiles lead to the
// left, its halves drift apart, and the carrier's hatch rides above its keel, so that it rises clear.
TEST_F(MissileLauncherTest, TheShippedModelsFaceTheWayTheirClassesFlyAndFire) {
    SKIP_WITHOUT_SHIPPED_DATA(ShippedNeeds::Archives);
    const std::int32_t launcherFile = gGraphicsDevice.LoadModel("data\\model\\missilelauncher.lws", "");
    const std::int32_t carrierFile = gGraphicsDevice.LoadModel("data\\model\\hatchcarrier.lws", "");
    ASSERT_NE(gGraphicsDevice.GetNode(launcherFile), nullptr);
    ASSERT_NE(gGraphicsDevice.GetNode(carrierFile), nullptr);
    SetGame(2, 3);
    auto launcher = Take<EnemyMissileLauncher>(
        EnemyMissileLauncher::Create(Params(launcherFile, {Txt(txt::KindMissileLauncher), "l", "240"})));
    ASSERT_NE(launcher, nullptr);
    while (launcher->GetState() != 2)
        Step(*launcher);
    const float aim = launcher->DirectionBetweenParts(Txt(txt::LauncherAimPart), Txt(txt::LauncherRailPartA));
    // Directions repeat after 2, and this folds the result to between -1 and 1 around zero. A
    // direction of 1.95 becomes 4.95, then 0.95, then -0.05, and passes just as 0.05 does.
    EXPECT_NEAR(std::fmod(aim + 3.0f, 2.0f) - 1.0f, 0.0f, 0.1f);
    float nose = 0, back = 0, y = 0, upper = 0, lower = 0;
    ASSERT_TRUE(launcher->GetPartXY(Txt(txt::LauncherFramePart1), &nose, &y));
    ASSERT_TRUE(launcher->GetPartXY(Txt(txt::LauncherFramePart2), &back, &lower));
    // Overwrites back, so the nose is compared with the x of frame part 3. The y values of parts 2
    // and 3 are kept for the drift check after the launcher has died.
    ASSERT_TRUE(launcher->GetPartXY(Txt(txt::LauncherFramePart3), &back, &upper));
    EXPECT_LT(nose, back);
    // Half A sits on the side drift A takes it to.
    launcher->Die();
    float ay = 0, by = 0;
    ASSERT_TRUE(launcher->GetPartXY(Txt(txt::LauncherHalfPartA), &back, &ay));
    // Thirty steps stay below the wreck's 35 frames, so the half can still be measured.
    for (int f = 0; f < 30; ++f)
        Step(*launcher);
    ASSERT_TRUE(launcher->GetPartXY(Txt(txt::LauncherHalfPartA), &back, &by));
    // Holds for either orientation of the model: half A must move down the screen exactly when
    // frame part 2 lies lower than part 3.
    EXPECT_EQ(by > ay, lower > upper);

    SetGame(5, 1);
    // Made without Carrier, so the test owns this one and the session's list does not hold it.
    auto carrier = Take<EnemyHatchCarrier>(EnemyMissileLauncher::Create(
        Params(carrierFile, {Txt(txt::KindMissileLauncher), "c", "240", Txt(txt::EnemyTagDifficulty1)})));
    ASSERT_NE(carrier, nullptr);
    Step(*carrier);
    float hatchY = 0, keelY = 0, x = 0;
    ASSERT_TRUE(carrier->GetPartXY(Txt(txt::CraftHatchPart), &x, &hatchY));
    ASSERT_TRUE(carrier->GetPartXY(Txt(txt::LauncherFramePart1), &x, &keelY));
    // Smaller y is higher, so the hatch must ride at least 20 above the keel before it starts to
    // rise.
    EXPECT_LT(hatchY, keelY - 20.0f);
    // The loaded trees are the test's to destroy. The launcher and carrier objects made from them
    // live on until the end of the scope.
    gGraphicsDevice.DestroyNodeTree(gGraphicsDevice.GetNode(launcherFile));
    gGraphicsDevice.DestroyNodeTree(gGraphicsDevice.GetNode(carrierFile));
}

} // namespace
