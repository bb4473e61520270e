/*
 * Sets up the scene for battleship tests and gives them a few small helpers. SetUp builds the hull
 * model from a table of text ids, hangs the muzzle and blast nodes under its root and then places
 * the player. A test that needs a course calls MakeCourse before MoveCourse, because the second
 * finds its node through the id the first one stored. Command and SinkToEnd need neither.
 */
#include "Game/Character/Enemy/EnemyBattleshipRig.h"

#include "Data/StringFormat.h"
#include "Data/TextIds.h"
#include "Game/Character/Player.h"
#include "Graphics/GraphicsDevice.h"
#include "Graphics/SceneNode.h"

void BattleshipTest::SetUp() {
    EnemyKindTest::SetUp();
    model = BuildModel({{txt::BattleshipHullPart1, {-6, 1.6f, 0}},   {txt::BattleshipHullPart2, {-1, 2.4f, 0}},
                        {txt::BattleshipHullPart3, {4, 2.4f, 0}},    {txt::BattleshipHullPart4, {7.8f, 1.4f, 0}},
                        {txt::BattleshipHullPart5, {7.8f, -1.4f, 0}}, {txt::BattleshipHullPart6, {4, -2.4f, 0}},
                        {txt::BattleshipHullPart7, {-1, -2.4f, 0}},  {txt::BattleshipHullPart8, {-6, -1.6f, 0}},
                        {txt::BattleshipAxisPart1, {7.6f, 0, 0}},    {txt::BattleshipAxisPart2, {-8, 0, 0}},
                        {txt::BattleshipTurretPart1, {-3.5f, -1.25f, 0}},
                        {txt::BattleshipTurretPart2, {-3.5f, 1.25f, 0}},
                        {txt::BattleshipTurretPart3, {5.4f, 1, 0}},  {txt::BattleshipTurretPart4, {5.4f, -1, 0}},
                        {txt::HomingLauncherBase1, {3.6f, 0.7f, 0}}, {txt::HomingLauncherMuzzle1, {2.8f, 1.25f, 0}},
                        {txt::HomingLauncherBase2, {3.6f, -0.7f, 0}},
                        {txt::HomingLauncherMuzzle2, {2.8f, -1.25f, 0}}});
    SceneNode* root = gGraphicsDevice.GetNode(model);
    // These names are only put together at run time, so the nodes cannot be rows of the text id
    // table above.
    const auto add = [root](const std::string& name, plat::Vec3 at) {
        SceneNode* node = gGraphicsDevice.GetNode(gGraphicsDevice.CreateNode());
        node->SetName(name.c_str());
        node->SetPosition(at);
        node->SetParent(root, false);
    };
    // j starts at 1 because it goes into the node's name. The x positions come out as -4.5, -2,
    // 0.5 and 3, one pair above and below the hull for each.
    for (std::int32_t j = 1; j <= 4; ++j) {
        const float x = -4.5f + 2.5f * static_cast<float>(j - 1);
        add(FormatString(Txt(txt::BattleshipMuzzleFormatA), j), {x, 2.3f, 0});
        add(FormatString(Txt(txt::BattleshipMuzzleFormatB), j), {x, -2.3f, 0});
    }
    // Blast parts count from 0, unlike the muzzles, and run from x = -6.5 to 7.
    for (std::int32_t n = 0; n < 10; ++n)
        add(EnemyBattleship::BlastPart(n), {-6.5f + 1.5f * static_cast<float>(n), 0.3f, 0});
    rig->player->SetXY(100.0f, 240.0f);
}

void BattleshipTest::MakeCourse(float x, float y) {
    courseCamera = gGraphicsDevice.GetCamera(gGraphicsDevice.CreateCamera());
    courseCamera->SetName(Txt(txt::StageSceneCamera));
    courseNode = gGraphicsDevice.CreateNode();
    SceneNode* node = gGraphicsDevice.GetNode(courseNode);
    node->SetName("course");
    node->SetParent(courseCamera, false);
    node->SetPosition({0.0f, 0.0f, 2.5f});
    node->SetUniformScale(0.1f);
    // Must come after courseNode is set, since MoveCourse looks the node up by that id.
    MoveCourse(x, y);
}

void BattleshipTest::MoveCourse(float x, float y) {
    gGraphicsDevice.GetNode(courseNode)->SetScreenXY(x, y);
}

// Command(kind, {"1"}) gives the kind's text, "ship" and "1", so the arguments in more start at
// the third token.
std::vector<std::string> BattleshipTest::Command(TextId kind, std::vector<std::string> more) const {
    std::vector<std::string> tokens = {Txt(kind), "ship"};
    tokens.insert(tokens.end(), more.begin(), more.end());
    return tokens;
}

// The limit is 1000 frames, so a return of 1000 can mean that the ship was still there.
int BattleshipTest::SinkToEnd(EnemyBattleship& ship) {
    return StepFor(ship, 1000);
}
