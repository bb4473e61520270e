// The enemy base: the shot and contact test with its flag bits, the kill flow, the countdown,
// properties, spawn arguments, and the firing helpers' aim rules.
#include "Game/Character/Enemy.h"
#include "Game/Character/EnemyBullet.h"
#include "Game/Character/GameObjectRig.h"
#include "Game/CharacterFactory.h"
#include "Game/ModelTable.h"

#include "Data/TextIds.h"
#include "Data/TextTable.h"
#include "Graphics/CameraNode.h"
#include "Graphics/SceneNode.h"
#include "Support/SceneTestDevice.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

// An enemy that counts what the base tells it and notes the score at its death.
class TestEnemy : public Enemy {
public:
    using CharacterState::nodeId;

    // Counts reported shots, including blocked ones. Damage is checked separately through the hit
    // points.
    void OnShot(Character*) override { ++shots; }
    // Reads the score at the moment of death, which is how a test can tell points added before the
    // kill from points added after it. The null checks let an enemy die without a session, player
    // or score.
    bool OnKilled() override {
        ++kills;
        if (gGameSession != nullptr && gGameSession->player != nullptr &&
            gGameSession->player->score != nullptr) {
            killScoreCategory0 = gGameSession->player->score->categories[0];
            killScoreCategory1 = gGameSession->player->score->categories[1];
        }
        return true;
    }
    // Bullets fired by the enemy stay in its child list and nothing else in these tests frees
    // them, so they are deleted with it.
    ~TestEnemy() override {
        for (Character* child : Children())
            delete child;
    }

    int shots = 0;
    int kills = 0;
    // -1 means no kill was noted, which keeps it apart from a real score of 0.
    std::int64_t killScoreCategory0 = -1;
    std::int64_t killScoreCategory1 = -1;
};

// A player attack object of a kind and power, with a 4 x 4 box.
class TestShot : public AttackObject {
public:
    TestShot(std::int32_t kind, std::int32_t power) : kind_(kind), power_(power) {
        AddHitShape(0, kHitBox, -2.0f, -2.0f, 2.0f, 2.0f);
    }
    // Placed with its hit box, as a step of the shot leaves it.
    void Place(float x, float y) {
        // The order matters: the hit area is brought up to the position just set. Without the
        // second call the box would not follow the shot to its new place.
        SetXY(x, y);
        UpdateHitArea();
    }
    // Does nothing, so a test can use the same shot on an enemy again after a hit.
    void Vanish() override {}
    // Kind 1 is the charged shot in the flag cases and 0 an ordinary one.
    std::int32_t GetShotKind() const override { return kind_; }
    std::int32_t GetPower() const override { return power_; }

private:
    std::int32_t kind_;
    std::int32_t power_;
};

// An enemy at (100, 100) whose only shape is a 20 x 20 box with the given id.
void Arm(TestEnemy& enemy, std::int32_t shapeId, std::int32_t hitPoints) {
    // The box then covers 90 to 110 on both axes. Call this after Initialize, which moves the
    // enemy far off the field.
    enemy.SetXY(100.0f, 100.0f);
    enemy.AddHitShape(shapeId, kHitBox, -10.0f, -10.0f, 10.0f, 10.0f);
    // Hit points go in as text, through the same property call the other tests use, and the value
    // also becomes the gauge's maximum.
    enemy.SetProperty(Txt(txt::CharacterPropertyHitPoints), std::to_string(hitPoints));
}

struct FlagCase {
    // A set of bits: 1 is armour, 2 makes contact harmless, 4 lets shots through, 8 blocks the
    // charged shot. 16 alone takes no hit and reports none, but 24 = 16 + 8 is still damaged by an
    // ordinary shot.
    std::int32_t shapeId;
    std::int32_t hitPoints;
    bool shotMode;
    std::int32_t kind;
    // What HitTest returns: for a shot, whether it is used up; for the player, whether he is
    // touched. The result is separate, so a shot can pass on (false) and still be reported as
    // blocked.
    bool touched;
    std::int32_t result;
    std::int32_t hitPointsAfter;
    int shots;
};

class EnemyTest : public ::testing::Test {
protected:
    // A member, so every test starts with a fresh session, player and score.
    GameObjectRig rig;
};

