// The stage particles: the quad mesh at the scene's anchor, the view copied from the scene camera,
// spawning (ranges and the cap of 750), the alpha fading in and out round the fade line, spare
// quads collapsed, the commands, doing without the camera or its anchor, and a drawn frame.
#include "Visual/Stage/VisualParticles.h"

#include "Data/RandomGenerator.h"
#include "Data/TextIds.h"
#include "Data/TextTable.h"
#include "Graphics/CameraNode.h"
#include "Graphics/GraphicsDevice.h"
#include "Graphics/MeshNode.h"
#include "Graphics/SceneNode.h"
#include "Platform/GlDevice.h"
#include "Support/GraphicsTestFiles.h"
#include "Support/SceneTestDevice.h"

#include <gtest/gtest.h>

#include <memory>
#include <numbers>
#include <string>
#include <vector>

namespace {

// Fixture that leaves the scene to each test. Tests that need the mesh call MakeScene before Make,
// because without the named camera and its anchor Mesh() is null. A window is needed only for
// drawing, so those steps look at device.hasDevice.
class ParticlesTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(OpenSceneTestDevice(640, 480, &device));
        gEffectRandom.Seed(99);
    }
    void TearDown() override {
        // Released before the shutdown, as the particles still refer to their own camera and mesh
        // in the device.
        particles.reset();
        gGraphicsDevice.Shutdown();
    }
    // The scene camera with its anchor six units ahead, turned a quarter round its vertical axis.
    void MakeScene() {
        scene = gGraphicsDevice.GetCamera(gGraphicsDevice.CreateCamera());
        scene->SetName(Txt(txt::ParticlesCamera));
        anchor = NewNamedNode(Txt(txt::ConeAnchor), scene);
        anchor->SetPosition({0.0f, -1.0f, 6.0f});
    }
    void Make() { particles = std::make_unique<VisualParticles>(VisualScriptLine{"particles", "p"}); }
    // Like a script line, the command starts with the visual's name and the keyword comes second.
    bool Send(const std::string& keyword) { return particles->Command({"p", keyword}); }
    // A particle high above the fade line, fully in.
    static VisualParticles::Particle Steady() {
        // Angle and speed are not set here; tests whose result depends on them set them
        // themselves.
        VisualParticles::Particle p;
        p.alpha = 1.0f;
        p.radius = 1.0f;
        p.height = 100.0f;
        p.size = 4.0f;
        p.halfWidth = 0.3f;
        return p;
    }

    SceneTestDevice device;
    CameraNode* scene = nullptr;
    SceneNode* anchor = nullptr;
    std::unique_ptr<VisualParticles> particles;
};

TEST_F(ParticlesTest, TheMeshOfSevenHundredFiftyQuadsStandsAtTheAnchorUnderTheOwnCamera) {
    MakeScene();
    anchor->SetRotationAngles(0.0f, 1.0f, 0.0f);
    Make();
    EXPECT_EQ(particles->groupMask, kVisualGroupStage);
    MeshNode* mesh = particles->Mesh();
    ASSERT_NE(mesh, nullptr);
    // 750 quads of four corners each.
    EXPECT_EQ(mesh->Vertices().size(), 3000u);
    EXPECT_EQ(mesh->GetParent(), particles->OwnCamera());
    EXPECT_EQ(mesh->GetLocalPosition().y, -1.0f);
    EXPECT_EQ(mesh->GetLocalPosition().z, 6.0f);
    EXPECT_EQ(mesh->GetRotation(), anchor->GetRotation());
    // Texture corners in the order of a quad's vertices. Quad 7, vertices 28 to 31, is read to
    // show that the pattern repeats beyond the first quad.
    const float us[4] = {1.0f, 1.0f, 0.0f, 0.0f};
    const float vs[4] = {1.0f, 0.0f, 0.0f, 1.0f};
    for (int c = 0; c < 4; ++c) {
        EXPECT_EQ(mesh->Vertices()[static_cast<std::size_t>(4 * 7 + c)].u, us[c]) << c;
        EXPECT_EQ(mesh->Vertices()[static_cast<std::size_t>(4 * 7 + c)].v, vs[c]) << c;
    }
    // With all corners in one point a quad covers no area, so unused quads draw nothing.
    for (const MeshVertex& v : mesh->Vertices())
        ASSERT_TRUE(v.x == 0.0f && v.y == 0.0f && v.z == 0.0f);
}

TEST_F(ParticlesTest, TheViewFollowsTheSceneCameraWhetherOnOrOff) {
    MakeScene();
    Make();
    const plat::Matrix view = plat::mat_translation(0.5f, 2.0f, -3.0f);
    scene->SetViewMatrix(view);
    // No show command has been sent, so this one update must both copy the view and leave the list
    // empty.
    particles->Update();
    plat::Matrix copied;
    particles->OwnCamera()->GetViewMatrix(&copied);
    EXPECT_EQ(copied, view);
    EXPECT_TRUE(particles->particles.empty()) << "off: nothing spawns";
}

