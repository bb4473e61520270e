/*
 * Runs a group of effect parts on one shared clock. Start rewinds the clock and the parts, sets
 * the clock's step and activates the visual; Update then feeds the same time to every part until
 * the end time stops it. Draw wraps the parts in two state blocks that cover the same list of
 * states: one holds the values the parts need, the other takes the device's present values
 * beforehand and puts them back. The blocks are made in OnDeviceReset and dropped in OnDeviceLost,
 * so Draw allows for either being null.
 */
#include "Visual/VisualScreenEffects.h"

#include "Data/TextIds.h"
#include "Data/TextTable.h"
#include "Graphics/GraphicsDevice.h"
#include "Platform/GlDevice.h"
#include "Visual/ScreenEffectFlare.h"
#include "Visual/ScreenEffectFlash.h"
#include "Visual/ScreenEffectRays.h"
#include "Visual/ScreenEffectRing.h"

#include <algorithm>
#include <cstdlib>

namespace {

// The states every part draws from; the saved block records the same list to put them back.
RefPtr<StateBlock> RecordEffectStates() {
    plat::GlDevice* d = gGraphicsDevice.GetDevice();
    if (d == nullptr)
        return {};
    using plat::GlRenderState;
    using plat::GlSamplerState;
    using plat::GlStageState;
    // Calls up to EndStateBlock define which states the block covers. A state missing from this
    // list is neither set up nor put back by Draw.
    gGraphicsDevice.BeginStateBlock();
    d->SetRenderState(GlRenderState::DiffuseMaterialSource, plat::kGlMcsColor1);
    d->SetRenderState(GlRenderState::AmbientMaterialSource, plat::kGlMcsMaterial);
    d->SetRenderState(GlRenderState::AlphaTestEnable, 1);
    d->SetRenderState(GlRenderState::AlphaBlendEnable, 1);
    d->SetRenderState(GlRenderState::AlphaFunc, plat::kGlCmpGreaterEqual);
    // With the greater-or-equal test, pixels of alpha below 8 out of 255 are dropped.
    d->SetRenderState(GlRenderState::AlphaRef, 8);
    d->SetRenderState(GlRenderState::ZEnable, 1);
    d->SetRenderState(GlRenderState::Ambient, 0xFFFFFFFFu);
    // Each pixel passes the depth test, and with depth writes off the effect leaves the depth
    // buffer as it was.
    d->SetRenderState(GlRenderState::ZFunc, plat::kGlCmpAlways);
    d->SetRenderState(GlRenderState::SrcBlend, plat::kGlBlendSrcAlpha);
    d->SetRenderState(GlRenderState::DestBlend, plat::kGlBlendInvSrcAlpha);
    d->SetRenderState(GlRenderState::ZWriteEnable, 0);
    d->SetRenderState(GlRenderState::CullMode, plat::kGlCullNone);
    d->SetTextureStageState(0, GlStageState::ColorOp, plat::kGlTopModulate);
    d->SetTextureStageState(0, GlStageState::ColorArg1, plat::kGlTaTexture);
    d->SetTextureStageState(0, GlStageState::ColorArg2, plat::kGlTaCurrent);
    // Alpha comes from the texture alone at this stage; vertex alpha does not enter it.
    d->SetTextureStageState(0, GlStageState::AlphaOp, plat::kGlTopSelectArg1);
    d->SetTextureStageState(0, GlStageState::AlphaArg1, plat::kGlTaTexture);
    d->SetTextureStageState(0, GlStageState::AlphaArg2, plat::kGlTaCurrent);
    d->SetTextureStageState(1, GlStageState::ColorOp, plat::kGlTopDisable);
    d->SetTextureStageState(1, GlStageState::AlphaOp, plat::kGlTopDisable);
    d->SetSamplerState(0, GlSamplerState::MagFilter, plat::kGlFilterLinear);
    d->SetSamplerState(0, GlSamplerState::MinFilter, plat::kGlFilterLinear);
    d->SetSamplerState(0, GlSamplerState::MipFilter, plat::kGlFilterLinear);
    return gGraphicsDevice.EndStateBlock();
}

} // namespace

