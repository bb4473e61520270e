/*
 * Draws the ship and its aura as two models under one root node, seen through a camera of their
 * own, with flat glow, marker and fan shapes laid over them. SetScreenPosition works out the view
 * angles that SetAttitude then turns the ship by, so a new position has to be set before the
 * attitude that goes with it. Update advances the clock and steps the aura effect from one mode to
 * the next, leaving a colour and a size behind. Draw reads these together with the stage's mode
 * and blend level, and shows one model at a time by switching node visibility between passes.
 */
#include "Visual/VisualPlayerModel.h"

#include "Data/TextIds.h"
#include "Data/TextTable.h"
#include "Graphics/CameraNode.h"
#include "Graphics/GraphicsDevice.h"
#include "Graphics/LineBatch.h"
#include "Graphics/RenderPassSettings.h"
#include "Graphics/RenderStates.h"
#include "Graphics/SceneNode.h"
#include "Graphics/SpriteBatch.h"
#include "Graphics/TriangleBatch.h"
#include "Platform/GlTypes.h"
#include "Visual/GameView.h"
#include "Visual/StageLook.h"

#include <cmath>

namespace {

constexpr float kPi = 3.14159265358979f;
constexpr float kRootScale = 0.0001f;
constexpr float kRootDepth = 0.15f;
constexpr float kCentreX = 320.0f;
constexpr float kCentreY = 240.0f;
constexpr float kHalfHeight = 240.0f;
// One bank unit is 3 degrees.
constexpr float kBankUnit = kPi / 60.0f;
constexpr RenderLayer kLayer = 88;
constexpr std::uint32_t kMarkerColour = 0xC0FFFF;
constexpr std::uint32_t kWhite = 0xFFFFFF;
// About 0.9 turns of the sine per second.
constexpr float kPulse = 0.0698132f;
constexpr float kFlashFrames = 45.0f;
// The grow ends on the first frame above this, frame 10, when the scale is 10 * 12.5 = 125, the
// same size as kFlashScale.
constexpr std::int32_t kGrowFrames = 9;
constexpr float kGrowStep = 12.5f;
constexpr float kFlashScale = 125.0f;
// At this frame the break-up's opacity, 1 - 20 * 0.05, has reached 0, so the aura can be taken
// away without a jump.
constexpr std::int32_t kBreakFrames = 20;
// Each triangle covers pi/15, or 12 degrees, so 30 of them close the circle; the divisor in
// DrawAuraFan has to change with this count.
constexpr int kFanTriangles = 30;

// The visual-mode counter's looks.
enum VisualMode { kModePlain = 0, kModeCrossA = 1, kModeCrossB = 2, kModeTarget = 3 };
// The glow's route values.
constexpr std::int32_t kRouteGlow = 1;
constexpr std::int32_t kRouteFullGlow = 2;

// A single zero axis is enough to count as no size, since it flattens the mesh. The exact
// comparison works because the aura is put away with a scale of exactly 0.
bool AuraHasSize(const SceneNode& aura) {
    const plat::Vec3 scale = aura.GetScale();
    return scale.x != 0.0f && scale.y != 0.0f && scale.z != 0.0f;
}

} // namespace

// The alphas are 0 because the effect modes supply the opacity themselves: the flash adds its
// fading amount and the grow adds 0.6.
const Color VisualPlayerModel::kPalette[kPaletteSize] = {
    {1.0f, 0.0f, 0.0f, 0.0f}, {1.0f, 0.5f, 0.0f, 0.0f}, {1.0f, 1.0f, 0.0f, 0.0f},
    {0.5f, 1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f, 0.0f},
};