TEST_F(EnemyTest, HitTestReadsTheCollidingShapeIdAsFlags) {
    const FlagCase cases[] = {
        // No hit points: neither hit nor touching, and the shot is not reported.
        {0, 0, true, 0, false, 0, 0, 0},
        // 16 collides but reports nothing.
        {16, 50, true, 0, false, 0, 50, 0},
        {0, 50, true, 0, true, kHitDamaged, 40, 1},
        // 17 = 16 + armour: used up, blocked.
        {17, 50, true, 0, true, kHitBlocked, 50, 1},
        // Flag 4 lets the shot pass: not used up, reported, no damage.
        {20, 50, true, 0, false, kHitBlocked, 50, 1},
        {20, 50, true, 1, false, kHitBlocked, 50, 1},
        // Flag 8 stops only the charged shot.
        {24, 50, true, 1, true, kHitBlocked, 50, 1},
        {24, 50, true, 0, true, kHitDamaged, 40, 1},
        {8, 50, true, 1, true, kHitBlocked, 50, 1},
        // Contact with the player: flag 2 is harmless, armour still touches.
        {0, 50, false, -1, true, 0, 50, 0},
        {18, 50, false, -1, false, 0, 50, 0},
        {17, 50, false, -1, true, 0, 50, 0},
        {16, 50, false, -1, false, 0, 50, 0},
        {0, 0, false, -1, false, 0, 0, 0},
    };
    for (const FlagCase& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << "id " << c.shapeId << " kind " << c.kind << " shot " << c.shotMode);
        TestEnemy enemy;
        Arm(enemy, c.shapeId, c.hitPoints);
        TestShot shot(c.kind, 10);
        // The shot's box covers x from 103 to 107, well inside the enemy's 90 to 110, so each
        // outcome depends on the flags and not on the distance.
        shot.Place(105.0f, 100.0f);
        rig.PlacePlayer(95.0f, 100.0f);
        Character* other = c.shotMode ? static_cast<Character*>(&shot) : rig.player;
        // Both outputs start with values the call must replace: -1 is no result, and the enemy's
        // own address would look like a gauge target. HitTest has to write them even when nothing
        // is hit.
        std::int32_t result = -1;
        Enemy* damaged = &enemy;
        EXPECT_EQ(enemy.HitTest(c.shotMode, other, &damaged, &result), c.touched);
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(enemy.GetHitPoints(), c.hitPointsAfter);
        EXPECT_EQ(enemy.shots, c.shots);
        EXPECT_EQ(damaged, nullptr);
        // Also holds for the cases with 0 hit points: having none does not by itself make an enemy
        // killed.
        EXPECT_FALSE(enemy.IsKilled());
    }
}

TEST_F(EnemyTest, APassingShotMissesNothing) {
    TestEnemy enemy;
    Arm(enemy, 0, 50);
    TestShot shot(0, 10);
    shot.Place(300.0f, 300.0f);
    std::int32_t result = -1;
    // The third argument may be null when the caller wants no gauge target. The result is still
    // set, from -1 to 0.
    EXPECT_FALSE(enemy.HitTest(true, &shot, nullptr, &result));
    EXPECT_EQ(result, 0);
    EXPECT_EQ(enemy.shots, 0);
}

TEST_F(EnemyTest, TheLastHitCountsDamageThenKillsThenScores) {
    TestEnemy enemy;
    SpawnParameters params;
    // The first token is the kind, the second names the counter that goes up when the enemy dies.
    params.tokens = {"testkind", "alpha"};
    // Has to come before Arm. Initialize parks the enemy at (-1000, -1000), so the other way round
    // the shot at (100, 100) would miss.
    enemy.Initialize(params);
    Arm(enemy, 0, 5);
    enemy.SetProperty(Txt(txt::CharacterPropertyScore), "30");
    TestShot shot(0, 10);
    shot.Place(100.0f, 100.0f);

    std::int32_t result = 0;
    EXPECT_TRUE(enemy.HitTest(true, &shot, nullptr, &result));
    EXPECT_EQ(result, kHitDamaged);
    // The damage score was in when the enemy died; its own score came after.
    EXPECT_EQ(enemy.kills, 1);
    // At the time of death category 1 already holds the 100 for damage while category 0 is still
    // empty. The property 30 then adds 3000 to category 0, for a total of 3100.
    EXPECT_EQ(enemy.killScoreCategory1, 100);
    EXPECT_EQ(enemy.killScoreCategory0, 0);
    EXPECT_EQ(rig.Score().categories[0], 3000);
    EXPECT_EQ(rig.Score().total, 3100);
    EXPECT_EQ(rig.session.counters.Get("alpha"), 1);
    EXPECT_TRUE(enemy.IsKilled());
    EXPECT_TRUE(enemy.KilledThisFrame());
    EXPECT_EQ(enemy.GetState(), -1);
    EXPECT_EQ(enemy.GetKillCount(), 1);
    // A hit of 10 on 5 hit points leaves 0, not -5.
    EXPECT_EQ(enemy.GetHitPoints(), 0);

    // Dead now: no more hits, no more score.
    EXPECT_FALSE(enemy.HitTest(true, &shot, nullptr, &result));
    EXPECT_EQ(rig.Score().total, 3100);
    // The flag for a fresh kill lasts until the next Step, while IsKilled stays set.
    enemy.Step();
    EXPECT_FALSE(enemy.KilledThisFrame());
}

