/*
 * Draws an aura of rings, hub, markers and halos round a followed target, with a hit point disc,
 * sparks, a dial of moving lines and an aim line. Setters such as SetMode, StartPulse and
 * ShowMarker only store a state and restart its frame counter; Update advances those counters and
 * writes scales, tints and turns into the model's nodes. Draw then renders the model pass by pass,
 * choosing by visibility what each pass shows, and lays the flat shapes over it. Nothing is
 * animated or drawn until SetTarget gets a target, and Reset drops it again. Nodes are held by id,
 * -1 for none, and looked up at each use.
 */
#include "Visual/Stage/VisualTargetAura.h"

#include "Data/GameDirection.h"
#include "Data/RandomGenerator.h"
#include "Data/TextIds.h"
#include "Data/TextTable.h"
#include "Graphics/CameraNode.h"
#include "Graphics/Color.h"
#include "Graphics/Effect.h"
#include "Graphics/GraphicsDevice.h"
#include "Graphics/LineBatch.h"
#include "Graphics/RenderPassSettings.h"
#include "Graphics/RenderStates.h"
#include "Graphics/SceneNode.h"
#include "Graphics/SpriteBatch.h"
#include "Graphics/TriangleBatch.h"
#include "Platform/GlTypes.h"
#include "Platform/Log.h"
#include "Sound/SoundManager.h"
#include "Visual/GameView.h"
#include "Visual/VisualManager.h"
#include "Visual/VisualWorld.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

constexpr float kPi = 3.14159265f;
constexpr float kTwoPi = 6.2831853f;
// Radians a frame, 1.6 degrees, so the pulse's sine peaks near frame 56.
constexpr float kPulseStep = 0.027925269f;
// The pattern counters are integers; 100000 of them make 1.0.
constexpr float kCounterUnit = 0.00001f;
// At 1.5 an update the dial takes 334 updates to reach its full size of 500, which DrawDial
// triples to a radius of 1500.
constexpr float kDialGrowth = 1.5f;
constexpr float kDialMax = 500.0f;
constexpr float kSparkDecay = 0.012f;
constexpr float kSparkSize = 1.2f;
constexpr std::int32_t kBitZeroImage = 222;
constexpr std::int32_t kBitOneImage = 232;
constexpr std::int32_t kSparkImage = 220;
// DrawDisc steps its direction by 1/30, so these 60 steps add up to 2, a full turn. Changing one
// without the other leaves the disc open or overlapping.
constexpr int kDiscSteps = 60;
constexpr float kDiscRadius = 45.0f;
constexpr float kBitStep = 15.0f;
// The end is excluded, so chord indexes run from -20 to 19.
constexpr int kChordFirst = -20;
constexpr int kChordEnd = 20;
constexpr float kCentreGap = 3.5f;
// Five strips of this length cover 1075 of a half line; a longer half stays bare beyond that.
constexpr float kStripLength = 215.0f;
constexpr int kStripsPerHalf = 5;
constexpr float kAimReach = 1200.0f;
constexpr float kAimHalfWidth = 5.0f;
constexpr std::uint32_t kAimColour = 0xFFC04040u;
constexpr std::uint32_t kWhite = 0xFFFFFFFFu;
// The rectangles cut from the dial's textures: an end mark 32 x 32 and a strip 256 x 16.
constexpr float kEndSize = 32.0f;
constexpr float kStripWidth = 256.0f;
constexpr float kStripHeight = 16.0f;

// Offsets in steps of kBitStep, in the same order as the digits of HitPointImages: bit 0 in the
// middle, bits 1 to 8 on the squares round it, bits 9 to 12 two steps out.
constexpr plat::Vec2 kBitPlaces[VisualTargetAura::kBits] = {
    {0, 0}, {0, -1}, {0, 1}, {1, 0}, {-1, 0}, {1, -1}, {-1, 1}, {1, 1}, {-1, -1}, {0, -2}, {0, 2}, {2, 0}, {-2, 0},
};

// Line colours of one dial hand. Opacity is passed separately when the lines are added.
struct HandLook {
    std::uint32_t normal;
    std::uint32_t frozen;
};
// In the order of DrawDial's directions: the fixed hand, then hand1, then hand2.
constexpr HandLook kHands[3] = {{0xFF202080u, 0xFF4040C0u}, {0xFF802020u, 0xFFC04040u}, {0xFF208020u, 0xFF40C040u}};

constexpr TextId kRingANames[VisualTargetAura::kRings] = {txt::AuraRingA1, txt::AuraRingA2, txt::AuraRingA3};
constexpr TextId kRingBNames[VisualTargetAura::kRings] = {txt::AuraRingB1, txt::AuraRingB2, txt::AuraRingB3};
constexpr TextId kRingCNames[VisualTargetAura::kRings] = {txt::AuraRingC1, txt::AuraRingC2, txt::AuraRingC3};
constexpr TextId kMarkerNames[VisualTargetAura::kMarkers] = {txt::AuraMarker1, txt::AuraMarker2, txt::AuraMarker3,
                                                             txt::AuraMarker4};
constexpr TextId kHaloNames[VisualTargetAura::kHalos] = {txt::AuraHalo1, txt::AuraHalo2, txt::AuraHalo3};

// Rotations do not commute, so the order pitch, yaw, roll is part of the result. Like the helpers
// below it accepts null, which lets a model that lacks a node still run with the rest of its
// animation.
void Turn(SceneNode* node, float pitch, float yaw, float roll) {
    if (node == nullptr)
        return;
    if (pitch != 0.0f)
        node->RotatePitch(pitch);
    if (yaw != 0.0f)
        node->RotateYaw(yaw);
    if (roll != 0.0f)
        node->RotateRoll(roll);
}

void Scale(SceneNode* node, float s) {
    if (node != nullptr)
        node->SetUniformScale(s);
}

// With subtree set the tint is meant for the node's children too: rings are tinted whole, markers
// and their base on their own.
void Tint(SceneNode* node, float r, float g, float b, float a, bool subtree) {
    if (node != nullptr)
        node->SetColorRGBA(r, g, b, a, subtree);
}

void Show(SceneNode* node, bool visible) {
    if (node != nullptr)
        node->SetVisible(visible);
}

} // namespace

