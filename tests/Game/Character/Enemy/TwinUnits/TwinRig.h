#pragma once
// A game for the twin-unit boss and its units: a stand-in stage timeline that records what the boss
// asks of it and reports the state, orbit and spin the test sets, whose scene is the stage camera
// with the anchor, the hub and the unit mounts on it; the boss's model with every part its shapes
// and lines read, and the units' models.
#include "Game/Character/Enemy/EnemyKindRig.h"

#include "Data/StringFormat.h"
#include "Data/TextIds.h"
#include "Game/Character/Enemy/TwinUnits/EnemyBossTwinUnitA.h"
#include "Game/Character/Enemy/TwinUnits/EnemyBossTwinUnitB.h"
#include "Game/Character/Enemy/TwinUnits/EnemyBossTwinUnits.h"
#include "Game/StageTimeline.h"
#include "Graphics/GraphicsDevice.h"
#include "Graphics/SceneNode.h"
#include "Visual/StageTimelineRig.h"
#include "Visual/Visual.h"
#include "Visual/VisualWorld.h"

#include <string>
#include <utility>
#include <vector>

class FakeTimelineRig : public Visual, public StageTimelineRig {
public:
    std::int32_t GetState() const override { return state; }
    std::int32_t GetAnchorNodeId() const override { return anchor; }
    void SetBoundNode(std::int32_t node) override { boundNode = node; }
    void SetStateFor(std::int32_t s, std::int32_t frames) override {
        state = s;
        statesFor.emplace_back(s, frames);
    }
    void SetState(std::int32_t s) override { state = s; }
    void ReverseSpin(float frames) override { SetSpinTarget(-spinTarget, frames); }
    void RestoreSpin(float frames) override { SetSpinTarget(spinHome, frames); }
    void SetRollSpeed(float speed) override { roll = speed; }
    void SetFlash(float value) override { flash = value; }
    void SetEffectLevel(float value) override { effectLevel = value; }
    void ShowUnitParts(bool first, bool visible) override { unitParts.emplace_back(first, visible); }
    void SetSpinTarget(float target, float frames) override {
        spinTarget = target;
        spinTargets.emplace_back(target, frames);
    }
    float GetOrbitAngle() const override { return orbitAngle; }
    float GetSpinSpeed() const override { return spinSpeed; }
    float GetSpinTarget() const override { return spinTarget; }
    float GetSpinHome() const override { return spinHome; }

    std::int32_t state = 0;
    std::int32_t anchor = -1;
    std::int32_t boundNode = -2;
    float orbitAngle = 0.0f;
    float spinSpeed = 0.0f;
    float spinHome = -0.006f;
    float spinTarget = -0.006f;
    float roll = -1.0f;
    float flash = 0.0f;
    float effectLevel = -1.0f;
    std::vector<std::pair<std::int32_t, std::int32_t>> statesFor;
    std::vector<std::pair<bool, bool>> unitParts;
    std::vector<std::pair<float, float>> spinTargets;
};

class TwinTest : public EnemyKindTest {
protected:
    void SetUp() override {
        EnemyKindTest::SetUp();
        SetGame(5, 1);
        unitAModel = BuildModel({{txt::BarrelBaseA, {0, 0, 0}}, {txt::BarrelTipA, {-0.5f, 0, 0}},
                                 {txt::WeakPointA, {-0.2f, 0, 0}}});
        unitBModel = BuildModel({{txt::HubNode, {0, 0, 0}}, {txt::BarrelTipB, {-0.5f, 0, 0}},
                                 {txt::WeakPointB, {-0.2f, 0, 0}}});
    }

    static void AddPart(std::int32_t parent, const std::string& name, const plat::Vec3& at) {
        const std::int32_t id = gGraphicsDevice.CreateNode();
        SceneNode* node = gGraphicsDevice.GetNode(id);
        node->SetName(name.c_str());
        node->SetPosition(at);
        node->SetParent(gGraphicsDevice.GetNode(parent), false);
    }

