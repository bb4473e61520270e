/*
 * Keeps a game object's logical state and mirrors it onto a scene node that is looked up by id at
 * each use, so an object without a node still moves, animates and takes damage. Step is the
 * frame's path: Tick, Update, then PostUpdate, which colours the node tree and refreshes the hit
 * area, and last the movement deltas. Changes of place pass through PlaceAt and then usually
 * ApplyPosition, which sets the moved flag that the hit area refresh looks at. Part lookups feed
 * the anchored hit shapes, and animation keys are gathered in two maps and turned into one curve
 * when next needed. The free functions at the end convert directions, depth-scaled positions and
 * colours.
 */
#include "Game/Character/Character.h"

#include "Data/BlockPoolSet.h"
#include "Data/NumberText.h"
#include "Data/TextIds.h"
#include "Data/TextTable.h"
#include "Game/GameSession.h"
#include "Graphics/CameraNode.h"
#include "Graphics/GraphicsDevice.h"
#include "Graphics/SceneNode.h"
#include "Sound/SoundManager.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace {

constexpr float kViewDepthOffset = 2.5f;
// The inverse of kNodeScale: 1 / 0.35. The two must change together, or a transform copied from a
// node would come back at the wrong size.
constexpr float kNodeScaleInverse = 2.857143f;
// Object animation time counts frames at 30 per second, while node time is in seconds.
constexpr float kFramesToSeconds = 0.033333335f;
constexpr float kSecondsToFrames = 30.0f;
constexpr float kDegreesToRadians = 0.017453292f;
constexpr float kPlanarFactor = 0.0008629581f;
constexpr float kOffScreenMargin = 100.0f;

// Game objects live on the game thread.
std::uint64_t gTargetMoves = 0;

SceneNode* Node(std::int32_t id) {
    return gGraphicsDevice.GetNode(id);
}

// Game code walks the subtree itself rather than letting the node do it.
void ColorTree(SceneNode* node, float r, float g, float b, float a) {
    node->SetColorRGBA(r, g, b, a, false);
    for (SceneNode* child : node->GetChildren())
        ColorTree(child, r, g, b, a);
}

void BreakTree(SceneNode* node, float factor) {
    node->SetBreakFactor(factor, false);
    for (SceneNode* child : node->GetChildren())
        BreakTree(child, factor);
}

// Null when no session is running. GetCounter then answers 0, and setting or erasing a counter
// does nothing.
NamedCounters* SessionCounters() {
    return gGameSession == nullptr ? nullptr : &gGameSession->counters;
}

} // namespace

// Assigning a fresh object puts each field back to its initialiser in the header, so a field added
// there is reset without a change here. The name is set apart because its default comes from the
// text table.
void CharacterState::Reset() {
    *this = CharacterState();
    name = Txt(txt::CharacterUnnamed);
}

Character::Character() {
    // The members' initialisers already leave an object as Reset does, bar these two; a burst of
    // score items makes over a thousand objects in one frame.
    name = Txt(txt::CharacterUnnamed);
    // A key at time 0 gives the first curve build something to work from; Reset puts the same key
    // back.
    slopeKeys_[0.0f] = SlopeKey{};
}

Character::~Character() = default;

void* Character::operator new(std::size_t size) {
    return GamePools().Allocate(size);
}

