// The turntable of seat models: how it is assembled from its models, the node queries with their
// out-of-range answers, quarter turns, preparing on the linked view's anchor, hiding, breaking
// apart and what a reset puts back.
#include "Visual/Stage/VisualTurntable.h"

#include "Data/RandomGenerator.h"
#include "Data/StringFormat.h"
#include "Data/TextIds.h"
#include "Data/TextTable.h"
#include "Graphics/CameraNode.h"
#include "Graphics/GraphicsDevice.h"
#include "Graphics/SceneNode.h"
#include "Support/SceneTestDevice.h"
#include "Visual/Stage/VisualSceneLinked.h"
#include "Visual/VisualManager.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

namespace {

using Table = VisualTurntable;

// Four stand-in seat models with every seat the table looks up, an intact part and a mount for the
// broken model; a centre model; a broken model of sixteen pieces. The linked view is registered
// under its name with an anchor in its scene.
class VisualTurntableTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(OpenSceneTestDevice(640, 480, &device));
        std::array<std::int32_t, Table::kModels> models{};
        for (int i = 0; i < Table::kModels; ++i) {
            // A model carries an intact part and a mount side by side, with the seats below the
            // intact part, so hiding that part takes the seats with it and leaves the mount alone.
            SceneNode* model = NewNamedNode(("Model" + std::to_string(i)).c_str(), nullptr);
            SceneNode* intact = NewNamedNode(Txt(txt::TurntableIntactPart), model);
            NewNamedNode(Txt(txt::TurntableBrokenMount), model);
            for (int s = 0; s < Table::kSeats; ++s) {
                // A model gets just the seats that SeatModel assigns to it, since the same seat
                // name can occur in more than one model.
                if (Table::SeatModel(s) == i)
                    NewNamedNode(Table::SeatName(s).c_str(), intact);
            }
            models[static_cast<std::size_t>(i)] = model->GetId();
        }
        const std::int32_t centre = NewNamedNode("Centre", nullptr)->GetId();
        SceneNode* broken = NewNamedNode("Broken", nullptr);
        for (int j = 0; j < Table::kPiecesPerModel; ++j)
            NewNamedNode(Table::PieceName(j).c_str(), broken);
        // The table is built before the linked view is registered, so it starts without an anchor
        // and has to look for one in Prepare.
        table = std::make_unique<Table>(models, centre, broken->GetId());

        auto linked = std::make_unique<VisualSceneLinked>(VisualScriptLine{"sceneview4", "sceneview4"});
        // Prepare finds the view by its registered name, so the name is set here to the text the
        // table looks for.
        linked->name = Txt(txt::PlayerSceneView4);
        linked->cameraIndex = gGraphicsDevice.CreateCamera();
        anchor = NewNamedNode(Txt(txt::LinkedAnchorNode), gGraphicsDevice.GetCamera(linked->cameraIndex));
        ASSERT_TRUE(gVisualManager.Add(std::move(linked)));
    }
    void TearDown() override {
        // The table is released while its nodes still exist. The view's removal follows, and the
        // device goes last.
        table.reset();
        gVisualManager.Remove(Txt(txt::PlayerSceneView4));
        gGraphicsDevice.Shutdown();
    }

    SceneNode* Node(std::int32_t id) const { return gGraphicsDevice.GetNode(id); }
    // Index -1 asks for the root; the indices from 0 up are the seat models.
    SceneNode* Root() const { return Node(table->GetModelNode(-1)); }
    SceneNode* Seat(int i) const { return Node(table->GetSeatNode(i)); }
    void Run(int frames) {
        for (int i = 0; i < frames; ++i)
            table->Update();
    }

    SceneTestDevice device;
    std::unique_ptr<Table> table;
    SceneNode* anchor = nullptr;
};

TEST_F(VisualTurntableTest, TheModelsHangOnTheRootAQuarterTurnApartWithTheirSeatsFound) {
    ASSERT_NE(Root(), nullptr);
    // A new table belongs to no scene until Prepare hangs it on the anchor.
    EXPECT_EQ(Root()->GetParent(), nullptr);
    EXPECT_FLOAT_EQ(Root()->GetLocalPosition().y, -0.85f);
    for (int i = 0; i < Table::kModels; ++i) {
        SceneNode* model = Node(table->GetModelNode(i));
        ASSERT_NE(model, nullptr) << i;
        EXPECT_EQ(model->GetParent(), Root()) << i;
        // A turn by an angle about y has the quaternion component sin(angle / 2), so i quarter
        // turns give sin(i * 45 degrees): 0, 0.707, 1, 0.707. The absolute value is taken because
        // a quaternion and its negative are the same rotation.
        EXPECT_NEAR(std::abs(model->GetRotation().y), std::sin(static_cast<float>(i) * 0.7853982f), 1e-5f) << i;
        // The broken model's copy hangs, hidden, at the model's mount.
        SceneNode* wreck = Node(table->GetBrokenNode(i));
        ASSERT_NE(wreck, nullptr) << i;
        EXPECT_EQ(wreck->GetParent(), model->FindByName(Txt(txt::TurntableBrokenMount))) << i;
        EXPECT_FALSE(wreck->IsVisible()) << i;
    }
    for (int s = 0; s < Table::kSeats; ++s) {
        ASSERT_NE(Seat(s), nullptr) << s;
        EXPECT_EQ(Seat(s)->GetName(), Table::SeatName(s)) << s;
    }
    EXPECT_EQ(Node(table->GetCentreNode())->GetParent(), Root());
}