// The root comes first because both models are hung under it, and Reset comes last because it
// poses and colours the nodes made here. A node that could not be had is passed over.
VisualPlayerModel::VisualPlayerModel() {
    groupMask = kVisualGroupInGame;
    rootNode = gGraphicsDevice.CreateMeshNode();
    if (SceneNode* root = Root()) {
        if (CameraNode* camera = GetOwnCamera())
            root->SetParent(camera, false);
        root->SetUniformScale(kRootScale);
    }
    shipNode =
        gGraphicsDevice.LoadModel(Txt(txt::VisualPlayerModelShipFile), Txt(txt::VisualPlayerModelShipFolder));
    if (SceneNode* ship = Ship()) {
        // A scene's items take their placement from their motions at the time they are set to.
        ship->SetTime(0.0f);
        if (SceneNode* hidden = ship->FindByName(Txt(txt::VisualPlayerModelHiddenPart)))
            hidden->SetVisible(false);
        // The same quarter turn is part of the yaw in SetAttitude, which sets the angles anew; a
        // change to one needs the other changed too.
        ship->SetRotationAngles(0.0f, -kPi / 2.0f, 0.0f);
        ship->SetParent(Root(), false);
    }
    auraNode =
        gGraphicsDevice.LoadModel(Txt(txt::VisualPlayerModelAuraFile), Txt(txt::VisualPlayerModelAuraFolder));
    if (SceneNode* aura = Aura())
        aura->SetParent(Root(), false);
    glowTexture = gGraphicsDevice.LoadTexture(Txt(txt::VisualPlayerModelGlowFile), false);
    gGraphicsDevice.RegisterEffect(Txt(txt::VisualPlayerModelEffectName),
                                   Txt(txt::VisualPlayerModelEffectFile));
    // Virtual calls made during construction stay within this class, so an override of Reset in a
    // derived class would not run here.
    VisualPlayerModel::Reset();
}

VisualPlayerModel::~VisualPlayerModel() {
    // The root with both models first (the camera goes with the base), then models that never
    // made it under the root.
    gGraphicsDevice.DestroyNodeTree(Root());
    // The ids are looked up again after the root's tree has gone; pointers fetched before that
    // call could point at destroyed nodes.
    gGraphicsDevice.DestroyNodeTree(Ship());
    gGraphicsDevice.DestroyNodeTree(Aura());
    gGraphicsDevice.ReleaseTexture(glowTexture);
}

// The class keeps node ids and turns them into pointers at each use. The result can be null, so
// code that dereferences it has to test it first.
SceneNode* VisualPlayerModel::Root() const {
    return gGraphicsDevice.GetNode(rootNode);
}

SceneNode* VisualPlayerModel::Ship() const {
    return gGraphicsDevice.GetNode(shipNode);
}

SceneNode* VisualPlayerModel::Aura() const {
    return gGraphicsDevice.GetNode(auraNode);
}

// Neither device callback does any work here: the node ids and the texture slot are left as they
// are.
bool VisualPlayerModel::OnDeviceReset() {
    return true;
}

bool VisualPlayerModel::OnDeviceLost() {
    return true;
}

// Brings the ship back to its starting place with effect, glow and clock cleared. The order
// matters: SetScreenPosition fills the view angles that SetAttitude reads, here a yaw of
// atan(0.414 * -280 / 240), about -26 degrees, for x = 40.
void VisualPlayerModel::Reset() {
    VisualCamera::Reset();
    SetScreenPosition(40.0f, kCentreY);
    SetAttitude(0, nullptr, 0.0f);
    if (SceneNode* root = Root())
        root->SetUniformScale(kRootScale);
    SetAuraScale(0.0f);
    if (SceneNode* aura = Aura()) {
        aura->SetBreakFactor(0.0f, true);
        aura->SetColorRGBA(0.0f, 0.0f, 0.0f, 0.6f, true);
    }
    if (SceneNode* ship = Ship())
        ship->SetColorRGBA(0.0f, 0.0f, 0.0f, 1.0f, true);
    visible = true;
    effectColorIndex = 0;
    glowLevel = 0.0f;
    if (CameraNode* camera = GetOwnCamera())
        camera->SetDefaultLight();
    // Cleared after SetAttitude has used them, so the ship node keeps its pose. SetScreenPosition
    // has to fill them again before the next attitude can follow the ship's place.
    viewYaw = viewTilt = viewPitch = 0.0f;
    SetEffectMode(0);
    tick = 0;
}