// The nothrow form must report failure as null, so the pool's exception may not leave this
// function.
void* Character::operator new(std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return GamePools().Allocate(size);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

// The destructor is virtual, so size is that of the most derived object and matches what operator
// new asked the pool for.
void Character::operator delete(void* block, std::size_t size) noexcept {
    GamePools().Release(block, size);
}

// The order matters. PlaceAt comes first so that a target's jump to the origin is counted, since
// the state reset overwrites the position directly. That reset also sets the node id to -1, so
// ResetRotation no longer reaches the node the object had.
void Character::Reset() {
    PlaceAt({});
    CharacterState::Reset();
    hitArea_ = HitArea();
    ResetRotation();
    ClearAnimationKeys();
    slopeKeys_[0.0f] = SlopeKey{};
    curveChanged_ = 1;
    partCache_.clear();
    // Children still parked here belong to nobody yet; the session takes them before any reset.
    std::vector<Character*>().swap(children_);
}

// With a reference, x and y are offsets from it and its depth is taken over; without one they are
// absolute and the object keeps its own depth.
void Character::SetPosition2D(float x, float y, const Character* reference) {
    if (reference != nullptr)
        PlaceAt({reference->position.x + x, reference->position.y + y, reference->position.z});
    else
        PlaceAt({x, y, position.z});
    ApplyPosition();
}

void Character::SetPosition3D(float x, float y, float z, const Character* reference) {
    if (reference != nullptr)
        PlaceAt(reference->position + plat::Vec3{x, y, z});
    else
        PlaceAt({x, y, z});
    ApplyPosition();
}

// Changes only the logical position. The node and the moved flag follow in ApplyPosition, which
// callers that need them run next.
void Character::PlaceAt(const plat::Vec3& p) {
    position = p;
    if (isTarget_ != 0)
        ++gTargetMoves;
}

std::uint64_t Character::TargetMoves() {
    return gTargetMoves;
}

bool Character::Tick() {
    ++frame;
    return true;
}

bool Character::Update() {
    return true;
}

// The flash fades by a tenth of itself each frame: 1, 0.9, 0.81, and below 0.01 after 44 frames.
// The tree is coloured even without a flash, because this is also how a changed opacity reaches
// the node. The fourth flash colour component is not used here.
bool Character::PostUpdate() {
    flashIntensity *= 0.9f;
    if (Node(nodeId) != nullptr)
        SetTreeColor(nodeId, flashColor[0] * flashIntensity, flashColor[1] * flashIntensity,
                     flashColor[2] * flashIntensity, opacity);
    UpdateHitArea();
    return true;
}

bool Character::Step() {
    // Taken before Tick, so that a move made in Tick, Update or PostUpdate counts in the deltas.
    // When Tick returns false the deltas keep their values from the last full step.
    const plat::Vec3 old = position;
    if (!Tick())
        return false;
    // The result is only passed on; PostUpdate and the deltas follow whether it is true or false.
    const bool result = Update();
    PostUpdate();
    screenDelta = position - old;
    planarDelta = ScreenToPlanar(position) - ScreenToPlanar(old);
    return result;
}

void Character::MoveBy(float dx, float dy, float dz) {
    PlaceAt(position + plat::Vec3{dx, dy, dz});
    ApplyPosition();
}

std::int32_t Character::Damage(std::int32_t amount) {
    // Worked out in 64 bits so that extreme amounts cannot overflow before the clamp. 5 points
    // less 8 give 0, and a negative amount adds points without regard to the maximum.
    const std::int64_t left = static_cast<std::int64_t>(hitPoints) - amount;
    hitPoints = static_cast<std::int32_t>(std::clamp<std::int64_t>(left, 0, std::numeric_limits<std::int32_t>::max()));
    return hitPoints;
}

void Character::Draw2D() {}

void Character::UpdateHitArea() {
    // Every test recomputes once the object has moved; skipping a recomputation that would give the
    // same points keeps the result and saves the screen projections of anchored shapes.
    if ((moved != 0 || hitArea_.changed != 0) && !hitArea_.IsCurrent(position.x, position.y))
        hitArea_.UpdateWorld(position.x, position.y);
}

// Returns true when the key is known, and false tells the caller that nothing here took it.
bool Character::SetProperty(const std::string& key, const std::string& value) {
    if (key == Txt(txt::CharacterPropertyHitPoints)) {
        // Sets the maximum and the current points together. A negative value is kept in the
        // maximum, while the current points become -1.
        const std::int32_t v = ReadLeadingInt(value);
        maxHitPoints = v;
        hitPoints = v < 0 ? -1 : v;
        return true;
    }
    if (key == Txt(txt::CharacterPropertyName)) {
        name = value;
        return true;
    }
    if (key == Txt(txt::CharacterPropertyScore)) {
        // A negative worth would wrap in the unsigned score arithmetic downstream.
        scoreValue = static_cast<std::int64_t>(std::max(0, ReadLeadingInt(value))) * 100;
        return true;
    }
    if (key == Txt(txt::CharacterPropertyScale)) {
        // The scale changes only when there is a node to carry it, but the key counts as handled
        // either way.
        SceneNode* node = Node(nodeId);
        if (node != nullptr) {
            const float s = static_cast<float>(ReadLeadingDouble(value));
            scale = {s, s, s};
            node->SetUniformScale(s * kNodeScale);
        }
        return true;
    }
    return false;
}

// Goes through text and the virtual SetProperty, so an override that handles a key there also gets
// its float form.
bool Character::SetPropertyFloat(const std::string& key, float value) {
    char text[64];
    std::snprintf(text, sizeof text, Txt(txt::CharacterNumberFormat), static_cast<double>(value));
    return SetProperty(key, text);
}

void Character::ClearHitArea() {
    hitArea_.Clear();
}

void Character::ApplyPosition() {
    // Set even without a node, because UpdateHitArea checks this flag before it recomputes shapes.
    moved = 1;
    SceneNode* node = Node(nodeId);
    if (node != nullptr)
        node->SetScreenPositionAtDepth(position.x, position.y, position.z * kDepthToView + kViewDepthOffset, false);
}

void Character::SetScale(const plat::Vec3& value) {
    scale = value;
    ApplyScale();
}

// The object keeps its scale without the node factor: a scale of 1 puts 0.35 on the node.
void Character::ApplyScale() {
    SceneNode* node = Node(nodeId);
    if (node != nullptr)
        node->SetScale(scale * kNodeScale);
}

void Character::ResetRotation() {
    SetRotation(plat::Quat{});
}

void Character::SetRotation(const plat::Quat& q) {
    rotation_ = q;
    SceneNode* node = Node(nodeId);
    if (node != nullptr)
        node->SetRotation(rotation_);
}

// The helper takes yaw, pitch and roll in that order, so a turn about x is its second argument,
// about y its first and about z its third.
void Character::RotateX(float degrees) {
    SetRotation(plat::quat_multiply(plat::quat_rotation_yaw_pitch_roll(0.0f, degrees * kDegreesToRadians, 0.0f),
                                    rotation_));
}

void Character::RotateY(float degrees) {
    SetRotation(plat::quat_multiply(plat::quat_rotation_yaw_pitch_roll(degrees * kDegreesToRadians, 0.0f, 0.0f),
                                    rotation_));
}

void Character::RotateZ(float degrees) {
    SetRotation(plat::quat_multiply(plat::quat_rotation_yaw_pitch_roll(0.0f, 0.0f, degrees * kDegreesToRadians),
                                    rotation_));
}

void Character::SetAnimationTime(float frames) {
    // A new pose can shift the parts that hit shapes are anchored to, so it counts as a move even
    // when the position stays.
    moved = 1;
    animationTime = frames;
    SceneNode* node = Node(nodeId);
    if (node != nullptr)
        node->SetTime(frames * kFramesToSeconds);
}

void Character::SetTreeColor(std::int32_t node, float r, float g, float b, float a) {
    SceneNode* n = Node(node);
    if (n != nullptr)
        ColorTree(n, r, g, b, a);
}

void Character::SetTreeBreakFactor(std::int32_t node, float factor) {
    SceneNode* n = Node(node);
    if (n != nullptr)
        BreakTree(n, factor);
}

// Takes over another node's place, scale, rotation and animation time, then pushes them to this
// object's own node. The place comes from the screen projection, while scale and rotation come
// from the matrix chain below.
void Character::CopyTransformFromNode(std::int32_t node) {
    SceneNode* source = Node(node);
    // A freed node has no transform to take over; the object stays as it is.
    if (source == nullptr)
        return;
    float sx = 0.0f, sy = 0.0f, depth = 0.0f;
    source->GetScreenPositionAndDepth(&sx, &sy, &depth);
    // Undoes the conversion in ApplyPosition: view depth 2.5 becomes z = 0.
    PlaceAt({sx, sy, (depth - kViewDepthOffset) * kViewToDepth});

    plat::Matrix m;
    if (CameraNode* camera = AsCameraNode(source)) {
        camera->GetViewMatrix(&m);
    } else {
        // Climbs from the node through its parents, multiplying local matrices, and ends at the
        // first camera with its view matrix. With no camera above, the product runs up to the
        // root.
        m = source->GetLocalMatrix();
        for (SceneNode* up = source->GetParent(); up != nullptr; up = up->GetParent()) {
            if (CameraNode* camera = AsCameraNode(up)) {
                plat::Matrix view;
                camera->GetViewMatrix(&view);
                m = plat::mat_multiply(m, view);
                break;
            }
            m = plat::mat_multiply(m, up->GetLocalMatrix());
        }
    }
    DecomposeMatrix(m, &scale.x, &scale.y, &scale.z, &rotation_.x, &rotation_.y, &rotation_.z, &rotation_.w,
                    nullptr, nullptr, nullptr);
    // The matrix holds the node's scale, so the factor comes out again: 0.35 on the node becomes 1
    // here.
    scale = scale * kNodeScaleInverse;

    SetAnimationTime(source->GetTime() * kSecondsToFrames);
    ApplyPosition();
    // The decomposition wrote straight into rotation_ and scale, so both still have to be sent to
    // the node.
    SceneNode* own = Node(nodeId);
    if (own != nullptr)
        own->SetRotation(rotation_);
    ApplyScale();
}

void Character::SetPlanarPosition(const plat::Vec3& p) {
    // The inverse of ScreenToPlanar. At z = 1000 the divisor is about 1.863, so planar x 420 lands
    // at 320 + 100 / 1.863, about 373.7. The depth must stay above about -1158.8, where the
    // divisor reaches zero.
    const float k = 1.0f / (1.0f + p.z * kPlanarFactor);
    SetPosition3D((p.x - 320.0f) * k + 320.0f, (p.y - 240.0f) * k + 240.0f, p.z, nullptr);
}

plat::Vec3 Character::GetPlanarPosition() const {
    return ScreenToPlanar(position);
}

bool Character::IsOffScreen() const {
    return position.x <= -kOffScreenMargin || position.x >= 640.0f + kOffScreenMargin ||
           position.y <= -kOffScreenMargin || position.y >= 480.0f + kOffScreenMargin;
}

void Character::SetFlashColor(float r, float g, float b, float a) {
    flashColor[0] = r;
    flashColor[1] = g;
    flashColor[2] = b;
    flashColor[3] = a;
}

std::int32_t Character::FindPart(const std::string& partName) {
    // Checked before the cache, so an object whose node is gone gets -1 even for a part it found
    // earlier.
    SceneNode* node = Node(nodeId);
    if (node == nullptr)
        return -1;
    const auto cached = partCache_.find(partName);
    if (cached != partCache_.end())
        return cached->second;
    const int id = node->FindIdByName(partName.c_str());
    // Only hits are kept. A failed name is searched for again on the next call, so a part that
    // appears later can still be found.
    if (id != -1)
        partCache_.emplace(partName, id);
    return id;
}

// Null outputs are skipped, and on failure none of them is written. The depth is given as an
// object z, ready for SetPosition3D.
bool Character::GetPartPosition(const std::string& partName, float* x, float* y, float* z) {
    SceneNode* part = Node(FindPart(partName));
    if (part == nullptr)
        return false;
    float sx = 0.0f, sy = 0.0f, depth = 0.0f;
    part->GetScreenPositionAndDepth(&sx, &sy, &depth);
    if (x != nullptr)
        *x = sx;
    if (y != nullptr)
        *y = sy;
    if (z != nullptr)
        *z = (depth - kViewDepthOffset) * kViewToDepth;
    return true;
}

bool Character::GetPartPositionVec(const std::string& partName, plat::Vec3* out) {
    plat::Vec3 p;
    if (!GetPartPosition(partName, &p.x, &p.y, &p.z))
        return false;
    if (out != nullptr)
        *out = p;
    return true;
}

bool Character::GetPartXY(const std::string& partName, float* x, float* y) {
    return GetPartPosition(partName, x, y, nullptr);
}

bool Character::GetPartPlanarPosition(const std::string& partName, plat::Vec3* out) {
    plat::Vec3 p;
    if (!GetPartPositionVec(partName, &p))
        return false;
    if (out != nullptr)
        *out = ScreenToPlanar(p);
    return true;
}

// Gives 0.0 when either part is missing. That value is also a direction to the left, so the result
// alone does not show the failure.
float Character::DirectionBetweenParts(const std::string& part1, const std::string& part2) {
    SceneNode* a = Node(FindPart(part1));
    SceneNode* b = Node(FindPart(part2));
    if (a == nullptr || b == nullptr)
        return 0.0f;
    float ax = 0.0f, ay = 0.0f, bx = 0.0f, by = 0.0f;
    a->GetScreenPosition(&ax, &ay, nullptr);
    b->GetScreenPosition(&bx, &by, nullptr);
    return DirectionTo(ax, ay, bx, by);
}

float Character::DirectionFromPart(const std::string& partName, float x, float y) {
    SceneNode* part = Node(FindPart(partName));
    if (part == nullptr)
        return 0.0f;
    float px = 0.0f, py = 0.0f;
    part->GetScreenPosition(&px, &py, nullptr);
    return DirectionTo(px, py, x, y);
}

bool Character::AddHitShape(std::int32_t id, std::int32_t type, float c0, float c1, float c2, float c3, float c4) {
    hitArea_.AddShape(id, type, c0, c1, c2, c3, c4);
    return true;
}

bool Character::AddHitShapeAnchored(std::int32_t id, std::int32_t type, std::int32_t a0, std::int32_t a1,
                                    std::int32_t a2, std::int32_t a3, std::int32_t a4, std::int32_t a5,
                                    std::int32_t a6, std::int32_t a7) {
    hitArea_.AddAnchoredShape(id, type, a0, a1, a2, a3, a4, a5, a6, a7);
    return true;
}

// A missing part adds no shape and returns false, so a caller can tell that the object has gone
// without it.
bool Character::AddHitShapeAtPart(std::int32_t id, std::int32_t type, const std::string& partName, std::int32_t w1,
                                  std::int32_t w2) {
    const std::int32_t node = FindPart(partName);
    if (node == -1)
        return false;
    hitArea_.AddAnchoredShape(id, type, node, w1, w2);
    return true;
}

bool Character::AddHitShapeBetweenParts(std::int32_t id, std::int32_t type, const std::string& part1,
                                        const std::string& part2, std::int32_t width) {
    const std::int32_t a = FindPart(part1);
    const std::int32_t b = FindPart(part2);
    if (a == -1 || b == -1)
        return false;
    hitArea_.AddAnchoredShape(id, type, a, b, width);
    return true;
}

bool Character::AddHitPolygonAtParts(std::int32_t id, std::int32_t type, const std::vector<std::string>& partNames) {
    // Fewer than three points enclose no area.
    if (partNames.size() < 3)
        return false;
    // Slots without a name keep -1, the same value AddHitShapeAnchored uses by default for anchors
    // not given.
    std::int32_t anchors[8] = {-1, -1, -1, -1, -1, -1, -1, -1};
    // The anchors hold eight points; further names are ignored.
    const std::size_t count = std::min<std::size_t>(partNames.size(), 8);
    for (std::size_t i = 0; i < count; ++i)
        anchors[i] = FindPart(partNames[i]);
    hitArea_.AddAnchoredShape(id, type, anchors[0], anchors[1], anchors[2], anchors[3], anchors[4], anchors[5],
                               anchors[6], anchors[7]);
    return true;
}

// Only this object's area is refreshed; the other is const, so its world points must already be
// current, as its own PostUpdate leaves them.
bool Character::Touches(const Character& other, bool returnOwn) {
    UpdateHitArea();
    return hitArea_.HitTest(other.hitArea_, returnOwn) != kHitNoId;
}

// The offset counts from the current frame: at frame 120 an offset of 30 makes a key at 150. A
// slope below -45000 marks a key without a slope, which goes into the plain map. A second key of
// the same kind at the same time replaces the first.
void Character::AddAnimationKey(std::int32_t offset, float value, float slope) {
    const auto time = static_cast<float>(static_cast<std::int64_t>(frame) + offset);
    if (slope < -45000.0f)
        plainKeys_[time] = value;
    else
        slopeKeys_[time] = SlopeKey{value, slope};
    curveChanged_ = 1;
}

// Leaves no key at all, so Reset and RestartAnimationCurve each add a starting key straight after
// it.
void Character::ClearAnimationKeys() {
    slopeKeys_.clear();
    plainKeys_.clear();
    curve_.clear();
    curveChanged_ = 1;
}

// Starts a new curve from where the old one stands. Value and slope are read before the keys are
// cleared, so the keys added next join on without a jump in pose or speed. If no curve has been
// built yet, it starts from the current animation time at slope 0.
void Character::RestartAnimationCurve() {
    float value = animationTime;
    float slope = 0.0f;
    if (!curve_.empty()) {
        value = EvaluateCurve(curve_, static_cast<float>(frame));
        slope = EvaluateCurveSlope(curve_, static_cast<float>(frame));
    }
    ClearAnimationKeys();
    AddAnimationKey(0, value, slope);
}

void Character::UpdateAnimation() {
    // Keys only raise the flag, so adding several in one frame costs a single rebuild here.
    if (curveChanged_ != 0) {
        curve_ = BuildAnimationCurve(slopeKeys_, plainKeys_);
        curveChanged_ = 0;
    }
    SetAnimationTime(EvaluateCurve(curve_, static_cast<float>(frame)));
}

void Character::AddChild(Character* child) {
    if (child == nullptr)
        return;
    // Brings the child's hit points up to its spawn place, so it can be tested before its own
    // first step.
    child->UpdateHitArea();
    children_.push_back(child);
}

void Character::SetHitPoints(std::int32_t value) {
    // The maximum must be set first: at its default of 0 a positive value is cut to 0. With a
    // maximum of 100, 150 becomes 100 and -20 becomes -1.
    const std::int32_t v = std::min(value, maxHitPoints);
    hitPoints = v < 0 ? -1 : v;
}

std::int32_t Character::PlaySound(const std::string& cue) {
    return gSoundManager.PlaySound(cue, 100);
}

void Character::StopSound(std::int32_t handle) {
    gSoundManager.StopSound(handle);
}

void Character::SetSoundVolume(std::int32_t handle, std::int32_t volume) {
    gSoundManager.SetSoundVolume(handle, static_cast<float>(volume));
}

void Character::FadeSound(std::int32_t handle, std::int32_t frames, std::int32_t volume) {
    gSoundManager.FadeSound(handle, frames, static_cast<float>(volume));
}

std::int32_t Character::GetCounter(const std::string& counterName) {
    const NamedCounters* counters = SessionCounters();
    return counters == nullptr ? 0 : counters->Get(counterName);
}

void Character::SetCounter(const std::string& counterName, std::int32_t value) {
    if (NamedCounters* counters = SessionCounters())
        counters->Set(counterName, value);
}

void Character::EraseCounter(const std::string& counterName) {
    if (NamedCounters* counters = SessionCounters())
        counters->Erase(counterName);
}

// Returns the signed step to add, not the new direction. A full turn is 2, so from 0.2 to 1.9 the
// difference 1.7 gives a distance of 0.3, and ceil(1.7) = 2 is even, so the step is -0.3 before
// the limit. Adding 3 keeps the fmod argument from going negative for differences down to -3,
// which directions within 0 to 2 always meet.
float Character::TurnStep(float current, float target, float maxStep) {
    const float diff = target - current;
    const float distance = std::fabs(std::fmod(diff + 3.0f, 2.0f) - 1.0f);
    // The parity must hold for negative differences too (ceil(-1.8) = -1 is odd).
    const bool odd = std::fmod(std::ceil(diff), 2.0f) != 0.0f;
    return (odd ? 1.0f : -1.0f) * std::min(maxStep, distance);
}

float DirectionTo(float x1, float y1, float x2, float y2) {
    const double dx = static_cast<double>(x2) - static_cast<double>(x1);
    const double dy = static_cast<double>(y2) - static_cast<double>(y1);
    // Nearly vertical lines get exact values, and two points that all but coincide give 1.0, to
    // the right.
    if (std::fabs(dx) < 0.001) {
        if (dy < -0.001)
            return 0.5f;
        if (dy > 0.001)
            return 1.5f;
        return 1.0f;
    }
    // Since y grows downwards, a target 10 right and 10 down gives 0.25 + 1 = 1.25, halfway
    // between right and down.
    return static_cast<float>(std::atan2(dy, dx) / 3.141592653589793 + 1.0);
}

// Same direction scale as DirectionTo, but for a vector and without its special cases for short or
// vertical ones. Either output may be null. The vector (3, 4) gives length 5 and a direction of
// about 1.295.
void XYToPolar(float x, float y, float* direction, float* length) {
    if (direction != nullptr)
        *direction = std::atan2(y, x) * 0.31830987f + 1.0f;
    if (length != nullptr)
        *length = std::hypot(x, y);
}

// Spreads a point away from the field centre (320, 240) in proportion to its depth. At z = 0 it
// stays put; at z = 1000 x 373.7 becomes about 420.
plat::Vec3 ScreenToPlanar(const plat::Vec3& p) {
    const float f = 1.0f + p.z * kPlanarFactor;
    return {(p.x - 320.0f) * f + 320.0f, (p.y - 240.0f) * f + 240.0f, p.z};
}

std::uint32_t PackColorRGB(std::int32_t r, std::int32_t g, std::int32_t b) {
    const auto channel = [](std::int32_t v) {
        // Read as unsigned, -1 becomes a huge number and so ends at 255. Channels 300, 128 and 0
        // pack to 0xFFFF8000.
        const auto u = static_cast<std::uint32_t>(v);
        return u > 254u ? 255u : u;
    };
    return 0xFF000000u | channel(r) << 16 | channel(g) << 8 | channel(b);
}
