/*
 * Plays a stage background from two loaded scenes that share one view matrix, steered by a
 * numbered state. Update moves time on by one frame, reads the spin speed, lets the state handler
 * act or switch state, then places the camera and records scene B's view as an echo. That order
 * matters: a new state keys its camera tracks from the pose of the previous frame, and the echo
 * must copy the view just set. Draw turns state and time into a list of looks with blend factors
 * and renders them through one shared effect, whose parameters are set again before the passes
 * that need them.
 */
#include "Visual/Stage/VisualStageTimeline.h"

#include "Data/RandomGenerator.h"
#include "Data/StringFormat.h"
#include "Data/TextIds.h"
#include "Data/TextTable.h"
#include "Graphics/CameraNode.h"
#include "Graphics/Effect.h"
#include "Graphics/GraphicsDevice.h"
#include "Graphics/MatrixStack.h"
#include "Graphics/RenderPassSettings.h"
#include "Graphics/SceneCamera.h"
#include "Graphics/SceneNode.h"
#include "Platform/Log.h"
#include "Sound/SoundManager.h"
#include "Visual/GameView.h"
#include "Visual/VisualEffects.h"
#include "Visual/VisualManager.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

namespace {

constexpr float kPi = 3.14159265f;
constexpr float kTwoPi = 6.2831853f;
// The single-precision values the camera formulas are written with.
constexpr float kFifthPi = 0.6283185f;
// 0.14 pi, about 25 degrees.
constexpr float kSideYaw = 0.4398230f;
// 1 / 0.45, which stretches the first or last 45% of a state to a blend from 0 to 1.
constexpr float kCrossFade = 2.2222223f;
constexpr int kCueVolume = 100;
constexpr float kEchoPhaseRate = 0.01f;
// The OpenGL 3.3 device always combines textures by dot product.
constexpr bool kDot3 = true;

plat::Vec3 Add(const plat::Vec3& a, const plat::Vec3& b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}

plat::Vec3 Sub(const plat::Vec3& a, const plat::Vec3& b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}

plat::Vec3 Scale(const plat::Vec3& a, float s) {
    return {a.x * s, a.y * s, a.z * s};
}

// floor rather than truncation, so negative values also land in 0 to 1: -0.25 gives 0.75.
float Frac(float v) {
    return v - std::floor(v);
}

// One full turn every 100 frames: time 25 and time 125 both give a quarter turn.
float DefaultPhaseAngle(float time) {
    return kTwoPi * Frac(time * kEchoPhaseRate);
}

// Looked up by name on each call. Null when there is no such visual or it is of another type, and
// the emitters below then do nothing.
VisualEffects* Effects() {
    return dynamic_cast<VisualEffects*>(gVisualManager.Find(Txt(txt::VisualNameEffects)));
}

// The overlay places debris in its own camera's world; a view-space point of our scene lands on
// the same spot of the screen once taken back through the overlay camera's view.
bool OverlayPoint(VisualEffects& effects, const plat::Vec3& view, plat::Vec3* world) {
    CameraNode* camera = gGraphicsDevice.GetCamera(effects.cameraIndex);
    *world = view;
    // The output is already filled with the view-space point, so without an overlay camera that
    // point is used unconverted and counts as a success.
    return camera == nullptr || camera->SpaceToLocal(&world->x, &world->y, &world->z, SceneSpace::View);
}

void EmitDebris(std::int32_t count, const plat::Vec3& view, std::uint8_t flag, float size) {
    VisualEffects* effects = Effects();
    plat::Vec3 p;
    if (effects != nullptr && OverlayPoint(*effects, view, &p))
        effects->EmitExplosion(count, p.x, p.y, p.z, flag, size);
}

void EmitDebrisAlong(std::int32_t count, const plat::Vec3& view, float size, const plat::Vec3& direction) {
    VisualEffects* effects = Effects();
    plat::Vec3 p;
    const float velocity[3] = {direction.x, direction.y, direction.z};
    if (effects != nullptr && OverlayPoint(*effects, view, &p))
        effects->EmitSmoke(count, p.x, p.y, p.z, size, velocity);
}

void Cue(TextId name) {
    gSoundManager.PlaySound(Txt(name), kCueVolume);
}

float Draw01() {
    return gEffectRandom.NextFloat(0.0f, 1.0f);
}

// The lower bound keeps the break-up state -1 out, so it has the longer echoes.
bool EchoesShort(std::int32_t state) {
    return state >= 0 && state <= 2;
}

// The states seen from the side with the rolling up vector.
bool SideState(std::int32_t state) {
    // State -1 uses the same camera in CameraFor but is left out here, because its roll is read
    // from a track instead of growing by rollSpeed.
    return state == 9 || (state >= 11 && state <= 14);
}

} // namespace

VisualStageTimeline::VisualStageTimeline(const VisualScriptLine&) {
    groupMask = kVisualGroupStage;
    cameraIndex = gGraphicsDevice.LoadScene(Txt(txt::TimelineSceneA), Txt(txt::TimelineSceneAPath));
    if (CameraNode* a = SceneA()) {
        a->SetUniformScale(1.0f);
        if (auto* scene = dynamic_cast<SceneCamera*>(a))
            scene->SetCameraItem(nullptr);
        anchorNode = gGraphicsDevice.CreateNode();
        if (SceneNode* anchor = Node(anchorNode)) {
            anchor->SetName(Txt(txt::TimelineAnchor));
            anchor->SetParent(a, false);
        }
    } else {
        log_warning("stage timeline: no scene %s", Txt(txt::TimelineSceneA));
    }
    sceneBCamera = gGraphicsDevice.LoadScene(Txt(txt::TimelineSceneB), Txt(txt::TimelineSceneBPath));
    if (sceneBCamera == -1)
        log_warning("stage timeline: no scene %s", Txt(txt::TimelineSceneB));
    gGraphicsDevice.RegisterEffect(Txt(txt::TimelineEffect), Txt(txt::TimelineEffectFile));
    for (int i = 0; i < kParts; ++i) {
        Part& part = parts[i];
        // The first kUnitBodies entries are unit bodies (kind 0) and the rest smaller parts (kind
        // 1). Each run numbers its node names from 1. The kind decides in StepPart how a part is
        // launched and how it bursts.
        part.kind = i < kUnitBodies ? 0 : 1;
        const std::string name = i < kUnitBodies ? FormatString(Txt(txt::TimelineUnitFormat), i + 1)
                                                 : FormatString(Txt(txt::TimelinePartFormat), i - kUnitBodies + 1);
        SceneNode* node = FindInA(name.c_str());
        part.node = node != nullptr ? node->GetId() : -1;
        // Must be noted before anything flies off: StepPart moves a launched part directly under
        // scene A, and Reset needs this id to hang it back.
        part.homeParent = node != nullptr && node->GetParent() != nullptr ? node->GetParent()->GetId() : -1;
    }
    // Comes last because it works on the scenes and part nodes found above. Naming the class makes
    // it plain that no override is reached from a constructor.
    VisualStageTimeline::Reset();
}

