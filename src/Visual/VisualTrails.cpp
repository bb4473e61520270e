/*
 * Runs particle emitters that are addressed by handle, the index of their slot in `elements`.
 * Update copies the followed camera's view into the layer's own camera, then lets each emitter
 * read its nodes, age its particles and emit new ones. Draw turns the particles into billboards on
 * that camera and renders it. A freed emitter leaves a null slot and moves to a spare list, so a
 * later AddTrail reuses both its storage and its handle.
 */
#include "Visual/VisualTrails.h"

#include "Data/GameDirection.h"
#include "Data/RandomGenerator.h"
#include "Data/TextIds.h"
#include "Data/TextTable.h"
#include "Graphics/CameraNode.h"
#include "Graphics/GraphicsDevice.h"
#include "Graphics/RenderPassSettings.h"
#include "Graphics/SceneNode.h"
#include "Platform/GlDevice.h"
#include "Visual/ParticleList.h"
#include "Visual/VisualManager.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr float kPi = 3.14159265358979f;
// Descriptions give spread and size in small units: a spread of 100 scatters by 0.2, a size of 5
// draws a billboard 1.0 wide.
constexpr float kSpreadUnit = 0.002f;
constexpr float kSizeUnit = 0.2f;

void SetDepthTest(bool on) {
    if (plat::GlDevice* d = gGraphicsDevice.GetDevice())
        d->SetRenderState(plat::GlRenderState::ZEnable, on ? 1u : 0u);
}

// Bursts emit everything in their first update and end by age; the other modes run until they are
// removed.
bool IsBurst(std::int32_t mode) {
    return mode == kTrailLineBurst || mode == kTrailRingBurst || mode == kTrailPointBurst;
}

// A particle's age divides by its life: no emitter lives less than a frame.
TrailElementParams Sanitised(const TrailElementParams& params) {
    TrailElementParams p = params;
    p.life = std::max(p.life, 1);
    return p;
}

} // namespace

VisualTrails::VisualTrails() {
    groupMask = kVisualGroupInGame;
    cameraIndex = gGraphicsDevice.CreateCamera();
    // The pointer is kept beside the index so that GetOwnCamera can tell this camera from another
    // one found under the same index.
    camera_ = gGraphicsDevice.GetCamera(cameraIndex);
    texture = gGraphicsDevice.LoadTexture(Txt(txt::VisualTrailsTexture), true);
}

VisualTrails::~VisualTrails() {
    gGraphicsDevice.ReleaseTexture(texture);
    if (CameraNode* camera = GetOwnCamera())
        gGraphicsDevice.DestroyNodeTree(camera);
}

CameraNode* VisualTrails::GetOwnCamera() const {
    // The device's registries may have been emptied (device shutdown) since the camera was made.
    CameraNode* camera = gGraphicsDevice.GetCamera(cameraIndex);
    // A different camera under the index counts as none, so the destructor and Draw never touch
    // one that is not this layer's.
    return camera != nullptr && camera == camera_ ? camera : nullptr;
}

void VisualTrails::Reset() {
    // Only a suggestion: AddTrail tries slot 0 first and searches when it is taken.
    freeHint = 0;
    SetViewSource(nullptr);
}

// The name is copied so that GetViewSource can look the visual up later without reading from a
// pointer that may be dead.
void VisualTrails::SetViewSource(Visual* source) {
    viewSource_ = source;
    viewSourceName_ = source != nullptr ? source->name : std::string();
}

Visual* VisualTrails::GetViewSource() {
    // Compared by address only: a visual the manager has deleted is never touched.
    if (viewSource_ != nullptr && gVisualManager.Find(viewSourceName_) != viewSource_)
        SetViewSource(nullptr);
    return viewSource_;
}

VisualTrails::Element* VisualTrails::Slot(std::int32_t handle) const {
    if (handle < 0 || static_cast<std::size_t>(handle) >= elements.size())
        return nullptr;
    return elements[static_cast<std::size_t>(handle)].get();
}

const VisualTrails::Element* VisualTrails::GetElement(std::int32_t handle) const {
    return Slot(handle);
}

// A handle is good only until its emitter is freed; after that the same number may name a new
// emitter.
std::int32_t VisualTrails::AddTrail(const TrailElementParams* params) {
    if (params == nullptr)
        return -1;
    std::unique_ptr<Element> e;
    if (!spare_.empty()) {
        e = std::move(spare_.back());
        spare_.pop_back();
    } else {
        e = std::make_unique<Element>();
    }
    // A spare emitter still carries the state of its last life, so every field is set anew.
    // Clearing the particles keeps their storage.
    e->params = Sanitised(*params);
    e->particles.clear();
    e->ending = false;
    e->age = 0;

    // Gives elements.size() when no slot is empty, which makes the code below append one.
    const auto firstEmpty = [this] {
        const auto it = std::find(elements.begin(), elements.end(), nullptr);
        return static_cast<std::int32_t>(it - elements.begin());
    };
    std::int32_t slot = freeHint == -1 ? firstEmpty() : freeHint;
    // A hint that is out of range or taken falls back to the search. With three slots all in use
    // and hint 0, the search gives 3, the list grows to four and the handle is 3.
    if (slot < 0 || static_cast<std::size_t>(slot) >= elements.size() ||
        elements[static_cast<std::size_t>(slot)])
        slot = firstEmpty();
    if (static_cast<std::size_t>(slot) == elements.size())
        elements.push_back(nullptr);
    elements[static_cast<std::size_t>(slot)] = std::move(e);
    // The hint serves one call; until RemoveTrail or Reset sets it again, the first empty slot is
    // searched for.
    freeHint = -1;
    return slot;
}

