// The shipped enemy models carry every part their classes look up by name.
#include "Game/Character/Enemy/EnemyBossParticleTrail.h"
#include "Game/Character/Enemy/BossSixTurrets/EnemyBossSixTurrets.h"
#include "Game/Character/Enemy/EnemyCarrier.h"
#include "Game/Character/Enemy/EnemyCarrierModule.h"
#include "Game/Character/Enemy/EnemyBattleship.h"
#include "Game/Character/Enemy/EnemyHeavyLauncher.h"
#include "Game/Character/Enemy/EnemyLaserBattleship.h"
#include "Game/Character/Enemy/EnemyMiddlePodReleaser.h"
#include "Game/Character/Enemy/EnemyReplicator.h"
#include "Game/Character/Enemy/Knight/EnemyBossKnight.h"
#include "Game/Character/Enemy/MiddleBoss/EnemyMiddleBoss.h"
#include "Data/TextIds.h"
#include "Data/TextTable.h"
#include "Graphics/GraphicsDevice.h"
#include "Graphics/SceneNode.h"
#include "Support/SceneTestDevice.h"
#include "Support/ShippedData.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

// Loads the shipped enemy models on a small test device and checks that the part names the enemy
// classes ask for can be found in them, so that a renamed or dropped part shows up here. A table
// pairs each model file with its fixed names and with numbered names, which helper functions
// produce by calling the enemy classes' own name builders. The main test walks that table and then
// looks inside the Knight's pieces; a second test poses the stage-set model at chosen animation
// frames and measures its fins. Both start a device before loading anything and shut it down after
// destroying their trees.
struct ModelParts {
    const char* file;
    std::vector<TextId> parts;
    // Part names made from a prefix and a number.
    std::vector<std::string> numbered = {};
};

// Calls the given name builder for 1 up to and including last, so a last of 3 gives the names for
// 1, 2 and 3, and 0 gives an empty list. The parameter is a plain function pointer, so a member
// function passed here has to be static.
std::vector<std::string> Numbered(std::string (*name)(std::int32_t), std::int32_t last) {
    std::vector<std::string> names;
    for (std::int32_t n = 1; n <= last; ++n)
        names.push_back(name(n));
    return names;
}

// Eleven hull names followed by nine wreck names, 20 in all. Both runs count from 1.
std::vector<std::string> BossParticleTrailNumbered() {
    std::vector<std::string> names = Numbered(&EnemyBossParticleTrail::HullPart, 11);
    const std::vector<std::string> wreck = Numbered(&EnemyBossParticleTrail::WreckPart, 9);
    names.insert(names.end(), wreck.begin(), wreck.end());
    return names;
}

// Eight gun names and then eight blast names, 16 in all, taken from the form class rather than
// from the boss class itself.
std::vector<std::string> MiddleBossNumbered() {
    std::vector<std::string> names = Numbered(&EnemyMiddleBossForm::GunPart, 8);
    const std::vector<std::string> blasts = Numbered(&EnemyMiddleBossForm::BlastPart, 8);
    names.insert(names.end(), blasts.begin(), blasts.end());
    return names;
}

// Eight bay names and four mount names, from the base class of the heavy launcher.
std::vector<std::string> HeavyLauncherNumbered() {
    std::vector<std::string> names = Numbered(&EnemyHeavyLauncherBase::BayPart, 8);
    const std::vector<std::string> mounts = Numbered(&EnemyHeavyLauncherBase::MountPart, 4);
    names.insert(names.end(), mounts.begin(), mounts.end());
    return names;
}

// Six mounts plus ten names for each of six arms, 66 in all.
std::vector<std::string> SixTurretsNumbered() {
    std::vector<std::string> names = Numbered(&EnemyBossSixTurrets::MountPart, 6);
    // Arm tips and arm points go by odd numbers from 1 to 11, and the launcher beside each takes
    // the even number after it. Arm 3, for example, asks for tip 3, launcher 4 and points 1 to 8
    // of arm 3.
    for (std::int32_t arm = 1; arm <= 11; arm += 2) {
        names.push_back(EnemyBossSixTurrets::ArmTipPart(arm));
        names.push_back(EnemyBossSixTurrets::LauncherPart(arm + 1));
        for (std::int32_t point = 1; point <= 8; ++point)
            names.push_back(EnemyBossSixTurrets::ArmPointPart(arm, point));
    }
    return names;
}

