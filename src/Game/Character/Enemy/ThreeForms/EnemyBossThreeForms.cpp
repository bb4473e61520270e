/*
 * Carries a boss through three lives, from its entry to its removal. Each frame takes the position
 * from a key track and then hands over by state number: negative states play the death, up to 13
 * the first form, up to 19 the second, higher ones the third. A kill clears the field, lays a
 * glide back home and enters the next form's first state, or prepares the counters that time the
 * death effects. The aura and the stage scene are looked up by name at each use and may be
 * missing, so every use checks for null.
 */
#include "Game/Character/Enemy/ThreeForms/EnemyBossThreeForms.h"

#include "Data/RandomGenerator.h"
#include "Data/StringFormat.h"
#include "Data/TextIds.h"
#include "Data/TextTable.h"
#include "Game/Character/PatternBullet.h"
#include "Game/GameSession.h"
#include "Game/VisualLookup.h"
#include "Graphics/CameraNode.h"
#include "Graphics/GraphicsDevice.h"
#include "Graphics/SceneNode.h"
#include "Platform/Log.h"
#include "Visual/Stage/TargetAuraControl.h"
#include "Visual/VisualManager.h"
#include "Visual/VisualScene.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <set>

namespace {

// As an end tangent this brings a glide to rest at its key.
constexpr plat::Vec3 kStill{0.0f, 0.0f, 0.0f};

// Each missing visual is reported once, not every frame it is looked for.
void ReportMissing(const std::string& name) {
    static std::set<std::string> reported;
    // The insertion succeeds for a new name alone; the set lasts as long as the program, so a
    // later boss does not report the same name again.
    if (reported.insert(name).second)
        log_notice(Txt(txt::ThreeFormsNoVisual), name.c_str());
}

} // namespace

Character* CreateEnemyBossThreeForms(const SpawnParameters& params) {
    // A failed allocation gives null instead of an exception.
    return new (std::nothrow) EnemyBossThreeForms(params);
}

EnemyBossThreeForms::EnemyBossThreeForms(const SpawnParameters& params) {
    Initialize(params);
    Setup();
    RefreshNode();
}

// Setup gave the aura a pointer to this object, which must not outlive it.
EnemyBossThreeForms::~EnemyBossThreeForms() {
    // The aura may already be gone with the stage's visuals; then there is nothing to clear.
    if (TargetAuraControl* aura = Aura())
        aura->SetTarget(nullptr);
    if (cue != -1)
        StopSound(cue);
}

void EnemyBossThreeForms::Setup() {
    SetProperty(Txt(txt::CharacterPropertyName), Txt(txt::ThreeFormsName));
    SetProperty(Txt(txt::EnemyPropertyKeepOnStage), Txt(txt::EnemyFlagOn));
    SetProperty(Txt(txt::EnemyPropertyHitGauge), Txt(txt::EnemyFlagOn));
    home = {kHomeX, kHomeY, 0.0f};
    track.Clear();
    track.SetTime(0.0f);
    // The track needs a key before the first Update, which places the boss wherever the track
    // says.
    track.AddPositionTangentKeyAt(0.0f, home, kStill);
    SetXY(kHomeX, kHomeY);
    if (TargetAuraControl* aura = Aura())
        aura->SetTarget(this);
    if (SceneNode* node = gGraphicsDevice.GetNode(nodeId))
        node->SetVisible(false);
    // Number 0 matches no selectable scene, so the first real selection counts as a change and
    // stops the scene named here.
    sceneName = Txt(txt::ThreeFormsStartScene);
    sceneNumber = 0;
    entryNode = -1;
    if (CameraNode* camera = gGraphicsDevice.FindCamera(Txt(txt::ThreeFormsEntryCamera))) {
        if (SceneNode* node = camera->FindByName(Txt(txt::ThreeFormsEntryNode)))
            entryNode = node->GetId();
    }
    // Also reached when the camera itself was not found; the entry node then stays -1.
    if (entryNode == -1)
        ReportMissing(Txt(txt::ThreeFormsEntryNode));
    SetState(0, 0);
    enemykind::SetScaleProperty(*this, 0.3f);
    // Matches the three kills that OnKilled tells apart.
    SetProperty(Txt(txt::EnemyPropertyLives), "3");
    PlaySound(Txt(txt::ThreeFormsAppearCue));
    SetCounter(Txt(txt::PatternCounterScale), 100000);
    // SetHitShape hangs the hit circle on this part, so its absence is logged at the start.
    if (FindPart(Txt(txt::ThreeFormsCore)) == -1)
        log_notice(Txt(txt::ThreeFormsNoCore), Txt(txt::ThreeFormsCore));
}

