#include "Visual/VisualS1Back.h"

#include "Visual/StageVisualTally.h"

#include "Data/RandomGenerator.h"
#include "Data/TextIds.h"
#include "Data/TextTable.h"
#include "Data/TweakTables.h"
#include "Graphics/CameraNode.h"
#include "Graphics/Effect.h"
#include "Graphics/GraphicsDevice.h"
#include "Graphics/MeshNode.h"
#include "Graphics/RenderPassSettings.h"
#include "Graphics/SceneNode.h"
#include "Graphics/SpriteBatch.h"
#include "Platform/GlDevice.h"
#include "Visual/LayerDrawing.h"
#include "Visual/VisualManager.h"
#include "Visual/VisualScreenGradient.h"

#include <cstdio>
#include <iterator>

namespace {

constexpr float kScrollStep = 0.00025f;
constexpr float kCellSide = 128.0f;
constexpr float kCellPivot = 64.0f;
constexpr float kPlaneHeights[VisualS1Back::kPlanes] = {2.0f, 1.8f, 1.6f};
constexpr float kPlaneStep = 6.0f;
constexpr float kPlaneOrigin = -30.0f;
constexpr float kPlaneAlpha = 0.3f;
constexpr float kUvStep = 0.1f;
constexpr int kWhite = 0xFFFFFF;
// The clouds start spread over one copy's width and wrap by the copies' spacing.
constexpr float kRowSpread = 450.0f;
constexpr float kRowWrapBelow = -225.0f;
constexpr float kRowSpacing = 350.0f;
constexpr int kRowCopies = 4;
constexpr float kRowSink = 0.1f;
constexpr float kModelTurn = -0.0003f;
constexpr float kModelSink = -0.002f;
constexpr float kCloudScaleX = 3.515625f;
constexpr float kCloudScaleY = 0.625f;
constexpr float kCloudAlpha = 0.6f;
constexpr RenderLayer kCloudLayer = 33;
constexpr float kPlaneFogEnd = 6.0f;
constexpr float kModelFogEnd = 12.0f;
const Color kPlaneFog(0.501961f, 0.34902f, 0.0f, 1.0f);
constexpr float kModelScreenX = 640.0f;
constexpr float kModelScreenY = 480.0f;
constexpr float kModelDepth = 5.0f;
constexpr float kGradientBottom = 480.0f;
constexpr plat::Vec3 kModelScale{0.2f, 0.07f, 0.2f};

SceneNode* Node(std::int32_t id) {
    return gGraphicsDevice.GetNode(id);
}

// The shader fades a plane's vertices from 16 to 30 units out, and the cells between them blend
// that fade linearly, so it bends only on the grid lines from the fourth line in from either edge
// outwards. Between two such lines, and across the undimmed middle, one quad shows what its cells
// would: fewer edges through the rasteriser's blocks. Grid lines where the spans meet:
constexpr int kSpanLines[] = {0, 1, 2, 3, 7, 8, 9, 10};
// The plane whose geometry carries all three: the middle one, so that the depth the three share
// is never more than one plane's step from their own.
constexpr int kDrawnPlane = 1;

// One plane of geometry for the three: the shader finds each plane's texture coordinates and fade
// from where the line of sight crosses it.
void BuildPlanes(MeshNode& mesh) {
    const int side = VisualS1Back::kGridSide;
    for (int r = 0; r < side; ++r)
        for (int c = 0; c < side; ++c)
            mesh.AddVertex(kPlaneStep * static_cast<float>(c) + kPlaneOrigin, kPlaneHeights[kDrawnPlane],
                           kPlaneStep * static_cast<float>(r) + kPlaneOrigin, kWhite, kPlaneAlpha, 0.0f,
                           0.0f);
    for (std::size_t i = 0; i + 1 < std::size(kSpanLines); ++i)
        for (std::size_t j = 0; j + 1 < std::size(kSpanLines); ++j) {
            const int a = kSpanLines[i] * side + kSpanLines[j];
            const int b = kSpanLines[i] * side + kSpanLines[j + 1];
            const int d = kSpanLines[i + 1] * side + kSpanLines[j];
            const int e = kSpanLines[i + 1] * side + kSpanLines[j + 1];
            // Both windings, so that each cell shows from either side.
            mesh.AddTriangle(b, a, d, 0);
            mesh.AddTriangle(e, b, d, 0);
            mesh.AddTriangle(a, b, d, 0);
            mesh.AddTriangle(b, e, d, 0);
        }
}

// The planes' heights, repeats and grid, for the shader that draws the three as one.
void SetPlaneLayout(Effect& effect) {
    effect.SetVector(Txt(txt::S1BackHeightsParam),
                     {kPlaneHeights[0], kPlaneHeights[1], kPlaneHeights[2], kPlaneHeights[kDrawnPlane]});
    // The top plane repeats the picture three times across, the bottom one once.
    effect.SetVector(Txt(txt::S1BackRepeatsParam), {3.0f, 2.0f, 1.0f, 0.0f});
    effect.SetVector(Txt(txt::S1BackGridParam),
                     {kPlaneOrigin, kPlaneStep, kUvStep, static_cast<float>(VisualS1Back::kGridSide - 1)});
}

// The planes' pass turns the device's alpha test off and applies it in its shader, as the range of
// alphas (0 to 255) that pass the test as it stands, or for "not equal" the one alpha that fails.
void SetAlphaTest(Effect& effect) {
    constexpr float kNone = 255.0f + 1.0f;
    float low = 0.0f;
    float high = 255.0f;
    bool inside = true;
    if (plat::GlDevice* device = gGraphicsDevice.GetDevice();
        device != nullptr && device->GetRenderState(plat::GlRenderState::AlphaTestEnable) != 0) {
        const auto ref = static_cast<float>(device->GetRenderState(plat::GlRenderState::AlphaRef) & 0xFF);
        switch (static_cast<int>(device->GetRenderState(plat::GlRenderState::AlphaFunc))) {
        case plat::kGlCmpAlways:
            break;
        case plat::kGlCmpLess:
            high = ref - 1.0f;
            break;
        case plat::kGlCmpEqual:
            low = high = ref;
            break;
        case plat::kGlCmpLessEqual:
            high = ref;
            break;
        case plat::kGlCmpGreater:
            low = ref + 1.0f;
            break;
        case plat::kGlCmpNotEqual:
            low = high = ref;
            inside = false;
            break;
        case plat::kGlCmpGreaterEqual:
            low = ref;
            break;
        default: // never, or no function at all
            low = kNone;
            break;
        }
    }
    effect.SetFloat(Txt(txt::S1BackAlphaLowParam), low);
    effect.SetFloat(Txt(txt::S1BackAlphaHighParam), high);
    effect.SetFloat(Txt(txt::S1BackAlphaInsideParam), inside ? 1.0f : 0.0f);
}

} // namespace

