/*
 * Draws a scene's stored triangles straight through device render states, with no effect. The
 * constructor hands the scene file and folders to the base class. Each DrawScene call then refills
 * one shared vertex buffer per object and issues one draw per material from it. The device state
 * is captured before the first change and applied again after the last draw, so an early return
 * belongs above the capture.
 */
#include "Visual/Stage/VisualSceneGraphFlat.h"
#include "Visual/VisualWorld.h"

#include "Data/TextIds.h"
#include "Data/TextTable.h"
#include "Graphics/CameraNode.h"
#include "Graphics/GraphicsDevice.h"
#include "Graphics/SceneInstance.h"
#include "Graphics/StateBlock.h"
#include "Platform/GlDevice.h"

namespace {

static_assert(sizeof(VisualSceneGraphFlat::Vertex) == 36, "the draw reads 36-byte vertices");

} // namespace

VisualSceneGraphFlat::VisualSceneGraphFlat(const VisualScriptLine&)
    : SceneGraphVisual(Txt(txt::FlatSceneFile), Txt(txt::FlatObjectFolder), Txt(txt::FlatTextureFolder)) {}

// The stored alpha in rgba[3] is never read, because opacity takes its place. The anchor's red,
// green and blue are added, not multiplied, so a black anchor leaves the stored colour as it is,
// and a stored red of 0.2 with an anchor red of 0.5 gives 0.7.
std::uint32_t VisualSceneGraphFlat::VertexColour(const float* rgba, float opacity,
                                                 const Color& anchorColour) {
    return Color(rgba[0] + anchorColour.r, rgba[1] + anchorColour.g, rgba[2] + anchorColour.b, opacity)
        .ToArgb();
}

bool VisualSceneGraphFlat::DrawScene() {
    plat::GlDevice* device = gGraphicsDevice.GetDevice();
    CameraNode* camera = VisualWorld::StageCamera();
    if (device == nullptr || camera == nullptr)
        return false;
    const Color anchorColour = AnchorColour();
    const Color added(anchorColour.r, anchorColour.g, anchorColour.b, 0.0f);
    const plat::Matrix anchorMatrix = AnchorMatrix();
    plat::Matrix view;
    camera->GetViewMatrix(&view);
    RefPtr<StateBlock> saved = gGraphicsDevice.CaptureStateBlock();
    gGraphicsDevice.SetViewMatrix(view);
    gGraphicsDevice.SetProjectionMatrix(camera->GetProjection());
    device->SetRenderState(plat::GlRenderState::Lighting, 1);
    // Without a depth test the order of the loops below decides what ends up on top: later objects
    // and materials are drawn over earlier ones.
    device->SetRenderState(plat::GlRenderState::ZEnable, 0);
    // The opacity lives in the vertex alpha, so the blend must read it.
    device->SetRenderState(plat::GlRenderState::AlphaBlendEnable, 1);
    device->SetRenderState(plat::GlRenderState::SrcBlend, plat::kGlBlendSrcAlpha);
    device->SetRenderState(plat::GlRenderState::DestBlend, plat::kGlBlendInvSrcAlpha);
    device->SetFvf(plat::kGlFvfXyzNormalDiffuseTex1);
    for (const auto& [itemId, object] : scene->Objects()) {
        const SceneMeshPart& part = object.triangles;
        if (!Drawable(part))
            continue;
        vertices.clear();
        for (const SceneVertex& v : part.vertices) {
            // A vertex may carry no attribute set, and then this shared default supplies its
            // normal, colour and coordinates; otherwise only the first set is used.
            static const VertexAttributes kNone;
            const VertexAttributes& a = v.attributes.empty() ? kNone : v.attributes.front();
            vertices.push_back(Vertex{v.x, v.y, v.z, a.normal[0], a.normal[1], a.normal[2],
                                      VertexColour(a.color, opacity, added), a.uv[0], a.uv[1]});
        }
        gGraphicsDevice.SetWorldMatrix(ObjectMatrix(itemId, anchorMatrix));
        for (const auto& [surface, material] : part.materials) {
            if (material.indices.size() < 3)
                continue;
            // The draw call below is told Index16, so the indices are copied into 16-bit storage
            // first. The triangle count rounds down: 8 indices draw 2 triangles and the last two
            // are ignored.
            indices.assign(material.indices.begin(), material.indices.end());
            device->SetTexture(0, MaterialTexture(material, TextureRef()).GetSurface());
            device->SetRenderState(plat::GlRenderState::CullMode,
                                   material.twoSided ? plat::kGlCullNone : plat::kGlCullCcw);
            device->DrawIndexedPrimitiveUp(plat::GlPrimitive::TriangleList, 0,
                                           static_cast<std::uint32_t>(vertices.size()),
                                           static_cast<std::uint32_t>(indices.size() / 3), indices.data(),
                                           plat::GlIndexFormat::Index16, vertices.data(), sizeof(Vertex));
        }
    }
    device->SetTexture(0, nullptr);
    if (saved)
        saved->Apply();
    return true;
}
