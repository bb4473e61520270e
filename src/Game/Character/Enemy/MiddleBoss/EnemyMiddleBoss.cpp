/*
 * Chooses the middle boss class by stage index and tag, and carries out the steps its forms share.
 * FollowTracks leaves the path's position and velocity in fields, and later rekeying starts from
 * them so that the flight joins on without a jump. On a kill, EndFight clears the field and
 * StartWreck draws the blast schedule. StepWreck then runs once a frame in state -1, plays the
 * blasts that are due, and at the end sets the script clock and removes the boss.
 */
#include "Game/Character/Enemy/MiddleBoss/EnemyMiddleBoss.h"

#include "Data/RandomGenerator.h"
#include "Data/StringFormat.h"
#include "Data/TextIds.h"
#include "Data/TextTable.h"
#include "Game/Character/Enemy/EnemyKind.h"
#include "Game/GameSession.h"
#include "Game/VisualLookup.h"
#include "Graphics/GraphicsDevice.h"
#include "Graphics/SceneNode.h"
#include "Visual/VisualScreenEffects.h"

#include <cctype>
#include <new>
#include <numbers>
#include <utility>

namespace {

constexpr float kPi = std::numbers::pi_v<float>;

} // namespace

Character* CreateEnemyMiddleBoss(const SpawnParameters& params) {
    // Index 1 needs a known tag as its last token, while index 3 needs none; anything else yields
    // null.
    switch (enemykind::Stage()) {
    case 1: {
        const std::string& last = enemykind::LastToken(params);
        if (last == Txt(txt::VariantTagA))
            return new (std::nothrow) EnemyMiddleBossStage1A(params);
        if (last == Txt(txt::VariantTagB))
            return new (std::nothrow) EnemyMiddleBossStage1B(params);
        return nullptr;
    }
    case 3:
        return new (std::nothrow) EnemyMiddleBossStage3(params);
    default:
        return nullptr;
    }
}

std::string EnemyMiddleBossForm::GunPart(std::int32_t n) {
    std::string name = Txt(txt::MiddleBossGunTemplate);
    // Searches from the end, so only the last digit changes. There is no carry: digit plus n must
    // not pass 9.
    for (std::size_t i = name.size(); i-- > 0;) {
        if (std::isdigit(static_cast<unsigned char>(name[i])) != 0) {
            name[i] = static_cast<char>(name[i] + n);
            break;
        }
    }
    return name;
}

std::string EnemyMiddleBossForm::BlastPart(std::int32_t n) {
    return FormatString(Txt(txt::MiddleBossBlastPartFormat), n);
}

void EnemyMiddleBossForm::AddHitSegments(std::int32_t bodyWidth, std::int32_t armWidth) {
    AddHitShapeBetweenParts(0, kHitSegment, Txt(txt::MiddleBossPartB), Txt(txt::MiddleBossPartA), bodyWidth);
    for (TextId arm : {txt::MiddleBossArmA, txt::MiddleBossArmB, txt::MiddleBossArmC, txt::MiddleBossArmD})
        AddHitShapeBetweenParts(0, kHitSegment, Txt(txt::MiddleBossHub), Txt(arm), armWidth);
}

void EnemyMiddleBossForm::FollowTracks(float time, bool turn) {
    path.SetTime(time);
    yawTrack.SetTime(time);
    pathPosition = path.GetPosition();
    pathVelocity = path.GetVelocity();
    yaw = yawTrack.GetPosition().x;
    SetPlanarPosition(pathPosition);
    if (turn) {
        // Setting the track's rotation first replaces last frame's result, so the yaw is applied
        // once and does not build up from frame to frame.
        SetRotation(path.GetRotation());
        RotateY(yaw);
    }
}

void EnemyMiddleBossForm::RekeyFromHere() {
    path.ClearPositionKeys();
    path.AddPositionTangentKey(0.0f, pathPosition, pathVelocity);
}

void EnemyMiddleBossForm::EndFight() {
    PlaySound(Txt(txt::CueMiddleBossDeath));
    BurstDebrisAtNode(25, 1, 1.0f, nodeId);
    ClearHitArea();
    if (gGameSession != nullptr) {
        gGameSession->KillAllEnemies(false);
        gGameSession->CancelObjects(-1, true);
    }
}

void EnemyMiddleBossForm::StartWreck() {
    StartScreenEffect(kWreckFrames);
    ScheduleBlasts();
}

void EnemyMiddleBossForm::StartScreenEffect(std::int32_t frames) {
    if (VisualScreenEffects* effects = FindVisualAs<VisualScreenEffects>(txt::VisualNameScreenEffects)) {
        effects->Activate();
        effects->Start(frames, 1);
    }
}