TEST(VisualTurntableNames, EachSeatHasItsModelAndANameThatModelHoldsOnce) {
    struct Case {
        int seat;
        int model;
        TextId name;
        char digit;
    };
    // A digit of 0 marks a name that is used as it stands; the others have the digit formatted in.
    // Seats 0 and 13 share the name with '1' but sit in different models.
    const Case cases[] = {
        {0, 0, txt::TurntableSeat, '1'},   {4, 0, txt::TurntableSeat, '5'},   {6, 1, txt::TurntableSeat, '2'},
        {7, 1, txt::TurntableSeatB, 0},    {10, 2, txt::TurntableSeatC, 0},   {12, 2, txt::TurntableSeatC2, '2'},
        {13, 3, txt::TurntableSeat, '1'},  {17, 3, txt::TurntableSeatD2, '1'},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Table::SeatModel(c.seat), c.model) << c.seat;
        EXPECT_EQ(Table::SeatName(c.seat), c.digit == 0 ? std::string(Txt(c.name)) : FormatString(Txt(c.name), c.digit))
            << c.seat;
    }
    for (int a = 0; a < Table::kSeats; ++a)
        for (int b = a + 1; b < Table::kSeats; ++b)
            if (Table::SeatModel(a) == Table::SeatModel(b)) {
                EXPECT_NE(Table::SeatName(a), Table::SeatName(b)) << a << " " << b;
            }
    EXPECT_EQ(Table::ModelFile(2), FormatString(Txt(txt::TurntableModelFile), 'c'));
}