TEST_F(EnemyTest, ANegativeScorePropertyScoresNothing) {
    // The text and the float form of the property go through different calls, and both must turn
    // -5 into a worth of 0.
    for (const bool asFloat : {false, true}) {
        TestEnemy enemy;
        Arm(enemy, 0, 5);
        if (asFloat)
            enemy.SetPropertyFloat(Txt(txt::CharacterPropertyScore), -5.0f);
        else
            enemy.SetProperty(Txt(txt::CharacterPropertyScore), "-5");
        EXPECT_EQ(enemy.GetScoreValue(), 0);
        TestShot shot(0, 10);
        shot.Place(100.0f, 100.0f);
        // Both passes share one rig, so the total carries over and only the difference counts. The
        // 100 left is the damage score, which the property does not affect.
        const std::int64_t before = rig.Score().total;
        // Both output pointers are null here, so the call has to check them before writing.
        enemy.HitTest(true, &shot, nullptr, nullptr);
        EXPECT_TRUE(enemy.IsKilled());
        EXPECT_EQ(rig.Score().total - before, 100);
    }
}

TEST_F(EnemyTest, TheHitGaugeNamesAnEnemyThatAsksUnlessItStaysOnStage) {
    // The gauge flag asks for the display and the keep flag overrules it, as the last case with
    // both on shows.
    struct Case {
        const char* gauge;
        const char* keep;
        bool named;
    };
    const Case cases[] = {
        {"on", "off", true}, {"true", "off", true}, {"off", "off", false}, {"on", "on", false}};
    for (const Case& c : cases) {
        TestEnemy enemy;
        Arm(enemy, 0, 50);
        enemy.SetProperty(Txt(txt::EnemyPropertyHitGauge), c.gauge);
        enemy.SetProperty(Txt(txt::EnemyPropertyKeepOnStage), c.keep);
        TestShot shot(0, 10);
        shot.Place(100.0f, 100.0f);
        // Starts as null, so a non-null value afterwards can only come from the call.
        Enemy* damaged = nullptr;
        enemy.HitTest(true, &shot, &damaged, nullptr);
        EXPECT_EQ(damaged, c.named ? &enemy : nullptr) << c.gauge << " " << c.keep;
    }
}

TEST_F(EnemyTest, TheGaugeTargetCopiesNameHitPointsAndLivesLeft) {
    TestEnemy enemy;
    enemy.SetProperty(Txt(txt::CharacterPropertyName), "boss");
    // Sets the current hit points and the maximum together. Damage and Die lower only the current
    // value, which is why the target shows 0 of 900.
    enemy.SetProperty(Txt(txt::CharacterPropertyHitPoints), "900");
    enemy.SetProperty(Txt(txt::EnemyPropertyLives), "3");
    enemy.Damage(100);
    enemy.Die();
    const StatusGaugeTarget target = enemy.GaugeTarget();
    EXPECT_EQ(target.name, "boss");
    EXPECT_EQ(target.hitPoints, 0);
    EXPECT_EQ(target.maximum, 900);
    // With 3 lives set and one death counted, the index comes out as 1.
    EXPECT_EQ(target.livesLeftIndex, 1);
}

