#pragma once
// The aura round the three-form boss: a model of ring, marker and halo groups that follows the
// boss's node exactly, animated by modes, pulses and markers the boss sets, drawn through its own
// effect in the stage camera's view, with 2-D overlays round the boss's place on the field: a disc
// with a binary read-out of its hit points while the stage dims, sparks, a dial of three hatched
// clock hands and an aiming line. Without a target it updates its frame count only and draws
// nothing.
#include "Graphics/RenderLayer.h"
#include "Graphics/TextureRef.h"
#include "Platform/GfxMath.h"
#include "Visual/Stage/TargetAuraControl.h"
#include "Visual/Visual.h"
#include "Visual/VisualScriptLine.h"

#include <array>
#include <cstdint>
#include <vector>

class SceneNode;

class VisualTargetAura : public Visual, public TargetAuraControl {
public:
    static constexpr int kRings = 3;
    static constexpr int kMarkers = 4;
    static constexpr int kHalos = 3;
    static constexpr int kBits = 13;
    static constexpr int kPulseFrames = 45;
    static constexpr RenderLayer kLayer = 88;
    // Sparks move and are sized in units of this many of the stage camera's.
    static constexpr float kSparkUnit = 0.06f;

    struct Spark {
        plat::Vec3 start;
        plat::Vec3 direction;
        float speed = 0.0f;
        float initialSpeed = 0.0f;
        float distance = 0.0f;
        std::int32_t colour = 0;
    };
    // The alphas of the two ring passes; the disc overlay shows while b is below 1.
    struct Dimming {
        float a = 1.0f;
        float b = 1.0f;
    };
    // One chord of a dial hand: its offset from the centre along the hand and its half-length.
    struct Chord {
        std::int32_t index = 0;
        float offset = 0.0f;
        float halfLength = 0.0f;
    };
    // The aiming line's strength, cone half-angle (half-turns) and colour.
    struct AimLook {
        float q = 0.0f;
        float halfAngle = 0.0f;
        std::uint32_t colour = 0;
        float alpha = 0.0f;
    };
    // What one ring pass sends to the effect.
    struct RingValues {
        float alpha = 1.0f;
        float level = 1.0f;
    };

    // The script tokens after the type and the name are not read.
    explicit VisualTargetAura(const VisualScriptLine& tokens);
    // Round a model already loaded (its node id; -1 none), which the aura takes over.
    explicit VisualTargetAura(std::int32_t model);
    ~VisualTargetAura() override;

    bool Update() override;
    bool Draw() override;
    void Reset() override;
    bool Command(const VisualCommand& command) override;

    void SetTarget(AuraTarget* value) override;
    void StartPulse() override;
    void ShowDial(bool shown) override;
    void Freeze() override { frozen = true; }
    void Unfreeze() override { frozen = false; }
    void SetAimLine(float direction, std::int32_t elapsed, std::int32_t total) override;
    void FadeAimLine() override { aimFade = 1; }
    void ShowMarker(std::int32_t index, std::int32_t frames) override;
    void SetMode(std::int32_t mode, std::int32_t frames) override;
    void SetRingLevel(float level) override { ringLevel = level; }
    void EmitSparks(std::int32_t count, std::int32_t kind) override;

    // min(1, frame / frames); 1 for a timer of no frames (or fewer).
    static float Fraction(std::int32_t frame, std::int32_t frames);
    // The pass alphas for the stage's dim mode and level (counters StageVisualMode, StageVisualFade).
    static Dimming DimFor(std::int32_t stageMode, std::int32_t stageFade);
    // The ring pass values of ring index i (threshold 2, 5 or 7) in a mode.
    static RingValues RingFor(std::int32_t mode, std::int32_t threshold, float modeValue, float ringLevel);
    // The image ids of the hit points' 13 bits, least significant first.
    static std::array<std::int32_t, kBits> HitPointImages(std::int32_t hitPoints);
    // Where bit k sits round the centre, in steps of 15 pixels.
    static plat::Vec2 BitPlace(int bit);
    // The chords of a hand of radius r whose chords lie `spacing` apart.
    static std::vector<Chord> HandChords(float radius, float spacing);
    static AimLook AimFor(std::int32_t elapsed, std::int32_t total, std::int32_t fade);
    // The ring a pulse count pulses: 'C' or 'B' and its number 1..3; number 0 for a count beyond them.
    static void PulsedRing(std::int32_t count, char* group, int* number);
    // A direction in half-turns (0 points left) and length as a field offset.
    static plat::Vec2 Polar(float direction, float length);

    AuraTarget* target = nullptr;
    std::int32_t frame = 0;
    std::int32_t pulseCount = 0;
    bool pulseActive = false;
    std::int32_t pulseFrame = 0;
    bool frozen = false;
    float hand1 = 0.0f;
    float hand2 = 0.0f;
    bool dialShown = false;
    float dialSize = 0.0f;
    std::int32_t mode = 0;
    std::int32_t modeFrame = 0;
    std::int32_t modeFrames = 100;
    float modeValue = 0.0f;
    float aimDirection = 0.0f;
    std::int32_t aimElapsed = 0;
    std::int32_t aimTotal = 0;
    std::int32_t aimFade = 0;
    std::int32_t markerIndex = -1;
    std::int32_t markerFrame = 0;
    std::int32_t markerFrames = 100;
    float ringLevel = 1.0f;
    std::vector<Spark> sparks;
    TextureSlot dialEnds = -1;
    TextureSlot dialStrip = -1;

    // The model's node and its groups by node id; -1 where the model or the node is missing.
    std::int32_t modelNode = -1;
    std::array<std::int32_t, kRings> ringA{-1, -1, -1};
    std::array<std::int32_t, kRings> ringB{-1, -1, -1};
    std::array<std::int32_t, kRings> ringC{-1, -1, -1};
    std::array<std::int32_t, kRings> glows{-1, -1, -1};
    std::array<std::int32_t, kMarkers> markers{-1, -1, -1, -1};
    std::array<std::int32_t, kHalos> halos{-1, -1, -1};
    std::int32_t hub = -1;
    std::int32_t markerBase = -1;
    std::int32_t core = -1;

private:
    SceneNode* Node(std::int32_t id) const;
    std::int32_t Find(const char* name) const;
    std::int32_t CounterValue(const char* name) const;
    void Follow();
    void AnimateMode();
    void TurnIdle();
    void AnimateMarkers();
    void AnimatePulse();
    void RenderPass(const char* technique) const;
    void DrawRings(const Dimming& dim) const;
    void DrawDisc(const plat::Vec2& centre, float opacity) const;
    void DrawSparks() const;
    void DrawDial(const plat::Vec2& centre) const;
    void DrawAimLine(const plat::Vec2& centre) const;
};
