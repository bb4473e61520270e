#pragma once
// A game for the formation boss and its units: a stand-in turntable whose seats are nodes of the
// stage camera on a row across the field and whose four models carry the shield edges, unit models
// with the parts the classes read, and helpers to make a unit from its spawn command.
#include "Game/Character/Enemy/EnemyKindRig.h"
#include "Game/Character/Enemy/Formation/EnemyFormationLeader.h"

#include "Data/TextIds.h"
#include "Graphics/GraphicsDevice.h"
#include "Graphics/SceneNode.h"
#include "Visual/Stage/FormationSeats.h"
#include "Visual/Visual.h"

#include <array>
#include <string>
#include <vector>

class FakeTurntable : public Visual, public FormationSeats {
public:
    std::int32_t GetModelNode(std::int32_t index) const override {
        if (index == -1)
            return root;
        return index >= 0 && index < 4 ? models[static_cast<std::size_t>(index)] : 0;
    }
    std::int32_t GetSeatNode(std::int32_t index) const override {
        return index >= 0 && index < 19 ? seats[static_cast<std::size_t>(index)] : -1;
    }
    void HideSeat(std::int32_t index) override { hidden.push_back(index); }
    void StartTurn() override { ++turns; }
    void Prepare(bool withoutLastWave) override { prepared.push_back(withoutLastWave); }
    void BreakApart() override { ++breaks; }

    std::int32_t root = -1;
    std::array<std::int32_t, 4> models{};
    std::array<std::int32_t, 19> seats{};
    std::vector<std::int32_t> hidden;
    std::vector<bool> prepared;
    std::int32_t turns = 0;
    std::int32_t breaks = 0;
};

class FormationTest : public EnemyKindTest {
protected:
    void SetUp() override {
        EnemyKindTest::SetUp();
        unitModel = BuildModel({{txt::CorePart, {0, 0, 0}},
                                {txt::MuzzlePart, {-0.5f, 0, 0}},
                                {txt::LauncherHitA, {0, 0.5f, 0}},
                                {txt::LauncherHitB, {0, -0.5f, 0}},
                                {txt::LaunchPort, {-0.5f, 0, 0}},
                                {txt::LauncherSmokeA, {0, 0.3f, 0}},
                                {txt::LauncherSmokeB, {0, -0.3f, 0}},
                                {txt::GuardCore, {0, 0, 0}},
                                {txt::GuardBeamStart, {-0.5f, 0, 0}},
                                {txt::GuardBeamEnd, {-1.0f, 0, 0}},
                                {txt::BarrelTipA, {-0.6f, 0, 0}},
                                {txt::BarrelBaseA, {-0.3f, 0, 0}},
                                {txt::BeamerChargePart, {-0.4f, 0, 0}},
                                {txt::LeaderHub, {0, 0, 0}},
                                {txt::LeaderMuzzle, {-0.6f, 0, 0}}});
        // The leader's chain runs down the screen; its joints sit beside the links.
        SceneNode* root = gGraphicsDevice.GetNode(unitModel);
        for (int i = 0; i < 5; ++i) {
            AddPart(root, EnemyFormationLeader::Link(i), {0.0f, 0.4f - 0.2f * static_cast<float>(i), 0.0f});
            AddPart(root, EnemyFormationLeader::Joint(i), {0.05f, 0.4f - 0.2f * static_cast<float>(i), 0.0f});
        }
        for (TextId kind : {txt::KindFormationFighter, txt::KindFormationLauncher, txt::KindFormationGuard,
                            txt::KindFormationBeamer, txt::KindFormationLeader})
            RegisterModel(kind, gGraphicsDevice.InstantiateNodeTree(root));
    }

    void AddPart(SceneNode* root, const std::string& name, const plat::Vec3& at) {
        const std::int32_t id = gGraphicsDevice.CreateNode();
        SceneNode* node = gGraphicsDevice.GetNode(id);
        node->SetName(name.c_str());
        node->SetPosition(at);
        node->SetParent(root, false);
    }

    // The stand-in turntable under its name: seats on a row at y 240, the models with their shield
    // edges and, on the root, the wreck points.
    FakeTurntable* AddTurntable() {
        auto* table = rig->AddVisual<FakeTurntable>(Txt(txt::FormationTurntable));
        table->root = LaunchNode(320.0f, 240.0f);
        SceneNode* rootNode = gGraphicsDevice.GetNode(table->root);
        AddPart(rootNode, Txt(txt::WreckOrigin), {0, 0, 0});
        AddPart(rootNode, Txt(txt::WreckEdgeU), {1, 0, 0});
        AddPart(rootNode, Txt(txt::WreckEdgeV), {0, 1, 0});
        for (std::size_t i = 0; i < 4; ++i) {
            table->models[i] = LaunchNode(400.0f + 40.0f * static_cast<float>(i), 240.0f);
            SceneNode* model = gGraphicsDevice.GetNode(table->models[i]);
            AddPart(model, Txt(txt::ShieldEdgeA), {0, 0.3f, 0});
            AddPart(model, Txt(txt::ShieldEdgeB), {0, -0.3f, 0});
        }
        for (std::size_t i = 0; i < 19; ++i)
            table->seats[i] = LaunchNode(420.0f + 10.0f * static_cast<float>(i), 100.0f + 15.0f * static_cast<float>(i));
        return table;
    }

    // A unit made from its spawn command tokens 2 on (the display name first).
    template <class T> std::unique_ptr<T> Unit(TextId kind, const std::string& instance, std::vector<std::string> args) {
        std::vector<std::string> tokens = {Txt(kind), instance};
        tokens.insert(tokens.end(), args.begin(), args.end());
        return Take<T>(CharacterFactory::Create(tokens, *rig->session.models));
    }

    std::int32_t unitModel = -1;
};
