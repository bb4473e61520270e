/*
 * Keeps a set of stored sphere shapes as vertex arrays, mixes two of them on the CPU at each draw
 * and sends the result through an effect round a target's scene node. The device callbacks own the
 * data: OnDeviceReset fills shapes and indices, OnDeviceLost empties them, and Draw returns false
 * until both chosen shapes are present. Shape numbers pass through ShapeSlot first, so a number is
 * not itself an index into the loaded files.
 */
#include "Visual/Stage/VisualTargetSphere.h"

#include "Data/MemoryBlob.h"
#include "Data/StringFormat.h"
#include "Data/TextIds.h"
#include "Data/TextTable.h"
#include "Graphics/CameraNode.h"
#include "Graphics/Effect.h"
#include "Graphics/GraphicsDevice.h"
#include "Graphics/SceneNode.h"
#include "Platform/GlDevice.h"
#include "Platform/Log.h"
#include "Visual/VisualManager.h"
#include "Visual/VisualWorld.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

namespace {

constexpr float kPi = std::numbers::pi_v<float>;

} // namespace

VisualTargetSphere::VisualTargetSphere(const VisualScriptLine&) {
    groupMask = kVisualGroupStage;
    // Both files are registered under one effect name, so Draw can ask for the effect without
    // knowing which was picked.
    gGraphicsDevice.RegisterEffect(Txt(txt::TargetSphereEffect),
                                   Txt(plat::GlDevice::PixelShaderVersion() >= 0x200 ? txt::TargetSphereEffectFileSM2
                                                                                     : txt::TargetSphereEffectFileSM1));
}

int VisualTargetSphere::ShapeSlot(std::int32_t shape) {
    // Slots count the files in OnDeviceReset's load order: (0,0), (1,0), (1,1), (2,0) and so on.
    // Shape 2 gives slot 6, the file numbered 3, 0; changing that loop's order would break this
    // table.
    static constexpr int kSlots[kShapes] = {1, 4, 6, 8, 9, 0, 0, 0, 0, 0};
    return shape >= 0 && shape < kShapes ? kSlots[shape] : 0;
}

std::vector<std::uint16_t> VisualTargetSphere::StripIndices() {
    std::vector<std::uint16_t> out;
    out.reserve(kIndices);
    for (int r = 0; r < kRings - 1; ++r)
        for (int c = 0; c <= kSegments; ++c) {
            // The modulo brings the 65th pair back to column 0 and closes the ring. The next band
            // begins with the vertex this one ended on, and that repeat yields only triangles
            // without area, so one strip can run through all 32 bands.
            const int i = r * kSegments + c % kSegments;
            out.push_back(static_cast<std::uint16_t>(i));
            out.push_back(static_cast<std::uint16_t>(i + kSegments));
        }
    return out;
}

std::vector<float> VisualTargetSphere::ReadShape(const void* data, std::size_t size) {
    // The exact size is what makes the memcpy fit: 33 x 64 vertices of 6 floats are 50688 bytes,
    // the same as kFileBytes.
    if (data == nullptr || size != static_cast<std::size_t>(kFileBytes))
        return {};
    std::vector<float> out(static_cast<std::size_t>(kVertices) * 6);
    std::memcpy(out.data(), data, size);
    for (int r = 0; r < kRings; ++r)
        for (int s = 0; s < kSegments; ++s) {
            float* n = &out[static_cast<std::size_t>(r * kSegments + s) * 6 + 3];
            if (std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]) >= 0.000001f)
                continue;
            // The ring angle runs from 0 to pi, pole to pole, and the segment angle goes round the
            // axis; ring 16, segment 0 gives (1, 0, 0) to within rounding.
            const float a = static_cast<float>(r) * kPi / 32.0f;
            const float b = static_cast<float>(s) * kPi / 32.0f;
            n[0] = std::sin(a) * std::cos(b);
            n[1] = std::sin(a) * std::sin(b);
            n[2] = std::cos(a);
        }
    return out;
}

void VisualTargetSphere::Blend(const std::vector<float>& a, const std::vector<float>& b, float w,
                               std::vector<Vertex>* out) {
    // Both inputs must hold kVertices * 6 floats; ReadShape returns either that many or none, and
    // Draw turns the empty ones away.
    out->resize(kVertices);
    const float keep = 1.0f - w;
    for (int i = 0; i < kVertices; ++i) {
        const float* p = &a[static_cast<std::size_t>(i) * 6];
        const float* q = &b[static_cast<std::size_t>(i) * 6];
        Vertex& v = (*out)[static_cast<std::size_t>(i)];
        v.x = p[0] * keep + q[0] * w;
        v.y = p[1] * keep + q[1] * w;
        v.z = p[2] * keep + q[2] * w;
        v.nx = p[3] * keep + q[3] * w;
        v.ny = p[4] * keep + q[4] * w;
        v.nz = p[5] * keep + q[5] * w;
        // Vertex 130 is segment 2 of ring 2, so u is 2/64 and v is 2/32.
        v.u = static_cast<float>(i % kSegments) / 64.0f;
        v.v = static_cast<float>(i / kSegments) / 32.0f;
    }
}