// Turns the ship by the angles of the last SetScreenPosition, then by the tilt, the bank and the
// extra rotation. The first call sets absolute angles, so the relative turns after it do not add
// up from one call to the next.
void VisualPlayerModel::SetAttitude(std::int32_t bank, const plat::Quat* extraRotation, float fade) {
    if (SceneNode* ship = Ship()) {
        ship->SetWorldRotationAngles(0.0f, viewYaw - kPi / 2.0f, -viewPitch);
        ship->RotatePitch(viewTilt);
        ship->RotateRoll(static_cast<float>(bank) * kBankUnit);
        if (extraRotation != nullptr)
            ship->SetRotation(plat::quat_multiply(*extraRotation, ship->GetRotation()));
    }
    // Kept even when there is no ship node; DrawMarker reads it, where 0 shows the marker in full
    // and 1 hides it.
    markerFade = fade;
}

void VisualPlayerModel::SetScreenPosition(float x, float y) {
    // The half-height of the view is tan(pi/8) at unit distance: these are the angles of the ray
    // through (x, y), so the ship shows the same side wherever it flies.
    const float t = std::tan(kPi / 8.0f);
    // At the right edge, x = 640, this is atan(0.414 * 320 / 240), about 29 degrees; at the centre
    // it is 0. For y = 480 the pitch comes to 22.5 degrees, half the view's height.
    viewYaw = std::atan(t * (x - kCentreX) / kHalfHeight);
    viewPitch = std::atan(t * (y - kCentreY) / kHalfHeight);
    // The tilt is 0 while the ship is on the centre row or the centre column and grows towards the
    // corners.
    viewTilt = std::sin(viewYaw) * std::sin(viewPitch);
    if (SceneNode* root = Root())
        root->SetScreenPositionAtDepth(x, y, kRootDepth, false);
    // The flat shapes, which are glow, marker and fan, are centred on these, so they stay on the
    // model that was just placed.
    screenX = x;
    screenY = y;
    screenZ = 0.0f;
}

// Sets the stored scale and the model's together. The fan takes its radius from the stored one,
// which the break-up in Update enlarges by itself.
void VisualPlayerModel::SetAuraScale(float scale) {
    auraScale = scale;
    if (SceneNode* aura = Aura())
        aura->SetUniformScale(scale);
}

std::int32_t VisualPlayerModel::GetModelNode() const {
    return shipNode;
}

void VisualPlayerModel::Show() {
    visible = true;
}

void VisualPlayerModel::Hide() {
    visible = false;
}

// The limits also take up the rounding of repeated steps of 0.1, so the level ends at exactly 0 or
// 1.
void VisualPlayerModel::FadeGlow(bool up) {
    glowLevel += up ? 0.1f : -0.1f;
    if (glowLevel > 1.0f)
        glowLevel = 1.0f;
    if (glowLevel < 0.0f)
        glowLevel = 0.0f;
}

// Starts a mode from its first frame. Modes 3 and 4 have no case of their own and so keep the
// aura's present size: a hold stays at what the grow reached, and a break-up starts from there.
void VisualPlayerModel::SetEffectMode(std::int32_t mode) {
    switch (mode) {
    case 0:
        SetAuraScale(0.0f);
        break;
    case 1:
        // A flash starts only from idle. Returning here leaves the running mode and its frame
        // count untouched, so a hit cannot cut short a grow, a hold or a break-up.
        if (effectMode != 0)
            return;
        SetAuraScale(kFlashScale);
        if (SceneNode* aura = Aura())
            aura->SetBreakFactor(0.0f, true);
        break;
    case 2:
        SetAuraScale(0.0f);
        // A break-up leaves the model with a raised break factor; without this the next aura would
        // grow already broken.
        if (SceneNode* aura = Aura())
            aura->SetBreakFactor(0.0f, true);
        break;
    default:
        break;
    }
    // Stored after the switch because the flash case has to see the mode that was running.
    effectMode = mode;
    // Update adds one before it reads the count, so the first step of a mode is computed with
    // frame 1.
    effectFrame = 0;
}

