#pragma once
// The ending screen: programme A (expanding textured tubes behind four title cards) for the first
// ending, programme B (six timed pages) for the second; both under a letterbox with a credits line
// scrolling through the bottom bar. The ending scene reads IsFinished to leave.
#include "Graphics/TextureRef.h"
#include "Platform/GfxMath.h"
#include "Visual/Visual.h"

#include <cstdint>
#include <string>
#include <vector>

class CameraNode;
class MeshNode;
class SceneNode;
class TweakTable;

// One line of the credits file.
struct EndingCredit {
    int x = 0;
    int y = 0;
    // Non-zero: drawn large and white.
    int highlight = 0;
    std::string text;
};

struct EndingTube {
    float width;
    int columns;
    float uRepeat;
    float radius;
    int rows;
    float vRepeat;
    // Which of the mesh's two textured materials the tube's triangles use.
    int material;
    // Degrees per frame at speed 1.
    float spin;
    float scroll;
};

struct EndingSpark {
    int age = 0;
    plat::Vec3 position{0.0f, 0.0f, 0.0f};
    plat::Vec3 velocity{0.0f, 0.0f, 0.0f};
    float length = 1.0f;
    float width = 1.0f;
    float fade = 1.0f;
};

class VisualEnding : public Visual {
public:
    static constexpr int kTubes = 4;
    static constexpr float kFinishTime = 5670.0f;
    static constexpr float kPageLength = 900.0f;
    static constexpr int kLastPage = 5;
    static constexpr int kTypedLines = 5;

    VisualEnding();
    ~VisualEnding() override;

    bool Update() override;
    bool Draw() override;
    void Reset() override;
    bool OnDeviceReset() override { return true; }
    bool OnDeviceLost() override { return true; }

    // 1.0 normal, 3.0 fast.
    virtual void SetSpeed(float rate);
    // True once the programme time has passed the end.
    virtual bool IsFinished() const;

    // The credits-file rules: "#" lines are comments, fields are the non-empty runs between
    // commas, four fields make a credit; false for any other line.
    static bool ParseCreditLine(const char* line, EndingCredit& out);
    // Programme-B page for a programme time: -1 up to 100, then one per 900 units, at most 5.
    static int PageForTime(float time);
    // Programme-B steps per frame: the smallest whole number not below speed x 20/19.
    static int StepsPerFrame(float speed);
    // Steps a programme-B phase lasts; 0 for phases that last until the next page.
    static int PhaseDuration(int phase);
    // Programme-A title card shown at a time (-1 before the first) and its opacity.
    static int CardAt(float time, float* opacity);
    // Steps over which the gauge of a page-2 block fills; 0 outside phases 5..11.
    static int GaugeDuration(int phase);
    // Vertex alpha of a tube of this radius: 0.5, fading out above 3.0 and in below 1.5.
    static float TubeAlpha(float radius);
    // Characters of each typed line shown after `steps` steps of typing.
    static std::vector<int> TypedLengths(const std::vector<std::string>& lines, int steps);

    bool SecondProgramme() const { return endingKind != nullptr && *endingKind; }

    // Where the ending scene keeps its ending kind (true: programme B); null reads as programme A.
    const bool* endingKind = nullptr;
    // Chooses the pictures with words; the ending scene writes it before each reset.
    bool english = true;

    int camera = -1;
    float time = 0.0f;
    bool timePaused = false;
    float speed = 1.0f;
    std::vector<EndingCredit> credits;
    TextureSlot cardImage = -1;
    TextureSlot atlasImage = -1;
    TextureSlot pageImage = -1;
    TextureSlot spriteImage = -1;
    TextureSlot sparkImage = -1;
    std::vector<EndingSpark> sparks;
    int tubeNodes[kTubes] = {-1, -1, -1, -1};
    EndingTube tubes[kTubes];
    float tubeScroll[kTubes] = {};
    int pageModel = -1;
    int pageFigure = -1;
    int pageScene = -1;
    int phase = 1;
    int phaseFrames = 0;
    int pageFrames = 0;
    int page = -1;

private:
    void UpdateProgrammeA();
    void UpdateProgrammeB();
    void StepProgrammeB();
    void EnterPage(int newPage);
    void UpdateSparks();
    void RewriteTube(int i);
    void BuildTube(int i);
    void ReleaseImages();
    bool ReadCredits();
    void DrawProgrammeA();
    void DrawProgrammeB();
    void DrawPage(int which, float opacity);
    void DrawPage0(float opacity);
    void DrawPage1(float opacity);
    void DrawPage2(float opacity);
    void DrawPage3(float opacity);
    void DrawPage4(float opacity);
    void DrawStrips();
    void DrawLetterboxAndCredits();
    // Renders the own camera with only `node` (and its subtree) shown; -1 shows the tubes.
    void RenderOnly(int node, const plat::Vec3* lightDirection);
    void StartEndingModelFade(bool rising);
    void LoadTypedLines();

    std::vector<std::string> typedLines_;
    bool typedLinesLoaded_ = false;
};