std::vector<std::string> KnightNumbered() {
    std::vector<std::string> names;
    // One index serves three families: a leg for each value of the flag and a detachable piece,
    // giving 12 names. The pieces are looked at more closely at the end of the main test.
    for (std::int32_t j = 1; j <= 4; ++j) {
        names.push_back(EnemyBossKnight::LegPart(true, j));
        names.push_back(EnemyBossKnight::LegPart(false, j));
        names.push_back(EnemyBossKnight::PiecePart(j));
    }
    return names;
}

// Gathers 26 names from two classes, because the battleship and its laser variant are both served
// by the one model file.
std::vector<std::string> BattleshipNumbered() {
    std::vector<std::string> names;
    for (std::int32_t n = 1; n <= 8; ++n)
        names.push_back(EnemyBattleship::HullPart(n));
    // Blast parts count from 0 to 9, unlike the hull parts above, which count from 1 to 8. Using
    // one base for both would ask for a wrong name at one end.
    for (std::int32_t n = 0; n < 10; ++n)
        names.push_back(EnemyBattleship::BlastPart(n));
    // Side and muzzle index both start at 0, giving two sides of four muzzles.
    for (std::int32_t side = 0; side < 2; ++side)
        for (std::int32_t j = 0; j < 4; ++j)
            names.push_back(EnemyLaserBattleship::MuzzlePart(side, j));
    return names;
}

std::vector<std::string> PodReleaserNumbered() {
    std::vector<std::string> names;
    // The bound is the class's own link count, so the check grows with it if links are added. Each
    // link needs two parts, one for each of its ends as the builders name them.
    for (std::int32_t k = 1; k <= EnemyMiddlePodReleaser::kLinks; ++k) {
        names.push_back(EnemyMiddlePodReleaser::LinkFirstPart(k));
        names.push_back(EnemyMiddlePodReleaser::LinkSecondPart(k));
    }
    // Launchers run from 1 to 4 and guns are 1 and 2. These counts are written out here, so they
    // have to be kept in step with the class by hand.
    for (std::int32_t k = 1; k <= 4; ++k)
        names.push_back(EnemyMiddlePodReleaser::LauncherPart(k));
    names.push_back(EnemyMiddlePodReleaser::GunPart(1));
    names.push_back(EnemyMiddlePodReleaser::GunPart(2));
    return names;
}

// The two variants differ only in their turret.
std::vector<TextId> LaserGunshipParts(TextId turret) {
    // The turret comes first and 15 shared names follow. Both gunship files must therefore use the
    // same names for everything but the turret.
    return {turret,
            txt::LaserGunshipMuzzle,
            txt::LaserGunshipBarrelBase,
            txt::LaserGunshipGlow,
            txt::LaserGunshipHitStart1,
            txt::LaserGunshipHitStart2,
            txt::LaserGunshipHitStart3,
            txt::LaserGunshipHitStart4,
            txt::LaserGunshipHitEnd1,
            txt::LaserGunshipHitEnd2,
            txt::LaserGunshipHitEnd3,
            txt::LaserGunshipHitEnd4,
            txt::LaserGunshipFrame1,
            txt::LaserGunshipFrame2,
            txt::LaserGunshipFrame3,
            txt::LaserGunshipFrame4};
}