TEST_F(ParticlesTest, FourSpawnAFrameInTheirRangesUpToSevenHundredFifty) {
    MakeScene();
    Make();
    ASSERT_TRUE(Send(Txt(txt::VisualKeywordShow)));
    particles->Update();
    ASSERT_EQ(particles->particles.size(), 4u);
    for (const VisualParticles::Particle& p : particles->particles) {
        EXPECT_EQ(p.alpha, 0.0f);
        EXPECT_TRUE(p.angle >= 0.0f && p.angle < 6.2831855f);
        EXPECT_TRUE(p.radius >= 0.2f && p.radius < 2.0f);
        // Open below and closed above, the reverse of the other ranges.
        EXPECT_TRUE(p.height > 3.0f && p.height <= 6.0f) << p.height;
        EXPECT_TRUE(p.halfWidth >= 0.02f && p.halfWidth < 0.03f);
        EXPECT_TRUE(p.size >= 3.0f && p.size < 5.0f);
        EXPECT_TRUE(p.speed >= -0.2f && p.speed < -0.1f);
    }
    // Steady particles are far above the fade line, so none goes during the update and the count
    // measures spawning alone. Four more would make 752, so only two are added.
    particles->particles.assign(748, Steady());
    particles->Update();
    EXPECT_EQ(particles->particles.size(), 750u) << "748 at the frame's start: two more";
    particles->Update();
    EXPECT_EQ(particles->particles.size(), 750u);
}

TEST_F(ParticlesTest, AlphaGrowsAboveTheFadeLineAndFallsBelowItUntilTheParticleGoes) {
    MakeScene();
    Make();
    ASSERT_TRUE(Send(Txt(txt::VisualKeywordShow)));
    VisualParticles::Particle p = Steady();
    p.alpha = 0.0f;
    p.height = 4.0f;
    p.size = 4.0f;
    p.speed = -1.0f;
    particles->particles = {p};
    // Above the line while height - size >= -3: the updates at heights 4, 3, 2 and 1 add 0.1 each.
    for (int n = 1; n <= 4; ++n) {
        particles->Update();
        ASSERT_EQ(particles->particles.front().height, 4.0f - static_cast<float>(n));
        EXPECT_NEAR(particles->particles.front().alpha, 0.1f * static_cast<float>(n), 1e-6f) << n;
        // Each update also appends four new particles. Cutting the list to one keeps the watched
        // particle in front and the others out of the way.
        particles->particles.resize(1);
    }
    // Below it the alpha falls by 0.1 an update, and the particle goes once it is below 0.1: after
    // three or four updates, as the sums round.
    int updates = 0;
    // The watched particle is at height 0 here and sinks by 1 an update, while new ones start
    // above 3. A front height of 1 or more therefore means it has gone and a new one has moved up.
    // The limit of 10 ends the loop if it stays.
    while (particles->particles.front().height < 1.0f && updates < 10) {
        const float alpha = particles->particles.front().alpha;
        particles->Update();
        ++updates;
        if (particles->particles.front().height >= 1.0f)
            break;
        EXPECT_NEAR(particles->particles.front().alpha, alpha - 0.1f, 1e-6f);
        particles->particles.resize(1);
    }
    EXPECT_GE(updates, 3);
    EXPECT_LE(updates, 4);
}

TEST_F(ParticlesTest, LiveQuadsTakeTheirCornersAndSpareQuadsCollapse) {
    MakeScene();
    Make();
    ASSERT_TRUE(Send(Txt(txt::VisualKeywordShow)));
    VisualParticles::Particle p = Steady();
    p.angle = 0.0f;
    p.speed = -0.5f;
    particles->particles.assign(3, p);
    particles->Update();
    // A reference to the mesh's own vertices, so the second Update below is seen through it as
    // well.
    const std::vector<MeshVertex>& v = particles->Mesh()->Vertices();
    // Corner 0: angle + half width, top; corner 2: angle - half width, bottom.
    EXPECT_NEAR(v[0].x, std::sin(0.3f), 1e-6f);
    // The update moves the height from 100 to 99.5 by the speed of -0.5, and the top edge is half
    // the size, 2, above that.
    EXPECT_NEAR(v[0].y, 99.5f + 2.0f, 1e-5f);
    EXPECT_NEAR(v[0].z, std::cos(0.3f), 1e-6f);
    EXPECT_NEAR(v[2].x, -std::sin(0.3f), 1e-6f);
    EXPECT_NEAR(v[2].y, 99.5f - 2.0f, 1e-5f);
    // One particle goes: its quad is taken by the next and the third quad collapses.
    particles->particles.resize(2);
    // Alpha 0.05 is below 0.1 and the height is far under the fade line, so the next update
    // removes this particle. The other one sinks from 99.5 to 99 and takes quad 0.
    particles->particles[0].alpha = 0.05f;
    particles->particles[0].height = -100.0f;
    particles->Update();
    EXPECT_NEAR(v[0].y, 99.0f + 2.0f, 1e-5f);
    // Vertices 4 to 11 are quads 1 and 2. Only one older particle is left, and the four spawned in
    // this update have no corners in the mesh yet.
    for (int i = 4; i < 12; ++i)
        EXPECT_TRUE(v[static_cast<std::size_t>(i)].x == 0.0f && v[static_cast<std::size_t>(i)].y == 0.0f) << i;
}