TEST_F(VisualTurntableTest, NodeQueriesOutsideTheirRangesGiveZeroForModelsAndMinusOneForSeats) {
    struct Case {
        std::int32_t index;
        std::int32_t model;
        std::int32_t seat;
    };
    const std::int32_t root = table->GetModelNode(-1);
    // Models answer for -1 to 3 and seats for -1 to 18, so index 4 is a valid seat and already out
    // of range as a model. -1 gives the root in both queries.
    const Case cases[] = {
        {-1, root, root}, {-2, 0, -1}, {4, 0, table->GetSeatNode(4)}, {18, 0, table->GetSeatNode(18)},
        {19, 0, -1},      {1000, 0, -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(table->GetModelNode(c.index), c.model) << c.index;
        EXPECT_EQ(table->GetSeatNode(c.index), c.seat) << c.index;
    }
    // The row for 18 compares the query with itself, so this check is needed to show that the last
    // seat really has a node.
    EXPECT_NE(table->GetSeatNode(18), -1);
    // Both indices must be ignored, including -1, which the seat query accepts as the root.
    table->HideSeat(19);
    table->HideSeat(-1);
    for (int s = 0; s < Table::kSeats; ++s)
        EXPECT_TRUE(Seat(s)->IsVisible()) << s;
}

TEST_F(VisualTurntableTest, AQuarterTurnTakesExactly120FramesAndARequestDuringItIsIgnored) {
    table->StartTurn();
    Run(60);
    table->StartTurn();
    // Half of the 120 frames gives half of the 90 degrees, and the second request has neither
    // restarted the turn nor changed its angle.
    EXPECT_FLOAT_EQ(table->GetTurnAngle(), 45.0f);
    // This makes 119 frames, so the turn must still be running; the next single frame ends it.
    Run(59);
    EXPECT_TRUE(table->IsTurning());
    Run(1);
    EXPECT_FALSE(table->IsTurning());
    EXPECT_FLOAT_EQ(table->GetTurnAngle(), 90.0f);
    // Idle frames after the turn show that the request made during it was dropped and not kept for
    // later.
    Run(30);
    EXPECT_FLOAT_EQ(table->GetTurnAngle(), 90.0f);
    table->StartTurn();
    Run(120);
    EXPECT_FLOAT_EQ(table->GetTurnAngle(), 180.0f);
    EXPECT_EQ(table->GetTurnSteps(), 2);
    // The root turns the other way about y: at 180 degrees its quaternion is (0, -1, 0, 0) or its negative.
    EXPECT_NEAR(std::abs(Root()->GetRotation().y), 1.0f, 1e-5f);
}

TEST_F(VisualTurntableTest, PrepareHangsTheTableOnTheAnchorAndTheShortFormHidesTheLastWavesSeats) {
    // Leaves a hidden seat and an unfinished turn behind, so that Prepare has something to put
    // right: the angle returns to 0 and seat 2 is visible again.
    table->HideSeat(2);
    table->StartTurn();
    Run(10);
    table->Prepare(true);
    EXPECT_EQ(Root()->GetParent(), anchor);
    EXPECT_FLOAT_EQ(table->GetTurnAngle(), 0.0f);
    // The short form shows seats 0 to 12 and hides 13 to 18; the full form below shows them all
    // again.
    for (int s = 0; s < Table::kSeats; ++s)
        EXPECT_EQ(Seat(s)->IsVisible(), s < 13) << s;
    table->Prepare(false);
    for (int s = 0; s < Table::kSeats; ++s)
        EXPECT_TRUE(Seat(s)->IsVisible()) << s;
}

TEST_F(VisualTurntableTest, HideDetachesAndAResetDoesNotHangTheTableBack) {
    table->Prepare(false);
    ASSERT_EQ(Root()->GetParent(), anchor);
    EXPECT_TRUE(table->Command({"table", Txt(txt::VisualKeywordHide)}));
    EXPECT_EQ(Root()->GetParent(), nullptr);
    // The reset restores the table's own state but leaves its place in the scene alone, so only
    // another Prepare would attach it.
    table->Reset();
    EXPECT_EQ(Root()->GetParent(), nullptr);
    EXPECT_FALSE(table->Command({"table", "nosuchkeyword"}));
    EXPECT_FALSE(table->Command({"table"}));
}

TEST_F(VisualTurntableTest, WithoutTheLinkedViewPrepareLeavesTheTableOutOfEveryScene) {
    // The view is looked up when Prepare runs, so removing it after the table was built is enough
    // to leave the root without a parent.
    gVisualManager.Remove(Txt(txt::PlayerSceneView4));
    table->Prepare(false);
    EXPECT_EQ(Root()->GetParent(), nullptr);
}

TEST_F(VisualTurntableTest, BreakingApartSwapsInTheWrecksAndThePiecesFallFasterEachFrame) {
    gEffectRandom.Seed(77);
    // A copy of the generator's state from before the break, compared at the end to show that the
    // break drew nothing from the game's own random numbers.
    const RandomGenerator game = gGameRandom;
    table->BreakApart();
    EXPECT_TRUE(table->IsBroken());
    for (int i = 0; i < Table::kModels; ++i) {
        EXPECT_FALSE(Node(table->GetModelNode(i))->FindByName(Txt(txt::TurntableIntactPart))->IsVisible()) << i;
        EXPECT_TRUE(Node(table->GetBrokenNode(i))->IsVisible()) << i;
    }
    // The draws come from the effect generator: fall, then roll, pitch and yaw of each piece.
    RandomGenerator replay;
    replay.Seed(77);
    for (int p = 0; p < Table::kPieces; ++p) {
        // The bounds are given in falling order, so the values run from 0 down towards -0.003
        // without reaching it, as the two checks below require.
        const float fall = replay.NextFloat(0.0f, -0.003f);
        EXPECT_FLOAT_EQ(table->GetPiece(p).fall, fall) << p;
        EXPECT_LE(fall, 0.0f);
        EXPECT_GT(fall, -0.003f);
        // The three spins are drawn and thrown away to keep the replay in step; with one draw
        // fewer, the next piece's fall would be compared with the wrong number.
        for (int k = 0; k < 3; ++k)
            replay.NextFloat(-0.005f, 0.005f);
    }
    RandomGenerator untouched = game;
    EXPECT_EQ(gGameRandom.NextU32(), untouched.NextU32());
    SceneNode* piece = Node(table->GetBrokenNode(0))->FindByName(Table::PieceName(0).c_str());
    const float fall = table->GetPiece(0).fall;
    Run(2);
    // A frame first moves the piece by its fall and then adds -0.0003 to it. From a fall of -0.001
    // the steps are -0.001 and -0.0013, so y is -0.0023 and the fall ends at -0.0016.
    EXPECT_NEAR(piece->GetLocalPosition().y, fall + (fall - 0.0003f), 1e-6f);
    EXPECT_NEAR(table->GetPiece(0).fall, fall - 0.0006f, 1e-6f);
    // A reset must hide the wrecks again as well as clear the broken state.
    table->Reset();
    EXPECT_FALSE(table->IsBroken());
    EXPECT_FALSE(Node(table->GetBrokenNode(0))->IsVisible());
}

} // namespace