    // The boss's model: a blast line across the middle, two rings of struts, side nodes above and
    // below and the core's axis pointing left.
    std::int32_t BossModel() {
        const std::int32_t root = BuildModel({{txt::BlastLineStart, {0, 0, 0}},
                                              {txt::BlastLineEnd, {-0.3f, 0, 0}},
                                              {txt::CoreLinkNode, {0.3f, 0, 0}},
                                              {txt::CoreAxisFrom, {0, 0, 0}},
                                              {txt::CoreAxisTo, {-0.5f, 0, 0}}});
        for (int r = 1; r <= 2; ++r) {
            for (int b = 1; b <= 3; ++b) {
                for (int a = 1; a <= 3; ++a)
                    AddPart(root, FormatString(Txt(txt::RingStrutAFormat), r, a, b), {0.1f * b, 0.1f * a, 0.1f * r});
                for (int a = 1; a <= 6; ++a)
                    AddPart(root, FormatString(Txt(txt::RingStrutBFormat), r, a, b), {-0.1f * b, 0.1f * a, 0.1f * r});
            }
            AddPart(root, FormatString(Txt(txt::SideNodeAFormat), r), {0, r == 1 ? 0.4f : -0.4f, 0});
            AddPart(root, FormatString(Txt(txt::SideNodeBFormat), r), {0, r == 1 ? 0.5f : -0.5f, 0});
        }
        return root;
    }

    static std::string Mount(TextId format, int u, int j) { return FormatString(Txt(format), u, j); }

    // The stand-in timeline under its name, in state 0, its scene the stage camera's.
    FakeTimelineRig* AddTimeline() {
        auto* timeline = rig->AddVisual<FakeTimelineRig>(Txt(txt::StageTimelineVisualName));
        const auto* world = dynamic_cast<VisualWorld*>(gVisualManager.Find(Txt(txt::VisualNameWorld)));
        timeline->cameraIndex = world->cameraIndex;
        timeline->anchor = LaunchNode(400.0f, 240.0f);
        gGraphicsDevice.GetNode(LaunchNode(400.0f, 240.0f))->SetName(Txt(txt::HubNode));
        for (int u = 1; u <= 2; ++u) {
            for (int j = 1; j <= 3; ++j)
                gGraphicsDevice.GetNode(LaunchNode(300.0f + 20.0f * j, 100.0f * u))
                    ->SetName(Mount(txt::UnitGroupAFormat, u, j).c_str());
            for (int j = 1; j <= 6; ++j)
                gGraphicsDevice.GetNode(LaunchNode(300.0f + 20.0f * j, 100.0f * u + 50.0f))
                    ->SetName(Mount(txt::UnitGroupBFormat, u, j).c_str());
        }
        return timeline;
    }

    std::unique_ptr<EnemyBossTwinUnits> Boss() {
        return Take<EnemyBossTwinUnits>(
            CreateEnemyBossTwinUnits(Params(BossModel(), {Txt(txt::KindBossTwinUnits), "twinboss"})));
    }

    // A unit made as the boss makes it: on a mount node, of a group, at a mount index.
    template <class T>
    std::unique_ptr<T> Unit(std::int32_t model, TextId kind, TextId instance, std::int32_t mount, int group, int index) {
        return Take<T>(CharacterFactory::Create(
            {Txt(kind), Txt(instance), Txt(txt::TwinUnitTag), "twinboss", std::to_string(mount),
             std::to_string(group), std::to_string(index)},
            *RegisteredModels(kind, model)));
    }

    ModelTable* RegisteredModels(TextId kind, std::int32_t model) {
        if (rig->session.models->Find(Txt(kind)) == -1)
            RegisterModel(kind, model);
        return rig->session.models.get();
    }

    std::int32_t Counter(TextId id) const { return rig->session.counters.Get(Txt(id)); }
    std::int32_t Counter(const std::string& name) const { return rig->session.counters.Get(name); }
    void Set(TextId id, std::int32_t value) { SetCounter(Txt(id), value); }

    // Steps until the state (phase) is reached; the frames stepped, or -1 when it is not within
    // `limit` frames.
    int StepsUntil(Enemy& enemy, std::int32_t phase, int limit = 5000) {
        for (int n = 1; n <= limit && !enemy.IsDead(); ++n) {
            Step(enemy);
            if (enemy.GetState() == phase)
                return n;
        }
        return -1;
    }

    // Steps until the state frame; the state may change on the way.
    void StepTo(Enemy& enemy, std::int32_t stateFrame) {
        while (enemy.GetStateFrames() < stateFrame && !enemy.IsDead())
            Step(enemy);
    }

    std::int32_t unitAModel = -1;
    std::int32_t unitBModel = -1;
};