// Stored unchecked; Update limits it to the palette when it reads it.
void VisualPlayerModel::SetEffectColor(std::int32_t index) {
    effectColorIndex = index;
}

// The base class has first claim on a command. True means that the keyword was taken, false that
// neither class knows it.
bool VisualPlayerModel::Command(const VisualCommand& command) {
    if (VisualCamera::Command(command))
        return true;
    // The keyword is the second word, so a shorter command has none to read.
    if (command.size() < 2)
        return false;
    const std::string& keyword = command[1];
    if (keyword == Txt(txt::VisualPlayerModelKeywordDefaultLight)) {
        if (CameraNode* camera = GetOwnCamera())
            camera->SetDefaultLight();
        return true;
    }
    if (keyword == Txt(txt::VisualPlayerModelKeywordHide)) {
        Hide();
        return true;
    }
    if (keyword == Txt(txt::VisualPlayerModelKeywordShow)) {
        Show();
        return true;
    }
    return false;
}

// Dims the node's opacity only and leaves effectColor as it was. Otherwise the hold, which applies
// the same colour frame after frame, would grow darker each time.
void VisualPlayerModel::ApplyEffectColor(float dim) {
    if (SceneNode* aura = Aura())
        aura->SetColor(Color(effectColor.r, effectColor.g, effectColor.b, effectColor.a * dim), true);
}

// Runs one frame: turns the aura, then computes its look for the current mode. A mode that has run
// its length calls SetEffectMode itself, after its last colour has been applied.
bool VisualPlayerModel::Update() {
    VisualCamera::Update();
    ++tick;
    if (SceneNode* aura = Aura()) {
        // The turns are 1, 0.5 and 0.3 degrees a frame; with three different rates the tumbling
        // takes long to repeat.
        aura->RotatePitch(kPi / 180.0f);
        aura->RotateYaw(kPi / 360.0f);
        aura->RotateRoll(kPi / 600.0f);
    }
    ++effectFrame;
    const float dim = StageFadeFactor();
    // An index outside the palette reads its nearest entry.
    const int index = effectColorIndex < 0               ? 0
                      : effectColorIndex >= kPaletteSize ? kPaletteSize - 1
                                                         : effectColorIndex;
    const Color& p = kPalette[index];
    const float f = static_cast<float>(effectFrame);
    switch (effectMode) {
    case 1: {
        // Falls from 44/45 on frame 1 to 0 on frame 45. At frame 9 it is 0.8, which lifts palette
        // entry 1 from (1, 0.5, 0, 0) to (1.8, 1.3, 0.8, 0.8), so the flash starts near white and
        // settles into the palette colour as it fades.
        const float flash = 1.0f - f / kFlashFrames;
        effectColor = Color(p.r + flash, p.g + flash, p.b + flash, p.a + flash);
        ApplyEffectColor(dim);
        if (f >= kFlashFrames)
            SetEffectMode(0);
        break;
    }
    case 2:
        // The scale goes 12.5, 25 and so on up to 125 on frame 10, and the test below then passes
        // the aura on to the hold.
        SetAuraScale(f * kGrowStep);
        effectColor = Color(p.r, p.g, p.b, p.a + 0.6f);
        ApplyEffectColor(dim);
        if (effectFrame > kGrowFrames)
            SetEffectMode(3);
        break;
    // The colour is not computed again here, so a new palette index shows only when the next flash
    // or grow begins; just the stage's dimming is followed.
    case 3:
        ApplyEffectColor(dim);
        break;
    case 4:
        if (SceneNode* aura = Aura())
            aura->SetBreakFactor(f * 0.075f, true);
        effectColor = Color(1.0f, 1.0f, 1.0f, 1.0f - f * 0.05f);
        // Only the fan grows; the model breaks up at its size.
        auraScale *= 1.05f;
        ApplyEffectColor(dim);
        if (effectFrame >= kBreakFrames)
            SetEffectMode(0);
        break;
    default:
        break;
    }
    return true;
}