VisualScreenEffects::VisualScreenEffects() {
    groupMask = kVisualGroupInGame;
    parts.push_back(std::make_unique<ScreenEffectFlash>());
    parts.push_back(std::make_unique<ScreenEffectRing>());
    parts.push_back(std::make_unique<ScreenEffectRays>());
    parts.push_back(std::make_unique<ScreenEffectPart>());
    parts.push_back(std::make_unique<ScreenEffectFlare>());
    // Must follow the push_backs, since it loops over the parts to place them.
    StartAtCenter(0);
}

VisualScreenEffects::~VisualScreenEffects() = default;

bool VisualScreenEffects::Update() {
    if (running == 0)
        return true;
    ++frames_;
    // Parts see the final time, which may lie a little past kEndTime, before the effect stops.
    time = static_cast<float>(frames_) * step;
    for (auto& part : parts)
        part->Update(time);
    if (time >= kEndTime) {
        running = 0;
        Deactivate();
    }
    return true;
}

bool VisualScreenEffects::Draw() {
    if (running == 0)
        return false;
    // Capture refreshes the block with the device's present values, so it has to run before the
    // effect states are applied.
    if (savedStates)
        savedStates->Capture();
    if (effectStates)
        effectStates->Apply();
    for (auto& part : parts)
        part->Draw();
    if (savedStates)
        savedStates->Apply();
    return true;
}

// Left empty, so a Reset does not interrupt a running effect or touch its clock.
void VisualScreenEffects::Reset() {}

bool VisualScreenEffects::OnDeviceReset() {
    bool ok = true;
    // The call stands before "&& ok" so that every part is reset even after an earlier one has
    // failed.
    for (auto& part : parts)
        ok = part->OnDeviceReset() && ok;
    effectStates = RecordEffectStates();
    savedStates = RecordEffectStates();
    return ok;
}

bool VisualScreenEffects::OnDeviceLost() {
    effectStates.Reset();
    savedStates.Reset();
    for (auto& part : parts)
        part->OnDeviceLost();
    return true;
}

bool VisualScreenEffects::Command(const VisualCommand& command) {
    if (Visual::Command(command))
        return true;
    if (command.size() < 2)
        return false;
    if (command[1] == Txt(txt::VisualKeywordShow)) {
        // Text that is not a number reads as 0, which Start raises to 1.
        Start(command.size() >= 3 ? std::atoi(command[2].c_str()) : kCommandFrames, 0);
        return true;
    }
    if (command[1] == Txt(txt::VisualScreenEffectsKeywordStop)) {
        // The clock keeps its value here; the next Start sets it back to 0.
        running = 0;
        return true;
    }
    return false;
}

// Start puts the parts back at the screen's centre, so a caller wanting another point has to call
// this after Start. Only x and y are scaled to the back buffer; z passes through as given.
void VisualScreenEffects::SetCenter(const float* position) {
    float sx = 1.0f;
    float sy = 1.0f;
    gGraphicsDevice.GetScreenScale(sx, sy);
    const float at[3] = {position[0] * sx, position[1] * sy, position[2]};
    for (auto& part : parts)
        for (int i = 0; i < 3; ++i)
            part->centre[i] = at[i];
}

void VisualScreenEffects::Start(std::int32_t frames, std::uint8_t shortForm) {
    StartAtCenter(shortForm);
    // Comes after StartAtCenter, which clears the flag. With 720 frames the step is 1 / 1200, so
    // the end time of 0.95 is reached after about 1140 updates.
    running = 1;
    // A count of 0 or below (a script's mistake) would never end or never begin.
    step = 1.0f / (static_cast<float>(std::max(frames, 1)) * 1.6666666f);
    Activate();
}

void VisualScreenEffects::StartAtCenter(std::uint8_t shortForm) {
    const float centre[3] = {static_cast<float>(gGraphicsDevice.GetBackBufferWidth() / 2),
                             static_cast<float>(gGraphicsDevice.GetBackBufferHeight() / 2), 0.0f};
    for (auto& part : parts)
        part->Start(centre, shortForm);
    time = 0.0f;
    running = 0;
    frames_ = 0;
}
