/*
 * Carries points between world, view, projection and screen space and renders a scene tree under
 * one directional light. Whatever changes one of the three matrices calls NotePlacementChange, and
 * SpaceToLocal compares stamps to learn whether its cached inverses are stale. RenderScene sets
 * the device matrices and the viewport, picks an effect and perhaps an override technique, and
 * calls RunPass lit and then unlit. Billboards wait in one group per technique and are drawn after
 * both passes, except in override mode.
 */
#include "Graphics/CameraNode.h"

#include "Data/TextIds.h"
#include "Data/TextTable.h"
#include "Graphics/GraphicsDevice.h"
#include "Graphics/MatrixStack.h"
#include "Graphics/RenderPassSettings.h"
#include "Platform/GlDevice.h"

CameraNode::CameraNode() {
    Setup(640, 480, 0);
}

CameraNode::CameraNode(int width, int height, int index) {
    Setup(width, height, index);
}

CameraNode::~CameraNode() {
    billboardGroups_.clear();
}

// The position goes to view space at once, so a view matrix set later does not move a billboard
// that is already queued.
void CameraNode::AddBillboard(const std::string& technique, const TextureRegion& region,
                              const plat::Vec3& worldPosition, float width, float height, float angle,
                              const Color& color) {
    AddViewBillboard(technique, region, plat::vec3_transform_coord(worldPosition, *viewMatrix_), width,
                     height, angle, color);
}

void CameraNode::AddViewBillboard(const std::string& technique, const TextureRegion& region,
                                  const plat::Vec3& viewPosition, float width, float height, float angle,
                                  const Color& color) {
    Billboard b;
    b.source = SpriteSource(region);
    b.position = viewPosition;
    b.color = color;
    b.width = width;
    b.height = height;
    b.angle = angle;
    // A technique seen for the first time gets an empty map entry here, which the next lines fill
    // with a new group.
    RefPtr<BillboardGroup>& group = billboardGroups_[technique];
    if (!group)
        group = RefPtr<BillboardGroup>::Adopt(new BillboardGroup(technique));
    group->Append(b);
}

// The rectangle has to be set before SetFieldOfView, which takes the aspect from it. Index 0 gives
// the descriptor -100, index 2 gives -102.
bool CameraNode::Setup(int width, int height, int index) {
    Init(NodeDesc(-100 - index));
    left_ = 0;
    top_ = 0;
    right_ = width;
    bottom_ = height;
    viewMatrix_.SetIdentity();
    SetFieldOfView(45.0f);
    UpdateViewportMatrices();
    SetDefaultLight();
    return true;
}

// Takes degrees: 45 becomes 0.7854 radians, and a rectangle of 640 by 480 gives an aspect of
// 1.333.
bool CameraNode::SetFieldOfView(float degrees) {
    const int w = right_ - left_;
    const int h = bottom_ - top_;
    // An empty rectangle has no aspect; keep square pixels rather than divide by zero.
    const float aspect = (w > 0 && h > 0) ? static_cast<float>(w) / static_cast<float>(h) : 1.0f;
    projection_.Set(plat::mat_perspective_fov_lh(degrees * 0.017453292f, aspect, 0.01f, 200.0f));
    NotePlacementChange();
    return true;
}

// Works from the device's logical size, not from the camera's own rectangle.
bool CameraNode::UpdateViewportMatrices() {
    float w = 640.0f, h = 480.0f;
    gGraphicsDevice.GetLogicalSize(w, h);
    plat::Matrix m;
    for (auto& row : m.m)
        for (float& v : row)
            v = 0.0f;
    // Maps -1..1 to logical pixels with y pointing down. At 640 by 480, x -1 becomes -320 + 320 =
    // 0 and y 1 becomes -240 + 240 = 0, the top left corner. The offsets stand in the last row and
    // so are multiplied by w, which lets the matrix be applied before the division by w.
    m.m[0][0] = w * 0.5f;
    m.m[1][1] = h * -0.5f;
    m.m[2][2] = 1.0f;
    m.m[3][0] = w * 0.5f;
    m.m[3][1] = h * 0.5f;
    m.m[3][3] = 1.0f;
    screenMatrix_.Set(m);
    NotePlacementChange();
    return true;
}

// The direction is brought to unit length; the colours are kept as given, without clamping.
void CameraNode::SetLight(const plat::Vec3& direction, const Color& diffuse, const Color& ambient) {
    lightDirection_ = plat::vec3_normalize(direction);
    diffuseColor_ = diffuse;
    ambientColor_ = ambient;
}

void CameraNode::SetDefaultLight() {
    SetLight({1.0f, -2.0f, 1.0f}, Color(0.7f, 0.7f, 0.7f, 0.7f), Color(0.3f, 0.3f, 0.3f, 0.3f));
}