// Draws whatever nodes are visible at the moment, so callers set visibility and ship opacity
// first. Without a technique the settings keep their defaults.
void VisualPlayerModel::RenderWith(const char* technique) {
    CameraNode* camera = GetOwnCamera();
    if (camera == nullptr)
        return;
    RenderPassSettings settings;
    if (technique != nullptr) {
        settings.effectName = Txt(txt::VisualPlayerModelEffectName);
        settings.techniqueName = technique;
    }
    camera->RenderScene(&settings);
}

// Draws the ship twice: at level 0.25 the first look has opacity 0.75 and the second 0.25. The
// ship is left at the second opacity, so the next drawing has to set its own.
void VisualPlayerModel::CrossFade(const char* from, const char* to, float level) {
    SceneNode* ship = Ship();
    if (ship != nullptr)
        ship->SetColorRGBA(0.0f, 0.0f, 0.0f, 1.0f - level, true);
    RenderWith(from);
    if (ship != nullptr)
        ship->SetColorRGBA(0.0f, 0.0f, 0.0f, level, true);
    RenderWith(to);
}

// Works in passes: the ship in the stage's look, the glow, the aura model, then the fan. A hidden
// visual still returns true, the same result as a full draw.
bool VisualPlayerModel::Draw() {
    if (!visible)
        return true;
    const float k = StageBlendLevel();
    const std::int32_t mode = StageVisualMode();
    SceneNode* ship = Ship();
    SceneNode* aura = Aura();
    const auto shipColour = [ship](float alpha) {
        if (ship != nullptr)
            ship->SetColorRGBA(0.0f, 0.0f, 0.0f, alpha, true);
    };

    // One camera renders both models, so the aura is switched off here to let the ship be drawn
    // with a technique of its own.
    if (ship != nullptr)
        ship->SetVisible(true);
    if (aura != nullptr)
        aura->SetVisible(false);
    switch (mode) {
    case kModePlain:
        // A look the other modes left behind would stay on the plain ship.
        shipColour(1.0f);
        RenderWith(nullptr);
        break;
    case kModeCrossA:
        CrossFade(nullptr, Txt(txt::VisualPlayerModelTechniqueA), k);
        break;
    // Starts from technique A, the look kModeCrossA ends on at level 1, so going from one mode to
    // the next at level 0 shows no jump.
    case kModeCrossB:
        CrossFade(Txt(txt::VisualPlayerModelTechniqueA), Txt(txt::VisualPlayerModelTechniqueB), k);
        break;
    // The ship fades out as the marker fades in; at level 1 the marker has taken its place.
    case kModeTarget:
        shipColour(1.0f - k);
        RenderWith(Txt(txt::VisualPlayerModelTechniqueB));
        DrawMarker(k);
        break;
    default:
        break;
    }
    const GameView* view = GetGameView();
    if (view != nullptr && view->ModelOption() >= kRouteGlow && mode != kModeTarget)
        DrawGlow();

    // An aura scaled to nothing collapses to a point and covers no pixel: most of the time it is
    // not sent at all, which spares a pass over its mesh.
    if (ship != nullptr)
        ship->SetVisible(false);
    if (aura != nullptr)
        aura->SetVisible(true);
    if (aura != nullptr && AuraHasSize(*aura))
        RenderWith(Txt(txt::VisualPlayerModelTechniqueC));
    if (mode == kModeTarget)
        DrawAuraFan(k);
    // The ship node is lent to scripted scenes: it stays visible between draws.
    if (ship != nullptr)
        ship->SetVisible(true);
    return true;
}

void VisualPlayerModel::DrawGlow() {
    if (glowTexture < 0)
        return;
    const GameView* view = GetGameView();
    // The full-glow option disregards the level that FadeGlow moves; other options use it.
    const float g = view != nullptr && view->ModelOption() == kRouteFullGlow ? 1.0f : glowLevel;
    const float alpha = g * (0.8f + 0.1f * std::sin(static_cast<float>(tick) * kPulse));
    const float angle = static_cast<float>(tick) / 135.0f;
    const TextureRegion region(glowTexture);
    // Adds the glow to the picture behind it instead of covering it. The usual blend is set again
    // at the end, outside the test for the batch, so it returns even when there is no batch.
    RenderStates::SetDestBlend(plat::kGlBlendOne);
    if (RefPtr<SpriteBatch> sprites = gGraphicsDevice.GetSpriteBatch(kLayer)) {
        SpriteBatch::DrawSpriteNow(region, screenX, screenY, 0.3f, 0.3f, angle, alpha, kColorWhite, 0.0f);
        SpriteBatch::DrawSpriteNow(region, screenX, screenY, 0.3f, 0.3f, -angle, alpha, kColorWhite, 0.0f);
        sprites->Draw();
        sprites->Clear();
    }
    RenderStates::SetDestBlend(plat::kGlBlendInvSrcAlpha);
}