TargetAuraControl* EnemyBossThreeForms::Aura() const {
    Visual* visual = gVisualManager.Find(Txt(txt::ThreeFormsAura));
    // The cast turns both a missing visual and one of another type into null.
    auto* aura = dynamic_cast<TargetAuraControl*>(visual);
    if (aura == nullptr)
        ReportMissing(Txt(txt::ThreeFormsAura));
    return aura;
}

// Follows sceneName, so changing the name changes which scene this returns.
VisualScene* EnemyBossThreeForms::CurrentScene() const {
    return dynamic_cast<VisualScene*>(gVisualManager.Find(sceneName));
}

void EnemyBossThreeForms::PhaseBanner(std::int32_t index) {
    PlaySound(Txt(txt::PhaseCue));
    if (TargetAuraControl* aura = Aura())
        aura->ShowMarker(index, 45);
}

// Starting with the last frame's movement as tangent avoids a jolt. Key times are the boss's own
// frames, the clock Update feeds the track: a glide of 420 frames begun at frame 1000 ends at
// 1420.
void EnemyBossThreeForms::GlideTo(const plat::Vec3& to, float frames, bool clear) {
    const auto now = static_cast<float>(frame);
    if (clear)
        track.ClearPositionKeys();
    track.AddPositionTangentKeyAt(now, {position.x, position.y, 0.0f}, {screenDelta.x, screenDelta.y, 0.0f});
    track.AddPositionTangentKeyAt(now + frames, to, kStill);
}

// The position is set before the form's update, so shots and moves there start from this frame's
// place, and the node is refreshed after both.
bool EnemyBossThreeForms::Update() {
    const auto now = static_cast<float>(frame);
    track.SetTime(now);
    lookTrack.SetTime(now);
    const plat::Vec3 p = track.GetPosition();
    SetXY(p.x, p.y);
    if (state < 0)
        UpdateDeath();
    else if (state <= 13)
        UpdateFormOne();
    else if (state <= 19)
        UpdateFormTwo();
    else
        UpdateFormThree();
    // States 0, 14 and 20 open the forms. OnKilled writes a countdown of 0 before entering 14 or
    // 20, and leaving those states out keeps the time-out from killing the boss again during the
    // change.
    if (state != 0 && state != 14 && state != 20 && state >= 0) {
        ShowOnBossGauge();
        // Running out of time ends a form through the same Kill as losing all hit points, but
        // waits while the player is not alive.
        if (countdown == 0 && enemykind::PlayerAlive())
            Kill();
        else if (maxHitPoints > 0) {
            if (TargetAuraControl* aura = Aura())
                aura->SetRingLevel(static_cast<float>(hitPoints) / static_cast<float>(maxHitPoints));
        }
    }
    RefreshNode();
    return true;
}

// Variants without a row of their own, 2 among them, get the plain circle of radius 45.
EnemyBossThreeForms::HitShapeRow EnemyBossThreeForms::HitShapeFor(std::int32_t variant) {
    switch (variant) {
    case 0:
        return {0, 100.0f};
    case 1:
        return {0, 80.0f};
    case 3:
        return {kShapeHarmless, 80.0f};
    case 4:
        return {kShapeStopsCharged, 45.0f};
    default:
        return {0, 45.0f};
    }
}

// Clears first, so the new circle replaces the old one instead of joining it.
void EnemyBossThreeForms::SetHitShape(std::int32_t variant) {
    ClearHitArea();
    const HitShapeRow row = HitShapeFor(variant);
    AddHitShapeAtPart(row.id, kHitCircle, Txt(txt::ThreeFormsCore), static_cast<std::int32_t>(row.radius), 0);
}

