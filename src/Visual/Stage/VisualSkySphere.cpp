/*
 * Draws nested, flattened shells of one sphere through an effect, with a texture offset that
 * drifts along a direction. The sphere is built once in system memory; OnDeviceReset copies it
 * into device buffers and OnDeviceLost drops them, so nothing is drawn until a copy has succeeded.
 * Commands start fades on four values, which Update steps and the drawing code reads. Draw must
 * set viewProjection before it calls DrawLayers, because LayerMatrix multiplies by it.
 */
#include "Visual/Stage/VisualSkySphere.h"

#include "Data/TextIds.h"
#include "Data/TextTable.h"
#include "Graphics/CameraNode.h"
#include "Graphics/Color.h"
#include "Graphics/Effect.h"
#include "Graphics/GraphicsDevice.h"
#include "Platform/GlBuffer.h"
#include "Platform/GlDevice.h"
#include "Platform/GlMeshShapes.h"
#include "Visual/VisualManager.h"
#include "Visual/VisualWorld.h"

#include <cmath>
#include <cstring>
#include <numbers>

namespace {

constexpr std::uint32_t kSlices = 32;
constexpr std::uint32_t kStacks = 16;
constexpr float kUvScale = 0.6666667f;
constexpr std::uint32_t kFvf = plat::kGlFvfXyz | plat::kGlFvfTex1;
constexpr float kLayerTurn = std::numbers::pi_v<float> / 20.0f;

// The field order has to match kFvf, position first and then one coordinate pair, and the size is
// the stride given to the device.
struct SkyVertex {
    float x, y, z;
    float u, v;
};
static_assert(sizeof(SkyVertex) == 20, "sky vertices are position and one coordinate pair");

} // namespace

VisualSkySphere::VisualSkySphere(const VisualScriptLine& /*tokens*/) {
    groupMask = kVisualGroupStage;
    gGraphicsDevice.RegisterEffect(Txt(txt::SkySphereEffect), Txt(txt::SkySphereEffectFile));
    VisualSkySphere::Reset();
    BuildSystemMesh();
}

VisualSkySphere::~VisualSkySphere() {
    VisualSkySphere::OnDeviceLost();
}

// On any failure systemMesh_ stays null, and then OnDeviceReset has nothing to copy and Draw
// returns false. The built-in sphere's vertices have no coordinate pair of the kind needed here,
// so a second mesh is filled from it.
void VisualSkySphere::BuildSystemMesh() {
    std::unique_ptr<plat::GlMesh> sphere;
    if (plat::GlFailed(plat::GlCreateSphere(1.0f, kSlices, kStacks, &sphere)))
        return;
    std::unique_ptr<plat::GlMesh> mesh;
    if (plat::GlFailed(plat::GlMesh::Create(sphere->GetFaceCount(), sphere->GetVertexCount(), kFvf,
                                            sizeof(SkyVertex), &mesh)))
        return;
    const auto* from = static_cast<const plat::GlShapeVertex*>(sphere->LockVertexBuffer());
    auto* to = static_cast<SkyVertex*>(mesh->LockVertexBuffer());
    // The coordinates are projected along y: the point (1, 0, 0) gets (0.667, 0). Points straight
    // above and below each other share the same pair, so both halves show the same picture.
    for (std::uint32_t i = 0; i < sphere->GetVertexCount(); ++i)
        to[i] = {from[i].x, from[i].y, from[i].z, from[i].x * kUvScale, from[i].z * kUvScale};
    // Both meshes hold the same number of vertices, so their indices have the same width.
    const std::size_t indexBytes = (sphere->GetIndexFormat() == plat::GlIndexFormat::Index32 ? 4u : 2u) * 3u *
                                   sphere->GetFaceCount();
    // Vertices were copied one for one in the same order, so the triangles can be taken over byte
    // for byte, three indices to a face.
    std::memcpy(mesh->LockIndexBuffer(), sphere->LockIndexBuffer(), indexBytes);
    mesh->SortByAttribute();
    systemMesh_ = std::move(mesh);
}

bool VisualSkySphere::OnDeviceReset() {
    // Old buffers are let go first, so a repeated reset does not keep stale ones. A clone that
    // fails clears both, so vertices are never left without indices, and the reset still reports
    // success.
    OnDeviceLost();
    plat::GlDevice* device = gGraphicsDevice.GetDevice();
    if (systemMesh_ == nullptr || device == nullptr)
        return true;
    if (plat::GlFailed(systemMesh_->CloneToDevice(device, &deviceVertices_, &deviceIndices_))) {
        deviceVertices_.reset();
        deviceIndices_.reset();
    }
    return true;
}

bool VisualSkySphere::OnDeviceLost() {
    deviceVertices_.reset();
    deviceIndices_.reset();
    return true;
}

void VisualSkySphere::Reset() {
    // Assigning a fresh value also ends a fade that is still running; setting the value alone
    // would let the old fade carry on.
    flatness = {};
    flatness.value = kFlatness;
    direction = {};
    direction.value = kDirection;
    speed = {};
    speed.value = kSpeed;
    factor = {};
    offsetU = 0.0f;
    offsetV = 0.0f;
    layers = 4;
}