VisualStageTimeline::~VisualStageTimeline() {
    // The anchor and every part, flown off or not, hang in scene A's tree and go with it.
    for (std::int32_t index : {cameraIndex, sceneBCamera}) {
        if (CameraNode* camera = index != -1 ? gGraphicsDevice.GetCamera(index) : nullptr)
            gGraphicsDevice.DestroyNodeTree(camera);
    }
    // The base destructor, which runs next, finds no index of a camera already destroyed.
    cameraIndex = -1;
}

CameraNode* VisualStageTimeline::SceneA() const {
    return cameraIndex != -1 ? gGraphicsDevice.GetCamera(cameraIndex) : nullptr;
}

CameraNode* VisualStageTimeline::SceneB() const {
    return sceneBCamera != -1 ? gGraphicsDevice.GetCamera(sceneBCamera) : nullptr;
}

// Null when scene A is missing or has no node of that name. Callers have to test for it.
SceneNode* VisualStageTimeline::FindInA(const char* name) const {
    CameraNode* a = SceneA();
    return a != nullptr ? a->FindByName(name) : nullptr;
}

SceneNode* VisualStageTimeline::Node(std::int32_t id) const {
    return id != -1 ? gGraphicsDevice.GetNode(id) : nullptr;
}

// A missing node gives the view-space origin, which is the camera's own place, not a failure the
// caller can detect.
plat::Vec3 VisualStageTimeline::ViewPosition(SceneNode* node) const {
    return node != nullptr ? node->GetPositionVec(SceneSpace::View) : plat::Vec3{};
}

void VisualStageTimeline::SetFadeNodes(float alpha) {
    for (TextId name : {txt::TimelineFadeNode1, txt::TimelineFadeNode2, txt::TimelineSpinNode}) {
        if (SceneNode* node = FindInA(Txt(name)))
            node->SetColorRGBA(0.0f, 0.0f, 0.0f, alpha, true);
    }
}

// Picks the small rotation by which Update turns spinAxis each frame. signOnPitch chooses which of
// pitch and yaw gets a random sign; that one then stays out of the gap around zero. Reset's range
// 0.1 to 0.2 gives a pitch of either sign but not one between -0.1 and 0.1. The other angle is
// drawn straight from its range.
void VisualStageTimeline::NewPrecession(float rollRange, float pitchLow, float pitchHigh, float yawLow,
                                        float yawHigh, bool signOnPitch) {
    const float roll = gEffectRandom.NextFloat(-rollRange, rollRange);
    float sign = 1.0f;
    float pitch = 0.0f;
    float yaw = 0.0f;
    if (signOnPitch) {
        sign = gEffectRandom.NextInt(0, 1) == 1 ? 1.0f : -1.0f;
        pitch = sign * gEffectRandom.NextFloat(pitchLow, pitchHigh);
        yaw = gEffectRandom.NextFloat(yawLow, yawHigh);
    } else {
        pitch = gEffectRandom.NextFloat(pitchLow, pitchHigh);
        sign = gEffectRandom.NextInt(0, 1) == 1 ? 1.0f : -1.0f;
        yaw = sign * gEffectRandom.NextFloat(yawLow, yawHigh);
    }
    precession = plat::quat_rotation_yaw_pitch_roll(yaw, pitch, roll);
}

void VisualStageTimeline::Reset() {
    boundNode = -1;
    state = 0;
    lookYaw = 0.0f;
    time = 0.0f;
    flash = 0.0f;
    effectLevel = 0.0f;
    stateStart = 0.0f;
    stateDuration = 0;
    angle = 0.0f;
    rollSpeed = kRollSpeed;

    // The four draws come one after another from the shared gEffectRandom, w first. Reordering
    // them would hand the same numbers to other components.
    noise.w = Draw01();
    noise.z = Draw01();
    noise.y = Draw01();
    noise.x = Draw01();

    const GameView* view = GetGameView();
    // Without a game view the slow speed is taken.
    spinHome = view != nullptr && view->Difficulty() >= 2 ? kHomeFast : kHomeSlow;
    spinTarget = spinHome;
    spinSpeed = spinHome;

    cameraTrack1.Clear();
    cameraTrack2.Clear();
    spinTrack.Clear();
    // A single key holds the home speed, so Update has something to read until SetSpinTarget
    // replaces the track. time was set to 0 above to match it.
    spinTrack.AddPositionTangentKeyAt(0.0f, {spinSpeed, 0.0f, 0.0f}, {});

    // Both units are shown because state 3 hides the first one.
    ShowUnitParts(true, true);
    ShowUnitParts(false, true);
    CameraNode* a = SceneA();
    if (a != nullptr)
        a->SetTime(0.0f);

    SetFadeNodes(1.0f);
    fadeAlpha = 1.0f;
    fadeStep = 0.0f;

    // Undoes the break-up: burst parts were hidden and launched ones moved under scene A.
    for (Part& part : parts) {
        SceneNode* node = Node(part.node);
        if (node == nullptr)
            continue;
        node->SetVisible(true);
        if (SceneNode* home = Node(part.homeParent))
            node->SetParent(home, false);
    }
    // Flown parts kept their screen-space placement; the scene's own keys put them back home.
    if (a != nullptr)
        a->SetTime(0.0f);

    walkers.clear();
    for (TextId core : {txt::TimelineUnitCore1, txt::TimelineUnitCore2}) {
        if (SceneNode* node = FindInA(Txt(core)))
            node->SetVisible(true);
    }
    finalBurstDone = false;

    const float first = gEffectRandom.NextFloat(-1.0f, 1.0f);
    const float second = gEffectRandom.NextFloat(-1.0f, 1.0f);
    spinAxis = {second, 1.0f, first};
    NewPrecession(0.1f, 0.1f, 0.2f, -0.1f, 0.1f, true);

    ramp = 0.0f;
    // Runs after time is back at 0, so the state also starts at 0. The next update moves on to
    // state 1.
    SetState(0);
}