// Resets the whole struct first, so position holds nothing of an earlier use. The alpha of the
// light's colours is replaced by 0.
void CameraNode::GetLight(DirectionalLight* out) const {
    *out = DirectionalLight{};
    out->diffuse = Color(diffuseColor_.r, diffuseColor_.g, diffuseColor_.b, 0.0f);
    out->specular = Color(0.0f, 0.0f, 0.0f, 0.0f);
    out->ambient = Color(ambientColor_.r, ambientColor_.g, ambientColor_.b, 0.0f);
    out->direction = lightDirection_;
}

// The pointer goes out as a CameraNode turned into void, so the receiver has to cast it back to
// that type. No reference is added here.
HRESULT CameraNode::QueryType(const NodeTypeId& type, void** out) {
    if (type == kCameraNodeTypeId) {
        *out = this;
        return kNodeQueryOk;
    }
    return SceneNode::QueryType(type, out);
}

// The camera's local space is world space, so World changes nothing. The other spaces add view,
// projection and screen matrices in turn, with a single division by w at the end.
bool CameraNode::LocalToSpace(float* x, float* y, float* z, SceneSpace space) {
    if (x == nullptr || y == nullptr || z == nullptr)
        return false;
    if (space == SceneSpace::World)
        return true;
    plat::Vec4 v = plat::vec4_transform({*x, *y, *z, 1.0f}, *viewMatrix_);
    if (space != SceneSpace::View)
        v = plat::vec4_transform(v, *projection_);
    if (space != SceneSpace::View && space != SceneSpace::Projection)
        v = plat::vec4_transform(v, *screenMatrix_);
    // A point in the eye plane has no projection; report it instead of dividing by zero.
    if (v.w == 0.0f) {
        *x = *y = *z = 0.0f;
        return false;
    }
    *x = v.x / v.w;
    *y = v.y / v.w;
    *z = v.z / v.w;
    return true;
}

// The order screen, projection, view is the one in which SpaceToLocal undoes them. A matrix
// without an inverse is just marked here; SpaceToLocal fails later if it needs that step.
void CameraNode::UpdateInverses() {
    const plat::Matrix* sources[3] = {screenMatrix_.Get(), projection_.Get(), viewMatrix_.Get()};
    for (int i = 0; i < 3; ++i)
        inverses_[i].exists = plat::mat_inverse(*sources[i], inverses_[i].matrix);
    inversesAt_ = placedAt_;
}

// On failure the coordinates stay as they came, whereas LocalToSpace sets them to 0 for a point
// with w 0.
bool CameraNode::SpaceToLocal(float* x, float* y, float* z, SceneSpace space) {
    if (x == nullptr || y == nullptr || z == nullptr)
        return false;
    // A stamp of 0 means the inverses have not been made yet.
    if (inversesAt_ == 0 || placedAt_ != inversesAt_)
        UpdateInverses();
    plat::Vec4 v{*x, *y, *z, 1.0f};
    // The flags build on each other: Screen takes all three inverses, Projection the last two,
    // View the last one and World none.
    const bool fromScreen = space == SceneSpace::Screen;
    const bool fromProjection = fromScreen || space == SceneSpace::Projection;
    const bool fromView = fromProjection || space == SceneSpace::View;
    const bool steps[3] = {fromScreen, fromProjection, fromView};
    for (int i = 0; i < 3; ++i) {
        if (!steps[i])
            continue;
        if (!inverses_[i].exists)
            return false;
        // w is carried along and divided out once after the loop, as the inverse of a perspective
        // projection does not leave it at 1.
        v = plat::vec4_transform(v, inverses_[i].matrix);
    }
    if (v.w == 0.0f)
        return false;
    *x = v.x / v.w;
    *y = v.y / v.w;
    *z = v.z / v.w;
    return true;
}

// False means the tree was not rendered: the pass is not the one to override, or the effect lacks
// the technique. ctx.effect must be set, and settings must not be null when overrideMode is true.
bool CameraNode::RunPass(RenderPassSettings& ctx, const RenderPassSettings* settings, bool lit,
                         bool overrideMode, const std::string& overrideValue) {
    Effect* effect = ctx.effect.Get();
    std::string technique = lit ? (ctx.fog ? Txt(txt::TechTransformLightFog) : Txt(txt::TechTransformLight))
                                : (ctx.fog ? Txt(txt::TechTransformFog) : Txt(txt::TechTransform));
    // The annotation names the standard technique that the override stands in for; a pass that
    // would use another one is left out.
    if (overrideMode) {
        if (technique != overrideValue)
            return false;
        technique = settings->techniqueName;
    }
    if (!effect->HasTechnique(technique))
        return false;
    effect->SetTechnique(technique);
    if (lit) {
        DirectionalLight light;
        GetLight(&light);
        effect->SetVector(Txt(txt::XelAmbientColor),
                          {light.ambient.r, light.ambient.g, light.ambient.b, 0.0f});
        effect->SetVector(Txt(txt::XelDiffuseColor),
                          {light.diffuse.r, light.diffuse.g, light.diffuse.b, 0.0f});
        effect->SetVector(Txt(txt::XelLightDir),
                          {light.direction.x, light.direction.y, light.direction.z, 0.0f});
    }
    // Stays 0 when Begin fails, and then the tree is not rendered.
    unsigned passes = 0;
    effect->Begin(&passes, 0);
    ctx.passCount = static_cast<int>(passes);
    if (ctx.passCount > 0)
        Render(ctx);
    effect->End();
    ctx.passCount = 0;
    return true;
}