// Reads nothing from the script line; it loads the model and leaves the rest to the constructor
// below.
VisualTargetAura::VisualTargetAura(const VisualScriptLine&)
    : VisualTargetAura(gGraphicsDevice.LoadModel(Txt(txt::AuraModel), Txt(txt::AuraModelPath))) {}

// Takes over the model node with the given id, which the destructor destroys. The nodes are found
// by name once, here, and kept as ids for the per-frame code.
VisualTargetAura::VisualTargetAura(std::int32_t loaded) : modelNode(loaded) {
    groupMask = kVisualGroupStage;
    cameraIndex = gGraphicsDevice.CreateCamera();
    CameraNode* camera = gGraphicsDevice.GetCamera(cameraIndex);
    SceneNode* model = Node(modelNode);
    // A failed load is not fatal: every id then stays -1 and the animation helpers do nothing,
    // while the disc, dial and aim line need no model.
    if (model == nullptr) {
        log_warning("target aura: no model %s", Txt(txt::AuraModel));
    } else if (camera != nullptr) {
        model->SetParent(camera, false);
    }
    for (int i = 0; i < kRings; ++i) {
        ringA[static_cast<std::size_t>(i)] = Find(Txt(kRingANames[i]));
        ringB[static_cast<std::size_t>(i)] = Find(Txt(kRingBNames[i]));
        ringC[static_cast<std::size_t>(i)] = Find(Txt(kRingCNames[i]));
        SceneNode* c = Node(ringC[static_cast<std::size_t>(i)]);
        // All three rings use the same name for their glow, so the search has to start at the ring
        // itself; a search from the model could not tell them apart.
        SceneNode* glow = c != nullptr ? c->FindByName(Txt(txt::AuraRingGlow)) : nullptr;
        glows[static_cast<std::size_t>(i)] = glow != nullptr ? glow->GetId() : -1;
        // The glow shows only in its own pass.
        Show(glow, false);
    }
    hub = Find(Txt(txt::AuraHub));
    for (int i = 0; i < kMarkers; ++i)
        markers[static_cast<std::size_t>(i)] = Find(Txt(kMarkerNames[i]));
    markerBase = Find(Txt(txt::AuraMarkerBase));
    for (int i = 0; i < kHalos; ++i)
        halos[static_cast<std::size_t>(i)] = Find(Txt(kHaloNames[i]));
    core = Find(Txt(txt::AuraCore));
    gGraphicsDevice.RegisterEffect(Txt(txt::AuraEffect), Txt(txt::AuraEffectFile));
    if (model != nullptr)
        model->SetTime(0.0f);
    dialEnds = gGraphicsDevice.LoadTexture(Txt(txt::AuraTexture1), true);
    dialStrip = gGraphicsDevice.LoadTexture(Txt(txt::AuraTexture2), true);
    // Must come after the lookups, since it sets the start state on the nodes found. The qualified
    // name makes it a direct call to this class's version, not a virtual one.
    VisualTargetAura::Reset();
}

// The camera goes first and takes an attached model with it. The model is then looked up afresh by
// its id, so one already destroyed is not destroyed twice.
VisualTargetAura::~VisualTargetAura() {
    // The camera's tree holds the model; the textures were loaded for this visual alone.
    if (CameraNode* camera = gGraphicsDevice.GetCamera(cameraIndex))
        gGraphicsDevice.DestroyNodeTree(camera);
    cameraIndex = -1;
    // A model that never found its camera goes on its own.
    if (SceneNode* model = Node(modelNode))
        gGraphicsDevice.DestroyNodeTree(model);
    // A slot of -1 holds no texture and has nothing to release.
    for (TextureSlot slot : {dialEnds, dialStrip}) {
        if (slot != -1)
            gGraphicsDevice.ReleaseTexture(slot);
    }
}

// Turns an id into a pointer for immediate use. Keep the id, not the pointer, since a node can go
// when the tree above it is destroyed.
SceneNode* VisualTargetAura::Node(std::int32_t id) const {
    return id != -1 ? gGraphicsDevice.GetNode(id) : nullptr;
}

// Searches below the model and returns the node's id or -1. The warning is held back when there is
// no model, so that case logs one line rather than one for each name.
std::int32_t VisualTargetAura::Find(const char* name) const {
    SceneNode* model = Node(modelNode);
    SceneNode* node = model != nullptr ? model->FindByName(name) : nullptr;
    if (node == nullptr) {
        if (model != nullptr)
            log_warning("target aura: no node %s", name);
        return -1;
    }
    return node->GetId();
}

// Without a game view every counter reads 0, which leaves the dial's hands where they are.
std::int32_t VisualTargetAura::CounterValue(const char* name) const {
    const GameView* view = GetGameView();
    return view != nullptr ? view->Counter(name) : 0;
}

// Progress of an animation, held at 1 once it has run out: 25 of 100 frames gives 0.25, 150 of 100
// gives 1. A length of zero or less counts as finished at once, which also avoids dividing by
// zero.
float VisualTargetAura::Fraction(std::int32_t at, std::int32_t frames) {
    if (frames <= 0)
        return 1.0f;
    return std::min(1.0f, static_cast<float>(at) / static_cast<float>(frames));
}

// Turns the stage's fade counter, in ten-thousandths, into the alphas of the two ring passes. Mode
// 2 lowers the first and mode 3 holds it at 0 and lowers the second; a fade of 2500 gives 0.75 for
// the one being lowered, and anything past 10000 gives 0. Other modes keep the defaults.
VisualTargetAura::Dimming VisualTargetAura::DimFor(std::int32_t stageMode, std::int32_t stageFade) {
    const float d = static_cast<float>(stageFade) * 0.0001f;
    Dimming dim;
    if (stageMode == 2)
        dim.a = d > 1.0f ? 0.0f : 1.0f - d;
    else if (stageMode == 3)
        dim = {0.0f, d > 1.0f ? 0.0f : 1.0f - d};
    return dim;
}