std::int32_t VisualStageTimeline::GetAnchorNodeId() const {
    return anchorNode;
}

void VisualStageTimeline::SetBoundNode(std::int32_t id) {
    boundNode = id;
}

std::int32_t VisualStageTimeline::GetState() const {
    return state;
}

void VisualStageTimeline::SetState(std::int32_t value) {
    // -1 means no length. A timed state then counts as over at its next update, and PhasesFor
    // shows the look it ends on.
    SetStateFor(value, -1);
}

// Adds to the target and not to the present speed, so two calls in quick succession both count in
// full even while the first change is still running.
void VisualStageTimeline::AddSpinTarget(float delta, float frames) {
    SetSpinTarget(spinTarget + delta, frames);
}

void VisualStageTimeline::ReverseSpin(float frames) {
    SetSpinTarget(-spinTarget, frames);
}

void VisualStageTimeline::RestoreSpin(float frames) {
    SetSpinTarget(spinHome, frames);
}

void VisualStageTimeline::SetRollSpeed(float value) {
    rollSpeed = value;
}

void VisualStageTimeline::SetFlash(float value) {
    flash = value;
}

void VisualStageTimeline::SetEffectLevel(float value) {
    effectLevel = value;
}

// Node names carry the unit, 1 or 2, and a running number. Names not found in scene A are skipped.
void VisualStageTimeline::ShowUnitParts(bool firstUnit, bool visible) {
    const int u = firstUnit ? 1 : 2;
    for (int j = 1; j <= kGroupA; ++j) {
        if (SceneNode* node = FindInA(FormatString(Txt(txt::TimelineGroupAFormat), u, j).c_str()))
            node->SetVisible(visible);
    }
    for (int j = 1; j <= kGroupB; ++j) {
        if (SceneNode* node = FindInA(FormatString(Txt(txt::TimelineGroupBFormat), u, j).c_str()))
            node->SetVisible(visible);
    }
}

void VisualStageTimeline::SetSpinTarget(float target, float frames) {
    // The new track starts at the present speed, so a change that interrupts another one does not
    // jump. The zero tangents make it start and end gently. At time 300 with 60 frames the keys
    // lie at 300 and 360.
    spinTrack.Clear();
    spinTarget = target;
    // With no frames both keys share a time and the later one, the target, stands.
    spinTrack.AddPositionTangentKeyAt(time, {spinSpeed, 0.0f, 0.0f}, {});
    spinTrack.AddPositionTangentKeyAt(time + frames, {target, 0.0f, 0.0f}, {});
}

// For states 2, 5 and 8 the first track holds the look yaw, the eye's distance and its height, and
// the second holds what CameraFor needs for the target height and the up vector. For -1 the first
// track's x is the roll angle instead. Each end key matches the pose of the state that follows, so
// changing a key here means changing CameraFor as well.
void VisualStageTimeline::KeyStateTracks(std::int32_t newState, float d) {
    const float now = time;
    const plat::Vec3 zero{};
    switch (newState) {
    case 2:
        cameraTrack1.Clear();
        cameraTrack2.Clear();
        // Starts at the last recorded pose with its last change per frame as the tangent, so the
        // camera carries on at the speed it had.
        cameraTrack1.AddPositionTangentKeyAt(now, cameraValues, cameraDeltas);
        cameraTrack1.AddPositionTangentKeyAt(now + d, {-kFifthPi, 0.9f, 0.5f}, zero);
        cameraTrack2.AddPositionTangentKeyAt(now, {0.0f, 0.5f, 0.0f}, zero);
        // With the first track's end this is the fixed pose of state 3: distance 0.9, height 0.5,
        // target at 0.5 * 1.0 and a lean of pi/5.
        cameraTrack2.AddPositionTangentKeyAt(now + d, {0.0f, 1.0f, kFifthPi}, zero);
        break;
    case 5:
        cameraTrack1.Clear();
        cameraTrack2.Clear();
        cameraTrack1.AddPositionTangentKeyAt(now, cameraValues, cameraDeltas);
        // Two equal keys with zero tangents hold the camera still from 45% to 55% of the state,
        // where PhasesFor shows look A alone. For 200 frames that is frame 90 to 110.
        cameraTrack1.AddPositionTangentKeyAt(now + 0.45f * d, {kPi, 1.4f, 0.0f}, zero);
        cameraTrack1.AddPositionTangentKeyAt(now + 0.55f * d, {kPi, 1.4f, 0.0f}, zero);
        cameraTrack1.AddPositionTangentKeyAt(now + d, {0.0f, 0.0f, 0.32f}, zero);
        cameraTrack2.AddPositionTangentKeyAt(now, {0.0f, 0.0f, rollAngle}, zero);
        cameraTrack2.AddPositionTangentKeyAt(now + 0.45f * d, zero, zero);
        cameraTrack2.AddPositionTangentKeyAt(now + 0.55f * d, zero, zero);
        // Ends in the view from above of state 6: the eye sits on the axis at 0.32, the target
        // lies 0.55 below it, and the quarter turns give the up vector (-sin, 0, cos) of the
        // angle.
        cameraTrack2.AddPositionTangentKeyAt(now + d, {kPi / 2.0f, -0.55f, kPi / 2.0f}, zero);
        break;
    case 8:
        cameraTrack1.Clear();
        cameraTrack2.Clear();
        // The first keys are state 6's view from above, written out because that state records no
        // camera values.
        cameraTrack1.AddPositionTangentKeyAt(now, {0.0f, 0.0f, 0.32f}, zero);
        cameraTrack1.AddPositionTangentKeyAt(now + 0.45f * d, {kPi, 0.8f, 0.0f}, zero);
        cameraTrack1.AddPositionTangentKeyAt(now + 0.55f * d, {kPi, 0.8f, 0.0f}, zero);
        cameraTrack1.AddPositionKeyAt(now + d, {-kSideYaw, 0.9f, 0.0f});
        cameraTrack2.AddPositionTangentKeyAt(now, {kPi / 2.0f, -0.55f, kPi / 2.0f}, zero);
        cameraTrack2.AddPositionTangentKeyAt(now + 0.45f * d, zero, zero);
        cameraTrack2.AddPositionTangentKeyAt(now + 0.55f * d, zero, zero);
        // Ends with no roll, so PlaceCamera leaves rollAngle at 0 and state 9 starts rolling from
        // upright.
        cameraTrack2.AddPositionTangentKeyAt(now + d, zero, zero);
        break;
    case -1:
        cameraTrack1.Clear();
        cameraTrack1.AddPositionTangentKeyAt(now, {rollAngle, 0.0f, 0.0f}, {rollSpeed, 0.0f, 0.0f});
        // Half of what the full speed would cover in d frames, which is the way travelled when
        // slowing evenly to a stop, with the fraction dropped. A roll of 3.0 at 0.02 over 300
        // frames ends at 6.0.
        cameraTrack1.AddPositionTangentKeyAt(now + d, {std::trunc(rollAngle + d * rollSpeed / 2.0f), 0.0f, 0.0f},
                                             zero);
        break;
    default:
        break;
    }
}

