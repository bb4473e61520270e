// The shipped models of the kinds whose size was mended, flown by their classes: what each draws
// on the 640 x 480 field stays near its hit shapes, so that shots do not pass through what looks
// like the ship, and leaves the field readable.
#include "Game/Character/Enemy/EnemyHeavyLauncher.h"
#include "Game/Character/Enemy/EnemyMothership.h"
#include "Game/Character/Enemy/EnemySniper.h"
#include "Game/Character/Enemy/EnemyStriker.h"

#include "Game/Character/Enemy/EnemyKindRig.h"

#include "Data/TextIds.h"
#include "Graphics/CameraNode.h"
#include "Graphics/GraphicsDevice.h"
#include "Graphics/SceneNode.h"
#include "Support/ShippedData.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace {

enum class Kind { StrikerEntering, StrikerSwinging, Sniper, MothershipCrossing, MothershipRiding };

struct SizeCase {
    const char* label;
    Kind kind;
    const char* model;
    // Frames flown before the measured ones, while it is off the field.
    int leadIn;
    int frames;
    // The most the drawn box may reach across and down, in pixels.
    int widest;
    int tallest;
    // The most the drawn box may stand out of the hit shapes' box on each side, in pixels.
    int beyondHit;
};

class ShippedSizeTest : public EnemyKindTest {
protected:
    std::unique_ptr<Enemy> Make(Kind kind, std::int32_t model) {
        switch (kind) {
        case Kind::StrikerEntering:
        case Kind::StrikerSwinging:
            SetGame(2, 3);
            return Take<Enemy>(EnemyStriker::Create(Params(
                model, {Txt(txt::KindStriker), "striker", kind == Kind::StrikerEntering ? "0" : "1", "300"})));
        case Kind::Sniper:
            SetGame(5, 1);
            SetCounter(Txt(txt::SniperCount), 1);
            // Far from the player, so that it rises and waits.
            rig->PlacePlayer(20.0f, 20.0f);
            return Take<Enemy>(EnemySniper::Create(Params(model, {Txt(txt::KindSniper), "sniper"})));
        case Kind::MothershipCrossing:
        case Kind::MothershipRiding:
            return Mothership(kind == Kind::MothershipRiding, model);
        }
        return nullptr;
    }

    // A mothership on the first bay of the shipped launcher, the launcher hidden so that the box is
    // the pod's alone: the crossing class at its scale of 4, or the riding one, which leaves its
    // anchor at once and comes in to the player's plane at its scale of 6.
    std::unique_ptr<Enemy> Mothership(bool riding, std::int32_t model) {
        SetGame(4, 2);
        if (!recording) {
            RecordSpawns(txt::KindMothership);
            RecordSpawns(txt::KindBeamFrigate);
            recording = true;
        }
        RecordedSpawns().clear();
        launcherModel = gGraphicsDevice.LoadModel("data\\model\\heavylauncher.lws", "");
        if (riding) {
            anchorCamera = gGraphicsDevice.GetCamera(gGraphicsDevice.CreateCamera());
            anchorCamera->SetName(Txt(txt::LauncherAnchorCamera));
            SceneNode* anchor = gGraphicsDevice.GetNode(gGraphicsDevice.CreateNode());
            anchor->SetName(Txt(txt::LauncherAnchorNode));
            anchor->SetParent(anchorCamera, false);
            anchor->SetPosition({3.0f, 1.5f, 20.0f});
            anchor->SetUniformScale(2.1f);
            anchorCamera->SetTime(40.0f);
        }
        const std::string name = riding ? Txt(txt::HeavyLauncherRidingName) : std::string("crossing");
        std::vector<std::string> tokens = {Txt(txt::KindHeavyLauncher), name};
        if (!riding)
            tokens.emplace_back("150");
        carrier = Take<Enemy>(CreateEnemyHeavyLauncher(Params(launcherModel, tokens)));
        if (carrier == nullptr || RecordedSpawns().empty())
            return nullptr;
        gGraphicsDevice.GetNode(carrier->GetNodeId())->SetVisible(false);
        return Take<Enemy>(EnemyMothership::Create(Params(model, RecordedSpawns().front())));
    }