// Alpha and level of one ring against the mode in which it opens. With thresholds 2, 5 and 7, mode
// 5 and a value of 0.4, the first ring is past its turn and gets alpha 0 with the given level, the
// second gets 0.4, and the third is still full at 1.
VisualTargetAura::RingValues VisualTargetAura::RingFor(std::int32_t mode, std::int32_t threshold, float value,
                                                       float level) {
    if (mode < threshold)
        return {1.0f, 1.0f};
    if (mode == threshold)
        return {value, 1.0f};
    // A ring past its turn is gone, except that mode 9 brings it back with the rising value and
    // modes 10 and 11 hold it full.
    const float alpha = mode == 9 ? value : (mode == 10 || mode == 11 ? 1.0f : 0.0f);
    return {alpha, level};
}

// Writes the hit points in binary, lowest digit first: 5 gives one, zero, one, then zeros. Digits
// beyond kBits are dropped. Division truncates towards zero, so a negative number shows the digits
// of its absolute value.
std::array<std::int32_t, VisualTargetAura::kBits> VisualTargetAura::HitPointImages(std::int32_t hitPoints) {
    std::array<std::int32_t, kBits> images{};
    std::int32_t v = hitPoints;
    for (std::int32_t& image : images) {
        image = v % 2 != 0 ? kBitOneImage : kBitZeroImage;
        v /= 2;
    }
    return images;
}

plat::Vec2 VisualTargetAura::BitPlace(int bit) {
    return bit >= 0 && bit < kBits ? kBitPlaces[bit] : plat::Vec2{};
}

// Cuts a circle with parallel lines at equal spacing and gives each line's offset and half length
// by Pythagoras. A radius of 130 with spacing 50 keeps offsets -100 to 100, with half lengths of
// about 83, 120, 130, 120 and 83. The index is kept so that DrawDial can pick out the centre line.
// A spacing of 0 puts every chord on the centre.
std::vector<VisualTargetAura::Chord> VisualTargetAura::HandChords(float radius, float spacing) {
    std::vector<Chord> chords;
    for (int j = kChordFirst; j < kChordEnd; ++j) {
        const float offset = static_cast<float>(j) * spacing;
        const float root = radius * radius - offset * offset;
        // The line misses the circle, and its root would not be a number. One that just touches is
        // kept with length 0.
        if (root < 0.0f)
            continue;
        chords.push_back({j, offset, std::sqrt(root)});
    }
    return chords;
}

// Look of the aim line as it charges: the side wedges close in from 0.4 to 0 while the opacity
// climbs to 0.4. At 30 of 60 frames the half angle is about 0.28 and the alpha 0.2.
VisualTargetAura::AimLook VisualTargetAura::AimFor(std::int32_t elapsed, std::int32_t total, std::int32_t fade) {
    AimLook look;
    // A line of no length counts as run out, rather than a division by zero.
    const float t = total > 0 ? static_cast<float>(elapsed) / static_cast<float>(total) : 1.0f;
    look.q = t;
    look.halfAngle = 0.4f * std::cos(kPi / 2.0f * t);
    look.colour = kAimColour;
    // The last frames flash white at full strength; with a total of 60 that starts at 58.
    if (elapsed > total - 3) {
        look.colour = kWhite;
        look.q = 1.0f;
    }
    // A fade of 0 means none is running. Otherwise the strength falls in a straight line, half
    // gone at 15 and nothing left from 30 on. It comes after the white flash so that it dims that
    // as well.
    if (fade > 0)
        look.q *= fade > 30 ? 0.0f : 1.0f - static_cast<float>(fade) / 30.0f;
    look.alpha = 0.4f * look.q;
    return look;
}

// Pulses alternate between the two ring groups: 1 is C1, 2 is B1, 3 is C2, 4 is B2, 5 is C3 and 6
// is B3. A count outside that range gives number 0, meaning no ring.
void VisualTargetAura::PulsedRing(std::int32_t count, char* group, int* number) {
    const bool odd = count % 2 != 0;
    *group = odd ? 'C' : 'B';
    const int n = odd ? (count + 1) / 2 : count / 2;
    *number = n >= 1 && n <= kRings ? n : 0;
}

// Directions here count in half turns: 2 is a full circle, and adding 0.5 gives the perpendicular.
plat::Vec2 VisualTargetAura::Polar(float direction, float length) {
    plat::Vec2 v;
    PolarToXY(direction, length, &v.x, &v.y);
    return v;
}

// The target is borrowed, not owned, and must outlive its use here, since Update and Draw call
// into it; pass null before it goes. A new target does not restart the animation state, and Reset
// called afterwards would drop it.
void VisualTargetAura::SetTarget(AuraTarget* value) {
    target = value;
    if (value == nullptr) {
        Reset();
        return;
    }
    // At the boss from the start: a draw before the next update would show the model at the eye.
    Follow();
}

// If either node is gone the model keeps its last place. EmitSparks reads its starting point from
// the matrix set here.
void VisualTargetAura::Follow() {
    SceneNode* model = Node(modelNode);
    SceneNode* followed = target != nullptr ? Node(target->AuraNode()) : nullptr;
    if (model != nullptr && followed != nullptr)
        model->OverrideMatrix(followed->GetLocalMatrix());
}

// The count rises first, so the first pulse after a Reset is number 1. A call during a running
// pulse moves on to the next ring at once.
void VisualTargetAura::StartPulse() {
    ++pulseCount;
    pulseActive = true;
    pulseFrame = 0;
}

// The size goes back to 0 either way, so a dial shown again grows from nothing.
void VisualTargetAura::ShowDial(bool shown) {
    dialShown = shown;
    dialSize = 0.0f;
}

// Meant to be called again as the line charges. An elapsed count of 0 or less keeps the line
// undrawn, and each call cancels a fade in progress.
void VisualTargetAura::SetAimLine(float direction, std::int32_t elapsed, std::int32_t total) {
    aimDirection = direction;
    aimElapsed = elapsed;
    aimTotal = total;
    aimFade = 0;
}