void VisualStageTimeline::SetStateFor(std::int32_t value, std::int32_t duration) {
    stateStart = time;
    state = value;
    stateDuration = duration;
    const float d = static_cast<float>(duration);
    switch (value) {
    case 0:
        if (CameraNode* a = SceneA())
            a->SetVisible(true);
        break;
    case 2:
    case 5:
        // State 1 keeps player positions in these lists and state 3 keeps movement, so the old
        // entries must go before the next user fills them.
        trailA.clear();
        trailB.clear();
        KeyStateTracks(value, d);
        break;
    case 8:
        KeyStateTracks(value, d);
        break;
    case 14:
        if (CameraNode* a = SceneA())
            a->SetTime(2.0f);
        // Also read by BreakUp, which continues the same swing after state 14 has been left.
        state14Start = time;
        break;
    case -1:
        KeyStateTracks(value, d);
        SetSpinTarget(0.0f, d);
        // The times are fixed frames from now and do not scale with the duration. Bodies launch
        // after 100 to 110 frames and burst by 290; the other parts launch at 200 and burst by
        // 370. A shorter state moves on to 15 before the late ones have burst, and they are then
        // no longer stepped.
        for (Part& part : parts) {
            part.phase = 0;
            if (part.kind == 0) {
                part.startTime = time + gEffectRandom.NextFloat(100.0f, 110.0f);
                part.endTime = time + gEffectRandom.NextFloat(260.0f, 290.0f);
            } else {
                part.startTime = time + 200.0f;
                part.endTime = time + gEffectRandom.NextFloat(330.0f, 370.0f);
            }
        }
        break;
    default:
        break;
    }
}

bool VisualStageTimeline::Command(const VisualCommand& command) {
    if (Visual::Command(command))
        return true;
    if (command.size() < 2 || command[1] != Txt(txt::TimelineKeySetState) || command.size() < 3)
        return false;
    const std::string& word = command[2];
    // A word that matches none of those below leaves 0, the opening state, which goes on to 1 at
    // the next update.
    std::int32_t value = 0;
    if (word == Txt(txt::TimelineWordTrack))
        value = 1;
    else if (word == Txt(txt::TimelineWordApproach))
        value = 2;
    else if (word == Txt(txt::TimelineWordHold))
        value = 3;
    else if (word == Txt(txt::TimelineWordTopView))
        value = 6;
    // The fourth token is the length in frames. Text that is no number reads as 0, which ends a
    // timed state at its next update.
    if (command.size() >= 4)
        SetStateFor(value, std::atoi(command[3].c_str()));
    else
        SetState(value);
    return true;
}

bool VisualStageTimeline::Update() {
    time += 1.0f;
    flash *= kFlashDecay;

    noise.w = Draw01();
    noise.z = Draw01();
    noise.y = Draw01();
    noise.x = Draw01();

    spinTrack.SetTime(time);
    spinSpeed = spinTrack.GetPosition().x;
    angle += spinSpeed;

    // Runs before PlaceCamera so that a state entered in this frame already has its tracks keyed
    // when the camera reads them.
    RunStateHandler();

    const GameView* view = GetGameView();
    const std::int32_t fade = view != nullptr ? view->Counter(Txt(txt::TimelineFade)) : 0;
    // 1 fades out, 0 (or no counter) back in, any other value holds the fade where it is.
    if (fade == 1)
        fadeStep = -kFadeStep;
    else if (fade == 0)
        fadeStep = kFadeStep;
    if (fade == 0 || fade == 1)
        fadeAlpha = std::clamp(fadeAlpha + fadeStep, 0.0f, 1.0f);
    SetFadeNodes(fadeAlpha);

    // Four slow sines with periods of 1300, 2300, 1700 and 2700 frames. With such unlike periods
    // the combined drift does not visibly repeat.
    drifts = {std::sin(0.0048332196f * time) * 0.15f, std::sin(0.0027318199f * time) * 0.1f,
              std::sin(0.0036959914f * time) * 0.15f, std::sin(0.0023271057f * time) * 0.1f};

    if (SceneNode* spin = FindInA(Txt(txt::TimelineSpinNode))) {
        // The node turns 0.01 radians a frame about spinAxis, while the line after this block
        // tilts the axis itself, so the spin wanders.
        const plat::Quat q = plat::quat_rotation_axis(spinAxis, 0.01f);
        spin->SetRotation(plat::quat_multiply(q, spin->GetRotation()));
    }
    spinAxis = plat::vec3_transform_coord(spinAxis, plat::mat_rotation_quaternion(precession));
    // time moves in whole frames, so this holds once in every 100. The new rotation is much
    // smaller than the one from Reset: a yaw of 0.01 to 0.02 either way.
    if (std::fmod(time, 100.0f) < 1.0f)
        NewPrecession(0.01f, -0.01f, 0.01f, 0.01f, 0.02f, false);

    PlaceCamera();
    KeepEcho();
    return true;
}