TEST_F(EnemyTest, TheCountdownRunsWhileAliveAndShowsByTheKeepFlag) {
    TestEnemy enemy;
    // -1 means no countdown is set, which is not the same as one that has run down to 0.
    EXPECT_EQ(enemy.GetCountdown(), -1);
    EXPECT_FALSE(enemy.ShowsCountdown());
    ASSERT_TRUE(enemy.SetProperty(Txt(txt::EnemyPropertyCountdown), "2"));
    std::vector<std::int32_t> seen;
    for (int i = 0; i < 4; ++i) {
        enemy.Step();
        seen.push_back(enemy.GetCountdown());
        // A countdown of 0 stays and is still shown.
        EXPECT_TRUE(enemy.ShowsCountdown());
    }
    // Counts one per Step and stops at 0; it does not fall through to -1, which would hide it.
    EXPECT_EQ(seen, (std::vector<std::int32_t>{1, 0, 0, 0}));

    enemy.SetProperty(Txt(txt::EnemyPropertyCountdown), "5");
    enemy.Die();
    enemy.Step();
    // Death freezes the countdown at 5. It is also hidden then, unless the keep flag is on.
    EXPECT_EQ(enemy.GetCountdown(), 5);
    EXPECT_FALSE(enemy.ShowsCountdown());
    enemy.SetProperty(Txt(txt::EnemyPropertyKeepOnStage), "on");
    EXPECT_TRUE(enemy.ShowsCountdown());

    // Setting the countdown again brings the enemy back to counting.
    enemy.SetProperty(Txt(txt::EnemyPropertyKeepOnStage), "off");
    // The keep flag is off again at this point, so the countdown can show only because the enemy
    // is alive once more.
    enemy.SetProperty(Txt(txt::EnemyPropertyCountdown), "3");
    EXPECT_FALSE(enemy.IsKilled());
    EXPECT_TRUE(enemy.ShowsCountdown());
    enemy.Step();
    EXPECT_EQ(enemy.GetCountdown(), 2);
}

TEST_F(EnemyTest, PropertiesSetFlagsOnlyForTheOnTexts) {
    struct Case {
        TextId key;
        const char* value;
        bool on;
    };
    // Only the exact texts "on" and "true" switch a flag on. Other values, among them "1", "ON"
    // and the empty text, switch it off and are still accepted: SetProperty returns true because
    // it knows the key, not because it liked the value.
    const Case cases[] = {
        {txt::EnemyPropertyHitGauge, "on", true},       {txt::EnemyPropertyHitGauge, "true", true},
        {txt::EnemyPropertyHitGauge, "off", false},     {txt::EnemyPropertyHitGauge, "1", false},
        {txt::EnemyPropertyKeepOnStage, "on", true},    {txt::EnemyPropertyKeepOnStage, "ON", false},
        {txt::EnemyPropertyScorePopup, "false", false}, {txt::EnemyPropertyScorePopup, "true", true},
        {txt::EnemyPropertyScorePopup, "", false},
    };
    for (const Case& c : cases) {
        TestEnemy enemy;
        // Every flag starts the other way round, so the property must set it.
        enemy.SetProperty(Txt(c.key), c.on ? "off" : "on");
        EXPECT_TRUE(enemy.SetProperty(Txt(c.key), c.value));
        // Picks the getter that belongs to the key. The last branch takes whatever is left, so a
        // further flag in the table needs its own line here.
        const bool flag = c.key == txt::EnemyPropertyHitGauge      ? enemy.ShowsHitGauge()
                          : c.key == txt::EnemyPropertyKeepOnStage ? enemy.KeepsOnStage()
                                                                   : enemy.ShowsScorePopup();
        EXPECT_EQ(flag, c.on) << Txt(c.key) << "=" << c.value;
    }

    TestEnemy enemy;
    EXPECT_TRUE(enemy.SetProperty(Txt(txt::EnemyPropertyLives), "4"));
    EXPECT_EQ(enemy.GetLives(), 4);
    EXPECT_TRUE(enemy.SetPropertyFloat(Txt(txt::EnemyPropertyCountdown), 90.0f));
    EXPECT_EQ(enemy.GetCountdown(), 90);
    EXPECT_TRUE(enemy.SetProperty(Txt(txt::CharacterPropertyHitPoints), "12"));
    EXPECT_EQ(enemy.GetHitPoints(), 12);
    // An unknown key is the one case here that returns false.
    EXPECT_FALSE(enemy.SetProperty("nosuchkey", "on"));
}