TEST_F(ParticlesTest, CommandsStopResumeRaiseAndResetTheParticles) {
    MakeScene();
    Make();
    EXPECT_FALSE(particles->Command({"p"}));
    EXPECT_FALSE(Send("nosuchkeyword"));
    ASSERT_TRUE(Send(Txt(txt::RaiseParticles)));
    ASSERT_TRUE(Send(Txt(txt::RaiseParticles)));
    EXPECT_FLOAT_EQ(particles->riseRate, 0.13f) << "set, not added";
    ASSERT_TRUE(Send(Txt(txt::VisualKeywordShow)));
    particles->Update();
    EXPECT_FLOAT_EQ(particles->baseHeight, 0.13f);
    // A copy, because later updates change the list in place. Showing again after the stop must
    // keep these particles and add four, not start over.
    const std::vector<VisualParticles::Particle> before = particles->particles;
    ASSERT_TRUE(Send(Txt(txt::VisualSceneKeyStop)));
    particles->Update();
    EXPECT_EQ(particles->particles.size(), before.size()) << "stopped: frozen";
    EXPECT_EQ(particles->particles.front().alpha, before.front().alpha);
    ASSERT_TRUE(Send(Txt(txt::VisualKeywordShow)));
    particles->Update();
    EXPECT_EQ(particles->particles.size(), before.size() + 4);
    particles->Reset();
    EXPECT_FALSE(particles->on);
    EXPECT_TRUE(particles->particles.empty());
    EXPECT_EQ(particles->riseRate, 0.0f);
    // No Update follows Reset, so Reset itself has to collapse the quads.
    for (const MeshVertex& v : particles->Mesh()->Vertices())
        ASSERT_TRUE(v.x == 0.0f && v.y == 0.0f && v.z == 0.0f);
}

TEST_F(ParticlesTest, WithoutTheSceneCameraOrItsAnchorThereIsNoMeshAndNothingBreaks) {
    // First there is no camera at all, then a camera with the right name but no anchor under it.
    for (bool withCamera : {false, true}) {
        if (withCamera)
            gGraphicsDevice.GetCamera(gGraphicsDevice.CreateCamera())->SetName(Txt(txt::ParticlesCamera));
        Make();
        EXPECT_EQ(particles->Mesh(), nullptr) << withCamera;
        ASSERT_TRUE(Send(Txt(txt::VisualKeywordShow)));
        for (int f = 0; f < 50; ++f)
            EXPECT_TRUE(particles->Update());
        // 50 updates spawn at most 200; the lower bound leaves room for those that have already
        // faded out.
        EXPECT_GT(particles->particles.size(), 150u);
        particles->Reset();
        if (device.hasDevice) {
            EXPECT_TRUE(particles->Draw());
        }
        // Released here so that the next Make does not build a second one while the first still
        // exists.
        particles.reset();
    }
}

TEST_F(ParticlesTest, ADrawnFrameShowsTheQuadsAddedOverWhatIsThere) {
    if (!device.hasDevice)
        GTEST_SKIP() << "no window";
    device.opener->AddTexture(Txt(txt::ParticlesTexture), TestDds(4, 4, 1, false, 0xFFFFFFFFu));
    MakeScene();
    anchor->SetPosition({0.0f, 0.0f, 6.0f});
    Make();
    ASSERT_TRUE(Send(Txt(txt::VisualKeywordShow)));
    // One wide quad facing the camera between it and the anchor, half bright.
    VisualParticles::Particle p = Steady();
    // At angle pi and radius 1 the quad is at z = cos(pi) = -1 from the anchor, so 5 units ahead
    // of the camera and centred.
    p.angle = std::numbers::pi_v<float>;
    p.height = 0.0f;
    p.speed = 0.0f;
    // Height 0 less size 4 is -4, below the fade line at -3, so the update lowers this to 0.3
    // before the frame is drawn.
    p.alpha = 0.4f;
    particles->particles = {p};
    particles->Update();
    plat::GlDevice* dev = gGraphicsDevice.GetDevice();
    dev->BeginScene();
    // Depth 0 is the nearest value, so a quad drawn with the usual depth test would not appear.
    dev->Clear(plat::kGlClearTarget | plat::kGlClearZBuffer, 0xFF202020u, 0.0f, 0);
    particles->Draw();
    std::vector<std::uint32_t> pixels;
    dev->ReadBackBuffer(&pixels);
    dev->EndScene();
    const std::uint32_t centre = pixels[240 * 640 + 320] & 0xFFu;
    EXPECT_GT(centre, 0x20u + 0x30u) << "added onto the grey, through a depth buffer cleared to 0";
    EXPECT_EQ(pixels[10 * 640 + 10] & 0xFFu, 0x20u) << "nothing beside it";
}

} // namespace
