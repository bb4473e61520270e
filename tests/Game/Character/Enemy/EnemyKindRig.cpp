/*
 * Sets up a small game around one enemy and collects what that enemy produces. SetUp builds the
 * device, the session rig and the world visual, in that order, and the model and node helpers then
 * need all three. Step and StepFired move launched objects out of their parents' child lists into
 * `fired`, which owns them from then on and which Bullets reads. Spawn commands take another path:
 * RecordSpawns swaps a kind's creator for a recorder that writes to a static list. TearDown undoes
 * the swaps and takes the rest down in reverse.
 */
#include "Game/Character/Enemy/EnemyKindRig.h"

#include "Data/RandomGenerator.h"
#include "Data/TextIds.h"
#include "Graphics/CameraNode.h"
#include "Graphics/GraphicsDevice.h"
#include "Graphics/SceneNode.h"
#include "Visual/VisualManager.h"
#include "Visual/VisualWorld.h"

#include <algorithm>
#include <cstdint>
#include <vector>

// Needs the world visual that SetUp registers, as the lookup result is used unchecked.
Silhouette DrawnSilhouette() {
    Visual* world = gVisualManager.Find(Txt(txt::VisualNameWorld));
    const std::vector<std::uint32_t> px = DrawTestFrame([world] { world->Draw(); });
    // The bounds start inside out, so the first lit pixel sets all four; if none is lit, right
    // stays below left and the box stays zero.
    int left = 640, right = -1, top = 480, bottom = -1;
    Silhouette s;
    for (int y = 0; y < 480; ++y) {
        for (int x = 0; x < 640; ++x) {
            // The mask drops the low three bits of each channel, so a pixel counts as black while
            // every channel is below 8: 0x070707 is skipped, 0x000800 is lit.
            if ((px[static_cast<std::size_t>(y * 640 + x)] & 0xF8F8F8u) == 0)
                continue;
            ++s.pixels;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    }
    if (right >= left) {
        s.left = left;
        s.top = top;
        // Both edges are lit pixels, hence the + 1: a single pixel at x 10 has width 1.
        s.width = right - left + 1;
        s.height = bottom - top + 1;
    }
    return s;
}

void EnemyKindTest::SetUp() {
    ASSERT_NO_FATAL_FAILURE(OpenSceneTestDevice(640, 480, &device));
    rig = std::make_unique<GameObjectRig>();
    // Each test draws the same numbers whichever tests ran before it (the rig puts the generator
    // back afterwards).
    gGameRandom.Seed(1);
    // DrawnSilhouette and LaunchNode find the visual under this name.
    ASSERT_NE(rig->AddVisual<VisualWorld>(Txt(txt::VisualNameWorld)), nullptr);
}

// The factory's creators and the recorded spawns outlive the fixture, so they are reset by hand or
// would leak into the next test. The fired objects go before the rig, and the rig before the
// device, so that each is destroyed while what it was built on still exists.
void EnemyKindTest::TearDown() {
    for (const auto& [key, creator] : replacedCreators)
        CharacterFactory::ReplaceCreator(key, creator);
    replacedCreators.clear();
    RecordedSpawns().clear();
    fired.clear();
    rig.reset();
    gGraphicsDevice.Shutdown();
}

std::int32_t EnemyKindTest::BuildStageSetModel() {
    // The fins stand 120 degrees apart round the y axis: the roots lie about 0.7 from it and the
    // tips about 2.6, as with (-1.3, -2.25) for the second tip.
    return BuildModel({{txt::StageSetGun, {0, 3.3f, 0}},
                       {txt::StageSetCore, {0, 0, 0}},
                       {txt::StageSetGlow, {0, 3.6f, 0}},
                       {txt::StageSetFinRoot1, {0.7f, -0.3f, 0}},
                       {txt::StageSetFinTip1, {2.6f, -2.0f, 0}},
                       {txt::StageSetFinRoot2, {-0.35f, -0.3f, -0.6f}},
                       {txt::StageSetFinTip2, {-1.3f, -2.0f, -2.25f}},
                       {txt::StageSetFinRoot3, {-0.35f, -0.3f, 0.6f}},
                       {txt::StageSetFinTip3, {-1.3f, -2.0f, 2.25f}}});
}

std::int32_t EnemyKindTest::BuildFighterModel() {
    return BuildModel({{txt::FighterTipA, {0, -1.2f, 0}},
                       {txt::FighterTipB, {0, 1.2f, 0}},
                       {txt::FighterTipC, {0, 0, 1.2f}},
                       {txt::FighterTipD, {0, 0, -1.2f}},
                       {txt::FighterCore, {0, 0, 0}}});
}

// The parts are all direct children of an unnamed root, whose index is returned for use as a model
// index. An empty list gives a bare root, which is enough for RecordSpawns.
std::int32_t EnemyKindTest::BuildModel(std::initializer_list<PartPlace> parts) {
    const std::int32_t root = gGraphicsDevice.CreateNode();
    for (const PartPlace& part : parts) {
        const std::int32_t id = gGraphicsDevice.CreateNode();
        SceneNode* node = gGraphicsDevice.GetNode(id);
        node->SetName(Txt(part.name));
        node->SetPosition(part.at);
        node->SetParent(gGraphicsDevice.GetNode(root), false);
    }
    return root;
}

// The kind is registered without a file, and the model already built is hung under the node the
// registry holds for it. A failed assertion leaves only this helper, not the calling test.
void EnemyKindTest::RegisterModel(TextId kindKey, std::int32_t model) {
    const std::string none = Txt(txt::ScriptNoFile);
    ASSERT_TRUE(rig->session.models->Register(Txt(kindKey), none, none));
    SceneNode* alias = gGraphicsDevice.GetNode(rig->session.models->Find(Txt(kindKey)));
    ASSERT_NE(alias, nullptr);
    gGraphicsDevice.GetNode(model)->SetParent(alias, false);
}

std::int32_t EnemyKindTest::LaunchNode(float x, float y) {
    const auto* world = dynamic_cast<VisualWorld*>(gVisualManager.Find(Txt(txt::VisualNameWorld)));
    const std::int32_t id = gGraphicsDevice.CreateNode();
    SceneNode* node = gGraphicsDevice.GetNode(id);
    // The parent comes first because a screen position only has meaning through the camera; the
    // node is then set 2.5 along z before being moved to its pixel.
    node->SetParent(gGraphicsDevice.GetCamera(world->cameraIndex), false);
    node->SetPosition({0.0f, 0.0f, 2.5f});
    node->SetScreenXY(x, y);
    return id;
}

SpawnParameters EnemyKindTest::Params(std::int32_t model, std::vector<std::string> tokens) {
    SpawnParameters params;
    params.modelIndex = model;
    params.tokens = std::move(tokens);
    return params;
}

void EnemyKindTest::SetGame(std::int32_t stage, std::int32_t difficulty) {
    rig->session.stage = stage;
    rig->session.difficulty = difficulty;
}

void EnemyKindTest::SetCounter(const std::string& name, std::int32_t value) {
    rig->session.counters.Set(name, value);
}

void EnemyKindTest::Step(Enemy& enemy) {
    enemy.Step();
    for (Character* child : enemy.Children())
        fired.emplace_back(child);
    // `fired` now owns these pointers; left in the list, they would be taken again on the next
    // step and deleted twice.
    enemy.Children().clear();
}

// The frame in which the enemy dies is counted, and one already dead gives 0. A result equal to
// `frames` does not tell whether it survived.
int EnemyKindTest::StepFor(Enemy& enemy, int frames) {
    int n = 0;
    while (n < frames && !enemy.IsDead()) {
        Step(enemy);
        ++n;
    }
    return n;
}

// In launch order, with dead bullets included. The pointers are borrowed and end with ClearFired
// or TearDown.
std::vector<EnemyBullet*> EnemyKindTest::Bullets() const {
    std::vector<EnemyBullet*> bullets;
    for (const auto& object : fired)
        if (auto* bullet = dynamic_cast<EnemyBullet*>(object.get()))
            bullets.push_back(bullet);
    return bullets;
}

void EnemyKindTest::ClearFired() {
    fired.clear();
}

std::vector<std::vector<std::string>> EnemyKindTest::ScheduledSpawns() const {
    std::vector<std::vector<std::string>> spawns;
    for (const ScriptEvent& event : rig->session.script.Events())
        spawns.push_back(event.arguments);
    return spawns;
}

void EnemyKindTest::StepFired() {
    // By index: a stepped object may add children to the list.
    for (std::size_t i = 0; i < fired.size(); ++i) {
        // Growing the list moves the owning pointers but not the objects, so this one stays valid
        // while children are appended. Those children are reached later in the same pass.
        Character* object = fired[i].get();
        // Enemies among the fired objects are left for the test to step itself.
        if (object->IsDead() || dynamic_cast<Enemy*>(object) != nullptr)
            continue;
        object->Step();
        for (Character* child : object->Children())
            fired.emplace_back(child);
        object->Children().clear();
    }
}

// Static because the recorder is a plain function handed to the factory and has no fixture to
// reach.
std::vector<std::vector<std::string>>& EnemyKindTest::RecordedSpawns() {
    static std::vector<std::vector<std::string>> spawns;
    return spawns;
}

std::vector<std::vector<std::string>> EnemyKindTest::SpawnsOf(TextId kindKey) {
    std::vector<std::vector<std::string>> out;
    for (const auto& tokens : RecordedSpawns())
        if (!tokens.empty() && tokens[0] == Txt(kindKey))
            out.push_back(tokens);
    return out;
}

namespace {

// Returning null tells the caller that no character was made, so only the command's tokens remain.
Character* RecordSpawn(const SpawnParameters& params) {
    EnemyKindTest::RecordedSpawns().push_back(params.tokens);
    return nullptr;
}

} // namespace

void EnemyKindTest::RecordSpawns(TextId kindKey) {
    if (rig->session.models->Find(Txt(kindKey)) == -1)
        RegisterModel(kindKey, BuildModel({}));
    // ReplaceCreator hands back the creator it displaced, which is kept with its key for TearDown.
    replacedCreators.emplace_back(Txt(kindKey), CharacterFactory::ReplaceCreator(Txt(kindKey), &RecordSpawn));
}