TEST_F(EnemyTest, InitializeParksTheEnemyAndReadsItsArguments) {
    TestEnemy named;
    SpawnParameters params;
    // After kind and counter name, the remaining tokens become whole numbers: "x" gives 0 and
    // "4.9" is cut to 4. A bad token keeps its place, so the later arguments do not shift.
    params.tokens = {"kind", "wave3", "12", "x", "-7", "4.9"};
    EXPECT_TRUE(named.Initialize(params));
    EXPECT_EQ(named.GetKillCounterName(), "wave3");
    EXPECT_EQ(named.GetArguments(), (std::vector<std::int32_t>{12, 0, -7, 4}));
    EXPECT_EQ(named.GetPosition(), (plat::Vec3{-1000.0f, -1000.0f, 0.0f}));
    // No model was given, so the enemy has no scene node.
    EXPECT_EQ(named.GetNodeId(), -1);

    TestEnemy unnamed;
    // With the kind alone, the enemy falls back to the default counter and has no arguments.
    params.tokens = {"kind"};
    unnamed.Initialize(params);
    EXPECT_EQ(unnamed.GetKillCounterName(), Txt(txt::EnemyKillCounterDefault));
    EXPECT_TRUE(unnamed.GetArguments().empty());
    // Die counts the kill by itself, without a shot or HitTest.
    unnamed.Die();
    EXPECT_EQ(rig.session.counters.Get(Txt(txt::EnemyKillCounterDefault)), 1);
}

TEST_F(EnemyTest, InitializeGivesEachEnemyItsOwnCopyOfTheModel) {
    const int model = gGraphicsDevice.CreateNode();
    const int part = gGraphicsDevice.CreateNode();
    // The name is what FindPart looks for, so the copy has to carry names and children along with
    // the root.
    gGraphicsDevice.GetNode(part)->SetName("gun");
    gGraphicsDevice.GetNode(part)->SetParent(gGraphicsDevice.GetNode(model), false);
    {
        // The inner scope destroys both enemies before the model is checked, which shows that each
        // releases only its own copy.
        TestEnemy a;
        TestEnemy b;
        SpawnParameters params;
        params.modelIndex = model;
        params.tokens = {"kind", "pair"};
        a.Initialize(params);
        b.Initialize(params);
        ASSERT_NE(a.GetNodeId(), -1);
        EXPECT_NE(a.GetNodeId(), model);
        EXPECT_NE(a.GetNodeId(), b.GetNodeId());
        EXPECT_NE(a.FindPart("gun"), -1);
        // The part found must be the one in the enemy's copy. Getting the original's would let one
        // enemy move the gun of all the others.
        EXPECT_NE(a.FindPart("gun"), part);
        EXPECT_TRUE(a.RefreshNode());
    }
    // The enemies released their copies; the model stays.
    EXPECT_NE(gGraphicsDevice.GetNode(model), nullptr);
    // The test made the model in the global device, so it has to remove it itself.
    gGraphicsDevice.DestroyNodeTree(gGraphicsDevice.GetNode(model));
}

TEST_F(EnemyTest, FireBulletAimsOnlyWhenAimIsNotNegative) {
    // The player is level with the enemy and to its right, so the direction to him from the
    // enemy's position is heading 1.
    rig.PlacePlayer(400.0f, 100.0f);
    TestEnemy enemy;
    enemy.SetXY(100.0f, 100.0f);

    // Absolute: 1.5 is straight down whatever the player does.
    EnemyBullet* down = enemy.FireBullet(100.0f, 150.0f, 0, 0, -1.0f, 1.5f, 2.0f, 0.0f, 0.0f, 20.0f);
    ASSERT_NE(down, nullptr);
    EXPECT_FLOAT_EQ(down->GetX(), 100.0f);
    EXPECT_FLOAT_EQ(down->GetY(), 150.0f);
    EXPECT_NEAR(down->GetVelocityX(), 0.0f, 1e-5f);
    EXPECT_NEAR(down->GetVelocityY(), 2.0f, 1e-5f);

    // Aimed with angle 0: at the player, who is to the right of the point.
    EnemyBullet* aimed = enemy.FireBullet(100.0f, 100.0f, 0, 0, 0.0f, 0.0f, 2.0f, 0.0f, 0.0f, 20.0f);
    EXPECT_NEAR(aimed->GetVelocityX(), 2.0f, 1e-5f);
    EXPECT_NEAR(aimed->GetVelocityY(), 0.0f, 1e-5f);

    // In the velocity mode the direction is added to the x velocity.
    EnemyBullet* vector = enemy.FireBullet(100.0f, 100.0f, 0, 2, 0.0f, 0.5f, 3.0f, 0.0f, 0.0f, 20.0f);
    EXPECT_FLOAT_EQ(vector->GetVelocityX(), 1.5f);
    EXPECT_FLOAT_EQ(vector->GetVelocityY(), 3.0f);

    // The enemy holds the bullets in firing order, and its destructor frees them.
    EXPECT_EQ(enemy.Children(), (std::vector<Character*>{down, aimed, vector}));
}

