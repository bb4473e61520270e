// The strikers: the creator's exact tags on stage 5 and minimum-sense tags elsewhere, the entering
// striker's clamped aim and fans per difficulty, the swinging striker's late hit area, turn and
// volleys, and the small striker's growing volleys and the way it veers from the player's row.
#include "Game/Character/Enemy/EnemyStriker.h"

#include "Game/Character/Enemy/EnemyKindRig.h"

#include "Data/TextIds.h"
#include "Graphics/GraphicsDevice.h"
#include "Support/ShippedData.h"

#include <cmath>

namespace {

// Builds strikers through EnemyStriker::Create, steps them frame by frame and compares what they
// fire, where they aim and when they end with values written out per difficulty. The fixture's
// model feeds Create, which sets stage and difficulty before it calls the creator, and Run then
// groups new entries of the rig's fired list into volleys stamped with the craft's own frame.
// Bullets stay in that shared list between cases, so a test that reads the list directly has to
// clear it first. Angles are in half-turns: 0 is left, 0.5 up, 1 right and 1.5 down. The last test
// swaps the built model for the shipped one and is skipped where that is absent.
class StrikerTest : public EnemyKindTest {
protected:
    void SetUp() override {
        EnemyKindTest::SetUp();
        // The shipped model's layout: nose along +z, the gun at the centre here.
        model = BuildModel({{txt::StrikerGunPart, {0, 0, 0}},
                            {txt::GunshipHullPart1, {0, 0, 1.2f}},
                            {txt::GunshipHullPart2, {0, 0, -1.2f}},
                            {txt::StrikerSegmentPart1, {0, 0.55f, -1.0f}},
                            {txt::StrikerSegmentPart2, {0, -0.2f, -0.8f}}});
    }
    // The stage and difficulty must be in place before the creator runs, because its choice
    // depends on them. The kind and a name go in front, so the arguments begin at the third token.
    // The result is a raw pointer that the caller has to own, and it is null when the creator
    // refuses.
    Character* Create(std::int32_t stage, std::int32_t difficulty, std::vector<std::string> arguments) {
        SetGame(stage, difficulty);
        std::vector<std::string> tokens = {Txt(txt::KindStriker), "striker"};
        tokens.insert(tokens.end(), arguments.begin(), arguments.end());
        return EnemyStriker::Create(Params(model, tokens));
    }
    // The frames at which bullets were fired, one entry per volley, and the bullets of each.
    struct Volley {
        // Read after the step that fired, so 61 means the sixty-first step of a fresh craft.
        std::int32_t frame;
        // Borrowed pointers: the bullets remain owned by the fired list, so a volley must not be
        // used after that list is cleared.
        std::vector<EnemyBullet*> bullets;
    };
    // Steps up to the given number of frames and stops early on death. Callers use this by passing
    // a generous limit such as 400 and then reading GetFrame to learn when the craft ended.
    std::vector<Volley> Run(Enemy& enemy, int frames) {
        std::vector<Volley> volleys;
        for (int f = 0; f < frames && !enemy.IsDead(); ++f) {
            // The size before the step marks where this frame's shots begin: with 3 entries before
            // and 6 after, indices 3 to 5 form the volley.
            const std::size_t before = fired.size();
            Step(enemy);
            if (fired.size() == before)
                continue;
            Volley v{enemy.GetFrame(), {}};
            // Entries of other classes are left out, so a frame that fired none but those still
            // yields a volley, with an empty bullet list.
            for (std::size_t i = before; i < fired.size(); ++i)
                if (auto* bullet = dynamic_cast<EnemyBullet*>(fired[i].get()))
                    v.bullets.push_back(bullet);
            volleys.push_back(v);
        }
        return volleys;
    }
    std::int32_t model = -1;
};

// What the creator returned, reduced to a value that can be compared; None stands for a null
// result.
enum class Made { None, Striker, Small };

TEST_F(StrikerTest, TheCreatorUsesExactTagsOnStage5AndMinimumTagsElsewhere) {
    const std::string t0 = Txt(txt::EnemyTagDifficulty0), t1 = Txt(txt::EnemyTagDifficulty1),
                      t2 = Txt(txt::EnemyTagDifficulty2), t3 = Txt(txt::EnemyTagDifficulty3),
                      top = Txt(txt::EnemyTagDifficultyTop);
    struct Case {
        std::int32_t stage, difficulty;
        std::vector<std::string> arguments;
        Made made;
    };
    // On stage 5 the tag has to equal the difficulty: t2 gives a craft at 2 but none at 1 or 3,
    // and having no tag gives none either. On the other stages a tag is a lower bound, so t1
    // refuses difficulty 0 and accepts 1 and 3, while an untagged command passes even at 0. The
    // arguments differ too: the mode comes first except on stage 5.
    const Case cases[] = {
        {5, 2, {"200", t2}, Made::Small}, {5, 1, {"200", t2}, Made::None}, {5, 3, {"200", t2}, Made::None},
        {5, 0, {"200", t0}, Made::Small}, {5, 3, {"200", t3}, Made::Small}, {5, 2, {"200"}, Made::None},
        {5, 3, {"200", top}, Made::None},
        {4, 0, {"0", "200", t1}, Made::None}, {4, 1, {"0", "200", t1}, Made::Striker},
        {0, 3, {"0", "200", t1}, Made::Striker}, {2, 2, {"1", "200", top}, Made::None},
        {2, 3, {"1", "200", top}, Made::Striker}, {6, 1, {"0", "200", t2}, Made::None},
        {6, 0, {"0", "200"}, Made::Striker},
    };
    for (const Case& c : cases) {
        std::unique_ptr<Character> made(Create(c.stage, c.difficulty, c.arguments));
        // The small class is asked for first, so the answer stays right even if it also counts as
        // an EnemyStriker. A null pointer fails both casts and ends as None.
        const Made got = dynamic_cast<EnemyStrikerSmall*>(made.get()) != nullptr ? Made::Small
                         : dynamic_cast<EnemyStriker*>(made.get()) != nullptr    ? Made::Striker
                                                                                 : Made::None;
        EXPECT_EQ(got, c.made) << c.stage << " d" << c.difficulty << " " << c.arguments.back();
    }
}

// Runs a mode 0 craft to its end at each difficulty and checks volley frames, fan size and bullet
// speed together. Volleys begin at frame 61 and follow at gaps of 14, 12 and 11 frames for
// difficulties 1, 2 and 3.
TEST_F(StrikerTest, TheEnteringStrikerFiresFansIntoTheUpperLeftQuarterByDifficulty) {
    struct Case {
        std::int32_t difficulty;
        std::vector<std::int32_t> frames;
        std::size_t fan;
        // Compared inside the loop over volleys, so the 2.6 of difficulty 0 is not exercised: that
        // craft fires nothing.
        float speed;
    };
    const Case cases[] = {
        {0, {}, 0, 2.6f},
        {1, {61, 75, 89}, 1, 2.8f},
        {2, {61, 73, 85, 97}, 3, 3.0f},
        {3, {61, 72, 83, 94}, 5, 3.2f},
    };
    for (const Case& c : cases) {
        ClearFired();
        // The player up and to the left: the aim follows it.
        rig->PlacePlayer(100.0f, 100.0f);
        auto striker = Take<EnemyStriker>(Create(2, c.difficulty, {"0", "300"}));
        ASSERT_NE(striker, nullptr);
        EXPECT_FALSE(striker->GetHitArea().Shapes().empty());
        // The limit of 400 lies well past the end at frame 240, so it is the craft's own death
        // that stops the run.
        const std::vector<Volley> volleys = Run(*striker, 400);
        EXPECT_EQ(striker->GetFrame(), 240);
        EXPECT_TRUE(striker->IsDead());
        std::vector<std::int32_t> frames;
        for (const Volley& v : volleys)
            frames.push_back(v.frame);
        EXPECT_EQ(frames, c.frames) << c.difficulty;
        for (const Volley& v : volleys) {
            // Type 223 marks the fan's bullets. The rest are gathered apart, so that the extra
            // line fired at difficulty 3 does not disturb the count or the speeds of the fan.
            std::vector<float> fan;
            std::vector<float> line;
            for (EnemyBullet* bullet : v.bullets)
                (bullet->GetType() == 223 ? fan : line).push_back(bullet->GetSpeed());
            EXPECT_EQ(fan.size(), c.fan);
            for (float speed : fan)
                EXPECT_FLOAT_EQ(speed, c.speed);
            // The vectors are compared element by element, so this also fixes the firing order,
            // from 3.5 up to 4.7.
            if (c.difficulty == 3)
                EXPECT_EQ(line, (std::vector<float>{3.5f, 4.1f, 4.7f}));
            else
                EXPECT_TRUE(line.empty());
        }
        // The bounds are strict: a value strictly between left and up shows the aim really
        // following the player, since a clamped aim would sit exactly on 0 or 0.5.
        EXPECT_GT(striker->GetAim(), 0.0f);
        EXPECT_LT(striker->GetAim(), 0.5f);
    }
}

TEST_F(StrikerTest, TheEnteringStrikersAimIsClampedToTheUpperLeftQuarter) {
    struct Case {
        float playerX, playerY, aim;
    };
    // Right of it: straight up; below and to the left: straight left.
    const Case cases[] = {{600.0f, 100.0f, 0.5f}, {600.0f, 450.0f, 0.5f}, {100.0f, 450.0f, 0.0f}};
    for (const Case& c : cases) {
        rig->PlacePlayer(c.playerX, c.playerY);
        auto striker = Take<EnemyStriker>(Create(2, 3, {"0", "300"}));
        ASSERT_NE(striker, nullptr);
        // The bullets are read from the shared list below, so those of the previous case must go
        // before this craft starts firing.
        ClearFired();
        // Frame 61 brings the first volley and, at this difficulty, the next comes at 72, so
        // stopping here leaves exactly one fan to measure.
        Run(*striker, 61);
        EXPECT_FLOAT_EQ(striker->GetAim(), c.aim) << c.playerX << "," << c.playerY;
        // The fan of five centres on the aim, 0.04 apart.
        std::vector<float> headings;
        // The three line bullets of difficulty 3 are in the same list and would spoil the spacing
        // if they were not skipped.
        for (EnemyBullet* bullet : Bullets())
            if (bullet->GetType() == 223)
                headings.push_back(bullet->GetHeading());
        ASSERT_EQ(headings.size(), 5u);
        // The absolute difference lets the fan be fired from either side. Four gaps of 0.04 spread
        // the five bullets over 0.16 half-turns.
        for (std::size_t i = 1; i < headings.size(); ++i)
            EXPECT_NEAR(std::fabs(headings[i] - headings[i - 1]), 0.04f, 1e-5f);
    }
}

// Straight below is the one direction outside the quarter that is kept: the fan goes down.
TEST_F(StrikerTest, ThePlayerStraightBelowTheEnteringStrikerKeepsTheAimDown) {
    // Where the gun stands when the aim is taken.
    auto probe = Take<EnemyStriker>(Create(2, 3, {"0", "200"}));
    ASSERT_NE(probe, nullptr);
    // Stops one frame before the first volley. The strikers below get the same mode and row as
    // this probe, so their gun follows the same course.
    Run(*probe, 60);
    float gunX = 0.0f;
    float gunY = 0.0f;
    // Without this check a missing part would leave the gun at 0, 0 and the cases below would test
    // the wrong spot.
    ASSERT_TRUE(probe->GetPartXY(Txt(txt::StrikerGunPart), &gunX, &gunY));
    struct Case {
        float dx, aim;
    };
    // Beside the line a hair to either side, the clamp; on it, exactly down.
    const Case cases[] = {{0.0f, 1.5f}, {-0.5f, 0.0f}, {0.5f, 0.5f}};
    for (const Case& c : cases) {
        // The position is measured by the probe and not written as a constant, because the first
        // case needs the player's x to match the gun's exactly: half a pixel off is already enough
        // to bring the clamp back, to 0 on the left and 0.5 on the right.
        rig->PlacePlayer(gunX + c.dx, gunY + 200.0f);
        auto striker = Take<EnemyStriker>(Create(2, 3, {"0", "200"}));
        ASSERT_NE(striker, nullptr);
        ClearFired();
        Run(*striker, 61);
        EXPECT_FLOAT_EQ(striker->GetAim(), c.aim) << c.dx;
    }
}

// Mode 1 has a long harmless entry: no hit shapes and no shots for 249 frames, shapes from frame
// 250, and four volleys from 331 on. The player stands up and to the right, the side the craft
// fires towards.
TEST_F(StrikerTest, TheSwingingStrikerTurnsUntouchableAndFiresUpTheRightBeforeLeaving) {
    rig->PlacePlayer(600.0f, 100.0f);
    auto striker = Take<EnemyStriker>(Create(2, 2, {"1", "380"}));
    ASSERT_NE(striker, nullptr);
    std::vector<Volley> volleys;
    // Advances one frame per call so that the hit area can be checked after each of the first 249
    // frames, not just at the end.
    for (int f = 1; f < 250; ++f) {
        const std::vector<Volley> some = Run(*striker, 1);
        volleys.insert(volleys.end(), some.begin(), some.end());
        EXPECT_TRUE(striker->GetHitArea().Shapes().empty()) << f;
    }
    EXPECT_TRUE(volleys.empty());
    // This is the 250th frame, the first with a hit area.
    Run(*striker, 1);
    EXPECT_EQ(striker->GetHitArea().Shapes().size(), 4u);
    const std::vector<Volley> later = Run(*striker, 400);
    EXPECT_EQ(striker->GetFrame(), 440);
    std::vector<std::int32_t> frames;
    for (const Volley& v : later) {
        frames.push_back(v.frame);
        // Three bullets at gaps of 12 frames, the same as the entering striker fires at difficulty
        // 2.
        EXPECT_EQ(v.bullets.size(), 3u);
    }
    EXPECT_EQ(frames, (std::vector<std::int32_t>{331, 343, 355, 367}));
    // Here the allowed quarter runs from straight up to straight right, and both ends are
    // permitted.
    EXPECT_GE(striker->GetAim(), 0.5f);
    EXPECT_LE(striker->GetAim(), 1.0f);
}

TEST_F(StrikerTest, OtherModesOnlyFlyTheirPath) {
    auto striker = Take<EnemyStriker>(Create(2, 3, {"2", "300"}));
    ASSERT_NE(striker, nullptr);
    // 600 frames is far beyond the ends of modes 0 and 1, at 240 and 440, so an inherited volley
    // or exit would show.
    EXPECT_TRUE(Run(*striker, 600).empty());
    EXPECT_FALSE(striker->IsDead());
}

// Checks each bullet against its volley's index, since speed and limit both grow by the same step
// from one volley to the next.
TEST_F(StrikerTest, TheSmallStrikersVolleysGrowFasterAndItVeersFromThePlayersRow) {
    struct Case {
        std::int32_t difficulty;
        std::vector<std::int32_t> frames;
        std::size_t count;
        // Starting speed, limit, growth per volley and acceleration. At difficulty 0 the limit
        // lies below the speed and the acceleration is negative, so those bullets are set up to
        // slow down; at the others the limit lies above and the acceleration is positive.
        float speed, limit, growth, acceleration;
    };
    const Case cases[] = {
        {0, {37, 46, 55, 64}, 2, 3.0f, 2.0f, 0.4f, -0.1f},
        {1, {33, 41, 49, 57, 65}, 2, 2.0f, 3.0f, 0.3f, 0.1f},
        {2, {17, 25, 33, 41, 49, 57, 65}, 3, 2.5f, 4.0f, 0.18f, 0.15f},
        {3, {1, 9, 17, 25, 33, 41, 49, 57, 65}, 4, 2.0f, 5.0f, 0.15f, 0.05f},
    };
    // Indexed by difficulty, because stage 5 demands the exact tag and any other entry would make
    // the creator return null.
    const std::string tags[4] = {Txt(txt::EnemyTagDifficulty0), Txt(txt::EnemyTagDifficulty1),
                                 Txt(txt::EnemyTagDifficulty2), Txt(txt::EnemyTagDifficulty3)};
    for (const Case& c : cases) {
        ClearFired();
        // The same row as the craft's own 300, which sets up the level case checked at the end of
        // the loop.
        rig->PlacePlayer(100.0f, 300.0f);
        auto small = Take<EnemyStrikerSmall>(Create(5, c.difficulty, {"300", tags[c.difficulty]}));
        ASSERT_NE(small, nullptr);
        const std::vector<Volley> volleys = Run(*small, 400);
        EXPECT_EQ(small->GetFrame(), 240);
        std::vector<std::int32_t> frames;
        for (std::size_t i = 0; i < volleys.size(); ++i) {
            frames.push_back(volleys[i].frame);
            ASSERT_EQ(volleys[i].bullets.size(), c.count);
            for (EnemyBullet* bullet : volleys[i].bullets) {
                EXPECT_EQ(bullet->GetType(), 314);
                // For the ninth volley of difficulty 3, i is 8, so the speed is 2.0 + 8 * 0.15 =
                // 3.2 and the limit 5.0 + 1.2 = 6.2.
                EXPECT_NEAR(bullet->GetSpeed(), c.speed + c.growth * static_cast<float>(i), 1e-4f);
                EXPECT_NEAR(bullet->GetLimit(), c.limit + c.growth * static_cast<float>(i), 1e-4f);
                EXPECT_FLOAT_EQ(bullet->GetAcceleration(), c.acceleration);
            }
        }
        EXPECT_EQ(frames, c.frames) << c.difficulty;
        // Level with the player it leaves upwards.
        EXPECT_NEAR(small->GetY(), 250.0f, 0.5f) << c.difficulty;
    }
}

// Both craft start on row 240 and end 50 pixels off it, on the side away from the player. Since y
// grows downwards, a player at 400 sends the craft to 190 and one at 100 sends it to 290.
TEST_F(StrikerTest, ASmallStrikerAboveThePlayerVeersUpAndOneBelowVeersDown) {
    struct Case {
        float playerY;
        bool down;
    };
    const Case cases[] = {{400.0f, false}, {100.0f, true}};
    for (const Case& c : cases) {
        rig->PlacePlayer(100.0f, c.playerY);
        auto small = Take<EnemyStrikerSmall>(Create(5, 1, {"240", Txt(txt::EnemyTagDifficulty1)}));
        ASSERT_NE(small, nullptr);
        Run(*small, 400);
        EXPECT_EQ(small->GetFrame(), 240);
        EXPECT_NEAR(small->GetY(), c.down ? 290.0f : 190.0f, 0.5f) << c.playerY;
    }
}

// The shipped model as the classes turn it: the nose leads to the left, and the swinging striker
// has turned it to the right by the time it fires.
TEST_F(StrikerTest, TheShippedModelLeadsWithItsNose) {
    SKIP_WITHOUT_SHIPPED_DATA(ShippedNeeds::Archives);
    const std::int32_t file = gGraphicsDevice.LoadModel("data\\model\\striker.lws", "");
    ASSERT_NE(gGraphicsDevice.GetNode(file), nullptr);
    // Create is bypassed below because it passes the fixture's model, so the stage and difficulty
    // have to be set here.
    SetGame(2, 1);
    // Positive when the nose is left of the tail, negative once the craft has turned round. The y
    // value is required by the call but plays no part.
    const auto noseToTail = [](Enemy& striker) {
        float nose = 0, tail = 0, y = 0;
        EXPECT_TRUE(striker.GetPartXY(Txt(txt::GunshipHullPart1), &nose, &y));
        EXPECT_TRUE(striker.GetPartXY(Txt(txt::GunshipHullPart2), &tail, &y));
        return tail - nose;
    };
    auto entering = Take<EnemyStriker>(EnemyStriker::Create(Params(file, {Txt(txt::KindStriker), "s", "0", "240"})));
    ASSERT_NE(entering, nullptr);
    Step(*entering);
    EXPECT_GT(noseToTail(*entering), 40.0f);
    auto swinging = Take<EnemyStriker>(EnemyStriker::Create(Params(file, {Txt(txt::KindStriker), "s", "1", "240"})));
    ASSERT_NE(swinging, nullptr);
    // Well past the frame at which the hit area appears in the swinging test, so the turn has been
    // made by now.
    Run(*swinging, 300);
    EXPECT_LT(noseToTail(*swinging), -40.0f);
    // The tree was loaded into the global graphics device and not into the fixture, so the test
    // removes it itself.
    gGraphicsDevice.DestroyNodeTree(gGraphicsDevice.GetNode(file));
}

} // namespace
