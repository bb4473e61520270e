// The rival ship: its creator, its entry and the draws it makes, its phases with their countdowns,
// names and revivals per difficulty, the final kill's jump of the script clock and the death
// schedule, the time-out's retreat, its bank and line helpers, its drone streams and dasher
// commands, and how it steers round the player and the player's charged shot.
#include "Game/Character/Enemy/MiddlePlayer/MiddlePlayerRig.h"

#include "Data/GameDirection.h"
#include "Data/RandomGenerator.h"
#include "Game/Character/Enemy/EnemySpriteDrone.h"
#include "Game/TokenList.h"
#include "Visual/VisualTrails.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <numbers>

namespace {

constexpr float kPi = std::numbers::pi_v<float>;

// Spells a float through TokenList, so an expected token has the same digits as one written by
// AddFloat and whole commands can be compared as strings.
std::string FloatToken(float value) {
    TokenList list;
    list.AddFloat(value);
    return list.tokens[0];
}

TEST_F(MiddlePlayerTest, TheCreatorNeverDeclines) {
    struct Row {
        std::int32_t stage, difficulty;
        std::vector<std::string> tokens;
    };
    const std::string key = Txt(txt::KindMiddlePlayer);
    const Row rows[] = {{0, 0, {key}},
                        {7, 3, {key, "rival"}},
                        {3, 1, {key, "rival", "1", "2"}},
                        {7, 2, {key, "rival", Txt(txt::EnemyTagDifficulty3)}},
                        {5, 0, {key, "rival", Txt(txt::EnemyChildMarker), "x", "y"}}};
    for (const Row& row : rows) {
        // Stage and difficulty are set before the creator runs, so each row is made under its own
        // game state. The rows go from the bare key to five tokens, and only a null result fails.
        SetGame(row.stage, row.difficulty);
        auto made = Take<Rival>(CharacterFactory::Create(row.tokens, *rig->session.models));
        EXPECT_NE(made, nullptr) << row.stage << " " << row.difficulty << " " << row.tokens.size();
    }
}

TEST_F(MiddlePlayerTest, ItEntersAtTheRightEdgeUnseenAndCannotBeHit) {
    auto rival = Make();
    ASSERT_NE(rival, nullptr);
    EXPECT_EQ(rival->GetState(), 0);
    EXPECT_FLOAT_EQ(rival->GetX(), 610.0f);
    EXPECT_FLOAT_EQ(rival->GetY(), 240.0f);
    EXPECT_EQ(rival->GetHitPoints(), 1000);
    EXPECT_TRUE(rival->GetHitArea().Shapes().empty());
    // The countdown stays at -1 until the first phase. Together with the empty hit area this marks
    // the entry, even though the hit points are already full.
    EXPECT_EQ(rival->GetCountdown(), -1);
    EXPECT_FLOAT_EQ(rival->GetOpacity(), 0.0f);
    EXPECT_TRUE(rival->ShowsHitGauge());
    EXPECT_EQ(rival->GetWeaveTimer(), 1);
    EXPECT_EQ(rival->GetChargeCue(), -1);
    EXPECT_FALSE(Part(*rival, txt::MiddlePlayerShellPartB)->IsVisible());
    EXPECT_FALSE(Part(*rival, txt::MiddlePlayerPiecesB)->IsVisible());
    EXPECT_TRUE(Part(*rival, txt::MiddlePlayerPiecesA)->IsVisible());
    EXPECT_EQ(rival->GetPiecesNode(), rival->FindPart(Txt(txt::MiddlePlayerPiecesA)));
}

TEST_F(MiddlePlayerTest, SetupShufflesThePiecesThenDrawsDelayDirectionAndRadiusPerPiece) {
    gGameRandom.Seed(77);
    // The copy has to be taken after the seeding and before Make: it then starts from the same
    // state as the generator the ship draws from, and can replay the draws one for one.
    RandomGenerator expected = gGameRandom;
    auto rival = Make();
    std::int32_t order[9] = {0, 1, 2, 3, 4, 5, 6, 7, 8};
    // Place i swaps with a random place from i to 8. The pass for i = 8 can only swap with itself,
    // but it stays so that the calls match the ship's own.
    for (std::int32_t i = 0; i < 9; ++i)
        std::swap(order[i], order[expected.NextInt(i, 8)]);
    for (std::int32_t i = 0; i < 9; ++i) {
        const auto& piece = rival->GetEntryPieces()[static_cast<std::size_t>(i)];
        // The three checks must stay in this order, since each takes the next draw. With a draw of
        // 5.7 and order 4 the delay is 45, the fraction being cut off. With a draw of 0.1 the
        // direction of piece 3 is 3.1 * 2 / 9, about 0.689, so the nine pieces are spread evenly
        // over a span of 2 with a little scatter.
        EXPECT_EQ(piece.delay, static_cast<std::int32_t>(expected.NextFloat(3.0f, 8.0f) + 10.0f * order[i])) << i;
        EXPECT_FLOAT_EQ(piece.direction, (expected.NextFloat(-0.2f, 0.2f) + static_cast<float>(i)) * 2.0f / 9.0f);
        EXPECT_FLOAT_EQ(piece.radius, expected.NextFloat(250.0f, 300.0f));
    }
    // Nothing else is drawn: the next value of both generators is the same.
    EXPECT_EQ(gGameRandom.NextUnit(), expected.NextUnit());
}

TEST_F(MiddlePlayerTest, ThePiecesConvergeAndTheShipFadesInUntilItsFirstPhaseAtFrame180) {
    // The trails visual is added before the ship is made, so that the ship has somewhere to put
    // its trail and GetTrail gives a real handle instead of -1.
    auto* trails = rig->AddVisual<VisualTrails>(Txt(txt::VisualNameTrails));
    ASSERT_NE(trails, nullptr);
    auto rival = Make();
    EXPECT_NE(rival->GetTrail(), -1);
    const auto& pieces = rival->GetEntryPieces();
    // Finds the piece that sets off first. It is unique: delays are 3 to 8 frames plus ten times a
    // shuffled place, so the piece in place 0 leads and the next one waits at least 13.
    std::size_t first = 0;
    for (std::size_t i = 1; i < pieces.size(); ++i)
        if (pieces[i].delay < pieces[first].delay)
            first = i;
    // Halfway in time, a piece is a little less than a third of its way out and at its brightest
    // but one.
    StepFor(*rival, pieces[first].delay + 35);
    SceneNode* piece = rival->PieceNode(static_cast<std::int32_t>(first));
    ASSERT_NE(piece, nullptr);
    // At 35 frames after its delay the piece stands at sin 45 degrees, about 0.707. Its alpha is
    // then 0.25 * 0.707, about 0.177, and 0.293 of the radius is left to go: some 82 pixels of
    // 280.
    EXPECT_NEAR(piece->GetColor()->a, 0.25f * std::sin(kPi / 4.0f), 1e-5f);
    float x = 0.0f, y = 0.0f, depth = 0.0f;
    ASSERT_TRUE(piece->GetScreenPosition(&x, &y, &depth));
    EXPECT_NEAR(std::hypot(x - rival->GetX(), y - rival->GetY()),
                (1.0f - std::sin(kPi / 4.0f)) * pieces[first].radius, 0.5f);
    // Subtracting the frames already run brings the ship to the last frame of the entry whatever
    // delay the first piece drew. The single step after it must then finish the fade, drop the
    // trail and open the phase together.
    StepFor(*rival, Rival::kEntryFrames - 1 - rival->GetFrame());
    EXPECT_EQ(rival->GetState(), 0);
    EXPECT_NE(rival->GetTrail(), -1);
    EXPECT_NEAR(rival->GetOpacity(), 134.0f / 135.0f, 1e-5f);
    Step(*rival);
    EXPECT_EQ(rival->GetState(), 1);
    EXPECT_FLOAT_EQ(rival->GetOpacity(), 1.0f);
    EXPECT_EQ(rival->GetTrail(), -1);
    EXPECT_FALSE(Part(*rival, txt::MiddlePlayerPiecesA)->IsVisible());
    // 599 is 600 on top of the entry's -1, the same sum that turns 499 into 1099 at a revival.
    EXPECT_EQ(rival->GetCountdown(), 599);
    EXPECT_EQ(rival->GetName(), Rival::PhaseName(0));
    const auto& shapes = rival->GetHitArea().Shapes();
    ASSERT_EQ(shapes.size(), 1u);
    EXPECT_EQ(shapes[0].type, kHitCircle);
    EXPECT_EQ(shapes[0].id, 0);
    EXPECT_EQ(shapes[0].anchors[0], rival->FindPart(Txt(txt::MiddlePlayerCorePart)));
    EXPECT_EQ(shapes[0].anchors[1], 12);
    // Gone later, it takes no trail of anyone else's with it.
    TrailElementParams other;
    // The count of 17 marks this trail. The ship has already let go of its own, so destroying it
    // must leave the mark readable through this handle, even if the ship once held the same
    // number.
    other.count = 17;
    const std::int32_t handle = trails->AddTrail(&other);
    rival.reset();
    TrailElementParams kept;
    trails->GetTrail(&kept, handle);
    EXPECT_EQ(kept.count, 17);
}

TEST_F(MiddlePlayerTest, PhaseNamesTakeTheirNumbersFromTwoPatterns) {
    const std::int32_t numbers[] = {4, 7, 10, 13, 0};
    // Phases 0 and 1 fill the first pattern with 4 and 7; phases 2 to 4 fill the second with 10,
    // 13 and 0. The last number breaks the steps of three, so it can't be worked out from the
    // phase.
    for (std::int32_t phase = 0; phase < 5; ++phase) {
        char expected[64];
        std::snprintf(expected, sizeof expected, Txt(phase <= 1 ? txt::MiddlePlayerNameA : txt::MiddlePlayerNameB),
                      numbers[phase]);
        EXPECT_EQ(Rival::PhaseName(phase), expected);
    }
}

TEST_F(MiddlePlayerTest, EachRevivalAddsSixHundredFramesToWhatIsLeft) {
    // Difficulty 1 grants three revivals, so this first kill leads to state 5, the reassembly, and
    // not to the final wreck.
    auto rival = Make(1);
    ToPhase(*rival, 0);
    StepFor(*rival, 100);
    EXPECT_EQ(rival->GetCountdown(), 499);
    rival->Die();
    EXPECT_EQ(rival->GetState(), 5);
    EXPECT_TRUE(rival->GetHitArea().Shapes().empty());
    EXPECT_EQ(Counter(txt::DashCancel), 1);
    // The countdown holds while the ship reassembles.
    StepFor(*rival, 29);
    EXPECT_EQ(rival->GetState(), 5);
    EXPECT_EQ(rival->GetCountdown(), 499);
    Step(*rival);
    EXPECT_EQ(rival->GetState(), 1);
    EXPECT_EQ(rival->GetPhase(), 1);
    EXPECT_EQ(rival->GetCountdown(), 1099);
    EXPECT_EQ(rival->GetHitPoints(), 1000);
    EXPECT_EQ(rival->GetName(), Rival::PhaseName(1));
    EXPECT_EQ(rival->GetHitArea().Shapes().size(), 1u);
    // Looks for the entry itself, because the signal has to be removed when the phase starts;
    // reading its value could not tell a removed counter from one set to 0.
    EXPECT_EQ(rig->session.counters.Values().count(Txt(txt::DashCancel)), 0u);
}

TEST_F(MiddlePlayerTest, RevivalsPerDifficultyThenTheFinalKillJumpsTheClockAtOnceAndTheWreckGoesIn80Frames) {
    const std::int32_t revivals[] = {0, 3, 4, 4};
    for (std::int32_t d = 0; d < 4; ++d) {
        EXPECT_EQ(Rival::RevivalLimit(d), revivals[d]);
        // One log serves all four ships, so lines left by the previous difficulty would spoil the
        // check that no end command comes in the first 39 frames.
        endView->lines.clear();
        auto rival = Make(d);
        rig->session.scriptTime = 100;
        ToPhase(*rival, 0);
        std::int32_t revived = 0;
        // Kills the ship until it no longer enters state 5. The bound of 6 lies above the highest
        // limit of 4, so a ship that kept reviving would leave the loop with 6 and fail the
        // comparison instead of running forever.
        for (; revived < 6; ++revived) {
            rival->Die();
            if (rival->GetState() != 5)
                break;
            StepFor(*rival, 30);
            ASSERT_EQ(rival->GetState(), 1);
        }
        EXPECT_EQ(revived, revivals[d]) << d;
        EXPECT_EQ(rival->GetState(), -1) << d;
        EXPECT_EQ(rig->session.scriptTime, Rival::kScriptTimeAtEnd) << d;
        EXPECT_EQ(Counter(txt::DashCancel), 1);
        EXPECT_TRUE(rival->GetHitArea().Shapes().empty());
        // The wreck has two halves: 40 frames in state -1, the last of which sends the end command
        // and moves to -2, then 40 more until it is dead.
        StepFor(*rival, 39);
        EXPECT_EQ(rival->GetState(), -1);
        EXPECT_TRUE(endView->lines.empty());
        Step(*rival);
        EXPECT_EQ(rival->GetState(), -2);
        EXPECT_EQ(endView->lines.size(), 1u);
        // StepFor stops when the ship dies and returns the steps it took, so asking for 100 and
        // getting 40 fixes the exact frame of its end.
        EXPECT_EQ(StepFor(*rival, 100), 40) << d;
        EXPECT_TRUE(rival->IsDead());
    }
}

TEST_F(MiddlePlayerTest, TheFinalKillTakesOtherEnemiesAndEveryObjectWithIt) {
    // Difficulty 0 has no revivals, which makes the first kill the final one and saves playing
    // through the other phases.
    auto rival = Make(0);
    ToPhase(*rival, 0);
    const std::string drone = Txt(txt::KindSpriteDrone);
    rig->session.enemies.push_back(dynamic_cast<Enemy*>(
        EnemySpriteDrone::Create(Params(BuildModel({}), {drone, "drone", "0", "0", "0", "300", "200"}))));
    // Vanish on this shot only counts its calls, so the test can read afterwards that the final
    // kill reached it exactly once.
    auto* shot = new FakePlayerShot(0, 100, 100);
    rig->session.playerShots.push_back(shot);
    rival->Die();
    EXPECT_TRUE(rig->session.enemies.front()->IsKilled());
    EXPECT_EQ(shot->vanished, 1);
}

TEST_F(MiddlePlayerTest, TheSecondKillSwapsTheShellsAndLaterRevivalsUseTheSecondPieces) {
    auto rival = Make(3);
    ToPhase(*rival, 1);
    EXPECT_TRUE(Part(*rival, txt::MiddlePlayerShellPartA)->IsVisible());
    rival->Die();
    EXPECT_FALSE(Part(*rival, txt::MiddlePlayerShellPartA)->IsVisible());
    EXPECT_TRUE(Part(*rival, txt::MiddlePlayerShellPartB)->IsVisible());
    // The pieces change one kill later than the shells: the second kill swaps the shells but still
    // reassembles from the first holder, and only the third goes over to the second.
    EXPECT_EQ(rival->GetPiecesNode(), rival->FindPart(Txt(txt::MiddlePlayerPiecesA)));
    StepFor(*rival, 30);
    rival->Die();
    EXPECT_EQ(rival->GetPiecesNode(), rival->FindPart(Txt(txt::MiddlePlayerPiecesB)));
    EXPECT_TRUE(Part(*rival, txt::MiddlePlayerPiecesB)->IsVisible());
    // Halfway through, ghost shell i has grown by i and faded to cos 45 degrees; the rest are clear.
    StepFor(*rival, 15);
    for (std::int32_t i = 0; i < Rival::kPieces; ++i) {
        SceneNode* piece = rival->PieceNode(i);
        // 15 of the 30 frames make 45 degrees, so pieces 0 to 3 have alpha 0.25 * 0.707, about
        // 0.177, and scales 1, 2, 3 and 4. Pieces 4 to 8 stay at alpha 0 and scale 1.
        EXPECT_NEAR(piece->GetColor()->a, i < 4 ? 0.25f * std::cos(kPi / 4.0f) : 0.0f, 1e-5f) << i;
        EXPECT_NEAR(piece->GetScale().x, i < 4 ? 1.0f + static_cast<float>(i) : 1.0f, 1e-5f) << i;
    }
}

TEST_F(MiddlePlayerTest, ATimeOutRetreatsIntoTheDepthAndHandsTheClockBackWhenTheRetreatEnds) {
    // Difficulty 2 still has all its revivals here, yet running out of time uses none of them: the
    // ship goes to state 6 and leaves for good.
    auto rival = Make(2);
    rig->session.scriptTime = 500;
    ToPhase(*rival, 0);
    // ToPhase has already run the frame that sets 599, so 598 steps leave 1 and the next one
    // reaches 0 and starts the retreat.
    StepFor(*rival, 598);
    EXPECT_EQ(rival->GetState(), 1);
    Step(*rival);
    EXPECT_EQ(rival->GetCountdown(), 0);
    EXPECT_EQ(rival->GetState(), 6);
    EXPECT_EQ(Counter(txt::DashCancel), 1);
    EXPECT_TRUE(rival->GetHitArea().Shapes().empty());
    ASSERT_EQ(endView->lines.size(), 1u);
    // The order is the reverse of a final kill. Here the end command goes out at once and the
    // clock waits for the 300th frame of the retreat; at a kill the clock jumps at once and the
    // command follows 40 frames later.
    EXPECT_EQ(endView->lines[0], Txt(txt::MiddlePlayerEndCommand));
    EXPECT_EQ(StepFor(*rival, 299), 299);
    EXPECT_EQ(rig->session.scriptTime, 500);
    EXPECT_GT(rival->GetZ(), 900.0f);
    Step(*rival);
    EXPECT_TRUE(rival->IsDead());
    EXPECT_EQ(rig->session.scriptTime, Rival::kScriptTimeAtEnd);
    EXPECT_GT(rival->GetZ(), 990.0f);
    EXPECT_LT(rival->GetOpacity(), 0.02f);
}

TEST_F(MiddlePlayerTest, TheBankStepsResetsOnATurnAndDecaysByFifths) {
    struct Row {
        std::int32_t step, bank;
    };
    // From level: down to the limit, a turn up starts again at -1, a still frame keeps a fifth.
    const Row rows[] = {{1, 1},   {1, 2},  {1, 3},  {1, 4},  {1, 5},  {1, 6},  {1, 7},  {1, 8},   {1, 9},
                        {1, 10},  {1, 11}, {1, 12}, {1, 13}, {1, 14}, {1, 15}, {1, 15}, {-1, -1}, {-1, -2},
                        {-1, -3}, {0, 0},  {-1, -1}, {-1, -2}, {-1, -3}, {-1, -4}, {-1, -5}, {-1, -6}, {0, -1},
                        {0, 0}};
    auto rival = Make();
    // One ship takes all the rows, so each bank follows from the row before and the rows can't be
    // reordered. The fifth is cut towards zero: -6 becomes -1, while -3 and -1 become 0. A turn
    // drops the old bank entirely, going from 15 to -1, not to 14.
    for (const Row& row : rows) {
        rival->UpdateBank(row.step);
        EXPECT_EQ(rival->GetBank(), row.bank) << row.step;
    }
}

TEST_F(MiddlePlayerTest, LineDistanceMeasuresToTheWholeLineAndFromThePointOfALineOfNoLength) {
    struct Row {
        float x, y, x1, y1, x2, y2, distance;
    };
    // The second row shows that the line has no ends: (30, -4) lies 20 pixels beyond the end at
    // (10, 0) and still measures 4, without a sign. Where both ends coincide, the distance to that
    // point counts, so (3, 4) from the origin gives 5.
    const Row rows[] = {{0, 5, 0, 0, 10, 0, 5},     {30, -4, 0, 0, 10, 0, 4},  {5, 5, 0, 0, 10, 10, 0},
                        {3, 7, 0, 0, 0, -10, 3},   {3, 4, 0, 0, 0, 0, 5},     {100, 100, 100, 100, 100, 100, 0}};
    for (const Row& r : rows)
        EXPECT_NEAR(Rival::LineDistance(r.x, r.y, r.x1, r.y1, r.x2, r.y2), r.distance, 1e-4f) << r.x << "," << r.y;
}

TEST_F(MiddlePlayerTest, DroneStreamsByPhaseAndDifficulty) {
    struct Row {
        std::int32_t k, d, period, count, pattern;
    };
    // The last three rows ask for pairs no fight reaches, since difficulty 0 ends in phase 0 and
    // difficulty 1 in phase 3. The function must still give a usable stream for them.
    const Row rows[] = {{0, 0, 4, 1, 0}, {0, 3, 4, 1, 0}, {1, 1, 3, 1, 1}, {1, 3, 3, 1, 1}, {2, 1, 7, 6, 2},
                        {2, 2, 6, 6, 2}, {2, 3, 5, 6, 2}, {3, 1, 6, 4, 3}, {3, 2, 5, 4, 3}, {3, 3, 4, 4, 3},
                        {4, 2, 4, 6, 4}, {4, 3, 3, 6, 4}, {1, 0, 3, 1, 1}, {4, 0, 4, 6, 4}, {4, 1, 4, 6, 4}};
    for (const Row& r : rows) {
        const Rival::DroneStream s = Rival::DronesFor(r.k, r.d);
        EXPECT_EQ(s.period, r.period) << r.k << "/" << r.d;
        EXPECT_EQ(s.count, r.count) << r.k << "/" << r.d;
        EXPECT_EQ(s.pattern, r.pattern) << r.k << "/" << r.d;
    }
}

TEST_F(MiddlePlayerTest, TheFirstPhaseSendsOneDroneEveryFourFramesFromWhereTheShipIs) {
    auto rival = Make(0);
    ToPhase(*rival, 0);
    // Drops what was launched up to and including the phase's first frame, so that the 40 frames
    // below account for exactly ten drones.
    RecordedSpawns().clear();
    std::vector<float> ys;
    for (int i = 0; i < 40; ++i) {
        Step(*rival);
        ys.push_back(rival->GetY());
    }
    const auto drones = SpawnsOf(txt::KindSpriteDrone);
    ASSERT_EQ(drones.size(), 10u);
    for (const auto& tokens : drones) {
        ASSERT_EQ(tokens.size(), 7u);
        EXPECT_EQ(tokens[1], Txt(txt::EnemyKillCounterDefault));
        EXPECT_EQ(tokens[2], "0");
        EXPECT_EQ(tokens[3], "0");
        // The fifth token is the ship's frame at the launch. The loop covers frames 181 to 220, so
        // launches fall on 184, 188 and so on up to 220. ys[0] belongs to frame 181, which makes
        // the drone of frame 184 start at the height in ys[3].
        const std::int32_t frame = std::atoi(tokens[4].c_str());
        EXPECT_EQ(frame % 4, 0);
        EXPECT_FLOAT_EQ(std::strtof(tokens[5].c_str(), nullptr), 610.0f);
        EXPECT_NEAR(std::strtof(tokens[6].c_str(), nullptr),
                    ys[static_cast<std::size_t>(frame - Rival::kEntryFrames - 1)], 1e-3f);
    }
    // Its first bob starts on the phase's first frame: it rises from the next one to y 180 (one
    // step past it), then pauses.
    EXPECT_FLOAT_EQ(ys[0], 240.0f);
    // At 2.5 pixels a frame, the way from 240 to 177.5 takes 25 steps, so the 40 recorded frames
    // contain the top of the bob.
    EXPECT_FLOAT_EQ(ys[1], 237.5f);
    EXPECT_FLOAT_EQ(*std::min_element(ys.begin(), ys.end()), 177.5f);
}

TEST_F(MiddlePlayerTest, DasherCommandsPerPhase) {
    auto rival = Make(3);
    // Level with the player, so each phase from the third launches on its first frame.
    const std::string dasher = Txt(txt::KindDasher);
    const std::string none = Txt(txt::EnemyKillCounterDefault);
    StepFor(*rival, Rival::kEntryFrames);
    for (std::int32_t k = 0; k < 5; ++k) {
        // Each pass after the first kills the ship once and waits out the 30 frames of reassembly,
        // so pass k looks at phase k. That needs difficulty 3 or 2, the ones with four revivals.
        if (k > 0) {
            rival->Die();
            StepFor(*rival, 30);
        }
        // The ship's height differs from pass to pass, so the player is put on its row anew each
        // time. The record is cleared only after the reassembly, to hold the launches of the one
        // step below.
        rig->PlacePlayer(100.0f, rival->GetY());
        RecordedSpawns().clear();
        const plat::Vec3 homeBefore = rival->GetHome();
        Step(*rival);
        // Read after the step, because the commands carry the position the ship has once it has
        // moved in that frame.
        const std::string px = FloatToken(rival->GetX());
        const std::string py = FloatToken(rival->GetY());
        const auto commands = SpawnsOf(txt::KindDasher);
        switch (k) {
        case 0:
        case 1:
            EXPECT_TRUE(commands.empty()) << k;
            EXPECT_EQ(rival->GetState(), 1) << k;
            break;
        case 2:
        case 3: {
            const std::vector<std::vector<std::string>> expected = {
                {dasher, none, px, py, Txt(k == 2 ? txt::DasherCoreTag : txt::DasherPlainTag)}};
            EXPECT_EQ(commands, expected) << k;
            // Launching in these two phases makes the ship's present position its home, the point
            // its approach starts from. The last phase launches too but leaves home as it was.
            EXPECT_FLOAT_EQ(rival->GetHome().x, rival->GetX());
            EXPECT_FLOAT_EQ(rival->GetHome().y, rival->GetY());
            EXPECT_EQ(rival->GetState(), 2) << k;
            break;
        }
        default: {
            const std::string ring = Txt(txt::DasherRingTag);
            // Compared as a list, so the order counts as well: the single dasher first, then the
            // three of the ring numbered 0 to 2.
            const std::vector<std::vector<std::string>> expected = {
                {dasher, none, px, py, Txt(txt::SwarmSpawnedByEnemyTag)},
                {dasher, none, px, py, "0", "3", ring},
                {dasher, none, px, py, "1", "3", ring},
                {dasher, none, px, py, "2", "3", ring}};
            EXPECT_EQ(commands, expected);
            EXPECT_EQ(rival->GetHome(), homeBefore);
            EXPECT_EQ(rival->GetState(), 2);
            break;
        }
        }
    }
}

TEST_F(MiddlePlayerTest, AwayFromThePlayersRowTheThirdPhaseLaunchesAfterSixtyFrames) {
    auto rival = Make(2);
    ToPhase(*rival, 2);
    RecordedSpawns().clear();
    // A player who keeps 100 pixels below the ship is never met on its row: the 60th frame of the
    // phase launches all the same.
    for (int i = 0; i < 59; ++i) {
        // The ship weaves up and down, so the player is moved again before each frame; a fixed
        // player could be met on the ship's row and set off the launch early.
        rig->PlacePlayer(100.0f, rival->GetY() + 100.0f);
        Step(*rival);
    }
    EXPECT_EQ(rival->GetState(), 1);
    EXPECT_TRUE(SpawnsOf(txt::KindDasher).empty());
    Step(*rival);
    EXPECT_EQ(rival->GetState(), 2);
    EXPECT_EQ(SpawnsOf(txt::KindDasher).size(), 1u);
}

TEST_F(MiddlePlayerTest, TheApproachHoldsToTheLineAndReleasesOnceThePlayerIsWithinHalfTheCharge) {
    auto rival = Make(3);
    rig->PlacePlayer(100.0f, 240.0f);
    ToPhase(*rival, 2);
    Step(*rival);
    ASSERT_EQ(rival->GetState(), 2);
    const plat::Vec3 home = rival->GetHome();
    // With 299 the approach goes on through all ten frames; once the counter reads 300, the very
    // next step releases.
    SetCounter(Txt(txt::DashCharge), 299);
    StepFor(*rival, 10);
    EXPECT_EQ(rival->GetState(), 2);
    // Straight out from home toward the player, and the aim point is the ship.
    EXPECT_NEAR(Rival::LineDistance(rival->GetX(), rival->GetY(), home.x, home.y, 100.0f, 240.0f), 0.0f, 1e-3f);
    EXPECT_NEAR(rival->GetX(), home.x - 10.0f * 1.6666666f, 0.1f);
    // The counters hold whole numbers, so the aim point is the ship's position with its fraction
    // cut off, and the expected value is cut the same way.
    EXPECT_EQ(Counter(txt::DashTargetX), static_cast<std::int32_t>(rival->GetX()));
    EXPECT_EQ(Counter(txt::DashTargetY), static_cast<std::int32_t>(rival->GetY()));
    EXPECT_EQ(Counter(txt::DashRelease), 0);
    SetCounter(Txt(txt::DashCharge), 300);
    Step(*rival);
    EXPECT_EQ(rival->GetState(), 4);
    EXPECT_EQ(Counter(txt::DashRelease), 1);
    // The release state clears the signal again, and after 30 frames it weaves once more.
    Step(*rival);
    EXPECT_EQ(rig->session.counters.Values().count(Txt(txt::DashRelease)), 0u);
    StepFor(*rival, 28);
    EXPECT_EQ(rival->GetState(), 4);
    // Takes the player off the ship's row before the weave resumes; level with it, the ship could
    // launch again at once and be in state 2 instead of 1.
    rig->PlacePlayer(100.0f, 420.0f);
    Step(*rival);
    EXPECT_EQ(rival->GetState(), 1);
}

TEST_F(MiddlePlayerTest, InTheFourthPhaseAChargedShotFarOffHoldsTheShipAndOneAcrossItsLineMovesItAside) {
    auto rival = Make(3);
    rig->PlacePlayer(100.0f, 420.0f);
    ToPhase(*rival, 3);
    ASSERT_EQ(rival->GetState(), 1);
    // A shot flying left along y = 40: far from the ship.
    AddChargedShot(300.0f, 40.0f, 300.0f, 40.0f, 290.0f, 40.0f, 45);
    const plat::Vec3 before = rival->GetPosition();
    Step(*rival);
    EXPECT_EQ(rival->GetPosition(), before);
    // One flying left a little above the ship's centre: it steps 5 down, away from the line.
    AddChargedShot(300.0f, rival->GetY() - 10.0f, 300.0f, rival->GetY() - 10.0f, 290.0f, rival->GetY() - 10.0f, 45);
    // The first shot is still in the list, but the counters now describe the second one's line, 10
    // pixels above the centre. Since y grows downward, moving away from it adds 5 to y, and x must
    // not change.
    Step(*rival);
    EXPECT_NEAR(rival->GetX(), before.x, 1e-3f);
    EXPECT_NEAR(rival->GetY(), before.y + 5.0f, 1e-3f);
}

TEST_F(MiddlePlayerTest, InTheLastPhaseAChargedShotReleasesTheDashersAndOneCloseByMakesTheShipJumpLeavingNineAfterimages) {
    auto rival = Make(3);
    rig->PlacePlayer(100.0f, 420.0f);
    ToPhase(*rival, 4);
    ASSERT_EQ(rival->GetState(), 1);
    // Far away in the field: the dashers go, the ship stays.
    AddChargedShot(100.0f, 40.0f, 100.0f, 40.0f, 110.0f, 40.0f, 20);
    const plat::Vec3 before = rival->GetPosition();
    Step(*rival);
    EXPECT_EQ(rival->GetPosition(), before);
    EXPECT_EQ(rival->GetState(), 1);
    // Close by, on a line just below the ship's centre: it jumps up by size + 42 - distance.
    rig->session.playerShots.clear();
    const float y = rival->GetY() + 5.0f;
    AddChargedShot(rival->GetX() - 150.0f, y, 100.0f, y, 110.0f, y, 20);
    const plat::Vec3 from = rival->GetPosition();
    Step(*rival);
    EXPECT_EQ(rival->GetState(), 3);
    EXPECT_NEAR(rival->GetX(), from.x, 1e-3f);
    // The jump is 20 + 42 - 5 = 57 pixels. With the 5 it already had, the ship ends 62 pixels from
    // the shot's line, which is the shot's size plus 42.
    EXPECT_NEAR(rival->GetY(), from.y - (20.0f + 42.0f - 5.0f), 1e-3f);
    EXPECT_EQ(rival->GetPiecesNode(), rival->FindPart(Txt(txt::MiddlePlayerPiecesB)));
    // Placed on the screen along the jump; the ship's turn at the end of the frame carries them
    // a few pixels with it.
    for (std::int32_t i = 0; i < Rival::kPieces; ++i) {
        float px = 0.0f, py = 0.0f, depth = 0.0f;
        ASSERT_TRUE(rival->PieceNode(i)->GetScreenPosition(&px, &py, &depth));
        EXPECT_NEAR(px, from.x, 3.0f) << i;
        // Piece i stands i ninths of the way along the jump: piece 0 at the start, piece 8 about
        // 51 of the 57 pixels up, so none lies on the ship itself.
        EXPECT_NEAR(py, from.y + (rival->GetY() - from.y) * static_cast<float>(i) / 9.0f, 3.0f) << i;
        EXPECT_NEAR(rival->PieceNode(i)->GetColor()->a, 1.0f, 1e-6f) << i;
    }
    // The afterimages fade over 45 frames, then the weave goes on.
    StepFor(*rival, 44);
    EXPECT_EQ(rival->GetState(), 3);
    Step(*rival);
    EXPECT_EQ(rival->GetState(), 1);
    EXPECT_FALSE(Part(*rival, txt::MiddlePlayerPiecesB)->IsVisible());
}

TEST_F(MiddlePlayerTest, TheDeathTumbleIsScaledNotNormalised) {
    auto rival = Make(0);
    ToPhase(*rival, 0);
    rival->Die();
    StepFor(*rival, 20);
    const plat::Quat q = gGraphicsDevice.GetNode(rival->GetNodeId())->GetRotation();
    // A unit quaternion would have length 1; after 20 frames the tumble's has 20 * 0.025 = 0.5.
    // Normalising it would change how the falling ship is drawn, and this check would fail.
    EXPECT_NEAR(plat::quat_length(q), 0.025f * 20.0f, 1e-3f);
}

} // namespace