TEST_F(EnemyTest, FiringFromAMissingPartCreatesNothing) {
    TestEnemy enemy;
    // This enemy has no node and so no parts. The call must give up before making a bullet, so
    // that no half-made child stays in the list.
    EXPECT_EQ(enemy.FireBulletFromPart("gun", 0, 0, -1.0f, 1.0f, 2.0f, 0.0f, 0.0f), nullptr);
    EXPECT_FALSE(enemy.FireSpriteShotFromPart("gun", 1, -1.0f, 1.0f, 0.0f, 0.0f, 0.0f));
    EXPECT_TRUE(enemy.Children().empty());
    // Nothing to burst at either.
    EXPECT_EQ(enemy.BurstDebrisAtNode(5, 0, 1.0f, -1), -1);
    EXPECT_EQ(enemy.EmitDebrisAtNode(1.0f, {}, -1), -1);
    EXPECT_EQ(enemy.GetStageCamera(), nullptr);
}

// A part's bullet starts where the part is seen, which needs the projection of a camera.
TEST(EnemyPartTest, ABulletFromAPartStartsAtThePartsScreenPosition) {
    // Not built on the fixture: the device has to be open before the rig and the nodes are made.
    SceneTestDevice device;
    ASSERT_NO_FATAL_FAILURE(OpenSceneTestDevice(640, 480, &device));
    {
        GameObjectRig rig;
        CameraNode* camera = gGraphicsDevice.GetCamera(gGraphicsDevice.CreateCamera());
        ASSERT_NE(camera, nullptr);
        TestEnemy enemy;
        const int body = gGraphicsDevice.CreateNode();
        const int gun = gGraphicsDevice.CreateNode();
        gGraphicsDevice.GetNode(gun)->SetName("gun");
        gGraphicsDevice.GetNode(gun)->SetParent(gGraphicsDevice.GetNode(body), false);
        // Under the camera the body and its gun can be projected to the screen.
        gGraphicsDevice.GetNode(body)->SetParent(camera, false);
        // The enemy owns the body; the gun sits off its centre.
        enemy.nodeId = body;
        // Comes after the enemy was given its node, so the position also moves the body and the
        // gun with it.
        enemy.SetXY(200.0f, 300.0f);
        gGraphicsDevice.GetNode(gun)->SetPosition({0.3f, 0.2f, 0.0f});
        float gx = 0.0f;
        float gy = 0.0f;
        gGraphicsDevice.GetNode(gun)->GetScreenPosition(&gx, &gy, nullptr);
        // Makes sure the gun is visibly away from the enemy's centre. Otherwise a bullet wrongly
        // started at the centre would pass as well.
        ASSERT_GT(std::fabs(gx - 200.0f) + std::fabs(gy - 300.0f), 1.0f);

        EnemyBullet* bullet = enemy.FireBulletFromPart("gun", 0, 0, -1.0f, 1.0f, 0.0f, 0.0f, 0.0f);
        ASSERT_NE(bullet, nullptr);
        EXPECT_NEAR(bullet->GetX(), gx, 1e-3f);
        EXPECT_NEAR(bullet->GetY(), gy, 1e-3f);
    }
    // The scope above has ended, so the enemy and the rig are gone before the device closes.
    gGraphicsDevice.Shutdown();
}

// The sprite shot's creator, in place of the real one: what it was asked to make.
std::vector<std::string> gSpriteShotTokens;
// The creator is a plain function pointer without state of its own, so what it sees is kept in
// globals. SetUp resets them for each test.
int gSpriteShotsMade = 0;

Character* CreateRecordedSpriteShot(const SpawnParameters& params) {
    ++gSpriteShotsMade;
    gSpriteShotTokens = params.tokens;
    // Handed over as a raw pointer. Initialize reads the tokens as a real spawn would, which gives
    // the new enemy its kill counter name.
    auto* shot = new TestEnemy;
    shot->Initialize(params);
    return shot;
}

