// The particle-trail boss with the shipped stage-1 scene and its shipped model: its entry keeps it
// inside the stage camera's reach, and once it has arrived it is in the field at a size a player
// reads as a boss.
#include "Game/Character/Enemy/EnemyBossParticleTrail.h"

#include "Game/Character/Enemy/EnemyKindRig.h"

#include "Data/TextIds.h"
#include "Graphics/CameraNode.h"
#include "Graphics/SceneNode.h"
#include "Visual/VisualScene.h"
#include "Support/ShippedData.h"

#include <algorithm>
#include <cmath>

namespace {

using Boss = EnemyBossParticleTrail;

// The stage script plays the scene view from this time when it spawns the boss, one frame's time
// per frame.
constexpr float kSceneTimeAtSpawn = 80.0f;
constexpr float kSceneStep = 0.016667f;
// Depth units per view unit at the player's plane, and the stage camera's far plane.
constexpr float kDepthScale = 231.76097f;
constexpr float kFarPlane = 200.0f;

struct ScreenBox {
    float left = 1e9f;
    float top = 1e9f;
    float right = -1e9f;
    float bottom = -1e9f;
    float Width() const { return right - left; }
    float Height() const { return bottom - top; }
};

class BossParticleTrailStageTest : public EnemyKindTest {
protected:
    void SetUp() override {
        SKIP_WITHOUT_SHIPPED_DATA(ShippedNeeds::Archives);
        EnemyKindTest::SetUp();
        const int index = gGraphicsDevice.LoadScene("data\\scene\\stage1.lws", "data\\scene");
        ASSERT_GE(index, 0);
        scene = gGraphicsDevice.GetCamera(index);
        ASSERT_EQ(gGraphicsDevice.FindCamera(Txt(txt::StageOneCamera)), scene);
        ASSERT_TRUE(rig->session.models->Register(Txt(txt::KindBossParticleTrail),
                                                  "data\\model\\bossparticletrail.lws", Txt(txt::ScriptNoFile)));
        view = rig->AddVisual<VisualScene>(Txt(txt::PlayerSceneView1), std::make_unique<VisualScene>(VisualScriptLine{}));
        ASSERT_NE(view, nullptr);
    }
    void TearDown() override {
        if (scene != nullptr)
            gGraphicsDevice.DestroyNodeTree(scene);
        EnemyKindTest::TearDown();
    }
    // The scene view's time and the scene it shows, as the view's update moves them.
    void SetSceneTime(float time) {
        view->time = time;
        scene->SetTime(time);
    }
    std::unique_ptr<Boss> Spawn() {
        SetGame(0, 3);
        SetSceneTime(kSceneTimeAtSpawn);
        const std::int32_t model = rig->session.models->Find(Txt(txt::KindBossParticleTrail));
        return Take<Boss>(CreateEnemyBossParticleTrail(Params(model, {Txt(txt::KindBossParticleTrail), "boss"})));
    }
    // The screen box of the hull's corner parts.
    static ScreenBox HullBox(Boss& boss) {
        ScreenBox box;
        for (std::int32_t n = 1; n <= 11; ++n) {
            float x = 0.0f;
            float y = 0.0f;
            if (!boss.GetPartXY(Boss::HullPart(n), &x, &y))
                continue;
            box.left = std::min(box.left, x);
            box.right = std::max(box.right, x);
            box.top = std::min(box.top, y);
            box.bottom = std::max(box.bottom, y);
        }
        return box;
    }

    CameraNode* scene = nullptr;
    VisualScene* view = nullptr;
};

TEST_F(BossParticleTrailStageTest, TheEntryStaysWithinTheCamerasReachAndTheArrivalIsInTheFieldAtABossesSize) {
    auto boss = Spawn();
    ASSERT_NE(boss, nullptr);
    float time = kSceneTimeAtSpawn;
    int frames = 0;
    for (; boss->GetState() == Boss::kEntry && frames < 1000; ++frames) {
        time += kSceneStep;
        SetSceneTime(time);
        Step(*boss);
        const float viewDepth = boss->GetZ() / kDepthScale + 2.5f;
        ASSERT_GT(viewDepth, 0.5f) << "frame " << frames;
        ASSERT_LT(viewDepth, kFarPlane) << "frame " << frames;
    }
    ASSERT_EQ(boss->GetState(), Boss::kArrival);
    // The takeover: where the scene put it, in the field and close to the player's plane.
    EXPECT_GT(boss->GetX(), 320.0f);
    EXPECT_LT(boss->GetX(), 600.0f);
    EXPECT_GT(boss->GetY(), 100.0f);
    EXPECT_LT(boss->GetY(), 380.0f);
    EXPECT_LT(std::fabs(boss->GetDepthBase()), 120.0f);
    while (boss->GetState() == Boss::kArrival && frames < 2000) {
        SetSceneTime(time += kSceneStep);
        Step(*boss);
        ++frames;
    }
    ASSERT_EQ(boss->GetState(), Boss::kCycleStart);
    EXPECT_NEAR(boss->GetX(), 540.0f, 0.01f);
    EXPECT_NEAR(boss->GetY(), 240.0f, 0.01f);
    const ScreenBox box = HullBox(*boss);
    // Not a speck and not a wall: it spans a fifth to a half of the field's width.
    EXPECT_GT(box.Width(), 128.0f);
    EXPECT_LT(box.Width(), 320.0f);
    EXPECT_GT(box.Height(), 40.0f);
    EXPECT_LT(box.Height(), 240.0f);
    // Its centre is in the field.
    const float cx = (box.left + box.right) * 0.5f;
    const float cy = (box.top + box.bottom) * 0.5f;
    EXPECT_GT(cx, 0.0f);
    EXPECT_LT(cx, 640.0f);
    EXPECT_GT(cy, 0.0f);
    EXPECT_LT(cy, 480.0f);
}

} // namespace