void VisualStageTimeline::RunStateHandler() {
    // Strictly greater, so the last frame of the length still belongs to the state: one started at
    // 100 for 60 frames is left at 161. At 160 its cross-fade stands at exactly 1.
    const bool over = time > stateStart + static_cast<float>(stateDuration);
    switch (state) {
    case 0:
        SetState(1);
        break;
    case 1: {
        const GameView* view = GetGameView();
        if (view == nullptr)
            break;
        const GamePlayerView player = view->Player();
        // The newest five positions wait in trailA and only older ones reach trailB, up to 60 of
        // them. PlaceCamera sums trailB alone, so the camera follows the player late and smoothed.
        trailA.push_front({player.x, player.y});
        if (trailA.size() > 5) {
            trailB.push_front(trailA.back());
            trailA.pop_back();
        }
        if (trailB.size() > 60)
            trailB.pop_back();
        break;
    }
    case 2:
        if (over)
            SetState(3);
        break;
    case 3:
        TrackEdges();
        break;
    case 5:
        if (over)
            SetState(6);
        break;
    case 8:
        if (over)
            SetState(9);
        break;
    case 12:
        // Grows only in this state. DrawLookD hands it to the effect.
        ramp += kRampStep;
        break;
    case 13: {
        // Entered without a length, the opening is taken as done rather than divided by zero.
        const float w = stateDuration > 0 ? (time - stateStart) / static_cast<float>(stateDuration) : 1.0f;
        // Eases the animation from 0 to 2: w = 0.5 gives 1 and w = 1 gives 2.
        if (CameraNode* a = SceneA())
            a->SetTime(1.0f - std::cos(kPi * w));
        if (over)
            SetState(14);
        break;
    }
    case 14:
        // A quarter sine over 75 frames runs the animation from 2 toward 3, quick at first and
        // then slowing, and starts over at 2. After 25 frames sin(30 degrees) gives 2.5.
        if (CameraNode* a = SceneA())
            a->SetTime(std::sin(std::fmod(time - state14Start, 75.0f) / 75.0f * (kPi / 2.0f)) + 2.0f);
        break;
    case -1:
        BreakUp();
        if (over)
            SetState(15);
        break;
    default:
        break;
    }
}

void VisualStageTimeline::TrackEdges() {
    // True in exactly one update, the first after the state was entered, since time moves in whole
    // frames.
    if (time - stateStart == 1.0f)
        ShowUnitParts(true, false);
    const GameView* view = GetGameView();
    if (view == nullptr)
        return;
    const GamePlayerView player = view->Player();
    // Counts only movement toward the nearer edge inside the top or bottom band; other frames are
    // stored as zero.
    const bool pushing = (player.y < 120.0f && player.dy < 0.0f) || (player.y > 360.0f && player.dy > 0.0f);
    trailA.push_front(pushing ? plat::Vec2{player.dx, player.dy} : plat::Vec2{});
    // The push just above means trailA is not empty here, even right after state 2 cleared it. Its
    // length stays the same from frame to frame.
    trailB.push_front(trailA.back());
    trailA.pop_back();
    if (trailB.size() > 30)
        trailB.pop_back();
}

// Works out the pose from its inputs alone. The eye usually circles the vertical axis at the spin
// angle, with the target at half its distance, turned by the look yaw. A pose with setsValues also
// reports yaw, distance and height, from which states 2 and 5 later start their tracks.
VisualStageTimeline::CameraPose VisualStageTimeline::CameraFor(const CameraInputs& in) {
    const float a = in.angle;
    const float ca = std::cos(a);
    const float sa = std::sin(a);
    CameraPose pose;
    if (SideState(in.state) || in.state == -1) {
        const float v = in.roll;
        pose.eye = {0.9f * ca, 0.0f, 0.9f * sa};
        pose.at = {0.45f * std::cos(a - kSideYaw), 0.0f, 0.45f * std::sin(a - kSideYaw)};
        // The up vector turns in the plane at right angles to the eye's direction from the centre.
        // Roll 0 is upright.
        pose.up = {-sa * std::sin(v), std::cos(v), ca * std::sin(v)};
        pose.lookYaw = -kSideYaw;
        pose.values = {-kSideYaw, 0.9f, 0.0f};
        pose.setsValues = true;
        return pose;
    }
    switch (in.state) {
    case 1: {
        // The floor of 1 avoids dividing by zero while trailB is still empty; both means are then
        // 0.
        const float n = static_cast<float>(std::max(1, in.trailCount));
        const float x = in.trailSumX / n;
        const float y = in.trailSumY / n;
        // A player at x 320, y 240 gives height 0 and yaw pi, so the camera looks straight through
        // the centre. At y 0 the eye rises to 0.3, and at x 0 or 640 the yaw differs by pi/5 to
        // either side.
        const float h = (y - 240.0f) * -0.00125f;
        const float r = std::fmod(kPi - (x - 320.0f) * kPi / 1600.0f, kTwoPi);
        pose.eye = {2.0f * ca, h, 2.0f * sa};
        pose.at = {std::cos(a + r), h / 2.0f, std::sin(a + r)};
        pose.up = {0.0f, 1.0f, 0.0f};
        pose.lookYaw = r;
        pose.values = {r, 2.0f, h};
        pose.setsValues = true;
        break;
    }
    case 2: {
        const plat::Vec3& p = in.p;
        const plat::Vec3& q = in.q;
        pose.eye = {p.y * ca, p.z, p.y * sa};
        // The target height is a factor of the eye height here, while states 5 and 8 add an offset
        // to it.
        pose.at = {0.5f * p.y * std::cos(a + p.x), p.z * q.y, 0.5f * p.y * std::sin(a + p.x)};
        pose.up = {ca * std::sin(q.z), std::cos(q.z), sa * std::sin(q.z)};
        pose.lookYaw = p.x;
        break;
    }
    case 3:
        pose.eye = {0.9f * ca, 0.5f, 0.9f * sa};
        pose.at = {0.45f * std::cos(a - kFifthPi), 0.5f, 0.45f * std::sin(a - kFifthPi)};
        pose.up = {ca * std::sin(kFifthPi), std::cos(kFifthPi), sa * std::sin(kFifthPi)};
        pose.lookYaw = -kFifthPi;
        pose.values = {-kFifthPi, 0.9f, 0.5f};
        pose.setsValues = true;
        break;
    case 5:
    case 8: {
        const plat::Vec3& p = in.p;
        const plat::Vec3& q = in.q;
        pose.eye = {p.y * ca, p.z, p.y * sa};
        pose.at = {0.5f * p.y * std::cos(a + p.x), p.z + q.y, 0.5f * p.y * std::sin(a + p.x)};
        // State 5 begins with the lean of state 3 and swings it round by q.x to the up vector of
        // state 6. State 8 uses the side states' form, since it leads into state 9.
        if (in.state == 5)
            pose.up = {std::cos(a + q.x) * std::sin(q.z), std::cos(q.z), std::sin(a + q.x) * std::sin(q.z)};
        else
            pose.up = {-sa * std::sin(q.z), std::cos(q.z), ca * std::sin(q.z)};
        pose.lookYaw = p.x;
        break;
    }
    case 6:
        pose.eye = {0.0f, 0.32f, 0.0f};
        pose.at = {0.0f, -1.0f, 0.0f};
        // Looking straight down, a vertical up vector would leave the view undefined, so a
        // horizontal one that turns with the angle is used. lookYaw keeps its last value.
        pose.up = {-sa, 0.0f, ca};
        pose.setsLookYaw = false;
        break;
    default:
        pose.eye = {2.0f * ca, 0.0f, 2.0f * sa};
        pose.at = {ca, 0.0f, sa};
        pose.up = {0.0f, 1.0f, 0.0f};
        pose.lookYaw = 0.0f;
        break;
    }
    return pose;
}

