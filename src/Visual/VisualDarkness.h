#pragma once
// The darkness layer of the stages that use it: a persistent 160 x 120 mask over the screen (one
// cell per 4 x 4 pixels, 0 no darkness .. 255 full) that lights clear and darkness sources fill,
// drawn over the picture by its effect at a strength that pulses and follows the difficulty. Game
// objects add this frame's lights; the player clears them each frame.
#include "Graphics/TextureRef.h"
#include "Platform/GlTypes.h"
#include "Visual/VisualCamera.h"
#include "Visual/VisualScriptLine.h"

#include <cstdint>
#include <vector>

struct DarknessLight {
    // Logical screen pixels.
    float x = 0.0f;
    float y = 0.0f;
    float radius = 0.0f;
    // 0 clears darkness, 1 spreads it.
    std::uint8_t spreadsDarkness = 0;
};

class VisualDarkness : public VisualCamera {
public:
    static constexpr int kMaskColumns = 160;
    static constexpr int kMaskRows = 120;
    // The powers of two above the mask's size.
    static constexpr int kTextureWidth = 256;
    static constexpr int kTextureHeight = 128;
    static constexpr float kPlayerLightRadius = 80.0f;
    // Frames of one pulse of the strength.
    static constexpr int kPulseFrames = 300;

    explicit VisualDarkness(const VisualScriptLine& tokens);
    ~VisualDarkness() override;

    // Follows the camera, stamps this frame's lights and the player's, runs the fade.
    bool Update() override;
    bool Draw() override;
    // No darkness on the mask, no fade.
    void Reset() override;
    bool Command(const VisualCommand& command) override;

    void ClearLights();
    void AddLight(float x, float y, float radius, std::uint8_t spreadsDarkness);
    // The darkness fades out over the frames and stays off until a reset; 0 or less starts nothing.
    void SetFade(std::int32_t frames);

    // The strength at a difficulty (0..3; others read as the nearest) and frame, before the fade.
    static float Level(std::int32_t difficulty, std::int32_t frame);
    // Paints one light into a mask of kMaskColumns x kMaskRows cells, clipped to it.
    static void Stamp(std::uint8_t* mask, const DarknessLight& light);
    // Writes mask values into the alpha of `count` texels of a row of a texture of the format.
    static void WriteAlpha(plat::GlFormat format, const std::uint8_t* values, int count, std::uint8_t* row);

    std::vector<std::uint8_t> mask;
    TextureSlot maskTexture = -1;
    std::int32_t frame = 0;
    float fade = 1.0f;
    std::int32_t fadeFrames = 0;
    std::int32_t fadeLeft = 0;
    std::vector<DarknessLight> lights;

private:
    bool UploadMask();
    void DrawOverlay(float amount);
    void DrawDiscs(float amount);
};