TEST(EnemyModelParts, EveryShippedEnemyModelHasThePartsItsClassesUse) {
    // Reading the archives and opening a device both depend on the machine, so the test is skipped
    // where either is not available.
    SKIP_WITHOUT_SHIPPED_DATA(ShippedNeeds::ArchivesAndWindow);
    // A fatal failure inside a helper ends just the helper. The wrapper ends the test as well,
    // which keeps the loads below from running without a device.
    ASSERT_NO_FATAL_FAILURE(StartTestDevice(64, 48));
    // A row holds the file, its fixed names and, where needed, its numbered names. Names are
    // looked up per file, so one id may stand in several rows: TriCentrePart is asked of both
    // replicator.lws and carrier.lws. When a class starts to look up another part, the name
    // belongs in the row of each model that class can be given.
    const ModelParts models[] = {
        {"data\\model\\fighter.lws",
         {txt::FighterTipA, txt::FighterTipB, txt::FighterTipC, txt::FighterTipD, txt::FighterCore}},
        {"data\\model\\stageset.lws",
         {txt::StageSetGun, txt::StageSetCore, txt::StageSetGlow, txt::StageSetFinRoot1, txt::StageSetFinTip1,
          txt::StageSetFinRoot2, txt::StageSetFinTip2, txt::StageSetFinRoot3, txt::StageSetFinTip3}},
        {"data\\model\\trailmissile.lws",
         {txt::TrailMissileTail, txt::TrailMissileNose, txt::TrailMissileNozzle, txt::TrailMissileCore}},
        {"data\\model\\scout.lws",
         {txt::ScoutBodyPart, txt::ScoutTailPart, txt::ScoutNosePart, txt::ScoutNeedleGunPart}},
        {"data\\model\\swarm.lws", {txt::SwarmHullFront, txt::SwarmHullBack, txt::SwarmGun}},
        {"data\\model\\replicator.lws",
         {txt::TriCentrePart, txt::TriCornerPartA, txt::TriCornerPartB, txt::TriCornerPartC},
         Numbered(&EnemyReplicator::GunPart, 3)},
        {"data\\model\\bossparticletrail.lws",
         {txt::TrailGunA, txt::TrailGunB, txt::TrailEmitterA, txt::TrailEmitterB, txt::TrailBeamTipA,
          txt::TrailBeamTipB, txt::TrailAxisRear, txt::TrailAxisFront},
         BossParticleTrailNumbered()},
        {"data\\model\\escort.lws",
         {txt::EscortMuzzlePart, txt::EscortHullEndPart, txt::GunnerGunPart, txt::GunnerLauncherPart}},
        {"data\\model\\interceptor.lws",
         {txt::InterceptorCorePart, txt::InterceptorGlowPart, txt::InterceptorBarrelPart1, txt::InterceptorBarrelPart2,
          txt::InterceptorBarrelPart3, txt::InterceptorBarrelPart4, txt::InterceptorBarrelPart5}},
        {"data\\model\\middleboss.lws",
         {txt::MiddleBossPartA, txt::MiddleBossPartB, txt::MiddleBossHub, txt::MiddleBossArmA, txt::MiddleBossArmB,
          txt::MiddleBossArmC, txt::MiddleBossArmD},
         MiddleBossNumbered()},
        {"data\\model\\sixturrets.lws",
         {txt::SixTurretsCore, txt::SixTurretsAxisA, txt::SixTurretsAxisB, txt::SixTurretsHull1, txt::SixTurretsHull2,
          txt::SixTurretsHull3, txt::SixTurretsHull4},
         SixTurretsNumbered()},
        {"data\\model\\turret.lws", {txt::TurretMuzzle}},
        {"data\\model\\attacker.lws",
         {txt::AttackerNose, txt::AttackerTail, txt::AttackerBody, txt::AttackerFinA, txt::AttackerFinB,
          txt::AttackerFinC, txt::AttackerChargePort}},
        {"data\\model\\smallcraft.lws", {txt::SmallCraftCentrePart}},
        {"data\\model\\darter.lws", {txt::DarterBodyPart, txt::DarterNosePart}},
        {"data\\model\\beamfrigate.lws",
         {txt::FrigateHullPart1, txt::FrigateHullPart2, txt::FrigateHullPart3, txt::FrigateHullPart4,
          txt::FrigateHullPart5, txt::FrigateHullPart6, txt::FrigateCorePart, txt::FrigateMuzzlePart,
          txt::FrigateBarrelPart}},
        {"data\\model\\escortfrigate.lws",
         {txt::FrigateHullPart1, txt::FrigateHullPart2, txt::FrigateHullPart3, txt::FrigateHullPart4,
          txt::FrigateHullPart5, txt::FrigateHullPart6, txt::FrigateCorePart, txt::FrigateMuzzlePart,
          txt::FrigateBarrelPart}},
        {"data\\model\\knight.lws",
         {txt::KnightCore, txt::KnightArmA1, txt::KnightArmA2, txt::KnightMountA, txt::KnightArmB1, txt::KnightArmB2,
          txt::KnightMountB, txt::KnightChest, txt::KnightWaist, txt::KnightHeadA, txt::KnightHeadB,
          txt::KnightMuzzleA, txt::KnightMuzzleB, txt::KnightOrbMount, txt::KnightBeamA, txt::KnightBeamABase,
          txt::KnightBeamB, txt::KnightBeamBBase, txt::KnightBlastPointA, txt::KnightBlastPointB,
          txt::KnightBlastPointC},
         KnightNumbered()},
        {"data\\model\\middleescort.lws",
         {txt::MiddleEscortMountA, txt::MiddleEscortMountB, txt::MiddleEscortMountC, txt::MiddleEscortGun,
          txt::MiddleEscortTail}},
        {"data\\model\\middleescort5.lws",
         {txt::MiddleEscortMountA, txt::MiddleEscortMountB, txt::MiddleEscortMountC, txt::MiddleEscortGun,
          txt::MiddleEscortTail}},
        {"data\\model\\escortedboss.lws",
         {txt::CarrierGunPart1, txt::CarrierGunPart2, txt::CarrierGunPart3, txt::CarrierGunPart4, txt::CarrierGunPart5,
          txt::CarrierGunPart6, txt::CarrierGunPart7, txt::CarrierGunPart8, txt::CarrierGunPart9,
          txt::CarrierArmTipPartA, txt::CarrierArmTipPartB, txt::CarrierPortPart, txt::CarrierBeamPart,
          txt::CarrierBeamRootPart, txt::CarrierBeamSecondPart, txt::CarrierHullPart1, txt::CarrierHullPart2,
          txt::CarrierHullPart3, txt::CarrierHullPart4, txt::FanMuzzlePart, txt::FanBasePart}},
        {"data\\model\\knightgunner.lws", {txt::GunnerRear, txt::GunnerMuzzle, txt::GunnerTail}},
        {"data\\model\\knightpod.lws", {txt::KnightPodRear, txt::KnightPodNose, txt::KnightPodFin}},
        {"data\\model\\heavycarrier.lws",
         {txt::HeavyCarrierLaunchPart, txt::HeavyCarrierHull1, txt::HeavyCarrierHull2, txt::HeavyCarrierHull3,
          txt::HeavyCarrierHull4}},
        {"data\\model\\pod.lws", {txt::PodPart}},
        {"data\\model\\missilelauncher.lws",
         {txt::LauncherFramePart1, txt::LauncherFramePart2, txt::LauncherFramePart3, txt::LauncherCorePart,
          txt::LauncherShotPart, txt::LauncherRailPartA, txt::LauncherRailPartB, txt::LauncherAimPart,
          txt::LauncherHalfPartA, txt::LauncherHalfPartB}},
        {"data\\model\\hatchcarrier.lws",
         {txt::LauncherFramePart1, txt::LauncherFramePart2, txt::LauncherFramePart3, txt::HatchCarrierHatchPart,
          txt::CraftHatchPart, txt::CraftHatchBoxPart}},
        {"data\\model\\striker.lws",
         {txt::StrikerGunPart, txt::GunshipHullPart1, txt::GunshipHullPart2, txt::StrikerSegmentPart1,
          txt::StrikerSegmentPart2}},
        {"data\\model\\sniper.lws", {txt::SniperGunPart}},
        {"data\\model\\mothership.lws", {txt::MothershipCorePart, txt::MothershipRimPart}},
        {"data\\model\\knightlauncher.lws", {txt::LauncherBase, txt::LauncherBody, txt::LauncherMuzzle}},
        {"data\\model\\knightescort.lws", {txt::KnightEscortCore}},
        {"data\\model\\knightcharger.lws",
         {txt::KnightChargerHit1, txt::KnightChargerHit2, txt::KnightChargerHit3, txt::KnightChargerHit4,
          txt::KnightChargerMuzzle, txt::KnightChargerBeamTail}},
        {"data\\model\\carrier.lws",
         {txt::CarrierMountPart1, txt::CarrierMountPart2, txt::CarrierMountPart3, txt::TriCornerPartA,
          txt::TriCornerPartB, txt::TriCornerPartC, txt::TriCentrePart},
         Numbered(&EnemyCarrier::MuzzlePart, 3)},
        {"data\\model\\carriermodule.lws",
         {txt::CarrierModuleCornerPartA, txt::CarrierModuleCornerPartB, txt::CarrierModuleCornerPartC},
         Numbered(&EnemyCarrierModule::EdgePart, 3)},
        {"data\\model\\heavylauncher.lws",
         {txt::MiddleEscortGun, txt::MiddleEscortTail, txt::LauncherKeelPartA, txt::LauncherKeelPartB},
         HeavyLauncherNumbered()},
        {"data\\model\\escortcarrier.lws",
         {txt::CarrierGunPart1, txt::CarrierGunPart2, txt::CarrierGunPart3, txt::CarrierGunPart4, txt::CarrierGunPart5,
          txt::CarrierGunPart6, txt::CarrierGunPart7, txt::CarrierGunPart8, txt::CarrierGunPart9,
          txt::CarrierArmTipPartA, txt::CarrierArmTipPartB, txt::CarrierPortPart, txt::CarrierBeamPart,
          txt::CarrierBeamRootPart, txt::CarrierBeamSecondPart, txt::CarrierHullPart1, txt::CarrierHullPart2,
          txt::CarrierHullPart3, txt::CarrierHullPart4, txt::FanMuzzlePart, txt::FanBasePart, txt::SpreadMuzzlePart}},
        {"data\\model\\lasergunship.lws", LaserGunshipParts(txt::LaserGunshipTurret)},
        {"data\\model\\lasergunshiplaser.lws", LaserGunshipParts(txt::LaserGunshipLaserTurret)},
        {"data\\model\\heavygunship.lws",
         {txt::GunshipBeamBasePart, txt::GunshipBeamMuzzlePart, txt::GunshipSegmentPart1, txt::GunshipSegmentPart2,
          txt::GunshipGunPart, txt::GunshipHullPart1, txt::GunshipHullPart2}},
        {"data\\model\\beamscout.lws", {txt::BeamScoutBodyPart, txt::BeamScoutEmitterPart, txt::BeamScoutGunPart}},
        {"data\\model\\battleship.lws",
         {txt::BattleshipAxisPart1, txt::BattleshipAxisPart2, txt::BattleshipTurretPart1, txt::BattleshipTurretPart2,
          txt::BattleshipTurretPart3, txt::BattleshipTurretPart4, txt::HomingLauncherMuzzle1, txt::HomingLauncherBase1,
          txt::HomingLauncherMuzzle2, txt::HomingLauncherBase2},
         BattleshipNumbered()},
        {"data\\model\\podreleaser.lws",
         {txt::PodReleaserCorePart, txt::PodReleaserTrailPart, txt::PodReleaserAxisPartA, txt::PodReleaserAxisPartB},
         PodReleaserNumbered()},
        {"data\\model\\delegator.lws",
         {txt::DelegatorSpan1, txt::DelegatorSpan2, txt::DelegatorSpan3, txt::DelegatorSpan4, txt::DelegatorArm1,
          txt::DelegatorArm2, txt::DelegatorArm3, txt::DelegatorArmTip1, txt::DelegatorArmTip2, txt::DelegatorArmTip3}},
    };
    for (const ModelParts& model : models) {
        // The load yields a node number, and the tree is reached through it.
        const int id = gGraphicsDevice.LoadModel(model.file, "");
        SceneNode* root = gGraphicsDevice.GetNode(id);
        // Fatal, unlike the part checks, because the lookups below go through this pointer.
        ASSERT_NE(root, nullptr) << model.file;
        // A part that is not found does not stop the test, so a single run reports all the absent
        // names, each with its model file.
        for (TextId part : model.parts)
            EXPECT_NE(root->FindByName(Txt(part)), nullptr) << model.file << ": " << Txt(part);
        // The numbered names are finished strings rather than text ids, so they are passed as they
        // are instead of going through Txt.
        for (const std::string& part : model.numbered)
            EXPECT_NE(root->FindByName(part.c_str()), nullptr) << model.file << ": " << part;
        // Each tree goes before the next model is loaded, so the scene does not fill up over the
        // whole table.
        gGraphicsDevice.DestroyNodeTree(root);
    }
    // Each of the Knight's detachable pieces carries its burst point and its three wreck points.
    const int knight = gGraphicsDevice.LoadModel("data\\model\\knight.lws", "");
    SceneNode* root = gGraphicsDevice.GetNode(knight);
    ASSERT_NE(root, nullptr);
    for (std::int32_t k = 1; k <= 4; ++k) {
        // The piece becomes the starting point for the lookups below. The burst and wreck names
        // are the same for all four pieces, so a search from the root could find them in one piece
        // and hide their absence from another.
        SceneNode* piece = root->FindByName(EnemyBossKnight::PiecePart(k).c_str());
        // Fatal again, since the next lookups start at this node.
        ASSERT_NE(piece, nullptr) << k;
        EXPECT_NE(piece->FindByName(Txt(txt::KnightPieceBurst)), nullptr) << k;
        // The wreck names are the prefix with 1, 2 or 3 appended. With the burst point that makes
        // four lookups in each piece and 16 for the model.
        for (std::int32_t w = 1; w <= 3; ++w)
            EXPECT_NE(piece->FindByName((Txt(txt::BossWreckPrefix) + std::to_string(w)).c_str()), nullptr) << k;
    }
    gGraphicsDevice.DestroyNodeTree(root);
    // Comes last, once no tree is left, and leaves the next test free to start a device of its
    // own.
    gGraphicsDevice.Shutdown();
}