void VisualStageTimeline::PlaceCamera() {
    cameraTrack1.SetTime(time);
    cameraTrack2.SetTime(time);
    CameraInputs in;
    in.state = state;
    in.angle = angle;
    in.p = cameraTrack1.GetPosition();
    in.q = cameraTrack2.GetPosition();
    for (const plat::Vec2& entry : trailB) {
        in.trailSumX += entry.x;
        in.trailSumY += entry.y;
    }
    in.trailCount = static_cast<std::int32_t>(trailB.size());
    // rollAngle outlives the state. It is copied from wherever the present state gets its lean, so
    // the next state can key its tracks from it or go on rolling from there.
    switch (state) {
    case 2:
    case 8:
        rollAngle = in.q.z;
        break;
    case 3:
        rollAngle = kFifthPi;
        break;
    case -1:
        rollAngle = in.p.x;
        break;
    default:
        if (SideState(state))
            rollAngle += rollSpeed;
        break;
    }
    in.roll = rollAngle;
    const CameraPose pose = CameraFor(in);
    if (pose.setsLookYaw)
        lookYaw = pose.lookYaw;
    if (pose.setsValues) {
        // The change must be taken before the old values are overwritten. It becomes the starting
        // tangent in KeyStateTracks.
        cameraDeltas = Sub(pose.values, cameraValues);
        cameraValues = pose.values;
    }
    const plat::Matrix view = plat::mat_look_at_lh(pose.eye, pose.at, pose.up);
    for (CameraNode* camera : {SceneA(), SceneB()}) {
        if (camera != nullptr)
            camera->SetViewMatrix(view);
    }
}

void VisualStageTimeline::KeepEcho() {
    // Ages count from 0, so a limit of 3 keeps this frame's view and the two before it, with
    // alphas 0.9, 0.72 and 0.576. A limit of 2 keeps alphas 0.7 and 0.56.
    const std::int32_t limit = EchoesShort(state) ? 2 : 3;
    for (Echo& echo : echoes) {
        echo.age += 1;
        echo.alpha *= 0.8f;
    }
    echoes.erase(std::remove_if(echoes.begin(), echoes.end(), [limit](const Echo& e) { return e.age >= limit; }),
                 echoes.end());
    Echo echo;
    if (CameraNode* b = SceneB())
        b->GetViewMatrix(echo.matrix.Get());
    else
        echo.matrix.SetIdentity();
    echo.phaseAngle = DefaultPhaseAngle(time);
    echo.alpha = EchoesShort(state) ? 0.7f : 0.9f;
    echoes.push_front(std::move(echo));
}

void VisualStageTimeline::BreakUp() {
    // Carries on the swing of state 14, now on this one node instead of the whole scene.
    if (SceneNode* loop = FindInA(Txt(txt::TimelineLoopNode)))
        loop->SetTime(std::sin(std::fmod(time - state14Start, 75.0f) / 75.0f * (kPi / 2.0f)) + 2.0f);

    // Walkers come in pairs that go opposite ways: one pair at the first update and another after
    // 150 frames. The size tests stop further pairs, and a next time one frame back makes new
    // walkers fire at once.
    if ((time > stateStart && walkers.size() < 2) || (time > stateStart + 150.0f && walkers.size() < 4)) {
        walkers.push_back({0, -1, time - 1.0f});
        walkers.push_back({0, 1, time - 1.0f});
    }
    for (Walker& walker : walkers) {
        if (!(time > walker.nextTime) || walker.count >= kWalkerSteps)
            continue;
        SceneNode* start = FindInA(Txt(txt::TimelineBlastStart));
        SceneNode* end = FindInA(Txt(txt::TimelineBlastEnd));
        walker.count += 1;
        // Added to the planned time and not to the present one, so rounding up to whole frames
        // does not pile up.
        walker.nextTime += gEffectRandom.NextFloat(6.0f, 8.0f);
        if (start != nullptr && end != nullptr) {
            const plat::Vec3 a = ViewPosition(start);
            const plat::Vec3 b = ViewPosition(end);
            // Each step lies 0.24 of the start-to-end distance further out. Step 2 stands at 0.48
            // of the way for direction 1, and at -0.48, on the far side of the start, for
            // direction -1.
            EmitDebris(2, Add(a, Scale(Sub(b, a), 0.24f * static_cast<float>(walker.count * walker.direction))), 1,
                       0.09f);
        }
        Cue(txt::SoundBlast);
    }

    if (time > stateStart + 350.0f && !finalBurstDone) {
        for (TextId core : {txt::TimelineUnitCore1, txt::TimelineUnitCore2}) {
            if (SceneNode* node = FindInA(Txt(core))) {
                node->SetVisible(false);
                EmitDebris(10, ViewPosition(node), 1, 0.2f);
            }
        }
        Cue(txt::SoundFinalBurst);
        finalBurstDone = true;
    }

    for (Part& part : parts)
        StepPart(part);
}