// A number outside 1 to 6 or equal to the current one skips the switch and just sets the cycle
// mode; OnKilled passes -1 for that.
void EnemyBossThreeForms::SelectScene(std::int32_t scene, std::int32_t cycleMode) {
    struct SceneRow {
        TextId name;
        TextId tail;
        double a, b, c;
    };
    static constexpr SceneRow kScenes[6] = {
        {txt::FormScene1, txt::FormSceneArgs1, 0.35, 6, 150},      {txt::PlayerSceneView1, txt::FormSceneArgs2, 0.5, 1, 6},
        {txt::PlayerSceneView2, txt::FormSceneArgs3, 0.4, 3, 1000}, {txt::FormScene4, txt::FormSceneArgs4, 0.5, 5, 1000},
        {txt::PlayerSceneView4, txt::FormSceneArgs5, 0.5, 1, 12},   {txt::FormScene6, txt::FormSceneArgs6, 0.6, 5, 110},
    };
    if (scene != sceneNumber && scene >= 1 && scene <= 6) {
        // The old scene has to be stopped before sceneName changes, since CurrentScene finds it by
        // that name.
        if (VisualScene* current = CurrentScene()) {
            current->Stop();
            current->Deactivate();
        }
        const SceneRow& row = kScenes[scene - 1];
        sceneName = Txt(row.name);
        // Recorded even if the scene turns out to be missing, so asking for it again does not
        // repeat the switch.
        sceneNumber = scene;
        VisualScene* next = CurrentScene();
        if (next != nullptr) {
            next->Activate();
            next->Reset();
        } else {
            ReportMissing(sceneName);
        }
        gVisualManager.SendCommand(sceneName + Txt(txt::SceneCommandInfix) + Txt(row.tail));
        const auto extra = [&](TextId tail) { gVisualManager.SendCommand(sceneName + Txt(tail)); };
        if (scene == 2) {
            extra(txt::FormSceneExtra2);
            extra(txt::FormSceneExtra2b);
        } else if (scene == 3) {
            extra(txt::FormSceneExtra3);
        } else if (scene == 5) {
            extra(txt::FormSceneExtra5);
        }
        if (next != nullptr) {
            if (scene >= 2 && scene <= 5)
                next->ShowDebugInfo();
            next->Play();
        }
        // The three row values are doubles because they pass through a printf-style argument list
        // with the scene's name.
        gVisualManager.SendCommand(FormatString(Txt(txt::SceneParamFormat), sceneName.c_str(), row.a, row.b, row.c));
        gVisualManager.SendCommand(Txt(txt::SceneCommandA));
        gVisualManager.SendCommand(Txt(txt::SceneCommandB));
    }
    VisualScene* current = CurrentScene();
    if (current == nullptr)
        return;
    current->SetCycleMode(cycleMode);
    if (cycleMode == 1 && sceneNumber != 6)
        current->Command({Txt(txt::UnnamedInstance), Txt(txt::SceneCycleKeyword), Txt(txt::SceneCycleArg),
                          Txt(txt::SceneCycleArg)});
}

// The clearing is common to all kills; the kill count then picks what follows. The first two kills
// enter a new form and move the script clock, while the third sets no state here and leaves the
// rest to UpdateDeath.
bool EnemyBossThreeForms::OnKilled() {
    ClearHitArea();
    SetProperty(Txt(txt::EnemyPropertyCountdown), "0");
    if (gGameSession != nullptr) {
        gGameSession->KillAllEnemies(false);
        gGameSession->CancelObjects(-1, true);
    }
    PlaySound(Txt(txt::FormBreakCue));
    TargetAuraControl* aura = Aura();
    switch (killCount) {
    case 1:
        GlideTo(home, 420.0f, true);
        SetState(14);
        if (aura != nullptr)
            aura->StartPulse();
        // Keeps the scene on show and changes its cycle mode.
        SelectScene(-1, 1);
        if (gGameSession != nullptr)
            gGameSession->SetScriptTime(kFormTwoTime);
        break;
    case 2:
        GlideTo(home, 300.0f, true);
        SetCounter(Txt(txt::FormTwoLevelA), 100000);
        SetCounter(Txt(txt::FormTwoLevelB), 100000);
        SetCounter(Txt(txt::PatternCounterTurnA), 0);
        SetCounter(Txt(txt::PatternCounterTurnB), 0);
        SetCounter(Txt(txt::FormTwoLevelC), 0);
        SetState(20);
        SelectScene(-1, 1);
        if (aura != nullptr) {
            aura->Unfreeze();
            aura->StartPulse();
        }
        if (gGameSession != nullptr)
            gGameSession->SetScriptTime(kFormThreeTime);
        break;
    case 3:
        GlideTo(home, static_cast<float>(kDeathFrames), true);
        if (aura != nullptr)
            aura->SetMode(11, kDeathFrames);
        if (gGameSession != nullptr)
            gGameSession->SetScriptTime(kEndTime);
        if (aura != nullptr)
            aura->StartPulse();
        if (gGameSession != nullptr)
            gGameSession->CashInScoreItems();
        // First frames of the two spark series in UpdateDeath: small bursts from counterB, big
        // blasts from counterA.
        counterB = gEffectRandom.NextInt(8, 12);
        counterA = gEffectRandom.NextInt(45, 90);
        break;
    default:
        break;
    }
    ShowOnBossGauge();
    return true;
}

