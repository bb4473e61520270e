#pragma once
// The replay-selection screen: a menu of up to three items, the stage grid of the loaded replay
// with a pulsing band on the chosen section, the replay's particulars and a help panel. The
// replay scene moves the cursor and loads the replay; the screen reads them every frame.
#include "Graphics/RefPtr.h"
#include "Graphics/TextureRef.h"
#include "Visual/ReplaySceneView.h"
#include "Visual/ReplaySummary.h"
#include "Visual/Visual.h"

#include <cstdint>
#include <string>

class LineBatch;
class SpriteBatch;
class TriangleBatch;
class VisualSystemBG;

class VisualReplaySelect : public Visual {
public:
    using Source = ReplaySceneView;

    static constexpr int kLayer = 40;
    static constexpr int kItems = 3;
    static constexpr int kPanelStyle = 3;
    static constexpr int kOpeningFrames = 55;
    static constexpr std::int32_t kDefaultStartHitPoints = 300000;
    // A score rate B of this value counts as the default whatever the difficulty.
    static constexpr std::int32_t kNeutralRateB = 6666;

    // Reads the program's replay scene.
    VisualReplaySelect();
    // Reads the given source, which must outlive the screen or be replaced first.
    explicit VisualReplaySelect(Source* source);
    ~VisualReplaySelect() override;

    bool Update() override;
    bool Draw() override;
    // Fetches the batches; frame counter and glows back to 0.
    void Reset() override;

    // Whether the replay's run settings differ from the defaults, so that the tall panel is shown.
    bool RunSettingsChanged(const ReplaySummary& replay) const;
    // Alpha of the selection band at a frame count: pulses between 0.05 and 0.35 every 180 frames.
    static float BandAlpha(int frameCounter);

    // Null reads the program's replay scene.
    Source* source = nullptr;
    // A stand-in for the registered backdrop, for tools and tests.
    VisualSystemBG* backdropOverride = nullptr;

    TextureSlot descriptionTexture = -1;
    std::int32_t frameCounter = 0;
    float itemGlow[kItems] = {};

private:
    const Source& Scene() const;
    VisualSystemBG* Backdrop() const;
    void LoadDescriptions();
    void DrawParticulars(VisualSystemBG* backdrop, const ReplaySummary& replay);
    void DrawMenu(VisualSystemBG* backdrop);
    void DrawBatches();
    // One particulars line that ends near x = 210, as its reference text would.
    void DrawRightAligned(const std::string& text, const char* reference, float y, std::uint32_t colour);

    RefPtr<SpriteBatch> sprites_;
    RefPtr<TriangleBatch> triangles_;
    RefPtr<LineBatch> lines_;
    // The scene's replay, described afresh at each draw.
    ReplaySummary replay_;
};