// Phase 0 is still attached, 1 is flying and 2 has burst. A part whose node was not found is
// skipped, and only kind 1 has a tip.
void VisualStageTimeline::StepPart(Part& part) {
    SceneNode* node = Node(part.node);
    if (node == nullptr)
        return;
    SceneNode* tip = part.kind == 1 ? node->FindByName(Txt(txt::TimelinePartTip)) : nullptr;
    switch (part.phase) {
    case 0: {
        // Measured before the part is moved to its new parent, so the difference from lastPosition
        // is its movement over the last frame. A body flies off with the motion it already had.
        const plat::Vec3 here = part.kind == 0 ? ViewPosition(node) : plat::Vec3{};
        if (time >= part.startTime) {
            part.phase = 1;
            if (CameraNode* a = SceneA())
                node->SetParent(a, true);
            if (part.kind == 1) {
                plat::Vec3 from;
                plat::Vec3 to;
                // The small parts leave along their own length as seen on screen, at 3% of the
                // root-to-tip distance per frame. Without a tip the velocity is zero and only the
                // pull below moves them.
                node->GetScreenPosition(&from.x, &from.y, &from.z);
                if (tip != nullptr)
                    tip->GetScreenPosition(&to.x, &to.y, &to.z);
                else
                    to = from;
                part.velocity = Scale(Sub(to, from), 0.03f);
                Cue(txt::SoundPartLaunch);
            } else {
                part.velocity = Sub(here, part.lastPosition);
                EmitDebris(5, ViewPosition(node->FindByName(Txt(txt::TimelineRingCentre))), 1, 0.2f);
                Cue(txt::SoundUnitLaunch);
            }
        }
        // Updated after the launch test, which needs the previous frame's position.
        if (part.kind == 0)
            part.lastPosition = here;
        break;
    }
    case 1:
        node->TranslateOnScreen(part.velocity.x, part.velocity.y, 0.0f);
        // A steady pull along screen y: after 50 frames it has added 0.5 to the velocity.
        part.velocity.y += 0.01f;
        if (part.kind == 1 && tip != nullptr)
            EmitDebrisAlong(1, ViewPosition(tip), 0.05f, {});
        if (time >= part.endTime) {
            part.phase = 2;
            node->SetVisible(false);
            if (part.kind == 0) {
                const plat::Vec3 c = ViewPosition(node->FindByName(Txt(txt::TimelineRingCentre)));
                const plat::Vec3 d = Sub(ViewPosition(node->FindByName(Txt(txt::TimelineRingAxisA))), c);
                const plat::Vec3 e = Sub(ViewPosition(node->FindByName(Txt(txt::TimelineRingAxisB))), c);
                // Sixty bursts in steps of 6 degrees round the ellipse spanned by the two axes: i
                // = 0 lies on the second axis node and i = 15 on the first.
                for (int i = 0; i < 60; ++i) {
                    const float t = static_cast<float>(i) * kPi / 30.0f;
                    EmitDebris(1, Add(c, Add(Scale(d, std::sin(t)), Scale(e, std::cos(t)))), 1, 0.2f);
                }
                Cue(txt::SoundUnitBurst);
            } else {
                if (tip != nullptr)
                    EmitDebris(5, ViewPosition(tip), 1, 0.15f);
                Cue(txt::SoundPartBurst);
            }
        }
        break;
    default:
        break;
    }
}

// Lists the looks in drawing order, each with its blend factor and a mask of passes: 1 for the
// background, 2 for the front, 4 for the front without the mask node plus the spinning node. Looks
// D and E ignore the mask. A state with no entry draws nothing.
std::vector<VisualStageTimeline::PhaseDraw> VisualStageTimeline::PhasesFor(std::int32_t state, float time,
                                                                           float stateStart,
                                                                           std::int32_t duration) {
    // A state entered without a length shows the look it ends on rather than a division by zero.
    const float w = duration > 0 ? (time - stateStart) / static_cast<float>(duration) : 1.0f;
    const float k = kCrossFade;
    switch (state) {
    case 0:
    case 1:
        // Uses the time since Reset and not since the state began, so going from 0 to 1 does not
        // restart the fade-in.
        return {{'A', time < kFadeInFrames ? time / kFadeInFrames : 1.0f, 7}};
    case 2:
        return {{'A', 1.0f - w, 7}, {'B', w, 7}};
    case 3:
    case 4:
        return {{'B', 1.0f, 7}};
    case 5:
        // At w = 0.225 both looks stand at 0.5. At 0.45 the first reaches 1 and the second 0,
        // which joins the middle part without a step.
        if (w < 0.45f)
            return {{'A', w * k, 7}, {'B', (0.45f - w) * k, 7}};
        if (w <= 0.55f)
            return {{'A', 1.0f, 7}};
        // Both looks draw their background and front before either draws its pass 4, so the later
        // passes of A are not covered by the background of C.
        return {{'A', (1.0f - w) * k, 3}, {'C', (w - 0.55f) * k, 3}, {'A', (1.0f - w) * k, 4}, {'C', (w - 0.55f) * k, 4}};
    case 6:
    case 7:
        return {{'C', 1.0f, 7}};
    case 8:
        if (w < 0.45f)
            return {{'A', w * k, 3}, {'C', (0.45f - w) * k, 3}, {'A', w * k, 4}, {'C', (0.45f - w) * k, 4}};
        if (w <= 0.55f)
            return {{'A', 1.0f, 7}};
        return {{'A', (1.0f - w) * k, 7}, {'D', (w - 0.55f) * k, 7}};
    case 9:
    case 10:
    case 11:
    case 12:
        return {{'D', 1.0f, 7}};
    case 13:
        return {{'D', 1.0f - w, 7}, {'E', w, 7}};
    case 14:
    case -1:
        return {{'E', 1.0f, 7}};
    default:
        return {};
    }
}

bool VisualStageTimeline::Draw() {
    if (!active)
        return false;
    RefPtr<Effect> effect = gGraphicsDevice.GetEffect(Txt(txt::TimelineEffect));
    // Without the effect the techniques would fall back to plain drawing, every pass over the last.
    if (!effect)
        return true;
    effect->SetFloat(Txt(txt::TimelineParamFlash), flash);
    effect->SetFloat(Txt(txt::TimelineParamLevel), effectLevel);
    effect->SetVector(Txt(txt::TimelineParamNoise), noise);
    effect->SetVector(Txt(txt::TimelineParamDrift), drifts);
    for (const PhaseDraw& phase : PhasesFor(state, time, stateStart, stateDuration)) {
        // Set again for each look, since all of them share this one effect.
        effect->SetFloat(Txt(txt::TimelineParamPhaseBlend), phase.alpha);
        switch (phase.look) {
        case 'D':
            DrawLookD(*effect);
            break;
        case 'E':
            DrawLookE();
            break;
        default:
            DrawLookABC(phase.look, phase.mask);
            break;
        }
    }
    return true;
}

void VisualStageTimeline::SetPhaseAngle(float value) const {
    if (RefPtr<Effect> effect = gGraphicsDevice.GetEffect(Txt(txt::TimelineEffect)))
        effect->SetFloat(Txt(txt::TimelineParamPhaseAngle), value);
}