// Restarts the marker clock for AnimateMarkers. A negative index is accepted and stops the marker
// animation.
void VisualTargetAura::ShowMarker(std::int32_t index, std::int32_t frames) {
    // Markers are numbered 1..4; 0 shows them all; others name none.
    if (index > kMarkers)
        return;
    // Under the base, a single marker takes its place from the base's transform. Without either
    // node it stays where it hangs.
    if (index >= 1) {
        SceneNode* marker = Node(markers[static_cast<std::size_t>(index - 1)]);
        SceneNode* base = Node(markerBase);
        if (marker != nullptr && base != nullptr)
            marker->SetParent(base, false);
    }
    markerIndex = index;
    markerFrame = 0;
    markerFrames = frames;
}

// Restarts the mode's clock. modeValue keeps its last figure until the next AnimateMode.
void VisualTargetAura::SetMode(std::int32_t value, std::int32_t frames) {
    mode = value;
    modeFrame = 0;
    modeFrames = frames;
}

// Throws a burst from the model's position. Kinds 0 to 2 send it in one random direction with a
// small spread and one colour; kind 3 scatters it all round in mixed colours. Spread and speed
// both grow with the root of the count: 25 sparks give 0.2, 100 give 0.4.
void VisualTargetAura::EmitSparks(std::int32_t count, std::int32_t kind) {
    // Only kinds 0..3 have a colour.
    if (kind < 0 || kind > 3 || count <= 0)
        return;
    plat::Vec3 p;
    if (SceneNode* model = Node(modelNode)) {
        const plat::Matrix& m = model->GetLocalMatrix();
        p = {m.m[3][0], m.m[3][1], m.m[3][2]};
    }
    const float baseYaw = gEffectRandom.NextFloat(0.0f, kTwoPi);
    const float basePitch = gEffectRandom.NextFloat(-kPi, kPi);
    const float s = 0.04f * std::sqrt(static_cast<float>(count));
    // Has entries for kinds 0 to 2 only; kind 3 must take the other branch below and never index
    // it.
    constexpr std::int32_t kColours[3] = {2, 3, 0};
    for (std::int32_t i = 0; i < count; ++i) {
        Spark spark;
        float yaw = 0.0f;
        float pitch = 0.0f;
        if (kind == 3) {
            spark.colour = gEffectRandom.NextInt(0, 3);
            yaw = gEffectRandom.NextFloat(0.0f, kTwoPi);
            pitch = gEffectRandom.NextFloat(-kPi, kPi);
        } else {
            spark.colour = kColours[kind];
            yaw = baseYaw + gEffectRandom.NextFloat(-s, s);
            pitch = basePitch + gEffectRandom.NextFloat(-s, s);
        }
        spark.start = p;
        // Yaw and pitch give a direction of length 1, so distance alone sets how far a spark has
        // gone.
        spark.direction = {std::cos(yaw) * std::cos(pitch), std::sin(pitch), std::sin(yaw) * std::cos(pitch)};
        // Above 625 sparks s passes 1 and the bracket can turn negative. The absolute value keeps
        // such a spark from being removed at the next update as already spent.
        spark.speed = std::fabs((1.0f + gEffectRandom.NextFloat(-s, s)) * s);
        // Kept as the divisor for the fade in DrawSparks.
        spark.initialSpeed = spark.speed;
        sparks.push_back(spark);
    }
}

// Returns to the idle state with no target, so Update and Draw do next to nothing until SetTarget
// is called again.
void VisualTargetAura::Reset() {
    frame = 0;
    target = nullptr;
    hand1 = 0.0f;
    hand2 = 0.0f;
    pulseCount = 0;
    pulseActive = false;
    pulseFrame = 0;
    dialShown = false;
    dialSize = 0.0f;
    frozen = false;
    mode = 0;
    modeFrame = 0;
    modeFrames = 100;
    ringLevel = 1.0f;
    aimElapsed = 0;
    aimTotal = 0;
    aimFade = 0;
    markerIndex = -1;
    markerFrame = 0;
    markerFrames = 100;
    for (int i = 0; i < kRings; ++i) {
        SceneNode* a = Node(ringA[static_cast<std::size_t>(i)]);
        Scale(a, 1.0f);
        Show(a, true);
        // A pulse may have left these rings faded, broken and hidden, so all of that is undone.
        // They start at scale 0: mode 1 grows group B and mode 3 group C.
        for (std::int32_t id : {ringB[static_cast<std::size_t>(i)], ringC[static_cast<std::size_t>(i)]}) {
            SceneNode* ring = Node(id);
            if (ring == nullptr)
                continue;
            ring->SetUniformScale(0.0f);
            ring->SetVisible(true);
            ring->SetColorRGBA(0.0f, 0.0f, 0.0f, 0.0f, true);
            ring->SetBreakFactor(0.0f, true);
        }
    }
    Show(Node(hub), true);
    // Markers stay at scale 0 until ShowMarker with index 0 grows them.
    for (std::int32_t id : markers) {
        Scale(Node(id), 0.0f);
        Tint(Node(id), 0.0f, 0.0f, 0.0f, 1.0f, false);
    }
    Tint(Node(markerBase), 0.0f, 0.0f, 0.0f, 0.0f, false);
    for (std::int32_t id : halos)
        Scale(Node(id), 1.0f);
    // DrawRings shows the core and the hub for their own passes only, so between frames both stay
    // hidden.
    Show(Node(core), false);
    Show(Node(hub), false);
    sparks.clear();
}

// The base gets the first try. After that the name is token 1 and its two numbers are tokens 2 and
// 3. Text that is no number reads as 0, which for a marker means all of them.
bool VisualTargetAura::Command(const VisualCommand& command) {
    if (Visual::Command(command))
        return true;
    if (command.size() < 4)
        return false;
    const std::int32_t first = std::atoi(command[2].c_str());
    const std::int32_t second = std::atoi(command[3].c_str());
    if (command[1] == Txt(txt::SetAuraMode)) {
        SetMode(first, second);
        return true;
    }
    if (command[1] == Txt(txt::ShowAuraMarker)) {
        ShowMarker(first, second);
        return true;
    }
    return false;
}