// The stage-set unit's opening, frames 100 to 130, which the gunner and the heavy unit play: at 100
// the fin tips are folded in toward the barrel's axis; at 130 they stand as at frame 0, where the
// kinds that play no animation keep them.
TEST(EnemyModelParts, TheStageSetUnitOpensItsFinsFromFrame100To130) {
    SKIP_WITHOUT_SHIPPED_DATA(ShippedNeeds::ArchivesAndWindow);
    ASSERT_NO_FATAL_FAILURE(StartTestDevice(64, 48));
    SceneNode* root = gGraphicsDevice.GetNode(gGraphicsDevice.LoadModel("data\\model\\stageset.lws", ""));
    // The measuring function below keeps a copy of this pointer and uses it unchecked, so a failed
    // load has to end the test here.
    ASSERT_NE(root, nullptr);
    // A tip's distance from the barrel's axis (y) at an animation frame.
    const auto reach = [root](TextId tip, float frame) {
        // Time is given in seconds at 30 frames per second, so frame 100 is about 3.33 and frame
        // 130 about 4.33. The pose is set before the position is read, which makes each call
        // independent of the one before it.
        root->SetTime(frame / 30.0f);
        SceneNode* node = root->FindByName(Txt(tip));
        // A fatal assertion cannot be used in a function that returns a value. The failure is
        // recorded here, and the null check below keeps the measurement from going through a null
        // node.
        EXPECT_NE(node, nullptr) << Txt(tip);
        // With no node these zeros give a reach of 0, which also fails the minimum checked for the
        // open fin.
        float x = 0.0f, y = 0.0f, z = 0.0f;
        if (node != nullptr)
            node->GetWorldPosition(&x, &y, &z);
        // The height y is left out on purpose of the measure: a tip at x 3 and z 4 has a reach of
        // 5 however far along the barrel it lies.
        return std::hypot(x, z);
    };
    for (TextId tip : {txt::StageSetFinTip1, txt::StageSetFinTip2, txt::StageSetFinTip3}) {
        // The rest pose at frame 0 is the yardstick for the other frames, so no absolute fin
        // length has to be written down here.
        const float open = reach(tip, 0.0f);
        // Makes sure the yardstick is a real distance. With a reach of 0 at both ends the
        // comparison with frame 130 would pass without showing anything.
        EXPECT_GT(open, 2.0f) << Txt(tip);
        // Folded means under 60 percent of the open reach: a tip that stands at 5 when open must
        // be below 3 at frame 100.
        EXPECT_LT(reach(tip, 100.0f), 0.6f * open) << Txt(tip);
        // Halfway through, the tip must already have moved outward, so a fin that stayed folded
        // until the end would fail. The two calls may run in either order, as each sets its own
        // time first.
        EXPECT_GT(reach(tip, 115.0f), reach(tip, 100.0f)) << Txt(tip);
        // The opening must end in the rest pose, so units that play the animation and units that
        // do not show the same fins afterwards.
        EXPECT_NEAR(reach(tip, 130.0f), open, 0.01f) << Txt(tip);
    }
    // The tree goes while the device is still running, and the shutdown follows.
    gGraphicsDevice.DestroyNodeTree(root);
    gGraphicsDevice.Shutdown();
}

} // namespace
