#include "Graphics/SceneCamera.h"

#include "Graphics/GraphicsDevice.h"
#include "Graphics/MatrixRef.h"
#include "Graphics/RenderPassSettings.h"
#include "LightWave/LwScene.h"
#include "Platform/GlDevice.h"
#include "Platform/GlTexture.h"

#include <cstring>

SceneCamera::SceneCamera(int width, int height, int index) : CameraNode(width, height, index) {}

SceneCamera::~SceneCamera() {
    // The item nodes belong to the registry; the scene goes with its last holder.
    if (scene_ && backgroundSlot_ >= 0)
        gGraphicsDevice.ReleaseTexture(backgroundSlot_);
}

HRESULT SceneCamera::QueryType(const NodeTypeId& type, void** out) {
    if (type == kSceneCameraTypeId) {
        *out = this;
        return kNodeQueryOk;
    }
    return CameraNode::QueryType(type, out);
}

std::string SceneCamera::NameFromPath(const std::string& path) {
    const size_t slash = path.rfind('\\');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    // A dot in a folder name is not an extension.
    const size_t dot = name.rfind('.');
    if (dot != std::string::npos)
        name.resize(dot);
    return name;
}

std::string SceneCamera::ObjectDirectory(const std::string& path, const char* directory) {
    if (directory != nullptr && directory[0] != '\0')
        return directory;
    // A scene file without a folder part has its objects beside it.
    const size_t slash = path.rfind('\\');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

bool SceneCamera::LoadScene(const char* file, const char* directory, NodeRegistry& registry) {
    // The scene library keeps the path in a fixed field; a cut path could name another file.
    if (file == nullptr || std::strlen(file) >= static_cast<size_t>(kLwSceneText))
        return false;
    LwSceneRef scene = MakeLwSceneRef(lw_scene_load(file, 0, nullptr));
    if (!scene || scene->error != 0)
        return false;
    scene_ = scene;
    SetName(NameFromPath(file).c_str());
    const std::string objectDir = ObjectDirectory(file, directory);

    const std::vector<LwObjectNode*> nodes = LwObjectNode::AddSceneItems(scene_, objectDir, registry, this);
    for (LwObjectNode* node : nodes)
        if (node->IsCameraItem())
            cameraItem_ = node;

    // The image sits with the objects, also when no directory was given.
    const LwCompositing* compositing = lw_scene_compositing(scene_.get());
    if (compositing != nullptr && compositing->background != nullptr &&
        compositing->background->stillFile[0] != '\0') {
        const std::string still = compositing->background->stillFile;
        backgroundSlot_ =
            gGraphicsDevice.LoadTexture(objectDir.empty() ? still : objectDir + "\\" + still, true);
    }

    const LwFogSettings* fog = lw_scene_fog(scene_.get());
    if (fog != nullptr && fog->backdropFog != 0) {
        fogOn_ = true;
        fogColor_ = Color(fog->colour[0], fog->colour[1], fog->colour[2], 1.0f);
        fogStart_ = static_cast<float>(fog->minDistance);
        fogEnd_ = static_cast<float>(fog->maxDistance);
    }
    return true;
}

bool SceneCamera::SetTime(float time) {
    if (!scene_)
        return false;
    // A child may take itself out of the tree while it advances.
    const std::vector<SceneNode*> children = children_;
    for (SceneNode* child : children)
        child->SetTime(time);
    time_ = time;
    if (cameraItem_ != nullptr && cameraItem_->GetRoot() == this) {
        plat::Matrix m = cameraItem_->GetLocalMatrix();
        for (SceneNode* p = cameraItem_->GetParent(); p != nullptr && p != this; p = p->GetParent())
            m = MultiplyMatrices(m, p->GetLocalMatrix());
        const plat::Vec3 eye = plat::vec3_transform_coord({0.0f, 0.0f, 0.0f}, m);
        const plat::Vec3 at = plat::vec3_transform_coord({0.0f, 0.0f, 1.0f}, m);
        const plat::Vec3 top = plat::vec3_transform_coord({0.0f, 1.0f, 0.0f}, m);
        const plat::Vec3 up{top.x - eye.x, top.y - eye.y, top.z - eye.z};
        SetViewMatrix(plat::mat_look_at_lh(eye, at, up));
    }
    return true;
}

bool SceneCamera::BackgroundCoversTarget() const {
    plat::GlDevice* device = gGraphicsDevice.GetDevice();
    if (device == nullptr || backgroundSlot_ < 0)
        return false;
    const TextureRef texture = gGraphicsDevice.GetTexture(backgroundSlot_);
    if (texture.IsEmpty() || !texture.texture->IsOpaque())
        return false;
    if (GetLeft() > 0 || GetTop() > 0 || GetRight() < gGraphicsDevice.GetBackBufferWidth() ||
        GetBottom() < gGraphicsDevice.GetBackBufferHeight())
        return false;
    using plat::GlRenderState;
    const auto rs = [device](GlRenderState state) { return device->GetRenderState(state); };
    const bool blendKeeps =
        rs(GlRenderState::AlphaBlendEnable) == 0 ||
        plat::GlBlendKeepsOpaqueSource(rs(GlRenderState::SrcBlend), rs(GlRenderState::DestBlend),
                                       rs(GlRenderState::BlendOp));
    const bool testKeeps =
        rs(GlRenderState::AlphaTestEnable) == 0 ||
        plat::GlAlphaTestPassesOpaque(rs(GlRenderState::AlphaFunc), rs(GlRenderState::AlphaRef) & 0xFF);
    // Its depth is the nearest there is.
    const bool depthKeeps = rs(GlRenderState::ZEnable) == 0 ||
                            rs(GlRenderState::ZFunc) == plat::kGlCmpLessEqual ||
                            rs(GlRenderState::ZFunc) == plat::kGlCmpAlways;
    return blendKeeps && testKeeps && depthKeeps && (rs(GlRenderState::ColorWriteEnable) & 0xF) == 0xF &&
           rs(GlRenderState::FillMode) != plat::kGlFillWireframe;
}

void SceneCamera::DrawBackground(float depth) {
    plat::GlDevice* device = gGraphicsDevice.GetDevice();
    if (device == nullptr || backgroundSlot_ < 0)
        return;
    const TextureRef texture = gGraphicsDevice.GetTexture(backgroundSlot_);
    if (texture.IsEmpty())
        return;
    struct Vertex {
        float x, y, z, rhw;
        uint32_t argb;
        float u, v;
    };
    const float w = static_cast<float>(GetRight() - GetLeft());
    const float h = static_cast<float>(GetBottom() - GetTop());
    const uint32_t white = 0xFFFFFFFFu;
    const Vertex fan[4] = {{0, 0, depth, 1, white, 0, 0},
                           {w, 0, depth, 1, white, 1, 0},
                           {w, h, depth, 1, white, 1, 1},
                           {0, h, depth, 1, white, 0, 1}};
    device->SetTexture(0, texture.texture);
    device->SetFvf(plat::kGlFvfXyzRhwDiffuseTex1);
    // Stretched over a view at least three quarters of its size, the image's nearest mipmap level
    // is the image itself: sampled without the levels, each pixel is the same, and a software
    // rasteriser spares working out a level for every one.
    const uint32_t mipFilter = device->GetSamplerState(0, plat::GlSamplerState::MipFilter);
    plat::GlSurfaceDesc image{};
    const bool ownSize = plat::GlSucceeded(texture.texture->GetLevelDesc(0, &image)) &&
                         4.0f * w >= 3.0f * static_cast<float>(image.width) &&
                         4.0f * h >= 3.0f * static_cast<float>(image.height);
    if (ownSize)
        device->SetSamplerState(0, plat::GlSamplerState::MipFilter, plat::kGlFilterNone);
    device->DrawPrimitiveUp(plat::GlPrimitive::TriangleFan, 2, fan, sizeof(Vertex));
    device->SetSamplerState(0, plat::GlSamplerState::MipFilter, mipFilter);
}

bool SceneCamera::RenderScene(const RenderPassSettings* settings) {
    plat::GlDevice* device = gGraphicsDevice.GetDevice();
    // An image that replaces every pixel can as well go behind the scene once the opaque things in
    // front are drawn: only the pixels they leave are shaded.
    const plat::GlViewport vp = device != nullptr ? device->GetViewport() : plat::GlViewport{};
    const bool behind = device != nullptr && BackgroundCoversTarget() && vp.x == 0 && vp.y == 0 &&
                        vp.width >= device->TargetWidth() && vp.height >= device->TargetHeight();
    if (behind) {
        device->DeferFarFill([this] { DrawBackground(1.0f); });
    } else {
        DrawBackground(0.0f);
        gGraphicsDevice.ClearDepth();
    }
    RenderPassSettings ctx = settings != nullptr ? *settings : RenderPassSettings();
    if (fogOn_) {
        ctx.fog = true;
        ctx.fogStart = fogStart_;
        ctx.fogEnd = fogEnd_;
        ctx.fogColor = fogColor_;
    }
    const bool drawn = CameraNode::RenderScene(&ctx);
    if (behind)
        device->FlushDeferredFill();
    return drawn;
}
