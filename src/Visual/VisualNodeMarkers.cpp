/*
 * Draws one shared mesh at the scene node of each registered marker, with a common fade and a
 * phase per marker. OnDeviceReset reads the mesh, whose file is named by an annotation of the
 * effect registered in the constructor, into plain arrays; until that succeeds Draw has nothing to
 * show. Commands start a fade, Update turns the frame count into the fade value, advances the
 * phases and relights two other visuals' cameras, and Draw multiplies the fade into each marker's
 * own value.
 */
#include "Visual/VisualNodeMarkers.h"

#include "Data/MemoryBlob.h"
#include "Data/RandomGenerator.h"
#include "Data/TextIds.h"
#include "Data/TextTable.h"
#include "Graphics/CameraNode.h"
#include "Graphics/Color.h"
#include "Graphics/Effect.h"
#include "Graphics/GraphicsDevice.h"
#include "Graphics/SceneNode.h"
#include "Platform/GlDevice.h"
#include "Platform/Log.h"
#include "Platform/XMeshReader.h"
#include "Visual/VisualManager.h"

#include <algorithm>
#include <string>

VisualNodeMarkers::VisualNodeMarkers() {
    groupMask = kVisualGroupStage;
    lightDirection = plat::vec3_normalize(lightDirection);
    gGraphicsDevice.RegisterEffect(Txt(txt::MarkerEffect), Txt(txt::MarkerEffectFile));
}

VisualNodeMarkers::VisualNodeMarkers(const VisualScriptLine&) : VisualNodeMarkers() {}

void VisualNodeMarkers::AddMarker(std::int32_t node, const plat::Matrix* placement, float size) {
    const float phase = gEffectRandom.NextFloat(0.0f, 35.0f);
    // A node without a marker gets a default one here, with the identity as its placement. A null
    // placement therefore keeps the present one, or the identity for a new node.
    NodeMarker& marker = markers[node];
    if (placement != nullptr)
        marker.placement = *placement;
    marker.value = size;
    marker.phase = phase;
}

void VisualNodeMarkers::RemoveMarker(std::int32_t node) {
    markers.erase(node);
}

// The fade value itself stays until the next Update, which sets it to 0 and the light back to
// normal. With the markers gone, nothing is drawn in between.
void VisualNodeMarkers::Reset() {
    stateFrames = 0;
    fadeState = 0;
    markers.clear();
}

bool VisualNodeMarkers::Command(const VisualCommand& command) {
    if (command.size() < 2)
        return false;
    if (Visual::Command(command))
        return true;
    if (command[1] == Txt(txt::MarkerKeywordFadeIn)) {
        stateFrames = 0;
        fadeState = 1;
        return true;
    }
    if (command[1] == Txt(txt::MarkerKeywordFadeOut)) {
        stateFrames = 0;
        fadeState = 3;
        return true;
    }
    return false;
}

bool VisualNodeMarkers::Update() {
    // At frame 145 of 290 the step is 0.5. The fade-in ends on the update that finds frame 290,
    // and state 2 then holds the value at 1.
    const float step = static_cast<float>(stateFrames) / static_cast<float>(kFadeFrames);
    switch (fadeState) {
    case 1:
        fade = step;
        if (stateFrames >= kFadeFrames) {
            stateFrames = 0;
            fadeState = 2;
        }
        break;
    case 2:
        fade = 1.0f;
        break;
    // This state has no successor. The step grows past 1 and the clamp below keeps the fade at 0.
    // The fade-out counts down from 1 however far a fade-in had come.
    case 3:
        fade = 1.0f - step;
        break;
    default:
        fade = 0.0f;
        break;
    }
    fade = std::clamp(fade, 0.0f, 1.0f);
    for (auto& entry : markers)
        entry.second.phase += 1.0f;
    SetLights();
    ++stateFrames;
    return true;
}

// Blends from grey light at fade 0 (diffuse 0.7, ambient 0.3) to a red ambient at fade 1 (0.5, 0,
// 0). Half way, the diffuse is 0.65 and the ambient 0.4, 0.15, 0.15. It runs on each update, also
// when faded out, and that is what restores the grey light.
void VisualNodeMarkers::SetLights() {
    const float f = fade;
    const float g = 1.0f - f;
    const Color diffuse(0.7f * g + 0.6f * f, 0.7f * g + 0.6f * f, 0.7f * g + 0.6f * f, 0.7f * g + 1.0f * f);
    const Color ambient(0.3f * g + 0.5f * f, 0.3f * g, 0.3f * g, 0.3f * g + 1.0f * f);
    for (TextId name : {txt::VisualNameWorld, txt::VisualNamePlayerModel}) {
        const Visual* visual = gVisualManager.Find(Txt(name));
        if (CameraNode* camera = visual != nullptr ? gGraphicsDevice.GetCamera(visual->cameraIndex) : nullptr)
            camera->SetLight(lightDirection, diffuse, ambient);
    }
}