// Plays the effects for 650 frames, then waits in state -2 for another 150 before removal. The
// sequence keeps its timing when the aura is missing; only the sparks and the pulse are left out.
void EnemyBossThreeForms::UpdateDeath() {
    const std::int32_t f = stateFrames;
    TargetAuraControl* aura = Aura();
    if (state == -2) {
        if (f >= kRemoveFrames)
            SetDead();
        return;
    }
    if (f % 2 == 0 && aura != nullptr)
        aura->EmitSparks(1, 0);
    // Tested for equality, which works because each new value lies at least 6 frames ahead.
    if (f == counterB) {
        counterB += gEffectRandom.NextInt(6, 15);
        if (aura != nullptr)
            aura->EmitSparks(8, 1);
        PlaySound(Txt(txt::DeathSparkCue));
    }
    if (f == counterA) {
        // The whole-number division finds the current block of 90 frames and the draw lands in the
        // later half of the next one. A blast at 70 gives 90 plus 45 to 90, so 135 to 180; two
        // blasts are always more than 45 frames apart.
        counterA = (counterA / 90 + 1) * 90 + gEffectRandom.NextInt(45, 90);
        if (aura != nullptr)
            aura->EmitSparks(50, 2);
        PlaySound(Txt(gEffectRandom.NextInt(0, 1) == 1 ? txt::DeathBlastCueA : txt::DeathBlastCueB));
    }
    if (f == kDeathFrames) {
        if (aura != nullptr) {
            // Six bursts of 75 make 450 sparks on the closing frame.
            for (int i = 0; i < 6; ++i)
                aura->EmitSparks(75, 3);
            aura->StartPulse();
        }
        PlaySound(Txt(txt::DeathFinalCue));
        SetState(-2);
    }
}

// Falls from 1 toward 0 as the phase wears on. With 4500 hit points, a span of 6000, a mark of
// 1000, a countdown of 600 and a share of 0.8, hit points give 0.75 and time 1 - 0.4 / 0.8 = 0.5,
// so the result is 0.5. The span and the share must not be 0.
float EnemyBossThreeForms::FinalProgress(std::int32_t hitPoints, std::int32_t mark, std::int32_t countdown,
                                         float hpSpan, float timeShare) {
    const float byHitPoints = 1.0f - static_cast<float>(6000 - hitPoints) / hpSpan;
    // A mark of 0 (a countdown already run out when the phase began) counts as all time used.
    const float used = mark > 0 ? static_cast<float>(mark - countdown) / static_cast<float>(mark) : 1.0f;
    const float byTime = 1.0f - used / timeShare;
    return std::max(0.0f, std::min(byHitPoints, byTime));
}

// Draws around home, not around the boss's present place. Home lies 40 units from the right limit
// of the box, so many draws to that side fail, and the bounded loop keeps a bad spot from stalling
// the frame.
plat::Vec3 EnemyBossThreeForms::DrawMoveTarget(float radius, float playerX, float playerY) {
    const auto fits = [&](const plat::Vec3& p) {
        return p.x > 40.0f && p.x < 600.0f && p.y > 40.0f && p.y < 440.0f &&
               std::hypot(p.x - playerX, p.y - playerY) > 100.0f;
    };
    plat::Vec3 target;
    for (std::int32_t i = 0; i < kMoveTargetTries; ++i) {
        // The lower bound keeps targets from bunching up at home; the direction covers a full
        // circle of 2 half-turns.
        const float d = gGameRandom.NextFloat(0.3f * radius, radius);
        const float direction = gGameRandom.NextFloat(0.0f, 2.0f);
        target = plat::Vec3{kHomeX, kHomeY, 0.0f} + PolarToVec3(direction, d);
        target.z = 0.0f;
        if (fits(target))
            return target;
    }
    // The player stands where no draw can land: the full radius straight away from the player.
    target = plat::Vec3{kHomeX, kHomeY, 0.0f} + PolarToVec3(DirectionTo(playerX, playerY, kHomeX, kHomeY), radius);
    target.z = 0.0f;
    // One unit inside the limits, because the test above excludes 40 and 600 themselves: an x of
    // 660 becomes 599. The distance to the player is not tested again after this.
    target.x = std::clamp(target.x, 41.0f, 599.0f);
    target.y = std::clamp(target.y, 41.0f, 439.0f);
    return target;
}