VisualS1Back::VisualS1Back(const VisualScriptLine&) {
    groupMask = kVisualGroupStage;
    cameraIndex = gGraphicsDevice.CreateCamera();
    CameraNode* camera = gGraphicsDevice.GetCamera(cameraIndex);

    planes = gGraphicsDevice.CreateMeshNode();
    MeshNode* mesh = QueryMeshNode(Node(planes));
    if (mesh != nullptr)
        mesh->AddMaterial(Txt(txt::S1BackGridTexture), kColorWhite, true);

    const TextureSlot clouds = gGraphicsDevice.LoadTexture(Txt(txt::S1BackCloudTexture), true);
    for (int i = 0; i < kRows; ++i) {
        const float left = static_cast<float>(i % 2) * kCellSide;
        const float top = static_cast<float>(i / 2) * kCellSide;
        cells[i] = TextureRegion(clouds, left, top, kCellSide, kCellSide, kCellPivot, kCellPivot);
    }

    model = gGraphicsDevice.LoadModel(Txt(txt::S1BackModel), Txt(txt::S1BackModelPath));
    if (SceneNode* node = Node(model)) {
        node->SetTime(0.0f);
        node->SetVisible(false);
        SceneNode* holder = Node(gGraphicsDevice.CreateMeshNode());
        node->SetParent(holder, false);
        holder->SetParent(camera, false);
    }

    if (mesh != nullptr) {
        BuildPlanes(*mesh);
        mesh->SetParent(camera, false);
    }
    gGraphicsDevice.RegisterEffect(Txt(txt::S1BackEffect), Txt(txt::S1BackEffectFile));
}

VisualS1Back::~VisualS1Back() {
    // The planes, the model and its holder all hang under the own camera.
    if (CameraNode* camera = gGraphicsDevice.GetCamera(cameraIndex))
        gGraphicsDevice.DestroyNodeTree(camera);
    else if (SceneNode* node = Node(planes))
        gGraphicsDevice.DestroyNodeTree(node);
}

TweakTable* VisualS1Back::GetTweakTable() {
    if (tuning_ == nullptr && TweakTables::IsLoaded())
        tuning_ = gTweakTables.ForSourceFile(Txt(txt::S1BackSourceKey));
    return tuning_;
}