bool VisualNodeMarkers::OnDeviceReset() {
    // Emptying the arrays first means that each failure below leaves no mesh, which Draw checks
    // for, instead of a stale one.
    OnDeviceLost();
    RefPtr<Effect> effect = gGraphicsDevice.GetEffect(Txt(txt::MarkerEffect));
    const char* file = effect ? effect->GetAnnotation(Txt(txt::MarkerTechnique), Txt(txt::MarkerMeshAnnotation))
                              : nullptr;
    MemoryBlob* blob = file != nullptr ? gGraphicsDevice.OpenDataFile(file) : nullptr;
    if (blob == nullptr) {
        log_warning("node markers: no marker mesh");
        return false;
    }
    plat::XMeshData mesh;
    std::string error;
    const bool read = plat::XMeshReader::Read(blob->Data(), blob->Size(), &mesh, &error);
    // Released before the result is checked, so that both outcomes give the blob back.
    blob->Release();
    if (!read) {
        log_warning("node markers: %s", error.c_str());
        return false;
    }
    meshVertices.resize(mesh.positions.size());
    for (std::size_t i = 0; i < mesh.positions.size(); ++i) {
        Vertex& v = meshVertices[i];
        // Normals and texture coordinates are matched to positions by index; where the mesh has
        // fewer of them, the zeros set here remain.
        v = Vertex{mesh.positions[i].x, mesh.positions[i].y, mesh.positions[i].z, 0, 0, 0, 0, 0};
        if (i < mesh.normals.size()) {
            v.nx = mesh.normals[i].x;
            v.ny = mesh.normals[i].y;
            v.nz = mesh.normals[i].z;
        }
        if (i < mesh.texCoords.size()) {
            v.u = mesh.texCoords[i].x;
            v.v = mesh.texCoords[i].y;
        }
    }
    meshIndices = mesh.indices;
    return true;
}

bool VisualNodeMarkers::OnDeviceLost() {
    meshVertices.clear();
    meshIndices.clear();
    return true;
}

bool VisualNodeMarkers::Draw() {
    RefPtr<Effect> effect = gGraphicsDevice.GetEffect(Txt(txt::MarkerEffect));
    plat::GlDevice* device = gGraphicsDevice.GetDevice();
    if (fade <= 0.0f || !effect || device == nullptr || meshIndices.size() < 3)
        return true;
    for (const auto& [id, marker] : markers) {
        SceneNode* node = gGraphicsDevice.GetNode(id);
        // An actor that left without removing its marker, or a node outside any camera's tree.
        auto* camera = node != nullptr ? dynamic_cast<CameraNode*>(node->GetRoot()) : nullptr;
        if (camera == nullptr)
            continue;
        unsigned passes = 0;
        if (!effect->Begin(&passes, 0))
            continue;
        plat::Matrix view;
        camera->GetViewMatrix(&view);
        gGraphicsDevice.SetViewMatrix(view);
        float x = 0.0f, y = 0.0f, z = 0.0f;
        node->GetWorldPosition(&x, &y, &z);
        // The placement applies first, around the marker's origin, and the result is moved to the
        // node's world position. The node's own rotation and scale are not used.
        const plat::Matrix world = plat::mat_multiply(marker.placement, plat::mat_translation(x, y, z));
        gGraphicsDevice.SetWorldMatrix(world);
        const plat::Matrix worldView = plat::mat_multiply(world, view);
        effect->SetMatrixTranspose(Txt(txt::MarkerWorldViewProjParam),
                                   plat::mat_multiply(worldView, camera->GetProjection()));
        effect->SetMatrixTranspose(Txt(txt::MarkerWorldViewParam), worldView);
        effect->SetMatrixTranspose(Txt(txt::MarkerWorldParam), world);
        plat::Matrix inverse = plat::mat_identity();
        plat::mat_inverse(world, inverse);
        // With w at 0 the direction is turned into the mesh's space but not shifted by the
        // translation. It is normalized again because a placement that scales changes its length.
        plat::Vec4 light = plat::vec4_transform({lightDirection.x, lightDirection.y, lightDirection.z, 0.0f}, inverse);
        light.w = 0.0f;
        light = plat::vec4_normalize(light);
        effect->SetVector(Txt(txt::MarkerLightDirParam), {-light.x, -light.y, -light.z, -light.w});
        // The size given to AddMarker arrives here as a factor on the fade; it does not scale the
        // mesh.
        effect->SetFloat(Txt(txt::MarkerAlphaParam), marker.value * fade);
        // The factor is 1/35, so a phase of 35 frames reaches the effect as about 1.
        effect->SetFloat(Txt(txt::MarkerTimeParam), marker.phase * 0.0285714f);
        // The format must list the same fields in the same order as Vertex, whose size is the
        // stride below.
        device->SetFvf(plat::kGlFvfXyz | plat::kGlFvfNormal | plat::kGlFvfTex1);
        for (unsigned p = 0; p < passes; ++p) {
            if (!effect->BeginPass(p))
                continue;
            device->DrawIndexedPrimitiveUp(plat::GlPrimitive::TriangleList, 0,
                                           static_cast<std::uint32_t>(meshVertices.size()),
                                           static_cast<std::uint32_t>(meshIndices.size() / 3), meshIndices.data(),
                                           plat::GlIndexFormat::Index32, meshVertices.data(), sizeof(Vertex));
            effect->EndPass();
        }
        effect->End();
    }
    return true;
}