    // The launcher goes before the device it was drawn with, should a case stop half way.
    void TearDown() override {
        EndCase();
        EnemyKindTest::TearDown();
    }

    void StepWithCarrier(Enemy& enemy) {
        if (carrier != nullptr)
            Step(*carrier);
        Step(enemy);
    }

    void EndCase() {
        carrier.reset();
        if (anchorCamera != nullptr)
            gGraphicsDevice.DestroyNodeTree(anchorCamera);
        anchorCamera = nullptr;
        if (launcherModel >= 0)
            gGraphicsDevice.DestroyNodeTree(gGraphicsDevice.GetNode(launcherModel));
        launcherModel = -1;
    }

    std::unique_ptr<Enemy> carrier;
    CameraNode* anchorCamera = nullptr;
    std::int32_t launcherModel = -1;
    bool recording = false;
};

TEST_F(ShippedSizeTest, EachShippedModelDrawsNearItsHitShapes) {
    SKIP_WITHOUT_SHIPPED_DATA(ShippedNeeds::ArchivesAndWindow);
    if (!device.hasDevice)
        GTEST_SKIP() << "no device";
    const SizeCase cases[] = {
        {"striker entering", Kind::StrikerEntering, "data\\model\\striker.lws", 0, 400, 140, 70, 12},
        {"striker swinging", Kind::StrikerSwinging, "data\\model\\striker.lws", 0, 400, 140, 70, 12},
        {"sniper", Kind::Sniper, "data\\model\\sniper.lws", 0, 200, 70, 70, 12},
        // The pods stand some 85 pixels apart on the riding launcher's bays and 55 on the crossing
        // one's; each must fit its place there and be covered by its circle.
        {"mothership crossing", Kind::MothershipCrossing, "data\\model\\mothership.lws", 360, 400, 60, 60, 12},
        {"mothership riding", Kind::MothershipRiding, "data\\model\\mothership.lws", 980, 500, 90, 90, 12},
    };
    for (const SizeCase& c : cases) {
        const std::int32_t shipped = gGraphicsDevice.LoadModel(c.model, "");
        ASSERT_NE(gGraphicsDevice.GetNode(shipped), nullptr) << c.label;
        std::unique_ptr<Enemy> enemy = Make(c.kind, shipped);
        ASSERT_NE(enemy, nullptr) << c.label;
        for (int f = 0; f < c.leadIn && !enemy->IsDead(); ++f)
            StepWithCarrier(*enemy);
        Silhouette most;
        int hitFrames = 0;
        int mostBeyond = 0;
        for (int f = 0; f < c.frames && !enemy->IsDead(); ++f) {
            StepWithCarrier(*enemy);
            if (f % 2 != 0)
                continue;
            const Silhouette s = DrawnSilhouette();
            // Partly off the field it cannot be measured whole.
            if (s.width == 0 || s.left == 0 || s.top == 0 || s.left + s.width == 640 || s.top + s.height == 480)
                continue;
            most.width = std::max(most.width, s.width);
            most.height = std::max(most.height, s.height);
            const HitBounds& hit = enemy->GetHitArea().Bounds();
            if (enemy->GetHitArea().Shapes().empty() || !(hit.minX <= hit.maxX))
                continue;
            ++hitFrames;
            // The drawn box is read top down, the hit box in field pixels: both run down the screen.
            const int beyond = std::max({static_cast<int>(hit.minX) - s.left, static_cast<int>(hit.minY) - s.top,
                                         s.left + s.width - 1 - static_cast<int>(hit.maxX),
                                         s.top + s.height - 1 - static_cast<int>(hit.maxY)});
            mostBeyond = std::max(mostBeyond, beyond);
        }
        EXPECT_GT(most.width, 10) << c.label;
        EXPECT_GT(hitFrames, 0) << c.label;
        EXPECT_LE(most.width, c.widest) << c.label;
        EXPECT_LE(most.height, c.tallest) << c.label;
        EXPECT_LE(mostBeyond, c.beyondHit) << c.label;
        enemy.reset();
        EndCase();
        gGraphicsDevice.DestroyNodeTree(gGraphicsDevice.GetNode(shipped));
    }
}

} // namespace