// Applies the current mode at its progress f. Once f reaches 1 the same end values are written
// each update, so a finished mode holds its pose. Modes without a case leave the nodes as the mode
// before left them.
void VisualTargetAura::AnimateMode() {
    ++modeFrame;
    const float f = Fraction(modeFrame, modeFrames);
    switch (mode) {
    case 1: {
        constexpr float kScales[kRings] = {1.5f, 0.7f, 0.4f};
        for (int k = 0; k < kRings; ++k) {
            SceneNode* ring = Node(ringB[static_cast<std::size_t>(k)]);
            Scale(ring, kScales[k] * f);
            Tint(ring, 1.0f, 1.0f, 1.0f, f, true);
        }
        modeValue = 1.0f;
        break;
    }
    // These modes open the three B rings in turn: each ring widens while its colour goes to black
    // and its alpha to kFinal. Halfway through mode 5 the second ring has scale 2.6, colour 0.5
    // and alpha 0.8. The mode numbers must match the thresholds in DrawRings.
    case 2:
    case 5:
    case 7: {
        const int k = mode == 2 ? 0 : (mode == 5 ? 1 : 2);
        constexpr float kHubScales[kRings] = {5.0f, 4.0f, 3.0f};
        // The same scales that mode 1 ends on, so a ring starts to open without a jump.
        constexpr float kStart[kRings] = {1.5f, 0.7f, 0.4f};
        constexpr float kEnd[kRings] = {6.0f, 4.5f, 1.0f};
        constexpr float kFinal[kRings] = {0.35f, 0.6f, 0.6f};
        Scale(Node(hub), kHubScales[k]);
        SceneNode* ring = Node(ringB[static_cast<std::size_t>(k)]);
        Scale(ring, kStart[k] + (kEnd[k] - kStart[k]) * f);
        Tint(ring, 1.0f - f, 1.0f - f, 1.0f - f, kFinal[k] * f + 1.0f - f, true);
        // RingFor uses this as the alpha of the ring now opening.
        modeValue = 1.0f - f;
        break;
    }
    case 3: {
        // An extra turn that brakes from 0.12 to nothing as the rings reach full size; TurnIdle's
        // slow turn is added on top.
        const float g = (1.0f - f) * 0.12f;
        constexpr float kScales[kRings] = {2.5f, 1.8f, 1.4f};
        for (int k = 0; k < kRings; ++k) {
            SceneNode* ring = Node(ringC[static_cast<std::size_t>(k)]);
            Scale(ring, kScales[k] * f);
            Turn(ring, 0.0f, g, g);
            Tint(ring, 0.0f, 0.0f, 0.0f, f, true);
        }
        break;
    }
    // Takes the last B ring from the scale of 1 where mode 7 left it up to 1.8, while the rising
    // value brings the rings back through RingFor.
    case 9:
        Scale(Node(ringB[2]), 1.0f + 0.8f * f);
        modeValue = f;
        break;
    default:
        break;
    }
}

void VisualTargetAura::TurnIdle() {
    for (std::int32_t id : ringC)
        Turn(Node(id), -0.006f, 0.001f, 0.001f);
    struct Spin {
        float pitch, yaw, roll;
    };
    constexpr Spin kB[kRings] = {{0.0f, -0.005f, -0.005f}, {0.005f, 0.0f, 0.005f}, {-0.007f, -0.007f, 0.0f}};
    for (int k = 0; k < kRings; ++k)
        Turn(Node(ringB[static_cast<std::size_t>(k)]), kB[k].pitch, kB[k].yaw, kB[k].roll);
    // The hub turns in step with the B ring whose turn it is: the first up to mode 4, the second
    // in modes 5 and 6, the third after that.
    const Spin& hubSpin = mode <= 4 ? kB[0] : (mode <= 6 ? kB[1] : kB[2]);
    Turn(Node(hub), hubSpin.pitch, hubSpin.yaw, hubSpin.roll);
    for (std::int32_t id : markers)
        Turn(Node(id), 0.0f, 0.008f, 0.0f);
}

// A marker from 1 up fades out while the halos spread to 1.5, 2 and 2.5 times their size; index 0
// grows all the markers together; a negative index does nothing.
void VisualTargetAura::AnimateMarkers() {
    ++markerFrame;
    const float m = Fraction(markerFrame, markerFrames);
    if (markerIndex >= 1 && markerIndex <= kMarkers) {
        Tint(Node(markers[static_cast<std::size_t>(markerIndex - 1)]), 1.0f - m, 1.0f - m, 1.0f - m, 1.0f - m, false);
        Tint(Node(markerBase), 1.0f, 1.0f, 1.0f, 1.0f - m, false);
        for (int k = 0; k < kHalos; ++k)
            Scale(Node(halos[static_cast<std::size_t>(k)]), 1.0f + static_cast<float>(k + 1) * m * 0.5f);
    } else if (markerIndex == 0) {
        // A quarter sine starts fast and settles gently: half the time gives about 0.71 of the
        // size.
        const float s = std::sin(m * kPi / 2.0f);
        for (std::int32_t id : markers)
            Scale(Node(id), s);
        // Done once, on the first update of the run, to clear the tints and halo sizes that a
        // single marker's fade left behind.
        if (markerFrame == 1) {
            for (std::int32_t id : markers)
                Tint(Node(id), 0.0f, 0.0f, 0.0f, 0.6f, false);
            Tint(Node(markerBase), 0.0f, 0.0f, 0.0f, 0.0f, false);
            for (std::int32_t id : halos)
                Scale(Node(id), 1.0f);
        }
    }
}

// Breaks the pulsed ring apart while fading it. A count that names no ring still runs its full
// length, only with nothing to show.
void VisualTargetAura::AnimatePulse() {
    if (!pulseActive)
        return;
    ++pulseFrame;
    const float s = std::sin(static_cast<float>(pulseFrame) * kPulseStep);
    char group = 'C';
    int number = 0;
    PulsedRing(pulseCount, &group, &number);
    SceneNode* ring = nullptr;
    if (number != 0)
        ring = Node(group == 'C' ? ringC[static_cast<std::size_t>(number - 1)]
                                 : ringB[static_cast<std::size_t>(number - 1)]);
    if (ring != nullptr) {
        ring->SetBreakFactor(1.5f * s, true);
        ring->SetColorRGBA(1.0f, 1.0f, 1.0f, 1.0f - s, true);
    }
    // An exact comparison is enough, because the frame rises by one from the 0 that StartPulse
    // sets.
    if (pulseFrame != kPulseFrames)
        return;
    Show(ring, false);
    // An odd pulse other than 5 starts its even partner by itself: one call breaks C1 and then B1,
    // the next C2 and then B2. Pulse 5 ends alone, so B3 waits for a call of its own.
    if (pulseCount % 2 != 0 && pulseCount != 5) {
        gSoundManager.PlaySound(Txt(txt::SoundPulse), 100);
        StartPulse();
    } else {
        pulseActive = false;
    }
}

