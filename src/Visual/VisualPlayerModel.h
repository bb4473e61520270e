#pragma once
// The player's ship drawn as a 3-D model on its own camera at the ship's screen position, with its
// aura, glow and targeting marker. The player drives it every frame.
#include "Graphics/Color.h"
#include "Graphics/TextureRef.h"
#include "Platform/GfxMath.h"
#include "Visual/VisualCamera.h"

#include <cstdint>

class SceneNode;

class VisualPlayerModel : public VisualCamera {
public:
    VisualPlayerModel();
    ~VisualPlayerModel() override;

    bool Update() override;
    bool Draw() override;
    void Reset() override;
    // After those of the camera visual: default-light, hide, show.
    bool Command(const VisualCommand& command) override;
    bool OnDeviceReset() override;
    bool OnDeviceLost() override;

    // Bank in units of 3 degrees; the extra rotation (or null) is applied before the current one.
    virtual void SetAttitude(std::int32_t bank, const plat::Quat* extraRotation, float markerFade);
    // Logical screen position; the ship turns to face the camera from there.
    virtual void SetScreenPosition(float x, float y);
    // Uniform scale of the aura model; 0 hides it.
    virtual void SetAuraScale(float scale);
    // Node id of the ship model: the player's hit box and effects are placed at its screen position.
    virtual std::int32_t GetModelNode() const;
    virtual void Show();
    virtual void Hide();
    // Glow brightness up or down by 0.1, within 0..1.
    virtual void FadeGlow(bool up);
    // 0 idle, 1 flash (45 frames), 2 grow (10 frames, then 3), 3 hold, 4 break up (20 frames).
    virtual void SetEffectMode(std::int32_t mode);
    // Index into the effect palette.
    virtual void SetEffectColor(std::int32_t index);

    static constexpr int kPaletteSize = 6;
    static const Color kPalette[kPaletteSize];

    bool visible = true;
    std::int32_t rootNode = -1;
    std::int32_t shipNode = -1;
    std::int32_t auraNode = -1;
    float viewYaw = 0.0f;
    float viewTilt = 0.0f;
    float viewPitch = 0.0f;
    std::int32_t effectMode = 0;
    std::int32_t effectFrame = 0;
    std::int32_t effectColorIndex = 0;
    float screenX = 0.0f;
    float screenY = 0.0f;
    float screenZ = 0.0f;
    Color effectColor{0.0f, 0.0f, 0.0f, 0.0f};
    std::int32_t tick = 0;
    float markerFade = 0.0f;
    float auraScale = 0.0f;
    TextureSlot glowTexture = -1;
    float glowLevel = 0.0f;

private:
    SceneNode* Root() const;
    SceneNode* Ship() const;
    SceneNode* Aura() const;
    // The aura takes the effect colour, its opacity dimmed by `dim`.
    void ApplyEffectColor(float dim);
    // Null: the standard drawing.
    void RenderWith(const char* technique);
    // The ship in one look at 1 - level over the other at level.
    void CrossFade(const char* from, const char* to, float level);
    void DrawGlow();
    void DrawMarker(float level);
    void DrawAuraFan(float level);
};
