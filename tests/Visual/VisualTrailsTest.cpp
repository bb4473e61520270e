/*
 * Drives the particle layer without a window, reading its emitters and particles directly.
 * AddTrail stores a description in a slot and returns the slot as a handle; Update then reads the
 * emitter's nodes, emits, and ages the particles, and QueueBillboards turns them into billboards
 * on the layer's own camera. Continuous emitters live until they are removed, while bursts emit
 * once and free their slot themselves. The fixture seeds the effect generator, so that runs repeat
 * and a test can replay the draws, and it checks that the game's generator is left alone.
 */
#include "Visual/VisualTrails.h"

#include "Data/RandomGenerator.h"
#include "Data/TextIds.h"
#include "Data/TextTable.h"
#include "Graphics/CameraNode.h"
#include "Graphics/GraphicsDevice.h"
#include "Graphics/SceneNode.h"
#include "Visual/VisualCamera.h"
#include "Visual/VisualManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <set>
#include <vector>

namespace {

constexpr float kPi = 3.14159265358979f;

float Length(const plat::Vec3& v) {
    return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}

void ExpectNear(const plat::Vec3& a, const plat::Vec3& b, float tolerance = 1e-5f) {
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

// The count means two things: for the continuous modes it is the chance in percent of a new
// particle each frame, for the bursts the number of particles. Fields not set here keep their
// defaults, such as no nodes and a spread of 100.
TrailElementParams Params(std::int32_t mode, std::int32_t count, std::int32_t life) {
    TrailElementParams p;
    p.mode = mode;
    p.count = count;
    p.life = life;
    return p;
}

// The layer on the device's registries without a window; nodes hang under a scene camera of
// their own, whose space is the world the trails read.
class VisualTrailsTest : public ::testing::Test {
protected:
    void SetUp() override {
        gEffectRandom.Seed(77u);
        // Noted before the layer is constructed, so that draws made by its constructor would be
        // noticed too.
        gameDraws = gGameRandom.GetDrawCount();
        trails = std::make_unique<VisualTrails>();
        // The device owns this camera; the pointer is good until TearDown shuts the device down.
        scene = gGraphicsDevice.GetCamera(gGraphicsDevice.CreateCamera());
    }
    void TearDown() override {
        // The layer goes before the device whose registries hold its camera, and before the count
        // is compared, so its destructor is covered as well.
        trails.reset();
        gGraphicsDevice.Shutdown();
        EXPECT_EQ(gGameRandom.GetDrawCount(), gameDraws) << "looks must never draw from the game's generator";
    }
    // Returns the id, since emitters refer to nodes by id and use -1 for none. The position is set
    // after the parent and so is relative to the scene camera.
    int NodeAt(const plat::Vec3& p) {
        const int id = gGraphicsDevice.CreateNode();
        gGraphicsDevice.GetNode(id)->SetParent(scene, false);
        gGraphicsDevice.GetNode(id)->SetPosition(p);
        return id;
    }
    // The handle must be alive, as GetElement gives null for an empty slot. The reference points
    // into the layer: fetch it again after an Update, which adds and removes particles.
    const std::vector<VisualTrails::Particle>& Particles(std::int32_t handle) {
        return trails->GetElement(handle)->particles;
    }
    void Updates(int n) {
        for (int i = 0; i < n; ++i)
            trails->Update();
    }

    std::unique_ptr<VisualTrails> trails;
    CameraNode* scene = nullptr;
    std::uint32_t gameDraws = 0;
};

TEST_F(VisualTrailsTest, StartsInTheInGameGroupWithItsOwnCamera) {
    EXPECT_EQ(trails->groupMask, kVisualGroupInGame);
    EXPECT_NE(trails->GetOwnCamera(), nullptr);
    // No slot has been given back yet, so the hint points nowhere and the first emitter is
    // appended.
    EXPECT_EQ(trails->freeHint, -1);
    TrailElementParams p;
    EXPECT_EQ(p.mode, kTrailGather);
    EXPECT_EQ(p.nodeA, -1);
    EXPECT_EQ(p.nodeB, -1);
    EXPECT_FLOAT_EQ(p.spread, 100.0f);
    EXPECT_EQ(p.count, 30);
    EXPECT_EQ(p.life, 60);
    EXPECT_EQ(p.colour, 0xFFFFFFFFu);
    EXPECT_EQ(p.primaryTechnique, 1);
}

TEST_F(VisualTrailsTest, HandlesReuseTheRemovedSlotThenTheLowestThenAppend) {
    // A chance of 0 keeps the emitters free of particles; only the slots matter here.
    const TrailElementParams p = Params(kTrailTrail, 0, 10);
    EXPECT_EQ(trails->AddTrail(&p), 0);
    EXPECT_EQ(trails->AddTrail(&p), 1);
    EXPECT_EQ(trails->AddTrail(&p), 2);
    EXPECT_EQ(trails->AddTrail(&p), 3);
    trails->RemoveTrail(1);
    EXPECT_EQ(trails->GetElement(1), nullptr);
    EXPECT_EQ(trails->AddTrail(&p), 1) << "the slot just removed";
    // The hint holds one slot, so removing 2 replaces the 0 noted just before. Slot 2 is reused
    // through the hint, 0 is then found by searching from the bottom, and with no gap left the
    // next handle is 4.
    trails->RemoveTrail(0);
    trails->RemoveTrail(2);
    EXPECT_EQ(trails->AddTrail(&p), 2) << "the slot removed last";
    EXPECT_EQ(trails->AddTrail(&p), 0) << "the lowest free slot";
    EXPECT_EQ(trails->AddTrail(&p), 4) << "appended";
    // After a reset the hint is slot 0, which is taken: the lowest free slot wins.
    trails->RemoveTrail(3);
    trails->Reset();
    EXPECT_EQ(trails->AddTrail(&p), 3);
    // A missing description takes no slot. Handles 0 to 4 are now in use, so the loop below tries
    // one below the range, the first past its end and one far beyond.
    EXPECT_EQ(trails->AddTrail(nullptr), -1);
    // Operations on empty or unknown handles do nothing.
    for (std::int32_t h : {-1, 5, 1000}) {
        trails->RemoveTrail(h);
        trails->EndTrail(h);
        trails->SetTrail(h, &p);
        // Filled with sevens beforehand, to show that GetTrail leaves the output as it was when
        // the handle is empty.
        TrailElementParams out = Params(kTrailGather, 7, 7);
        trails->GetTrail(&out, h);
        EXPECT_EQ(out.count, 7);
    }
}

TEST_F(VisualTrailsTest, HandlesAreNeverSharedWhileAlive) {
    std::set<std::int32_t> alive;
    const TrailElementParams continuous = Params(kTrailTrail, 50, 5);
    // A burst frees its slot without RemoveTrail, so its handle may come back at any time. That is
    // why burst handles are not put in the set of living ones, only compared with it.
    const TrailElementParams burst = Params(kTrailPointBurst, 2, 3);
    RandomGenerator pick;
    // A generator of its own with a fixed seed picks the steps, so the sequence repeats and does
    // not depend on how much the particles draw.
    pick.Seed(5u);
    std::vector<std::int32_t> bursts;
    for (int step = 0; step < 400; ++step) {
        // The bound is included, giving 0 to 3; that is also why the index below uses the size
        // less one. A removal picked while nothing is alive falls through to the last branch and
        // becomes an update.
        const int what = pick.NextUpTo(3);
        if (what == 0) {
            const std::int32_t h = trails->AddTrail(&continuous);
            ASSERT_TRUE(alive.insert(h).second) << "handle " << h << " given twice";
        } else if (what == 1 && !alive.empty()) {
            auto it = alive.begin();
            std::advance(it, pick.NextUpTo(static_cast<int>(alive.size()) - 1));
            trails->RemoveTrail(*it);
            alive.erase(it);
        } else if (what == 2) {
            const std::int32_t h = trails->AddTrail(&burst);
            ASSERT_EQ(alive.count(h), 0u) << "handle " << h << " of a living emitter";
        } else {
            trails->Update();
        }
        // Checked after every step, so that an expiring burst which cleared the wrong slot would
        // be caught at once.
        for (std::int32_t h : alive)
            ASSERT_NE(trails->GetElement(h), nullptr);
    }
}

TEST_F(VisualTrailsTest, ContinuousEmittersEmitByTheirChanceUntilEnded) {
    // At 100 percent there is exactly one new particle per update, at 0 none. The life of 50 is
    // longer than the 15 updates that follow, so nothing expires before the counts are compared.
    const TrailElementParams always = Params(kTrailTrail, 100, 50);
    const TrailElementParams never = Params(kTrailGather, 0, 50);
    const std::int32_t a = trails->AddTrail(&always);
    const std::int32_t b = trails->AddTrail(&never);
    Updates(10);
    EXPECT_EQ(Particles(a).size(), 10u);
    EXPECT_TRUE(Particles(b).empty());
    trails->EndTrail(a);
    Updates(5);
    EXPECT_EQ(Particles(a).size(), 10u) << "ended: no more particles";
    // The last particle was born on update 10 and lives 50 frames, so by update 115 all are gone
    // while the emitter itself still holds its slot.
    Updates(100);
    ASSERT_NE(trails->GetElement(a), nullptr) << "an ended continuous emitter stays until removed";
    EXPECT_TRUE(Particles(a).empty());
}

TEST_F(VisualTrailsTest, BurstsEmitOnceAndDieAfterTheirLife) {
    struct Case {
        std::int32_t mode;
        std::int32_t count;
    };
    // The point burst with no particles shows that the slot is held for the whole life of 5
    // frames, even with nothing in it to draw.
    for (const Case c : {Case{kTrailPointBurst, 0}, Case{kTrailRingBurst, 6}, Case{kTrailLineBurst, 3}}) {
        const TrailElementParams p = Params(c.mode, c.count, 5);
        const std::int32_t h = trails->AddTrail(&p);
        trails->Update();
        ASSERT_NE(trails->GetElement(h), nullptr);
        EXPECT_EQ(Particles(h).size(), static_cast<std::size_t>(c.count)) << c.mode;
        Updates(3);
        ASSERT_NE(trails->GetElement(h), nullptr) << "alive at frame 4 of 5";
        EXPECT_EQ(Particles(h).size(), static_cast<std::size_t>(c.count));
        trails->Update();
        EXPECT_EQ(trails->GetElement(h), nullptr) << "gone on its fifth frame";
    }
}

TEST_F(VisualTrailsTest, AnUnknownModeDoesNothingAndStays) {
    // In a known mode a count of 100 would emit at once, and a burst with a life of 1 would soon
    // be gone. Here even the random draw for the emission chance is not made.
    const TrailElementParams p = Params(9, 100, 1);
    const std::int32_t h = trails->AddTrail(&p);
    const std::uint32_t draws = gEffectRandom.GetDrawCount();
    Updates(20);
    ASSERT_NE(trails->GetElement(h), nullptr);
    EXPECT_TRUE(Particles(h).empty());
    EXPECT_EQ(gEffectRandom.GetDrawCount(), draws);
}

// Particles take the cell, then theta, then phi from the effect generator.
TEST_F(VisualTrailsTest, GatherWithoutASecondNodeStartsARandomStepFromTheAnchorAndGathersIn) {
    TrailElementParams p = Params(kTrailGather, 100, 10);
    p.nodeA = NodeAt({1.0f, 2.0f, 3.0f});
    p.spread = 250.0f;
    const std::int32_t h = trails->AddTrail(&p);
    // A copy taken before the update, from which the test repeats the same draws in the same
    // order. One draw more or less in the emitter would shift every value after it.
    RandomGenerator r = gEffectRandom;
    trails->Update();
    ASSERT_EQ(Particles(h).size(), 1u);
    // Copied rather than referenced, because later updates change the list.
    const VisualTrails::Particle q = Particles(h)[0];
    r.NextInt(0, 99); // the emission chance
    EXPECT_EQ(q.cell, r.NextInt(0, 3));
    const float theta = r.NextFloat(0.0f, 2.0f * kPi);
    const float phi = r.NextFloat(-kPi, kPi);
    // The two angles give a point on the unit sphere, which is then scaled: 250 x 0.002 = 0.5.
    ExpectNear(q.offset,
               plat::Vec3{std::cos(phi) * std::cos(theta), std::cos(phi) * std::sin(theta), std::sin(phi)} *
                   0.5f);
    EXPECT_NEAR(Length(q.offset), 0.5f, 1e-5f) << "spread x 0.002";
    ExpectNear(q.base, {1.0f, 2.0f, 3.0f});
    EXPECT_FALSE(q.outgoing);
    EXPECT_FLOAT_EQ(q.t, 0.0f);
    ExpectNear(VisualTrails::DrawPosition(q), q.base + q.offset);
    EXPECT_EQ(VisualTrails::AlphaByte(q.t), 0u) << "starts invisible";

    // The base follows the anchor; the particle ends at it, opaque.
    gGraphicsDevice.GetNode(p.nodeA)->SetPosition({4.0f, 2.0f, 3.0f});
    // Nine more updates bring the first particle to age 9 of 10, so t is 0.9. The next one takes
    // it to its life and removes it while another is born: the count stays 10 and the front is now
    // the second particle, itself at age 9.
    Updates(9);
    const VisualTrails::Particle& first = Particles(h).front();
    EXPECT_EQ(first.age, 9);
    ExpectNear(first.base, {4.0f, 2.0f, 3.0f});
    EXPECT_FLOAT_EQ(first.t, 0.9f);
    trails->Update();
    EXPECT_EQ(Particles(h).size(), 10u);
    EXPECT_EQ(Particles(h).front().age, 9) << "the first one went when its age reached its life";
}

TEST_F(VisualTrailsTest, TrailParticlesLeaveFromWhereTheyWereBornTowardsTheSecondNode) {
    TrailElementParams p = Params(kTrailTrail, 100, 20);
    p.nodeA = NodeAt({0.0f, 0.0f, 0.0f});
    p.nodeB = NodeAt({2.0f, 0.0f, 0.0f});
    // No spread means no random step, so the offsets can be compared with exact values.
    p.spread = 0.0f;
    const std::int32_t h = trails->AddTrail(&p);
    trails->Update();
    // Moved between two births: the first particle keeps its base at the origin, while the second
    // starts at y = 5 and so needs an offset of -5 in y to reach node B.
    gGraphicsDevice.GetNode(p.nodeA)->SetPosition({0.0f, 5.0f, 0.0f});
    trails->Update();
    const VisualTrails::Particle& born = Particles(h)[0];
    EXPECT_TRUE(born.outgoing);
    ExpectNear(born.base, {0.0f, 0.0f, 0.0f}); // stays where it was born
    ExpectNear(born.offset, {2.0f, 0.0f, 0.0f});
    // For outgoing particles t runs down from 1, the reverse of gathering ones, so they start
    // opaque and fade as they travel.
    EXPECT_FLOAT_EQ(born.t, 1.0f - 1.0f / 20.0f);
    ExpectNear(Particles(h)[1].offset, {2.0f, -5.0f, 0.0f}, 1e-4f);
    // Eased: the travel so far is g = s (0.7 s + 0.3) of the way with s = 1 - t.
    const float s = 1.0f / 20.0f;
    // With s = 0.05 the share is 0.05 x (0.035 + 0.3) = 0.01675, so the particle has moved 0.0335
    // along x. The base is the origin and adds nothing.
    ExpectNear(VisualTrails::DrawPosition(born), plat::Vec3{2.0f, 0.0f, 0.0f} * (s * (0.7f * s + 0.3f)));
}

TEST_F(VisualTrailsTest, LineBurstsSpaceTheirParticlesAlongTheLine) {
    TrailElementParams p = Params(kTrailLineBurst, 4, 30);
    p.nodeA = NodeAt({1.0f, 1.0f, 0.0f});
    p.nodeB = NodeAt({5.0f, 1.0f, 2.0f});
    p.spread = 0.0f;
    const std::int32_t toNode = trails->AddTrail(&p);
    TrailElementParams q = Params(kTrailLineBurst, 4, 30);
    // Without nodes the emitter works from the positions in its description, and the line is given
    // by length and direction instead of by an end point.
    q.positionA[0] = 10.0f;
    q.length = 8.0f;
    q.direction = 0.5f; // negated: -0.5 + 1 half-turns points up the y axis
    q.spread = 0.0f;
    const std::int32_t alongDirection = trails->AddTrail(&q);
    TrailElementParams ring = Params(kTrailRingBurst, 4, 30);
    ring.length = 3.0f;
    ring.spread = 0.0f;
    const std::int32_t round = trails->AddTrail(&ring);
    trails->Update();

    ASSERT_EQ(Particles(toNode).size(), 4u);
    for (int i = 0; i < 4; ++i) {
        // The steps are i / count, so the last particle stops one step short of the end: x is 1,
        // 2, 3 and 4, never node B's 5. Along the direction a length of 8 gives steps of 2.
        const float k = static_cast<float>(i) / 4.0f;
        ExpectNear(Particles(toNode)[i].base, plat::Vec3{1.0f + 4.0f * k, 1.0f, 2.0f * k});
        ExpectNear(Particles(alongDirection)[i].base, plat::Vec3{10.0f, 2.0f * static_cast<float>(i), 0.0f});
        // The ring begins half a turn round, at (-3, 0), and goes on through (0, -3), (3, 0) and
        // (0, 3).
        const float a = (2.0f * k + 1.0f) * kPi;
        ExpectNear(Particles(round)[i].base, plat::Vec3{3.0f * std::cos(a), 3.0f * std::sin(a), 0.0f});
        EXPECT_TRUE(Particles(toNode)[i].outgoing);
        EXPECT_EQ(VisualTrails::AlphaByte(Particles(toNode)[i].t), 255u) << "opaque at the start";
    }
    // Bursts read their nodes on the first frame only.
    gGraphicsDevice.GetNode(p.nodeA)->SetPosition({-50.0f, 0.0f, 0.0f});
    trails->Update();
    TrailElementParams out;
    trails->GetTrail(&out, toNode);
    // Still 1 although node A now stands at -50: a burst has no use for its nodes once its
    // particles are out.
    EXPECT_FLOAT_EQ(out.positionA[0], 1.0f);
}

TEST_F(VisualTrailsTest, GetTrailGivesTheStoredDescriptionUntilTheNodesAreReadAgain) {
    TrailElementParams p = Params(kTrailGather, 0, 40);
    const std::int32_t h = trails->AddTrail(&p);
    TrailElementParams next = Params(kTrailTrail, 55, 12);
    next.nodeA = NodeAt({7.0f, 8.0f, 9.0f});
    // Differs from node A's x of 7 on purpose. The value given by the caller is returned until the
    // next Update, which overwrites it with the node's position.
    next.positionA[0] = 1.0f;
    next.colour = 0x80112233u;
    next.size = 3.0f;
    next.primaryTechnique = 0;
    trails->SetTrail(h, &next);
    TrailElementParams out;
    trails->GetTrail(&out, h);
    EXPECT_EQ(out.mode, kTrailTrail);
    EXPECT_EQ(out.count, 55);
    EXPECT_EQ(out.life, 12);
    EXPECT_EQ(out.nodeA, next.nodeA);
    EXPECT_FLOAT_EQ(out.positionA[0], 1.0f);
    EXPECT_EQ(out.colour, 0x80112233u);
    EXPECT_FLOAT_EQ(out.size, 3.0f);
    EXPECT_EQ(out.primaryTechnique, 0);
    trails->Update();
    trails->GetTrail(&out, h);
    EXPECT_FLOAT_EQ(out.positionA[0], 7.0f);
    EXPECT_FLOAT_EQ(out.positionB[2], 9.0f) << "the second position follows node A without node B";
    // A null output has to be accepted and nothing written.
    trails->GetTrail(nullptr, h);
}

// A life of no frames would divide every particle's age by zero.
TEST_F(VisualTrailsTest, ALifeBelowOneFrameLastsOne) {
    TrailElementParams p = Params(kTrailTrail, 100, 0);
    const std::int32_t h = trails->AddTrail(&p);
    TrailElementParams out;
    trails->GetTrail(&out, h);
    // The correction is made in the stored description, by AddTrail and by SetTrail alike, so the
    // caller reads back 1 and not what it passed.
    EXPECT_EQ(out.life, 1);
    trails->Update();
    ASSERT_EQ(Particles(h).size(), 1u);
    // The particle born at age 0 reaches its life of 1 and is removed, and the certain chance
    // makes another in the same update; hence one particle of age 0 rather than two.
    trails->Update();
    ASSERT_EQ(Particles(h).size(), 1u) << "the old one gone, a new one made";
    EXPECT_EQ(Particles(h)[0].age, 0);
    p.life = -4;
    trails->SetTrail(h, &p);
    trails->GetTrail(&out, h);
    EXPECT_EQ(out.life, 1);
}

TEST_F(VisualTrailsTest, AnEmitterWhoseNodeIsDestroyedKeepsItsLastPosition) {
    TrailElementParams p = Params(kTrailGather, 100, 30);
    p.nodeA = NodeAt({3.0f, 0.0f, 1.0f});
    p.nodeB = NodeAt({0.0f, 3.0f, 1.0f});
    const std::int32_t h = trails->AddTrail(&p);
    Updates(3);
    // Both ids now refer to nothing. The emitter keeps the positions it read last and goes on
    // emitting, 3 + 3 particles in six updates.
    gGraphicsDevice.DestroyNodeTree(gGraphicsDevice.GetNode(p.nodeA));
    gGraphicsDevice.DestroyNodeTree(gGraphicsDevice.GetNode(p.nodeB));
    Updates(3);
    TrailElementParams out;
    trails->GetTrail(&out, h);
    EXPECT_FLOAT_EQ(out.positionA[0], 3.0f);
    EXPECT_FLOAT_EQ(out.positionB[1], 3.0f);
    EXPECT_EQ(Particles(h).size(), 6u);
    // Queueing and removal must also manage without the destroyed nodes.
    trails->QueueBillboards();
    trails->RemoveTrail(h);
}

TEST_F(VisualTrailsTest, ParticleOpacityIsTClampedAndRounded) {
    struct Case {
        float t;
        std::uint32_t alpha;
    };
    // The byte is t x 255 rounded to nearest: 0.5 gives 127.5 and so 128, 0.1 gives 25.5 and so
    // 26, where cutting off would give 127 and 25. Values outside 0 to 1 are clamped, as 1.5 would
    // not fit into a byte.
    for (const Case c :
         {Case{0.0f, 0}, Case{-0.5f, 0}, Case{1.0f, 255}, Case{1.5f, 255}, Case{0.5f, 128}, Case{0.1f, 26}}) {
        EXPECT_EQ(VisualTrails::AlphaByte(c.t), c.alpha) << c.t;
    }
}

TEST_F(VisualTrailsTest, BillboardsCarryTheCellTechniqueSizeAndOpacity) {
    TrailElementParams p = Params(kTrailPointBurst, 3, 10);
    p.positionA[2] = 2.0f;
    // The alpha of 0x11 is there to be replaced: the billboard takes its alpha from the particle's
    // own opacity and only the colour channels from here.
    p.colour = 0x11AABBCCu;
    p.size = 2.5f;
    p.primaryTechnique = 0;
    trails->AddTrail(&p);
    trails->Update();
    trails->QueueBillboards();
    // Billboards are grouped by technique name, and a primaryTechnique of 0 selects the secondary
    // one, so a single group is expected.
    const auto& groups = trails->GetOwnCamera()->BillboardGroups();
    ASSERT_EQ(groups.size(), 1u);
    EXPECT_EQ(groups.begin()->first, Txt(txt::VisualTrailsTechniqueSecondary));
    const std::vector<Billboard>& block = groups.begin()->second->Blocks().at(0);
    ASSERT_EQ(block.size(), 3u);
    for (const Billboard& b : block) {
        // A size of 2.5 becomes 0.5 units, a factor of 0.2.
        EXPECT_FLOAT_EQ(b.width, 0.5f);
        EXPECT_FLOAT_EQ(b.height, 0.5f);
        EXPECT_FLOAT_EQ(b.angle, 0.0f);
        EXPECT_EQ(b.color.ToArgb(), 0xFFAABBCCu) << "opaque right after the burst";
        // The default spread of 100 does not show yet: outgoing particles begin exactly at their
        // base and have not moved along their offset.
        ExpectNear(b.position, {0.0f, 0.0f, 2.0f});
        // The cell is drawn at random from four, and their left edges are not evenly spaced, so
        // any of the four is accepted.
        const float left = b.source.left;
        EXPECT_TRUE(left == 0.0f || left == 384.0f || left == 640.0f || left == 768.0f) << left;
        EXPECT_FLOAT_EQ(b.source.width, 128.0f);
    }
}

// The view source is a visual that a stage script may remove: it is let go, never read after.
TEST_F(VisualTrailsTest, TheViewFollowsItsSourceAndLetsGoOfARemovedOne) {
    auto source = std::make_unique<VisualCamera>();
    source->name = "trailstest-view";
    // The manager takes over the object below; this pointer is valid only until the removal by
    // name and is not used after it.
    VisualCamera* raw = source.get();
    const plat::Matrix view = plat::mat_translation(0.0f, 0.0f, 5.0f);
    raw->GetOwnCamera()->SetViewMatrix(view);
    ASSERT_TRUE(gVisualManager.Add(std::move(source)));

    trails->SetViewSource(raw);
    trails->Update();
    plat::Matrix copied;
    trails->GetOwnCamera()->GetViewMatrix(&copied);
    EXPECT_EQ(copied, view);

    ASSERT_TRUE(gVisualManager.Remove("trailstest-view"));
    // The next update finds the source gone and puts the identity in place of the copied view, so
    // no stale view is left behind.
    trails->Update();
    trails->GetOwnCamera()->GetViewMatrix(&copied);
    EXPECT_EQ(copied, plat::mat_identity());
    EXPECT_EQ(trails->GetViewSource(), nullptr);

    // A visual the manager never held is not followed either.
    VisualCamera loose;
    trails->SetViewSource(&loose);
    EXPECT_EQ(trails->GetViewSource(), nullptr);
    trails->Reset();
    // Reset leaves the hint at slot 0 and not at the initial -1; if that slot is taken, the next
    // AddTrail falls back to the lowest free one.
    EXPECT_EQ(trails->freeHint, 0);
}

} // namespace