void EnemyMiddleBossForm::CentreScreenEffect() {
    if (VisualScreenEffects* effects = FindVisualAs<VisualScreenEffects>(txt::VisualNameScreenEffects)) {
        const float centre[3] = {position.x, position.y, 0.5f};
        effects->SetCenter(centre);
    }
}

void EnemyMiddleBossForm::ScheduleBlasts() {
    std::array<std::int32_t, 8> order{0, 1, 2, 3, 4, 5, 6, 7};
    // Each slot swaps with itself or a later one, so every part number stays in the list exactly
    // once.
    for (std::int32_t i = 0; i < 8; ++i)
        std::swap(order[static_cast<std::size_t>(i)],
                  order[static_cast<std::size_t>(gEffectRandom.NextInt(i, 7))]);
    for (std::int32_t k = 0; k < 8; ++k) {
        Blast& blast = blasts[static_cast<std::size_t>(k)];
        blast.node = FindPart(BlastPart(order[static_cast<std::size_t>(k)] + 1));
        // The windows are 10 frames wide and start 20 apart: blast 0 falls in frames 5 to 15,
        // blast 7 in 145 to 155, all before the wreck ends at 180.
        blast.frame = gEffectRandom.NextInt(5 + 20 * k, 15 + 20 * k);
    }
}

void EnemyMiddleBossForm::StepWreck() {
    CentreScreenEffect();
    if (stateFrames == 1) {
        // The yaw is put on top every frame, so the tumble starts from the track's own turn.
        const plat::Quat r = path.GetRotation();
        const plat::Quat qA = MakeRotationAxis({-1.0f, 1.0f, 1.0f}, 0.7f * kPi);
        const plat::Quat qB = MakeRotationAxis({1.0f, 1.0f, 1.0f}, 0.8f * kPi);
        // This drops the rotation keys too, which is why the current rotation was read beforehand.
        path.Clear();
        path.AddPositionTangentKey(0.0f, pathPosition, pathVelocity);
        // From (480, 240) the goal is (280, 150, 310). It lies at 200, past the removal at frame
        // 180, so the wreck is still moving when it goes.
        path.AddPositionTangentKey(200.0f, {pathPosition.x - 200.0f, (pathPosition.y + 60.0f) / 2.0f, 310.0f},
                                   {-5.0f, 0.0f, 0.0f});
        plat::Quat q = r;
        path.AddRotationKey(0.0f, q);
        for (const float at : {200.0f, 400.0f, 600.0f}) {
            // Each key turns on from the one before, so the tumble adds up instead of swinging
            // back.
            q = plat::quat_multiply(q, qA);
            path.AddRotationKey(at, q);
        }
        path.AddRotationKey(800.0f, plat::quat_multiply(q, qB));
    }
    if (stateFrames == 2 && gGameSession != nullptr)
        gGameSession->CancelObjects(-1, true);
    PlayBlasts(Txt(txt::CueMiddleBossPartBlast));
    if (stateFrames == kWreckFrames) {
        const std::int32_t cue = PlaySound(Txt(txt::CueMiddleBossFinalBlast));
        FadeSound(cue, 0, 100);
        BurstDebrisAtNode(20, 1, 1.0f, nodeId);
        if (gGameSession != nullptr)
            gGameSession->SetScriptTime(kSectionEndTime);
        SetDead();
    }
}

void EnemyMiddleBossForm::PlayBlasts(const std::string& cue) {
    // Blasts between the centre and each part, on a line that the world and view spaces share.
    plat::Vec3 centre;
    const bool hasCentre = enemykind::NodeWorldPosition(nodeId, &centre);
    for (const Blast& blast : blasts) {
        if (blast.frame != stateFrames)
            continue;
        // Both numbers are drawn before the part is checked, so a missing part uses up as many
        // draws as one that is there.
        const float f = gEffectRandom.NextFloat(0.3f, 1.0f);
        const float strength = gEffectRandom.NextFloat(0.3f, 0.6f);
        plat::Vec3 part;
        // A part the model lacks gives no blast.
        if (!hasCentre || !enemykind::NodeWorldPosition(blast.node, &part))
            continue;
        // A share of 1 puts the blast on the part itself and 0.3 keeps it near the centre: with
        // the centre at 0 and the part at 10, it lands between 3 and 10.
        const plat::Vec3 at = centre * (1.0f - f) + part * f;
        BurstDebrisAt(at.x, at.y, at.z, 4, 1, strength);
        PlaySound(cue);
    }
}