// The frame count runs even without a target; all else waits for one. Being frozen stops only the
// idle turning, while modes, markers, pulses and the dial's hands go on.
bool VisualTargetAura::Update() {
    ++frame;
    if (target == nullptr)
        return true;
    // Hands count in half turns, so a counter of 100000 turns one by half a circle each update.
    hand1 -= static_cast<float>(CounterValue(Txt(txt::PatternSpin))) * kCounterUnit;
    hand2 -= static_cast<float>(CounterValue(Txt(txt::PatternTwist))) * kCounterUnit;
    Follow();
    AnimateMode();
    if (!frozen)
        TurnIdle();
    AnimateMarkers();
    AnimatePulse();
    if (dialShown)
        dialSize = std::min(kDialMax, dialSize + kDialGrowth);
    if (aimFade > 0)
        ++aimFade;
    // The spark moves by its old speed before slowing. One starting at 0.4 loses 0.012 an update
    // and is removed after about 34.
    for (Spark& spark : sparks) {
        spark.distance += spark.speed;
        spark.speed -= kSparkDecay;
    }
    sparks.erase(std::remove_if(sparks.begin(), sparks.end(), [](const Spark& s) { return s.speed < 0.0f; }),
                 sparks.end());
    return true;
}

// Renders the camera's whole tree with one technique. What appears is decided by visibility, so
// callers must show and hide nodes around each call.
void VisualTargetAura::RenderPass(const char* technique) const {
    CameraNode* camera = gGraphicsDevice.GetCamera(cameraIndex);
    if (camera == nullptr)
        return;
    RenderPassSettings settings;
    settings.effectName = Txt(txt::AuraEffect);
    settings.techniqueName = technique;
    camera->RenderScene(&settings);
}

// Draws each ring in two passes plus a glow pass, then the hub by itself. Each node is hidden
// again as soon as its passes are over; left visible, it would be drawn once more in every pass
// that follows.
void VisualTargetAura::DrawRings(const Dimming& dim) const {
    RefPtr<Effect> effect = gGraphicsDevice.GetEffect(Txt(txt::AuraEffect));
    // Without the effect every technique would fall back to the plain drawing, pass over pass.
    if (!effect)
        return;
    const char* alphaParam = Txt(txt::EffectAlphaParam);
    // The modes in which AnimateMode opens each ring.
    constexpr std::int32_t kThresholds[kRings] = {2, 5, 7};
    Show(Node(core), true);
    for (int i = 0; i < kRings; ++i) {
        SceneNode* a = Node(ringA[static_cast<std::size_t>(i)]);
        SceneNode* b = Node(ringB[static_cast<std::size_t>(i)]);
        SceneNode* c = Node(ringC[static_cast<std::size_t>(i)]);
        SceneNode* glow = Node(glows[static_cast<std::size_t>(i)]);
        Show(a, true);
        const RingValues ring = RingFor(mode, kThresholds[i], modeValue, ringLevel);
        effect->SetFloat(Txt(txt::RingAlpha), ring.alpha);
        effect->SetFloat(Txt(txt::RingLevel), ring.level);
        Show(b, true);
        effect->SetFloat(alphaParam, dim.a);
        RenderPass(Txt(txt::WorldTechnique1));
        effect->SetFloat(alphaParam, dim.b);
        RenderPass(Txt(txt::WorldTechnique2));
        Show(b, false);
        // The glow pass runs with no ring alpha. These two values also stay in force for the hub
        // pass after the loop.
        effect->SetFloat(Txt(txt::RingAlpha), 0.0f);
        effect->SetFloat(alphaParam, dim.a);
        // A glow is shown only when its ring is still there to carry it.
        if (c != nullptr && glow != nullptr) {
            Show(glow, true);
            RenderPass(Txt(txt::AuraGlowTechnique));
            Show(glow, false);
        }
        Show(a, false);
    }
    Show(Node(core), false);
    Show(Node(hub), true);
    RenderPass(Txt(txt::WorldTechnique1));
    Show(Node(hub), false);
}