// Draws an arrowhead pointing right, from 20 units behind the position to 40 ahead, with a small
// square at the position itself. With level 1 and no fade the outline has opacity 0.75 and the
// fill 0.4.
void VisualPlayerModel::DrawMarker(float level) {
    RefPtr<TriangleBatch> triangles = gGraphicsDevice.GetTriangleBatch(kLayer);
    RefPtr<LineBatch> lines = gGraphicsDevice.GetLineBatch(kLayer);
    if (!triangles || !lines)
        return;
    const float x = screenX;
    const float y = screenY;
    const float shown = 1.0f - markerFade;
    const float lineAlpha = shown * level * 0.75f;
    lines->AddLine(x - 20, y - 20, x - 20, y + 20, kMarkerColour, lineAlpha, kMarkerColour, lineAlpha, 0, 0);
    lines->AddLine(x + 40, y, x - 20, y + 20, kMarkerColour, lineAlpha, kMarkerColour, lineAlpha, 0, 0);
    lines->AddLine(x + 40, y, x - 20, y - 20, kMarkerColour, lineAlpha, kMarkerColour, lineAlpha, 0, 0);
    triangles->AddTriangleSolid(x + 40, y, x - 20, y + 20, x - 20, y - 20, kMarkerColour,
                                shown * level * 0.4f);
    // The centre square pulses between 0.5 and 0.9 of the level, and goes out at once when the
    // fade passes 0.1 instead of fading with the outline.
    const float centreAlpha =
        markerFade <= 0.1f ? level * (0.7f + 0.2f * std::sin(static_cast<float>(tick) * kPulse)) : 0.0f;
    triangles->AddRect(x - 2, y - 2, x + 2, y + 2, kWhite, centreAlpha, 0.0f);
    // The fill goes first so that the outline lies over it. Both batches are emptied afterwards,
    // since DrawAuraFan uses the same triangle layer and would draw the marker again.
    triangles->Draw();
    lines->Draw();
    triangles->Clear();
    lines->Clear();
}

// Draws a flat disc behind the name of the aura's size: a scale of 125 gives a radius of 50. In
// the hold, with opacity 0.6 and level 1, its opacity is 0.6 * 0.3 = 0.18.
void VisualPlayerModel::DrawAuraFan(float level) {
    RefPtr<TriangleBatch> triangles = gGraphicsDevice.GetTriangleBatch(kLayer);
    if (!triangles)
        return;
    const float r = auraScale * 0.4f;
    // The mask drops the alpha byte, as opacity is handed over separately.
    const std::uint32_t colour = effectColor.ToArgb() & 0xFFFFFFu;
    const float alpha = level * effectColor.a * 0.3f;
    const auto point = [&](int i, float* px, float* py) {
        const float a = (static_cast<float>(i) / 15.0f + 1.0f) * kPi;
        *px = screenX + std::cos(a) * r;
        *py = screenY + std::sin(a) * r;
    };
    // Starts at 1 because each triangle joins points i - 1 and i to the centre. The angle runs
    // from pi at point 0 to 3 pi at point 30, which is the same place again.
    for (int i = 1; i <= kFanTriangles; ++i) {
        float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        point(i - 1, &x0, &y0);
        point(i, &x1, &y1);
        triangles->AddTriangleSolid(x0, y0, x1, y1, screenX, screenY, colour, alpha);
    }
    triangles->Draw();
    triangles->Clear();
}