// Living particles keep the life they were emitted with; the new one counts for later particles
// and for the end of a burst.
void VisualTrails::SetTrail(std::int32_t handle, const TrailElementParams* params) {
    if (Element* e = Slot(handle); e != nullptr && params != nullptr)
        e->params = Sanitised(*params);
}

void VisualTrails::GetTrail(TrailElementParams* out, std::int32_t handle) {
    if (const Element* e = Slot(handle); e != nullptr && out != nullptr)
        *out = e->params;
}

// Living particles still run out their time, but a continuous emitter keeps its slot until
// RemoveTrail. Bursts do not look at the flag.
void VisualTrails::EndTrail(std::int32_t handle) {
    if (Element* e = Slot(handle))
        e->ending = true;
}

// The handle must name a filled slot; both callers check that first. Moving the emitter out leaves
// the null that marks the slot as free.
void VisualTrails::Free(std::int32_t handle) {
    std::unique_ptr<Element>& slot = elements[static_cast<std::size_t>(handle)];
    slot->particles.clear();
    spare_.push_back(std::move(slot));
}

void VisualTrails::RemoveTrail(std::int32_t handle) {
    if (Slot(handle) == nullptr)
        return;
    Free(handle);
    freeHint = handle;
}

void VisualTrails::ReadNodePositions(Element& e) {
    TrailElementParams& p = e.params;
    // A node that is gone leaves the positions it gave last.
    if (p.nodeA != -1) {
        // Node A sets both positions, so without a node B the two coincide. Node B has to be read
        // afterwards or its position would be overwritten.
        if (SceneNode* a = gGraphicsDevice.GetNode(p.nodeA)) {
            a->GetWorldPosition(&p.positionA[0], &p.positionA[1], &p.positionA[2]);
            std::copy(std::begin(p.positionA), std::end(p.positionA), std::begin(p.positionB));
        }
    }
    if (p.nodeB != -1) {
        if (SceneNode* b = gGraphicsDevice.GetNode(p.nodeB))
            b->GetWorldPosition(&p.positionB[0], &p.positionB[1], &p.positionB[2]);
    }
}

void VisualTrails::Emit(Element& e, bool outgoing, const plat::Vec3& startOffset) {
    const TrailElementParams& p = e.params;
    Particle particle;
    particle.age = 0;
    particle.cell = gEffectRandom.NextInt(0, 3);
    particle.outgoing = outgoing;
    // Outgoing particles start opaque at their base and fade as they leave; the others start
    // invisible at the far end of their offset.
    particle.t = outgoing ? 1.0f : 0.0f;
    const float theta = gEffectRandom.NextFloat(0.0f, 2.0f * kPi);
    const float phi = gEffectRandom.NextFloat(-kPi, kPi);
    // Has length 1 for any pair of angles, so the scatter is always spread * kSpreadUnit long.
    const plat::Vec3 direction{std::cos(phi) * std::cos(theta), std::cos(phi) * std::sin(theta),
                               std::sin(phi)};
    particle.offset = startOffset + direction * (p.spread * kSpreadUnit);
    particle.base = {p.positionA[0], p.positionA[1], p.positionA[2]};
    particle.life = p.life;
    e.particles.push_back(particle);
}