// Draws the hit point disc: a shimmering fan with a rim, a circle that swells from the centre
// every 60 frames, and the binary digits on top. It reads the target without a check, so Draw must
// have made sure there is one.
void VisualTargetAura::DrawDisc(const plat::Vec2& c, float opacity) const {
    RefPtr<TriangleBatch> triangles = gGraphicsDevice.GetTriangleBatch(kLayer);
    RefPtr<LineBatch> lines = gGraphicsDevice.GetLineBatch(kLayer);
    RefPtr<SpriteBatch> sprites = gGraphicsDevice.GetSpriteBatch(kLayer);
    const float t60 = static_cast<float>(frame % 60) / 60.0f;
    const float t300 = static_cast<float>(frame % 300) / 300.0f;
    // In mode 11 this falls from 1 to 0 and shrinks radius, digits and spacing together until the
    // disc is gone.
    const float g = mode == 11 ? 1.0f - Fraction(modeFrame, modeFrames) : 1.0f;
    const float radius = kDiscRadius * g;
    const float pulseRadius = kDiscRadius * t60 * g;
    // The same slow hue swing, between 0.05 and 0.11 over 1200 frames, that Draw gives the effect,
    // so the disc matches the rings.
    const float u = std::sin(kTwoPi * static_cast<float>(frame) / 1200.0f);
    const std::uint32_t colour = Color::FromHsv(0.08f + 0.03f * u, 0.7f, 1.0f, 1.0f).ToArgb();
    for (int k = 0; k < kDiscSteps; ++k) {
        const plat::Vec2 p0 = Polar(static_cast<float>(k) / 30.0f, radius);
        const plat::Vec2 p1 = Polar(static_cast<float>(k + 1) / 30.0f, radius);
        // Five brightness waves run round the rim, between 0.6 and 1. Both the full circle and the
        // 300 frames hold a whole number of waves, so neither shows a seam.
        const float w = 0.8f + 0.2f * std::sin((static_cast<float>(k) / 60.0f + t300) * 10.0f * kPi);
        const float rim = opacity * w * 0.45f;
        triangles->AddTriangle(c.x + p0.x, c.y + p0.y, c.x + p1.x, c.y + p1.y, c.x, c.y, colour, rim, colour, rim,
                               colour, 0.0f, 0.0f, 0.0f, 0.0f);
        lines->AddLine(c.x + p0.x, c.y + p0.y, c.x + p1.x, c.y + p1.y, colour, opacity * 0.55f, colour,
                       opacity * 0.55f, 0.0f, 0.0f);
        const plat::Vec2 q0 = Polar(static_cast<float>(k) / 30.0f, pulseRadius);
        const plat::Vec2 q1 = Polar(static_cast<float>(k + 1) / 30.0f, pulseRadius);
        const float pulseAlpha = opacity * t60 * 0.55f;
        lines->AddLine(c.x + q0.x, c.y + q0.y, c.x + q1.x, c.y + q1.y, colour, pulseAlpha, colour, pulseAlpha, 0.0f,
                       0.0f);
    }
    const ImageTable& images = gGraphicsDevice.GetImageTable();
    const std::array<std::int32_t, kBits> bits = HitPointImages(target->AuraHitPoints());
    for (int k = 0; k < kBits; ++k) {
        const auto it = images.find(bits[static_cast<std::size_t>(k)]);
        if (it == images.end())
            continue;
        const plat::Vec2 place = BitPlace(k);
        sprites->AddSprite(it->second, c.x + kBitStep * g * place.x, c.y + kBitStep * g * place.y, 0.65f * g,
                           0.65f * g, 0.5f, 0.6f * g, kColorWhite, 0, 0.0f);
    }
    // Flushed here so that the disc lies under the sparks and keeps normal blending; left in the
    // batches, it would come out with the additive drawing at the end of Draw.
    triangles->Draw();
    triangles->Clear();
    lines->Draw();
    lines->Clear();
    sprites->DrawGroups();
    sprites->Clear();
}

void VisualTargetAura::DrawSparks() const {
    CameraNode* camera = gGraphicsDevice.GetCamera(cameraIndex);
    if (camera == nullptr)
        return;
    const ImageTable& images = gGraphicsDevice.GetImageTable();
    for (const Spark& spark : sparks) {
        const auto it = images.find(kSparkImage + spark.colour);
        if (it == images.end())
            continue;
        const float along = spark.distance * kSparkUnit;
        const plat::Vec3 at{spark.start.x + spark.direction.x * along, spark.start.y + spark.direction.y * along,
                            spark.start.z + spark.direction.z * along};
        // Falls from 1 to 0 as the spark slows. It is squared for the alpha, so at half speed only
        // a quarter is left.
        const float fade = spark.initialSpeed > 0.0f ? spark.speed / spark.initialSpeed : 0.0f;
        camera->AddBillboard(Txt(txt::SparkTexture), it->second, at, kSparkSize * kSparkUnit, kSparkSize * kSparkUnit,
                             0.0f, Color(1.0f, 1.0f, 1.0f, fade * fade));
    }
    // This renders the whole tree, not just the billboards, so what DrawRings left hidden stays
    // out.
    camera->RenderScene(nullptr);
}

// Lays three sets of parallel lines over each other inside a growing circle, one set for each
// hand. It only fills the batches; Draw flushes them with additive blending.
void VisualTargetAura::DrawDial(const plat::Vec2& c) const {
    RefPtr<LineBatch> lines = gGraphicsDevice.GetLineBatch(kLayer);
    RefPtr<SpriteBatch> sprites = gGraphicsDevice.GetSpriteBatch(kLayer);
    float alpha = frozen ? 0.35f : 0.2f;
    // The fourth pulse fades the lines out. When it ends the frame stays at its last value, so
    // they stay invisible until the next pulse begins.
    if (pulseCount == 4)
        alpha *= std::max(0.0f, 1.0f - static_cast<float>(pulseFrame) / static_cast<float>(kPulseFrames));
    const float radius = 3.0f * dialSize;
    // Sprites shrink as the dial grows, from 1.2 down to 0.4 at a size of 160.
    const float spriteScale = std::max(0.4f, 1.2f - dialSize / 200.0f);
    const float directions[3] = {0.0f, hand1, hand2};
    // The third hand's spacing follows its counter, 100000 giving the same 50 as the others.
    const float spacings[3] = {50.0f, 50.0f,
                               static_cast<float>(CounterValue(Txt(txt::PatternScale))) * kCounterUnit * 50.0f};
    for (int h = 0; h < 3; ++h) {
        const std::uint32_t colour = frozen ? kHands[h].frozen : kHands[h].normal;
        const float dir = directions[h];
        const plat::Vec2 along = Polar(dir, 1.0f);
        const plat::Vec2 across = Polar(dir + 0.5f, 1.0f);
        for (const Chord& chord : HandChords(radius, spacings[h])) {
            const plat::Vec2 mid{c.x + along.x * chord.offset, c.y + along.y * chord.offset};
            // Offset and half length form a right triangle with the radius, so both ends lie on
            // the circle.
            const plat::Vec2 e0{mid.x + across.x * chord.halfLength, mid.y + across.y * chord.halfLength};
            const plat::Vec2 e1{mid.x - across.x * chord.halfLength, mid.y - across.y * chord.halfLength};
            const bool centre = chord.index == 0;
            if (!centre) {
                lines->AddLine(e0.x, e0.y, e1.x, e1.y, colour, alpha, colour, alpha, 0.0f, 0.0f);
            } else {
                // The centre line is drawn double, leaving a gap for the textured strips.
                for (float side : {-kCentreGap, kCentreGap})
                    lines->AddLine(e0.x + along.x * side, e0.y + along.y * side, e1.x + along.x * side,
                                   e1.y + along.y * side, colour, alpha, colour, alpha, 0.0f, 0.0f);
                // Strips out from the centre along each half, up to five segments a half.
                for (float sign : {1.0f, -1.0f}) {
                    const float stripAngle = dir + (sign > 0.0f ? 1.5f : 0.5f);
                    float from = 0.0f;
                    for (int s = 0; s < kStripsPerHalf && from < chord.halfLength; ++s) {
                        // The last strip is squeezed to fit: a half of 500 gets pieces of 215, 215
                        // and 70.
                        const float length = std::min(kStripLength, chord.halfLength - from);
                        const float x = mid.x + sign * across.x * from;
                        const float y = mid.y + sign * across.y * from;
                        sprites->AddSpriteRect(dialStrip, 0.0f, 0.0f, kStripWidth, kStripHeight, x, y,
                                               length / kStripWidth, spriteScale, stripAngle, 0.0f,
                                               kStripHeight / 2.0f, alpha, Color(1.0f, 1.0f, 1.0f, 1.0f), 0, 0.0f);
                        from += length;
                    }
                }
            }
            const float endScale = (centre ? 1.4f : 1.0f) * spriteScale;
            for (const plat::Vec2& e : {e0, e1})
                sprites->AddSpriteRect(dialEnds, 0.0f, 0.0f, kEndSize, kEndSize, e.x, e.y, endScale, endScale, dir,
                                       kEndSize / 2.0f, kEndSize / 2.0f, 0.8f, Color(1.0f, 1.0f, 1.0f, 1.0f), 0,
                                       0.0f);
        }
    }
}