float VisualS1Back::RowValue(const char* format, int row) {
    TweakTable* table = GetTweakTable();
    if (table == nullptr)
        return 0.0f;
    char key[32];
    std::snprintf(key, sizeof key, format, row);
    return table->GetFloat(key);
}

void VisualS1Back::Reset() {
    scroll = 0.0f;
    modelMode = false;
    for (int i = 0; i < kRows; ++i) {
        const float height = RowValue(Txt(txt::S1BackLayerHeightFormat), i + 1);
        rows[i].x = gEffectRandom.NextFloat(-0.5f, 0.5f) * kRowSpread;
        rows[i].y = height;
    }
    if (SceneNode* node = Node(planes))
        node->SetVisible(true);
    if (SceneNode* node = Node(model))
        node->SetVisible(false);
}

bool VisualS1Back::Update() {
    scroll += kScrollStep;
    if (!modelMode) {
        CameraNode* own = gGraphicsDevice.GetCamera(cameraIndex);
        CameraNode* view = gGraphicsDevice.FindCamera(Txt(txt::StageOneCamera));
        if (own != nullptr && view != nullptr) {
            plat::Matrix m;
            view->GetViewMatrix(&m);
            own->SetViewMatrix(m);
        }
        return true;
    }
    for (int i = 0; i < kRows; ++i) {
        rows[i].x -= RowValue(Txt(txt::S1BackLayerSpeedFormat), i + 1);
        if (rows[i].x < kRowWrapBelow)
            rows[i].x += kRowSpacing;
        rows[i].y += kRowSink;
    }
    if (SceneNode* node = Node(model)) {
        if (SceneNode* holder = node->GetParent())
            holder->RotateYaw(kModelTurn);
        node->MoveY(kModelSink);
    }
    return true;
}

bool VisualS1Back::Draw() {
    RenderPassSettings settings;
    settings.zWrite = false;
    settings.fog = true;
    settings.fogStart = 0.0f;
    if (!modelMode) {
        settings.effectName = Txt(txt::S1BackEffect);
        settings.techniqueName = Txt(txt::S1BackTechnique);
        if (RefPtr<Effect> effect = gGraphicsDevice.GetEffect(settings.effectName)) {
            effect->SetFloat(Txt(txt::S1BackScrollParam), scroll);
            SetAlphaTest(*effect);
            SetPlaneLayout(*effect);
        }
        settings.fogEnd = kPlaneFogEnd;
        settings.fogColor = kPlaneFog;
    } else {
        settings.fogEnd = kModelFogEnd;
        // Without the stage's gradient the fog keeps the planes' amber.
        settings.fogColor = kPlaneFog;
        if (auto* gradient = dynamic_cast<VisualScreenGradient*>(gVisualManager.Find(Txt(txt::S1BackGradient))))
            gradient->GetColorAt(&settings.fogColor, kGradientBottom);
    }
    if (CameraNode* camera = gGraphicsDevice.GetCamera(cameraIndex))
        camera->RenderScene(&settings);

    if (modelMode) {
        RefPtr<SpriteBatch> batch = gGraphicsDevice.GetSpriteBatch(kCloudLayer);
        for (int i = 0; i < kRows; ++i)
            for (int k = 0; k < kRowCopies; ++k)
                batch->AddSprite(cells[i], rows[i].x + kRowSpacing * static_cast<float>(k), rows[i].y,
                                 kCloudScaleX, kCloudScaleY, 0.0f, kCloudAlpha, kColorWhite, 0, 0.0f);
        // The layer is not one the frame flushes: drawn and emptied here.
        FlushLayer(kCloudLayer, "s");
    }
    gGraphicsDevice.ClearDepth();
    return true;
}

bool VisualS1Back::Command(const VisualCommand& command) {
    if (command.size() < 2)
        return false;
    if (command[1] == Txt(txt::ShowS1BackModel)) {
        // The base's answer (false) is returned below: the word is told to the tally here.
        stagetally::Handled(this, command[1]);
        modelMode = true;
        if (SceneNode* node = Node(planes))
            node->SetVisible(false);
        if (SceneNode* node = Node(model)) {
            node->SetVisible(true);
            if (SceneNode* holder = node->GetParent())
                holder->SetRotationAngles(0.0f, 0.0f, 0.0f);
            node->SetScreenPositionAtDepth(kModelScreenX, kModelScreenY, kModelDepth, false);
            node->SetScale(kModelScale);
        }
    }
    return Visual::Command(command);
}