bool VisualTrails::UpdateElement(Element& e) {
    ++e.age;
    const TrailElementParams& p = e.params;
    // A burst reads its nodes only once and then stays where it began, even if they move on.
    if (!IsBurst(p.mode) || e.age == 1)
        ReadNodePositions(e);
    const plat::Vec3 anchor{p.positionA[0], p.positionA[1], p.positionA[2]};
    const plat::Vec3 second{p.positionB[0], p.positionB[1], p.positionB[2]};

    const bool gathering = p.mode == kTrailGather;
    // Runs before any emission, so a new particle is first drawn at age 0. With a life of 4, an
    // outgoing one shows t 1, 0.75, 0.5 and 0.25 and is then dropped.
    StepParticles(e.particles, [&](Particle& q) {
        ++q.age;
        const float f = static_cast<float>(q.age) / static_cast<float>(q.life);
        q.t = q.outgoing ? 1.0f - f : f;
        // Gathering particles home in on the anchor as it moves; the others keep the base they
        // were born with.
        if (gathering)
            q.base = anchor;
        return q.age < q.life;
    });

    if (p.mode == kTrailGather || p.mode == kTrailTrail) {
        const std::int32_t r = gEffectRandom.NextInt(0, 99);
        // The count is a percentage here: 30 emits in about 30 of 100 frames, and 100 or more
        // gives one particle every frame, never more. The offset leads from A to B: gathering
        // particles travel it from B to A, trailing ones from A towards B.
        if (r < p.count && !e.ending)
            Emit(e, p.mode == kTrailTrail, second - anchor);
        return true;
    }
    if (!IsBurst(p.mode))
        return true;
    if (e.age == 1 && p.count >= 1) {
        const float count = static_cast<float>(p.count);
        for (std::int32_t i = 0; i < p.count; ++i) {
            Emit(e, true, plat::Vec3{});
            const float k = static_cast<float>(i);
            plat::Vec3 place;
            // With four particles the line places them at 0, 1/4, 1/2 and 3/4 of the way, so the
            // far end stays empty. The ring uses the angles 0, 0.5, 1 and 1.5.
            if (p.mode == kTrailLineBurst)
                place = p.nodeB != -1 ? (second - anchor) * (k / count)
                                      : PolarToVec3(-p.direction, k * p.length / count);
            else if (p.mode == kTrailRingBurst)
                place = PolarToVec3(2.0f * k / count, p.length);
            Particle& made = e.particles.back();
            // Moves the starting point only; the random scatter that Emit put into the offset
            // stays.
            made.base = made.base + place;
        }
    }
    // The particles are one step younger than their emitter: with a life of 10 the burst is freed
    // in its tenth update, with its particles at age 9.
    return e.age < p.life;
}

bool VisualTrails::Update() {
    if (CameraNode* own = GetOwnCamera()) {
        // Stays the identity when there is no source or the source has no camera.
        plat::Matrix view = plat::mat_identity();
        if (const Visual* source = GetViewSource())
            if (const CameraNode* theirs = gGraphicsDevice.GetCamera(source->cameraIndex))
                theirs->GetViewMatrix(&view);
        own->SetViewMatrix(view);
    }
    // Freeing empties a slot but never shortens the list, so the indices stay valid during the
    // loop.
    for (std::size_t i = 0; i < elements.size(); ++i)
        if (elements[i] && !UpdateElement(*elements[i]))
            Free(static_cast<std::int32_t>(i));
    return true;
}

std::uint32_t VisualTrails::AlphaByte(float t) {
    if (t >= 1.0f)
        return 255;
    if (t <= 0.0f)
        return 0;
    return static_cast<std::uint32_t>(t * 255.0f + 0.5f);
}

plat::Vec3 VisualTrails::DrawPosition(const Particle& p) {
    // Slow near the base and faster further out: at t 0.5 the particle is only 0.325 of the offset
    // away. Gathering particles therefore brake as they arrive and outgoing ones speed up.
    const float s = 1.0f - p.t;
    const float g = s * (0.7f * s + 0.3f);
    return p.base + p.offset * g;
}

void VisualTrails::QueueBillboards() {
    CameraNode* camera = GetOwnCamera();
    if (camera == nullptr)
        return;
    const std::string techniques[2] = {Txt(txt::VisualTrailsTechniqueSecondary),
                                       Txt(txt::VisualTrailsTechniquePrimary)};
    TextureRegion cells[4];
    // Particle cell 2, for example, is sheet cell 5 and begins at x 640.
    for (int c = 0; c < 4; ++c)
        cells[c] = TextureRegion(texture, static_cast<float>(kSheetCells[c]) * kSheetCellSize, 0.0f,
                                 kSheetCellSize, kSheetCellSize);
    for (const std::unique_ptr<Element>& e : elements) {
        if (!e)
            continue;
        const TrailElementParams& p = e->params;
        const std::string& technique = techniques[p.primaryTechnique != 0 ? 1 : 0];
        const float size = p.size * kSizeUnit;
        // The description's own alpha is dropped; opacity comes from each particle's t.
        const std::uint32_t rgb = p.colour & 0x00FFFFFFu;
        for (const Particle& q : e->particles) {
            Color colour;
            colour.SetArgb(rgb | (AlphaByte(q.t) << 24));
            camera->AddBillboard(technique, cells[std::clamp(q.cell, 0, 3)], DrawPosition(q), size, size,
                                 0.0f, colour);
        }
    }
}

bool VisualTrails::Draw() {
    CameraNode* camera = GetOwnCamera();
    if (camera == nullptr)
        return true;
    QueueBillboards();
    RenderPassSettings settings;
    settings.zWrite = false;
    settings.zTest = false;
    // The billboard techniques leave the depth test to the device.
    SetDepthTest(false);
    camera->RenderScene(&settings);
    // Leaves the test on for whatever is drawn next, whatever its state was before.
    SetDepthTest(true);
    return true;
}