// Returns true in every case. Without an effect the tree is not drawn and the billboards stay
// queued.
bool CameraNode::RenderScene(const RenderPassSettings* settings) {
    gGraphicsDevice.SetViewMatrix(*viewMatrix_);
    gGraphicsDevice.SetProjectionMatrix(*projection_);
    if (plat::GlDevice* device = gGraphicsDevice.GetDevice()) {
        plat::GlViewport vp;
        vp.x = static_cast<uint32_t>(left_);
        vp.y = static_cast<uint32_t>(top_);
        vp.width = static_cast<uint32_t>(right_ - left_);
        vp.height = static_cast<uint32_t>(bottom_ - top_);
        device->SetViewport(vp);
    }

    // The nodes work on a stack of their own that starts from the caller's current matrix.
    MatrixStack stack;
    if (settings != nullptr && settings->matrixStack != nullptr)
        stack.Set(**settings->matrixStack);

    RefPtr<Effect> effect;
    if (settings != nullptr && !settings->effectName.empty())
        effect = gGraphicsDevice.GetEffect(settings->effectName);
    if (!effect)
        effect = gGraphicsDevice.GetEffect(Txt(txt::EffectStandardName));
    if (!effect)
        return true;

    bool overrideMode = false;
    std::string overrideValue;
    // Override mode needs both the technique in the effect and its annotation; if either is absent
    // the two passes run as usual.
    if (settings != nullptr && effect->HasTechnique(settings->techniqueName)) {
        if (const char* v = effect->GetAnnotation(settings->techniqueName, Txt(txt::AnnotationOverride))) {
            overrideMode = true;
            overrideValue = v;
        }
    }

    // These values stay in the effect after the passes, hence the matching block further down that
    // puts back 6, true and 1.
    if (settings != nullptr) {
        if (settings->destBlendMode == 1)
            effect->SetInt(Txt(txt::XelDestBlend), 2);
        if (!settings->zWrite)
            effect->SetBool(Txt(txt::XelZWriteEnable), false);
        if (!settings->zTest)
            effect->SetInt(Txt(txt::XelZEnable), 0);
        if (settings->fog) {
            effect->SetFloat(Txt(txt::XelFogStart), settings->fogStart);
            effect->SetFloat(Txt(txt::XelFogEnd), settings->fogEnd);
            effect->SetInt(Txt(txt::XelFogColor), static_cast<int>(settings->fogColor.ToArgb()));
        }
    }

    for (int lit = 1; lit >= 0; --lit) {
        // A fresh copy for each pass, so direct changes to its members reach neither the caller's
        // settings nor the next pass.
        RenderPassSettings ctx;
        if (settings != nullptr)
            ctx = *settings;
        ctx.colorFactor = colorFactor_;
        ctx.matrixStack = &stack;
        ctx.lighting = lit != 0;
        ctx.effectName = Txt(txt::EffectStandardName);
        ctx.effect = effect;
        RunPass(ctx, settings, lit != 0, overrideMode, overrideValue);
    }

    if (settings != nullptr) {
        if (settings->destBlendMode == 1)
            effect->SetInt(Txt(txt::XelDestBlend), 6);
        if (!settings->zWrite)
            effect->SetBool(Txt(txt::XelZWriteEnable), true);
        if (!settings->zTest)
            effect->SetInt(Txt(txt::XelZEnable), 1);
    }

    // An override render leaves the queue for a later ordinary render or a direct call of
    // DrawBillboards.
    if (!overrideMode)
        DrawBillboards();
    return true;
}

// Sets the matrices itself because it can be called without RenderScene. The queued positions are
// already in view space, so the effect is given the projection alone.
void CameraNode::DrawBillboards() {
    if (billboardGroups_.empty())
        return;
    gGraphicsDevice.SetViewMatrix(*viewMatrix_);
    gGraphicsDevice.SetProjectionMatrix(*projection_);
    if (RefPtr<Effect> bb = gGraphicsDevice.GetEffect(Txt(txt::EffectBillboardName)))
        bb->SetMatrixTranspose(Txt(txt::XelVSMatrix), *gGraphicsDevice.GetProjectionMatrix());
    // The map sorts by name, so groups are drawn in the order of their technique names, not of
    // queuing. The queue is emptied whether or not Draw succeeded.
    for (auto& [name, group] : billboardGroups_) {
        group->Draw();
        group->FreeBlocks();
    }
    billboardGroups_.clear();
}
