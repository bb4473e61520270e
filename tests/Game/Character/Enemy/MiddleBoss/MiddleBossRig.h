/*
 * Prepares a fixture whose SetUp runs the base setup first, then builds a small tree of named
 * nodes and registers it last, once the tree is complete. Seven parts get fixed positions; sixteen
 * more are created one by one and hung under the root. The tree's id stays in a member for the
 * tests.
 */
#pragma once
// The middle boss's stand-in model for its kinds' tests: the hit segments' parts, the eight guns
// and the eight blast points, registered under the kind key.
#include "Game/Character/Enemy/EnemyKindRig.h"
#include "Game/Character/Enemy/MiddleBoss/EnemyMiddleBoss.h"

#include "Data/TextIds.h"
#include "Graphics/GraphicsDevice.h"
#include "Graphics/SceneNode.h"

#include <cmath>

class MiddleBossModelTest : public EnemyKindTest {
protected:
    void SetUp() override {
        EnemyKindTest::SetUp();
        model = BuildModel({{txt::MiddleBossPartA, {0, 4, 0}},
                            {txt::MiddleBossPartB, {0, -4, 0}},
                            {txt::MiddleBossHub, {0, 0, 0}},
                            {txt::MiddleBossArmA, {4, 0, 0}},
                            {txt::MiddleBossArmB, {0, 0, 4}},
                            {txt::MiddleBossArmC, {-4, 0, 0}},
                            {txt::MiddleBossArmD, {0, 0, -4}}});
        SceneNode* root = gGraphicsDevice.GetNode(model);
        for (std::int32_t n = 1; n <= 8; ++n) {
            // Steps of 0.785 radians are just under 45 degrees, so n = 1 to 8 go once round a
            // circle of radius 3. Both parts of one n share a spot, for n = 2 about (0, 3, 0).
            const float a = static_cast<float>(n) * 0.785f;
            for (const std::string& name :
                 {EnemyMiddleBossForm::GunPart(n), EnemyMiddleBossForm::BlastPart(n)}) {
                const std::int32_t id = gGraphicsDevice.CreateNode();
                SceneNode* node = gGraphicsDevice.GetNode(id);
                node->SetName(name.c_str());
                node->SetPosition({3.0f * std::cos(a), 3.0f * std::sin(a), 0.0f});
                node->SetParent(root, false);
            }
        }
        RegisterModel(txt::KindMiddleBoss, model);
    }
    std::int32_t model = -1;
};