bool VisualSkySphere::Update() {
    // Fades go on while the sky is hidden, but the drift below stands still until it is shown.
    flatness.Step();
    direction.Step();
    speed.Step();
    factor.Step();
    if (shown) {
        // fmod drops whole units, so the offset stays between -1 and 1 and loses no precision over
        // a long run. It keeps the sign: -0.95 with a step of -0.1 becomes -0.05.
        offsetU = std::fmod(offsetU + static_cast<float>(std::cos(direction.value)) * speed.value, 1.0f);
        offsetV = std::fmod(offsetV + static_cast<float>(std::sin(direction.value)) * speed.value, 1.0f);
    }
    return true;
}

// Layers 0 to 3 get the scales 1, 4, 7 and 10 and the turns 0, 9, 18 and 27 degrees, so the shells
// do not repeat one pattern in line. Flatness acts on the height alone, and the scaling must come
// before the turn and the projection.
plat::Matrix VisualSkySphere::LayerMatrix(int layer) const {
    const float scale = static_cast<float>(3 * layer + 1);
    plat::Matrix m = plat::mat_scaling(scale, flatness.value * scale, scale);
    m = plat::mat_multiply(m, plat::mat_rotation_y(static_cast<float>(layer) * kLayerTurn));
    return plat::mat_multiply(m, viewProjection);
}

bool VisualSkySphere::Draw() {
    if (systemMesh_ == nullptr || !shown)
        return false;
    plat::GlDevice* device = gGraphicsDevice.GetDevice();
    RefPtr<Effect> effect = gGraphicsDevice.GetEffect(Txt(txt::SkySphereEffect));
    if (device == nullptr || !effect || !HasDeviceMesh())
        return false;
    // This fixed camera ignores the stage camera. It stands at z -0.9, inside the innermost shell
    // of radius 1, and the far plane of 100 lies well beyond the outermost one of radius 10.
    const plat::Matrix view = plat::mat_look_at_lh({0.0f, 0.0f, -0.9f}, {0.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f});
    const plat::Matrix projection = plat::mat_perspective_fov_lh(std::numbers::pi_v<float> / 4.0f, 1.0f, 0.1f, 100.0f);
    viewProjection = plat::mat_multiply(view, projection);
    effect->SetVector(Txt(txt::SkyOffsetParam), {offsetU, offsetV, 0.0f, 0.0f});
    DrawLayers(*effect);
    return true;
}

void VisualSkySphere::DrawLayers(Effect& effect) {
    plat::GlDevice* device = gGraphicsDevice.GetDevice();
    unsigned passes = 0;
    if (!effect.Begin(&passes, 0))
        return;
    device->SetFvf(kFvf);
    device->SetStreamSource(deviceVertices_, 0, sizeof(SkyVertex));
    device->SetIndices(deviceIndices_);
    const std::uint32_t vertices = systemMesh_->GetVertexCount();
    const std::uint32_t faces = systemMesh_->GetFaceCount();
    // The largest shell goes first, so the nearer ones are drawn over it.
    for (int layer = layers - 1; layer >= 0; --layer) {
        for (unsigned p = 0; p < passes; ++p) {
            // Both parameters are set before BeginPass so that the pass starts with this layer's
            // matrix and not the previous one's.
            effect.SetMatrixTranspose(Txt(txt::SkyMatrixParam), LayerMatrix(layer));
            effect.SetFloat(Txt(txt::SkyFactorParam), factor.value);
            // EndPass belongs only to a pass that has begun, so a failed one is skipped whole.
            if (!effect.BeginPass(p))
                continue;
            device->DrawIndexedPrimitive(plat::GlPrimitive::TriangleList, 0, 0, vertices, 0, faces);
            effect.EndPass();
        }
    }
    // The buffers are unbound so that the device does not go on pointing at them after
    // OnDeviceLost has released them.
    device->SetStreamSource(nullptr, 0, 0);
    device->SetIndices(nullptr);
    effect.End();
}

bool VisualSkySphere::Command(const VisualCommand& command) {
    if (command.size() < 2)
        return false;
    if (Visual::Command(command))
        return true;
    const std::string& key = command[1];
    if (key == Txt(txt::VisualKeywordShow)) {
        shown = true;
        if (CameraNode* camera = VisualWorld::StageCamera())
            camera->SetLight({1.0f, -2.0f, 1.0f}, Color(0.9f, 0.9f, 0.9f, 0.9f), Color(0.3f, 0.3f, 0.3f, 0.3f));
        // Showing starts over from the default values and ends running fades, so fade commands for
        // a scene have to follow the show command. Reset leaves shown alone.
        Reset();
        return true;
    }
    if (key == Txt(txt::VisualKeywordHide)) {
        // The values and offsets are kept, but the next show resets them. The stage light is put
        // back because showing replaced it.
        shown = false;
        if (CameraNode* camera = VisualWorld::StageCamera())
            camera->SetDefaultLight();
        return true;
    }
    if (key == Txt(txt::FadeSkyFlatness))
        return StartFadeFromCommand(flatness, command);
    if (key == Txt(txt::FadeAngle))
        return StartFadeFromCommand(direction, command);
    if (key == Txt(txt::FadeSpeed))
        return StartFadeFromCommand(speed, command);
    if (key == Txt(txt::FadeLevel))
        return StartFadeFromCommand(factor, command);
    return false;
}