// Renders scene A with some nodes hidden. Those nodes are made visible again afterwards whatever
// they were before, so list only nodes that are normally shown.
void VisualStageTimeline::RenderA(TextId technique, std::initializer_list<TextId> hidden) const {
    CameraNode* a = SceneA();
    if (a == nullptr)
        return;
    SetPhaseAngle(DefaultPhaseAngle(time));
    std::vector<SceneNode*> hiddenNodes;
    for (TextId name : hidden) {
        if (SceneNode* node = FindInA(Txt(name))) {
            node->SetVisible(false);
            hiddenNodes.push_back(node);
        }
    }
    RenderPassSettings settings;
    settings.effectName = Txt(txt::TimelineEffect);
    settings.techniqueName = Txt(technique);
    a->RenderScene(&settings);
    for (SceneNode* node : hiddenNodes)
        node->SetVisible(true);
}

void VisualStageTimeline::RenderB(TextId technique, const plat::Matrix* stackMatrix, float phaseAngle) const {
    CameraNode* b = SceneB();
    if (b == nullptr)
        return;
    SetPhaseAngle(phaseAngle);
    // settings keeps a pointer to this stack, so it has to live until RenderScene returns.
    MatrixStack stack;
    RenderPassSettings settings;
    settings.effectName = Txt(txt::TimelineEffect);
    settings.techniqueName = Txt(technique);
    if (stackMatrix != nullptr) {
        stack.Set(*stackMatrix);
        settings.matrixStack = &stack;
    }
    b->RenderScene(&settings);
}

void VisualStageTimeline::DrawEchoes(TextId technique, bool doubled) const {
    CameraNode* b = SceneB();
    RefPtr<Effect> effect = gGraphicsDevice.GetEffect(Txt(txt::TimelineEffect));
    if (b == nullptr || !effect)
        return;
    MatrixRef saved;
    b->GetViewMatrix(saved.Get());
    const plat::Matrix twice = plat::mat_scaling(2.0f, 2.0f, 2.0f);
    // Renders scene B once for each kept view, newest first, with the alpha and phase angle stored
    // with it. The camera's own view has to be put back after the loop, or later passes would use
    // the oldest echo's.
    for (const Echo& echo : echoes) {
        effect->SetFloat(Txt(txt::TimelineParamEchoAlpha), echo.alpha);
        MatrixRef copy;
        copy.Set(*echo.matrix);
        b->SetViewMatrix(*copy);
        RenderB(technique, doubled ? &twice : nullptr, echo.phaseAngle);
    }
    b->SetViewMatrix(*saved);
}

void VisualStageTimeline::DrawLookABC(char look, std::int32_t mask) const {
    const TextId fade1 = txt::TimelineFadeNode1;
    const TextId fade2 = txt::TimelineFadeNode2;
    const TextId spin = txt::TimelineSpinNode;
    const TextId maskNode = txt::TimelineMaskNode;
    const float phaseAngle = DefaultPhaseAngle(time);
    if ((mask & 1) != 0) {
        if (look == 'A') {
            const plat::Matrix twice = plat::mat_scaling(2.0f, 2.0f, 2.0f);
            RenderB(txt::TimelineTechABack, &twice, phaseAngle);
            DrawEchoes(txt::TimelineTechAEcho, true);
        } else if (look == 'B') {
            DrawSkyBox(txt::TimelineTechBBack);
            // flash shrinks by a factor each frame without reaching zero, so this limit is what
            // ends the extra pass.
            if (flash > 0.08f)
                DrawSkyBox(txt::TimelineTechBFlash);
        } else {
            RenderB(txt::TimelineTechCBack, nullptr, phaseAngle);
            DrawEchoes(txt::TimelineTechCEcho, false);
        }
    }
    const TextId front = look == 'A' ? txt::TimelineTechAFront
                         : look == 'B' ? txt::TimelineTechBFront
                                       : txt::TimelineTechCFront;
    if ((mask & 2) != 0) {
        if (look == 'A')
            RenderA(front, {fade2, fade1, spin});
        else
            RenderA(front, {fade1, fade2, spin});
    }
    if ((mask & 4) != 0) {
        // The spinning node is left out here and drawn by the next call with a technique of its
        // own.
        RenderA(front, {maskNode, spin});
        RenderA(look == 'A' ? txt::TimelineTechASpin : txt::TimelineTechSpin,
                look == 'A' ? std::initializer_list<TextId>{fade1, fade2, maskNode}
                            : std::initializer_list<TextId>{fade1, fade2});
    }
}

void VisualStageTimeline::DrawSkyBox(TextId technique) const {
    CameraNode* b = SceneB();
    if (b == nullptr)
        return;
    MatrixRef saved;
    b->GetViewMatrix(saved.Get());
    plat::Matrix turn = *saved;
    // Clearing the translation leaves only the camera's turn, so the box does not shift as the eye
    // moves.
    turn.m[3][0] = 0.0f;
    turn.m[3][1] = 0.0f;
    turn.m[3][2] = 0.0f;
    const plat::Matrix stack = plat::mat_multiply(plat::mat_scaling(2.0f, 2.0f, 2.0f), turn);
    // The turn is already in the stack matrix. With the camera's view left in place it would be
    // applied twice.
    b->SetViewMatrix(plat::mat_identity());
    RenderB(technique, &stack, DefaultPhaseAngle(time));
    b->SetViewMatrix(*saved);
}

void VisualStageTimeline::DrawLookD(Effect& effect) const {
    const float phaseAngle = DefaultPhaseAngle(time);
    effect.SetFloat(Txt(txt::TimelineParamRamp), ramp);
    RenderB(txt::TimelineTechDBack, nullptr, phaseAngle);
    DrawEchoes(txt::TimelineTechDEcho, false);
    // Without a bound node the tint parameter is not written. The alpha is fixed at 1 whatever the
    // node's own is.
    if (SceneNode* bound = Node(boundNode)) {
        const Color* c = bound->GetColor();
        effect.SetVector(Txt(txt::TimelineParamTint), {c->r, c->g, c->b, 1.0f});
    }
    RenderA(txt::TimelineTechDFront, {txt::TimelineSpinNode});
    RenderA(txt::TimelineTechSpin, {txt::TimelineMaskNode, txt::TimelineFadeNode1, txt::TimelineFadeNode2});
}

void VisualStageTimeline::DrawLookE() const {
    RenderB(txt::TimelineTechEBack, nullptr, DefaultPhaseAngle(time));
    RenderA(kDot3 ? txt::TimelineTechEFrontDot3 : txt::TimelineTechEFront, {txt::TimelineSpinNode});
}