class SpawnTest : public EnemyTest {
protected:
    void SetUp() override {
        gSpriteShotsMade = 0;
        gSpriteShotTokens.clear();
        const std::string none = Txt(txt::ScriptNoFile);
        // The kind must be known to the session's model table before it can be spawned; it is
        // entered with no files.
        ASSERT_TRUE(rig.session.models->Register(kind_, none, none));
        // Creators are shared by the whole process. The old one is kept so that TearDown can put
        // it back, or later tests would get the recorder.
        previous_ = CharacterFactory::ReplaceCreator(kind_, &CreateRecordedSpriteShot);
    }
    void TearDown() override { CharacterFactory::ReplaceCreator(kind_, previous_); }

    const std::string kind_ = Txt(txt::KindSpriteShot);
    CreatorFunction previous_ = nullptr;
};

TEST_F(SpawnTest, ASpriteShotIsMadeAtOnceAndCountsUnderItsKind) {
    TestEnemy enemy;
    EXPECT_TRUE(enemy.FireSpriteShot(10.0f, 20.5f, 3, -1.0f, 1.25f, 0.5f, 100.0f, -2.0f));
    EXPECT_EQ(gSpriteShotsMade, 1);
    // The kind appears twice because the second token names the kill counter. The aim value is not
    // passed on; it is already worked into the heading. Whole floats are written without decimals,
    // as in "10" and "100".
    EXPECT_EQ(gSpriteShotTokens,
              (std::vector<std::string>{kind_, kind_, "10", "20.5", "3", "1.25", "0.5", "100", "-2"}));
    ASSERT_EQ(rig.session.enemies.size(), 1u);
    rig.session.enemies.front()->Die();
    EXPECT_EQ(rig.session.counters.Get(kind_), 1);

    // Aimed: the heading is the angle plus the direction to the player (straight down here).
    rig.PlacePlayer(10.0f, 300.0f);
    // The player is straight below the point, heading 1.5, so the sixth token is 1.5 + 0.25 =
    // 1.75.
    EXPECT_TRUE(enemy.FireSpriteShot(10.0f, 20.0f, 1, 0.0f, 0.25f, 0.0f, 0.0f, 0.0f));
    ASSERT_EQ(gSpriteShotTokens.size(), 9u);
    EXPECT_EQ(gSpriteShotTokens[5], "1.75");
}

TEST_F(SpawnTest, ARequestWithADelayWaitsOnTheTimelineAndNoneSpawnsWhileSpawningIsOff) {
    TestEnemy enemy;
    TokenList arguments;
    // The add calls chain and keep their order, and the event's arguments list them as text after
    // kind and counter name.
    arguments.AddFloat(0.5f).AddInt(7).AddText("tag");
    EXPECT_TRUE(enemy.SpawnAfter(30, kind_, "later", arguments));
    EXPECT_EQ(gSpriteShotsMade, 0);
    const std::vector<ScriptEvent> events = rig.session.script.Events();
    ASSERT_EQ(events.size(), 1u);
    // The delay of 30 becomes the event's time and nothing is made yet. The request waits in the
    // session's script.
    EXPECT_EQ(events[0].time, 30);
    EXPECT_EQ(events[0].arguments, (std::vector<std::string>{kind_, "later", "0.5", "7", "tag"}));

    rig.session.spawningEnabled = 0;
    // With spawning off, a direct request reports failure and the creator is not called.
    EXPECT_FALSE(enemy.Spawn(kind_, "now", arguments));
    EXPECT_FALSE(enemy.SpawnNoArgs(kind_, "now"));
    EXPECT_EQ(gSpriteShotsMade, 0);
    // The sprite shot says it fired whatever the session made of the request.
    EXPECT_TRUE(enemy.FireSpriteShot(10.0f, 20.0f, 3, -1.0f, 1.0f, 0.0f, 0.0f, 0.0f));
    // The true from the sprite shot is no proof of a spawn, so the empty enemy list is what shows
    // that none took place.
    EXPECT_TRUE(rig.session.enemies.empty());

    rig.session.spawningEnabled = 1;
    EXPECT_TRUE(enemy.SpawnNoArgs(kind_, "now"));
    // Without arguments only kind and counter name remain.
    EXPECT_EQ(gSpriteShotTokens, (std::vector<std::string>{kind_, "now"}));
}

} // namespace