void VisualTargetSphere::SetTarget(SphereTarget* value) {
    target = value;
    if (value == nullptr)
        Reset();
}

void VisualTargetSphere::Reset() {
    target = nullptr;
    time = 0.0f;
}

bool VisualTargetSphere::OnDeviceReset() {
    OnDeviceLost();
    shapes.assign(kShapes, {});
    bool all = true;
    int slot = 0;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j <= i; ++j, ++slot) {
            const std::string file = FormatString(Txt(txt::TargetSphereShapeFile), i, j);
            MemoryBlob* blob = gGraphicsDevice.OpenDataFile(file);
            if (blob != nullptr) {
                shapes[static_cast<std::size_t>(slot)] = ReadShape(blob->Data(), blob->Size());
                blob->Release();
            }
            if (shapes[static_cast<std::size_t>(slot)].empty()) {
                log_warning("target sphere: no shape in %s", file.c_str());
                // One failed file makes the result false but does not stop the loop, so shapes
                // that did load can still be drawn.
                all = false;
            }
        }
    indices = StripIndices();
    return all;
}

bool VisualTargetSphere::OnDeviceLost() {
    shapes.clear();
    indices.clear();
    return true;
}

bool VisualTargetSphere::Command(const VisualCommand& command) {
    if (command.size() < 2)
        return false;
    return Visual::Command(command);
}

bool VisualTargetSphere::Draw() {
    SceneNode* node = target != nullptr ? gGraphicsDevice.GetNode(target->SphereNode()) : nullptr;
    if (node == nullptr)
        return false;
    CameraNode* camera = VisualWorld::StageCamera();
    plat::GlDevice* device = gGraphicsDevice.GetDevice();
    RefPtr<Effect> effect = gGraphicsDevice.GetEffect(Txt(txt::TargetSphereEffect));
    const std::size_t a = static_cast<std::size_t>(ShapeSlot(shapeA));
    const std::size_t b = static_cast<std::size_t>(ShapeSlot(shapeB));
    // The size test must come before the indexing: after a device loss shapes has no entries, and
    // shapes[a] would read past its end.
    if (camera == nullptr || device == nullptr || !effect || shapes.size() != kShapes || shapes[a].empty() ||
        shapes[b].empty())
        return false;
    plat::Matrix worldView = plat::mat_identity();
    for (SceneNode* n = node; n != nullptr; n = n->GetParent())
        worldView = plat::mat_multiply(worldView, n->GetLocalMatrix());
    plat::Matrix view;
    camera->GetViewMatrix(&view);
    worldView = plat::mat_multiply(worldView, view);
    // The projection that belongs to the stage camera's view, whatever pass set the device's last.
    effect->SetMatrixTranspose(Txt(txt::TargetSphereWorldViewParam), worldView);
    effect->SetMatrixTranspose(Txt(txt::TargetSphereWorldViewProjParam),
                               plat::mat_multiply(worldView, camera->GetProjection()));
    effect->SetFloat(Txt(txt::TargetSphereTimeParam), time);
    // The effect receives level as it was set; only the weight passed to Blend below is clamped to
    // 0..1.
    effect->SetFloat(Txt(txt::TargetSphereLevelParam), level);
    effect->SetFloat(Txt(txt::TargetSphereAlphaParam), alpha);
    effect->SetFloat(Txt(txt::TargetSphereFlashParam), target->SphereFlash());
    // Our device reads one vertex stream, so the two shapes meet here rather than in the effect.
    Blend(shapes[a], shapes[b], std::clamp(level, 0.0f, 1.0f), &vertices);
    unsigned passes = 0;
    if (!effect->Begin(&passes, 0))
        return false;
    // The flags must follow the fields of Vertex in order: position, normal, one pair of texture
    // coordinates.
    device->SetFvf(plat::kGlFvfXyz | plat::kGlFvfNormal | plat::kGlFvfTex1);
    for (unsigned p = 0; p < passes; ++p) {
        if (!effect->BeginPass(p))
            continue;
        device->DrawIndexedPrimitiveUp(plat::GlPrimitive::TriangleStrip, 0, kVertices, kTriangles, indices.data(),
                                       plat::GlIndexFormat::Index16, vertices.data(), sizeof(Vertex));
        effect->EndPass();
    }
    effect->End();
    return true;
}