// A beam 10 wide and 1200 long, made of two triangles, with a thin wedge on each side that swings
// in onto it as the charge completes. Like the dial, it is only queued here.
void VisualTargetAura::DrawAimLine(const plat::Vec2& p) const {
    RefPtr<TriangleBatch> triangles = gGraphicsDevice.GetTriangleBatch(kLayer);
    const AimLook look = AimFor(aimElapsed, aimTotal, aimFade);
    const plat::Vec2 w = Polar(aimDirection + 0.5f, kAimHalfWidth);
    const plat::Vec2 reach = Polar(aimDirection, kAimReach);
    const plat::Vec2 a{p.x + w.x, p.y + w.y};
    const plat::Vec2 b{p.x - w.x, p.y - w.y};
    triangles->AddTriangleSolid(a.x, a.y, b.x, b.y, a.x + reach.x, a.y + reach.y, look.colour, look.alpha);
    triangles->AddTriangleSolid(b.x, b.y, b.x + reach.x, b.y + reach.y, a.x + reach.x, a.y + reach.y, look.colour,
                                look.alpha);
    for (float side : {-look.halfAngle, look.halfAngle}) {
        const plat::Vec2 edge = Polar(aimDirection + side, kAimReach);
        triangles->AddTriangleSolid(a.x, a.y, b.x, b.y, p.x + edge.x, p.y + edge.y, look.colour, look.alpha);
    }
}

// The order sets the layers: rings, disc, sparks, then dial and aim line. Without a target nothing
// is touched, not even the render states.
bool VisualTargetAura::Draw() {
    if (target == nullptr)
        return true;
    CameraNode* camera = gGraphicsDevice.GetCamera(cameraIndex);
    if (camera != nullptr) {
        // Taking over the stage camera's view places the aura in the stage's space. Without a
        // stage camera the last view is kept.
        if (CameraNode* worldCamera = VisualWorld::StageCamera()) {
            plat::Matrix view;
            worldCamera->GetViewMatrix(&view);
            camera->SetViewMatrix(view);
        }
    }
    if (RefPtr<Effect> effect = gGraphicsDevice.GetEffect(Txt(txt::AuraEffect))) {
        const float t = static_cast<float>(frame) / 1200.0f;
        const float u = std::sin(kTwoPi * t);
        effect->SetVector(Txt(txt::AuraTime), {0.1f * t, 0.3f * u + 0.2f * t, 0.0f, 0.0f});
        const Color colour = Color::FromHsv(0.08f + 0.03f * u, 0.7f, 1.0f, 1.0f);
        effect->SetVector(Txt(txt::AuraColor), {colour.r, colour.g, colour.b, 1.0f});
        // In the resting modes between ring openings, with no pulse running, the effect's flash
        // follows the red of the target node's colour.
        if (!pulseActive && (mode == 4 || mode == 6 || mode == 8) && pulseCount < 6) {
            if (SceneNode* followed = Node(target->AuraNode()))
                effect->SetFloat(Txt(txt::AuraFlash), followed->GetColor()->r);
        }
    }
    const Dimming dim = DimFor(CounterValue(Txt(txt::StageVisualMode)), CounterValue(Txt(txt::StageVisualFade)));
    DrawRings(dim);
    const plat::Vec2 centre{target->AuraX(), target->AuraY()};
    // The effect's passes leave their blending behind.
    RenderStates::Restore();
    // The disc grows stronger exactly as the second ring pass fades: a dim.b of 0.25 draws it at
    // 0.75.
    if (dim.b < 1.0f)
        DrawDisc(centre, 1.0f - dim.b);
    DrawSparks();
    if (dialShown)
        DrawDial(centre);
    if (aimElapsed > 0)
        DrawAimLine(centre);
    RenderStates::Restore();
    // The dial and aim line add their light over everything, whatever the depth. These states must
    // be set before the batches are drawn, not when shapes are queued.
    RenderStates::SetDepthTest(false);
    RenderStates::SetDestBlend(plat::kGlBlendOne);
    RefPtr<TriangleBatch> triangles = gGraphicsDevice.GetTriangleBatch(kLayer);
    RefPtr<LineBatch> lines = gGraphicsDevice.GetLineBatch(kLayer);
    RefPtr<SpriteBatch> sprites = gGraphicsDevice.GetSpriteBatch(kLayer);
    triangles->Draw();
    triangles->Clear();
    lines->Draw();
    lines->Clear();
    sprites->DrawGroups();
    sprites->Clear();
    // Puts back the usual blending and depth test for whatever is drawn next.
    RenderStates::SetDestBlend(plat::kGlBlendInvSrcAlpha);
    RenderStates::SetDepthTest(true);
    return true;
}
