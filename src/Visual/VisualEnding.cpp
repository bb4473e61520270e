/*
 * Runs a timed closing sequence in one of two programmes, and SecondProgramme() decides on every
 * Update and Draw which one. The first shows turning textured tubes with title cards over them;
 * the second steps through illustrated pages. Both advance the shared time value, from which
 * cards, pages, strips and credits are placed, so moving time moves them together. The second also
 * counts whole steps in phaseFrames and pageFrames, which drive the animation inside a page. Tubes
 * and page objects hang under one camera, so each render first picks which of them are visible.
 * Reset must run before images or credits can appear.
 */
#include "Visual/VisualEnding.h"

#include "Data/PackArchiveSet.h"
#include "Data/PackFileSystem.h"
#include "Data/RandomGenerator.h"
#include "Data/TextIds.h"
#include "Data/TextTable.h"
#include "Data/TweakTables.h"
#include "Graphics/BatchVertex.h"
#include "Graphics/CameraNode.h"
#include "Graphics/FontSet.h"
#include "Graphics/ReadableText.h"
#include "Graphics/GraphicsDevice.h"
#include "Graphics/RenderStates.h"
#include "Graphics/LineBatch.h"
#include "Graphics/MeshNode.h"
#include "Graphics/PolygonBatch.h"
#include "Graphics/RenderPassSettings.h"
#include "Graphics/SpriteBatch.h"
#include "Graphics/TriangleBatch.h"
#include "Platform/GlDevice.h"
#include "Visual/VisualManager.h"
#include "Visual/VisualModel.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Turns the tube spin, given in degrees, into radians, and spaces the tube vertices around the
// circle.
constexpr float kPi = 3.14159265358979f;
constexpr float kFirstPageTime = 100.0f;
constexpr float kCardStart = 400.0f;
constexpr float kCardLength = 1450.0f;
constexpr int kLastCard = 3;
constexpr float kCreditsStart = 900.0f;
constexpr float kCreditsStop = 5070.0f;
constexpr int kCreditFont = 6;
constexpr int kTypedFont = 3;
// Small, so that the last card's caption stays clear of the bottom bar drawn over it.
constexpr int kCaptionFont = 4;
// Private layers, drawn and cleared within Draw.
constexpr RenderLayer kSpriteLayer = 40;
constexpr RenderLayer kPolygonLayer = 41;
const plat::Vec3 kObjectPosition{0.0f, 0.0f, 90.0f};
// The closing scene is made at the model visuals' scale, which puts it behind the glow.
constexpr float kSceneScale = 25.0f;

// Starting values, copied into the member array by the constructor. The copies change afterwards,
// since the radius grows and wraps in UpdateProgrammeA; Reset does not copy the table again.
const EndingTube kTubeParameters[VisualEnding::kTubes] = {
    {5.0f, 3, 10.0f, 3.0f, 30, 10.0f, 0, 0.3f, 0.003f},
    {5.0f, 3, 10.0f, 2.5f, 30, 10.0f, 1, -0.1f, 0.008f},
    {5.0f, 3, 10.0f, 2.0f, 30, 10.0f, 0, -0.15f, -0.005f},
    {5.0f, 3, 10.0f, 1.5f, 30, 10.0f, 1, 0.15f, -0.007f},
};

// Phases 1..18; 0 lasts until the next page.
const int kPhaseDurations[19] = {0, 0, 500, 150, 0, 500, 70, 150, 60, 70, 220, 90, 0, 500, 220, 220, 0, 0, 0};
// Entries belong to phases 5 to 11. Each is shorter than the phase itself, such as 60 of the 70
// frames in phase 6, so a gauge is full before the next block appears.
const int kGaugeDurations[7] = {100, 60, 60, 40, 60, 180, 80};

// Atlas cells (texels): page-0 title, page-1 bar, page-2 block frame and gauge fill.
constexpr float kTitleCell[4] = {0, 0, 288, 340};
constexpr float kBarCell[4] = {0, 352, 480, 392};
constexpr float kBlockCell[4] = {304, 0, 404, 50};
constexpr float kGaugeCell[4] = {304, 64, 384, 72};
// Page-image cells: the two captions of page 3; the strips use rows 0..191.
constexpr float kCaptionCells[2][4] = {{0, 256, 560, 288}, {0, 320, 560, 352}};
// Top and bottom texel rows in an image taken as 512 high; DrawStrips halves the height, so 64
// rows cover 32 screen units. The third strip therefore spans 388 to 420 and ends exactly where
// the lower bar begins.
constexpr float kStripRows[3][2] = {{0, 64}, {64, 128}, {128, 192}};
constexpr float kStripY[3] = {64, 92, 388};
constexpr float kStripOpacity[3] = {0.35f, 0.2f, 0.35f};

float Clamp01(float v) {
    return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
}

plat::GlDevice* Device() {
    return gGraphicsDevice.GetDevice();
}

// Changes just the destination blend factor, and it stays changed for later draws. A caller that
// turns it on has to turn it off again, as DrawProgrammeA does around its card.
void SetAdditive(bool on) {
    if (plat::GlDevice* d = Device())
        d->SetRenderState(plat::GlRenderState::DestBlend, on ? plat::kGlBlendOne : plat::kGlBlendInvSrcAlpha);
}

void SetDepthTest(bool on) {
    if (plat::GlDevice* d = Device())
        d->SetRenderState(plat::GlRenderState::ZEnable, on ? 1u : 0u);
}

// A negative slot means the image is not loaded, so callers may pass one without checking. The
// position is the cell's top left corner, because the origin is passed as zero.
void DrawCell(TextureSlot slot, const float cell[4], float x, float y, float sx, float sy, float alpha,
              const Color& tint = kColorWhite) {
    if (slot < 0 || alpha <= 0.0f)
        return;
    // The cell's right and bottom are exclusive; the batch takes one off them.
    SpriteBatch::DrawSpriteRectNow(slot, cell[0], cell[2] + 1.0f, cell[1], cell[3] + 1.0f, x, y, sx, sy, 0.0f,
                                   0.0f, 0.0f, alpha, tint, 0.0f);
}

// Covers the whole 640 by 480 screen. The depth test is off while filling, so nothing already in
// the depth buffer can cut holes in the colour; it is left on afterwards, whatever it was before.
void FillScreen(uint32_t rgb, float alpha) {
    if (alpha <= 0.0f)
        return;
    SetDepthTest(false);
    TriangleBatch::FillRectNow(0.0f, 0.0f, 640.0f, 480.0f, rgb, Clamp01(alpha), 0.0f);
    SetDepthTest(true);
}

// Queues text into the private sprite layer and draws it at once, so it stays in drawing order.
void DrawText(float x, float y, const char* text, int font, float scale, float alpha, uint32_t rgb) {
    if (alpha <= 0.0f || text == nullptr || *text == '\0')
        return;
    RefPtr<SpriteBatch> batch = gGraphicsDevice.GetSpriteBatch(kSpriteLayer);
    if (!batch)
        return;
    gFontSet.DrawText(batch.Get(), x, y, text, font, scale, scale, 0.0f, alpha, rgb, 10000.0f, 10000.0f);
    batch->Draw();
    // The same layer also carries the credits later in the frame. Text left in the batch would be
    // drawn a second time with them.
    batch->Clear();
}

} // namespace

// The camera has to exist before the tubes and page objects, since they are parented to it. Page
// objects start hidden at time 0, and RenderOnly shows them when their page is drawn. A model that
// failed to load is skipped here and by the drawing code.
VisualEnding::VisualEnding() {
    for (int i = 0; i < kTubes; ++i)
        tubes[i] = kTubeParameters[i];
    camera = gGraphicsDevice.CreateCamera();
    cameraIndex = camera;
    for (int i = 0; i < kTubes; ++i)
        BuildTube(i);
    const char* folder = Txt(txt::VisualEndingModelFolder);
    pageModel = gGraphicsDevice.LoadModel(Txt(txt::VisualEndingPageModel), folder);
    pageFigure = gGraphicsDevice.LoadModel(Txt(txt::VisualEndingPageFigure), folder);
    pageScene = gGraphicsDevice.LoadModel(Txt(txt::VisualEndingPageScene), folder);
    CameraNode* own = gGraphicsDevice.GetCamera(camera);
    for (int id : {pageModel, pageFigure, pageScene}) {
        if (SceneNode* node = gGraphicsDevice.GetNode(id)) {
            node->SetTime(0.0f);
            node->SetVisible(false);
            if (own != nullptr)
                node->SetParent(own, false);
        }
    }
    // The model and the figure stand in front of the camera; the closing scene surrounds it.
    for (int id : {pageModel, pageFigure})
        if (SceneNode* node = gGraphicsDevice.GetNode(id))
            node->SetPosition(kObjectPosition);
    if (SceneNode* node = gGraphicsDevice.GetNode(pageScene))
        node->SetUniformScale(kSceneScale);
}

VisualEnding::~VisualEnding() {
    ReleaseImages();
    sparks.clear();
    credits.clear();
    // The tubes and page objects hang under the camera and go with it.
    if (CameraNode* own = gGraphicsDevice.GetCamera(camera))
        gGraphicsDevice.DestroyNodeTree(own);
}

// Builds an open cylinder along the x axis, centred on zero. There is one more ring and one more
// column of vertices than quads: the last ring lies on the first but carries the full v repeat, so
// the texture closes without running backwards.
void VisualEnding::BuildTube(int i) {
    const int id = gGraphicsDevice.CreateMeshNode();
    tubeNodes[i] = id;
    MeshNode* mesh = QueryMeshNode(gGraphicsDevice.GetNode(id));
    if (mesh == nullptr)
        return;
    const EndingTube& t = tubes[i];
    mesh->AddTexturedMaterial(Txt(txt::VisualEndingTubeTexture0));
    mesh->AddTexturedMaterial(Txt(txt::VisualEndingTubeTexture1));
    for (int r = 0; r <= t.rows; ++r) {
        for (int c = 0; c <= t.columns; ++c) {
            const float angle = static_cast<float>(r) / static_cast<float>(t.rows) * 2.0f * kPi;
            mesh->AddVertex((static_cast<float>(c) / static_cast<float>(t.columns) - 0.5f) * t.width,
                            std::cos(angle) * t.radius, std::sin(angle) * t.radius, 0xFFFFFF, 0.5f,
                            static_cast<float>(c) * t.uRepeat / static_cast<float>(t.columns),
                            static_cast<float>(r) * t.vRepeat / static_cast<float>(t.rows));
        }
    }
    for (int r = 0; r < t.rows; ++r) {
        for (int c = 0; c < t.columns; ++c) {
            // Index of the quad's first corner in row-by-row order. With 3 columns, r = 1 and c =
            // 2 give k = 6, and the quad's corners are 6, 7, 10 and 11.
            const int k = r * (t.columns + 1) + c;
            mesh->AddTriangle(k, k + 1, k + t.columns + 1, t.material);
            mesh->AddTriangle(k + 1, k + t.columns + 2, k + t.columns + 1, t.material);
        }
    }
    if (CameraNode* own = gGraphicsDevice.GetCamera(camera))
        mesh->SetParent(own, false);
}

// Writes the current radius, opacity and texture scroll into the existing vertices. The loops must
// visit rows and columns in the same order as BuildTube, because the running index is the sole
// link to the triangles made there.
void VisualEnding::RewriteTube(int i) {
    MeshNode* mesh = QueryMeshNode(gGraphicsDevice.GetNode(tubeNodes[i]));
    if (mesh == nullptr)
        return;
    const EndingTube& t = tubes[i];
    const float alpha = TubeAlpha(t.radius);
    int index = 0;
    for (int r = 0; r <= t.rows; ++r) {
        for (int c = 0; c <= t.columns; ++c) {
            const float angle = static_cast<float>(r) / static_cast<float>(t.rows) * 2.0f * kPi;
            mesh->SetVertex(index++, (static_cast<float>(c) / static_cast<float>(t.columns) - 0.5f) * t.width,
                            std::cos(angle) * t.radius, std::sin(angle) * t.radius, 0xFFFFFF, alpha,
                            static_cast<float>(c) * t.uRepeat / static_cast<float>(t.columns),
                            static_cast<float>(r) * t.vRepeat / static_cast<float>(t.rows) + tubeScroll[i]);
        }
    }
}

// Can be called repeatedly: a released slot becomes -1 and is skipped next time. The drawing code
// reads -1 as no image and leaves that part out.
void VisualEnding::ReleaseImages() {
    for (TextureSlot* slot : {&cardImage, &atlasImage, &pageImage, &spriteImage, &sparkImage}) {
        if (*slot >= 0)
            gGraphicsDevice.ReleaseTexture(*slot);
        *slot = -1;
    }
}

// Expects x, y, text and highlight separated by commas, as in "120,10,Name,1". Lines starting with
// # and lines with fewer than four fields are refused with out untouched; fields after the fourth
// are ignored.
bool VisualEnding::ParseCreditLine(const char* line, EndingCredit& out) {
    if (line == nullptr || line[0] == '#')
        return false;
    std::string text(line);
    text = text.substr(0, text.find('\r'));
    text = text.substr(0, text.find('\n'));
    std::vector<std::string> fields;
    size_t start = 0;
    while (start <= text.size()) {
        const size_t comma = text.find(',', start);
        const size_t end = comma == std::string::npos ? text.size() : comma;
        // Empty fields are dropped rather than kept, so later ones move up: "10,,Name,1" yields
        // three fields and is refused. The text itself cannot contain a comma.
        if (end > start)
            fields.push_back(text.substr(start, end - start));
        if (comma == std::string::npos)
            break;
        start = comma + 1;
    }
    if (fields.size() < 4)
        return false;
    // Text that is not a number reads as 0, so a malformed coordinate places the credit at 0
    // instead of rejecting the line.
    out.x = std::atoi(fields[0].c_str());
    out.y = std::atoi(fields[1].c_str());
    out.text = fields[2];
    out.highlight = std::atoi(fields[3].c_str());
    return true;
}

// Appends to the list, so the caller has to empty it first. False means the file could not be
// opened; a file without usable lines still counts as read.
bool VisualEnding::ReadCredits() {
    PackFile* file = pack_open_data(Txt(txt::VisualEndingCreditsFile));
    if (file == nullptr)
        return false;
    char buffer[256];
    while (pack_gets(buffer, sizeof buffer, file) != 0) {
        EndingCredit credit;
        if (ParseCreditLine(buffer, credit))
            credits.push_back(credit);
    }
    pack_close(file);
    return true;
}

// Puts the clock, phase and page back to the start and reloads the images, releasing the old ones
// first so that a repeated call does not hold them twice. Page -1 makes the first page change call
// EnterPage.
void VisualEnding::Reset() {
    time = 0.0f;
    timePaused = false;
    speed = 1.0f;
    phase = 1;
    phaseFrames = 0;
    pageFrames = 0;
    page = -1;
    sparks.clear();
    credits.clear();
    ReleaseImages();
    // Without the credits file no images are loaded either. The slots stay -1, and the sequence
    // then runs without its image parts.
    if (!ReadCredits())
        return;
    cardImage = gGraphicsDevice.LoadTexture(
        Txt(english ? txt::VisualEndingCardsEn : txt::VisualEndingCardsJa), false);
    atlasImage = gGraphicsDevice.LoadTexture(Txt(txt::VisualEndingAtlas), false);
    pageImage = gGraphicsDevice.LoadTexture(
        Txt(english ? txt::VisualEndingPagesEn : txt::VisualEndingPagesJa), false);
    spriteImage = gGraphicsDevice.LoadTexture(Txt(txt::VisualEndingSprite), false);
    sparkImage = gGraphicsDevice.LoadTexture(Txt(txt::VisualEndingSpark), false);
}

void VisualEnding::SetSpeed(float rate) {
    speed = rate;
}

bool VisualEnding::IsFinished() const {
    return time > kFinishTime;
}

// Gives -1 up to and including time 100, and also for a NaN, which fails the comparison. Later
// times are cut down to a whole page, and the last page holds however far time runs on.
int VisualEnding::PageForTime(float t) {
    if (!(t > kFirstPageTime))
        return -1;
    const int p = static_cast<int>((t - kFirstPageTime) / kPageLength);
    return std::min(p, kLastPage);
}

// Rounds up, so any positive rate gives at least one step: rate 1 gives 20/19, about 1.05, and
// therefore 2 steps. Zero, negative and NaN rates give none, which also holds back page changes.
int VisualEnding::StepsPerFrame(float rate) {
    if (!(rate > 0.0f))
        return 0;
    return static_cast<int>(std::ceil(static_cast<double>(rate) * 20.0 / 19.0));
}

// Fades a tube at both ends of its radius range: 0 at 1.25, rising to 0.5 at 1.5, level to 3.0,
// and back to 0 at 3.25. The jump from 3.25 to 1.25 in UpdateProgrammeA thus happens while the
// tube is invisible.
float VisualEnding::TubeAlpha(float radius) {
    float alpha = 0.5f;
    if (radius > 3.0f)
        alpha = (3.25f - radius) * 2.0f;
    else if (radius < 1.5f)
        alpha = (radius - 1.25f) * alpha * 4.0f;
    return alpha;
}

// Zero means the phase has no end of its own and waits for EnterPage. Numbers outside the table
// are treated the same way.
int VisualEnding::PhaseDuration(int p) {
    return p >= 1 && p <= 18 ? kPhaseDurations[p] : 0;
}

int VisualEnding::GaugeDuration(int p) {
    return p >= 5 && p <= 11 ? kGaugeDurations[p - 5] : 0;
}

// Returns the card for a time, or -1 before 400, and writes its opacity if a pointer is given.
// Once past the start, the last card is kept for good.
int VisualEnding::CardAt(float t, float* opacity) {
    if (opacity != nullptr)
        *opacity = 0.0f;
    if (t < kCardStart)
        return -1;
    const int card = std::min(static_cast<int>((t - kCardStart) / kCardLength), kLastCard);
    // Position within the card, 0 to 1, though the last card runs past 1. Opacity rises from 0.05
    // to 0.25, holds until 0.75 and is gone by 0.95. At time 617.5, h is 0.15, g is 0.35 and the
    // opacity 0.5.
    const float h = (t - kCardStart - static_cast<float>(card) * kCardLength) / kCardLength;
    const float g = std::fabs(0.5f - h);
    float e = 1.0f;
    if (g > 0.45f)
        e = 0.0f;
    else if (g >= 0.25f)
        e = 1.0f - (g - 0.25f) * 5.0f;
    // Past its middle the last card no longer fades; from time 5475 it stays at full opacity.
    if (card == kLastCard && h > 0.5f)
        e = 1.0f;
    if (opacity != nullptr)
        *opacity = e;
    return card;
}

// Shares one typing budget of 1.25 bytes per step among the lines in order, so a line starts when
// the one before is complete. After 16 steps the budget is 20: lines of 12 and 15 show 12 and 8.
// Once the budget is negative, lines show 0. The result has one entry per line, which DrawPage1
// relies on when indexing.
std::vector<int> VisualEnding::TypedLengths(const std::vector<std::string>& lines, int steps) {
    std::vector<int> shown;
    float reveal = static_cast<float>(steps) * 1.25f;
    for (const std::string& line : lines) {
        const float length = static_cast<float>(line.size());
        const float n = std::max(0.0f, std::min(reveal, length));
        shown.push_back(static_cast<int>(n));
        reveal -= length;
    }
    return shown;
}

bool VisualEnding::Update() {
    if (SecondProgramme())
        UpdateProgrammeB();
    else
        UpdateProgrammeA();
    return true;
}

void VisualEnding::UpdateProgrammeA() {
    // Pausing stops just the clock, and with it cards and credits; the tubes go on turning and
    // growing.
    if (!timePaused)
        time += speed * 1.47f;
    for (int i = 0; i < kTubes; ++i) {
        EndingTube& t = tubes[i];
        if (SceneNode* node = gGraphicsDevice.GetNode(tubeNodes[i]))
            node->RotatePitch(t.spin * speed * kPi / 180.0f);
        tubeScroll[i] += t.scroll * speed;
        t.radius += 0.002f * speed;
        // Subtracting the range instead of setting 1.25 keeps any overshoot, so the spacing
        // between tubes does not drift. At speed 1 a full pass takes 1000 updates.
        if (t.radius >= 3.25f)
            t.radius -= 2.0f;
        RewriteTube(i);
    }
}

void VisualEnding::UpdateProgrammeB() {
    if (!timePaused)
        time += speed * 0.73f;
    // Animation advances in whole steps while time moves by a fraction, so the counters stay
    // integers at any speed. Phases continue during a pause; page changes do not, as they follow
    // time.
    const int steps = StepsPerFrame(speed);
    for (int i = 0; i < steps; ++i)
        StepProgrammeB();
}

// The phase moves on by its own duration first, then the page check may override it. A page change
// therefore wins over a phase that ends in the same step.
void VisualEnding::StepProgrammeB() {
    ++phaseFrames;
    ++pageFrames;
    if (SceneNode* model = gGraphicsDevice.GetNode(pageModel))
        if (SceneNode* turner = model->FindByName(Txt(txt::VisualEndingPageModelTurner)))
            turner->RotateYaw(-0.0004f);

    const int duration = PhaseDuration(phase);
    if (duration > 0 && phaseFrames >= duration) {
        // Phase 16 animates the figure from pageFrames, so the count has to begin at zero as that
        // phase starts.
        if (phase == 15)
            pageFrames = 0;
        ++phase;
        phaseFrames = 0;
    }

    if (phase >= 14)
        UpdateSparks();

    const int newPage = PageForTime(time);
    if (newPage != page)
        EnterPage(newPage);
}

// Existing sparks are aged before new ones are added, so a new spark is first drawn at age 0 on
// its emitter. With one spark per emitter in a step and removal after age 15, the list holds at
// most 32.
void VisualEnding::UpdateSparks() {
    for (EndingSpark& s : sparks) {
        ++s.age;
        s.position.x += s.velocity.x;
        s.position.y += s.velocity.y;
        s.position.z += s.velocity.z;
        // From the second step on a spark dims while growing longer and thinner. By age 15 the
        // fade has been multiplied by 0.9 fourteen times, leaving about 23 percent.
        if (s.age >= 2) {
            s.fade *= 0.9f;
            s.length *= 1.025f;
            s.width *= 0.975f;
        }
    }
    sparks.erase(
        std::remove_if(sparks.begin(), sparks.end(), [](const EndingSpark& s) { return s.age > 15; }),
        sparks.end());

    SceneNode* figure = gGraphicsDevice.GetNode(pageFigure);
    if (figure == nullptr)
        return;
    const float scale = figure->GetScale().x;
    for (TextId name : {txt::VisualEndingFigureEmitter0, txt::VisualEndingFigureEmitter1}) {
        SceneNode* emitter = figure->FindByName(Txt(name));
        if (emitter == nullptr || emitter->GetParent() == nullptr)
            continue;
        float hx = 0, hy = 0, hz = 0, tx = 0, ty = 0, tz = 0;
        emitter->GetWorldPosition(&hx, &hy, &hz);
        emitter->GetParent()->GetWorldPosition(&tx, &ty, &tz);
        EndingSpark s;
        s.position = {hx, hy, hz};
        // The spark flies away from the emitter's parent, along the line from parent to emitter. A
        // longer arm or a larger figure gives more speed, and each axis varies by up to a tenth on
        // its own.
        s.velocity.x = (hx - tx) * 0.065f * scale * gEffectRandom.NextFloat(0.9f, 1.1f);
        s.velocity.y = (hy - ty) * 0.065f * scale * gEffectRandom.NextFloat(0.9f, 1.1f);
        s.velocity.z = (hz - tz) * 0.065f * scale * gEffectRandom.NextFloat(0.9f, 1.1f);
        sparks.push_back(s);
    }
}

// Sets the first phase of the page; the phases after it follow by duration in StepProgrammeB.
// Pages 1 to 4 leave pageFrames running, so the page that is fading out keeps moving smoothly.
void VisualEnding::EnterPage(int newPage) {
    page = newPage;
    switch (newPage) {
    case 0:
        phase = 1;
        pageFrames = 0;
        break;
    case 1:
        phase = 2;
        break;
    case 2:
        phase = 5;
        break;
    case 3:
        phase = 13;
        break;
    case 4:
        phase = 17;
        if (Visual* model = gVisualManager.Find(Txt(txt::VisualNameEndingModel))) {
            model->Activate();
            model->Reset();
        }
        StartEndingModelFade(true);
        break;
    case 5:
        phase = 18;
        // Must happen before phaseFrames is cleared below. DrawPage4 reads phaseFrames in phase 17
        // and pageFrames afterwards, so this handover lets the scene go on from the same point: at
        // 700 frames it continues from time 1.4.
        pageFrames = phaseFrames;
        StartEndingModelFade(false);
        break;
    default:
        break;
    }
    phaseFrames = 0;
}

void VisualEnding::StartEndingModelFade(bool rising) {
    // The cast of a null or differently typed visual gives null, so without the model the fade is
    // left out.
    if (auto* model = dynamic_cast<VisualModel*>(gVisualManager.Find(Txt(txt::VisualNameEndingModel))))
        model->StartFade(rising, 300);
}

// Loads on first use and just once; the flag is set first, so a missing table is not looked up
// again on each frame. Missing text becomes empty lines, keeping the count at kTypedLines.
void VisualEnding::LoadTypedLines() {
    if (typedLinesLoaded_)
        return;
    typedLinesLoaded_ = true;
    // The table is looked up by this source file's path, so moving or renaming the file can change
    // which table is found.
    const TweakTable* table = gTweakTables.ForSourceFile(__FILE__);
    for (int i = 0; i < kTypedLines; ++i) {
        char key[32];
        // The format comes from the text table and has to contain exactly one integer conversion,
        // for the line number.
        std::snprintf(key, sizeof key, Txt(txt::VisualEndingTypedLineKey), i);
        typedLines_.push_back(table != nullptr ? table->GetString(key) : std::string());
    }
}

bool VisualEnding::Draw() {
    if (SecondProgramme())
        DrawProgrammeB();
    else
        DrawProgrammeA();
    // Comes last so that the black bars cover whatever either programme drew at the top and bottom
    // edges.
    DrawLetterboxAndCredits();
    return true;
}

// Shows one page object by its node id, or the tubes for -1, and renders the shared camera. The
// light is set on every call, as page 4's own light would otherwise stay on for the next render.
void VisualEnding::RenderOnly(int node, const plat::Vec3* lightDirection) {
    CameraNode* own = gGraphicsDevice.GetCamera(camera);
    if (own == nullptr)
        return;
    for (int i = 0; i < kTubes; ++i)
        if (SceneNode* tube = gGraphicsDevice.GetNode(tubeNodes[i]))
            tube->SetVisible(node == -1);
    for (int id : {pageModel, pageFigure, pageScene})
        if (SceneNode* object = gGraphicsDevice.GetNode(id))
            object->SetVisible(id == node);
    if (lightDirection != nullptr)
        own->SetLight(*lightDirection, Color(0.7f, 0.7f, 0.7f, 1.0f), Color(0.3f, 0.3f, 0.3f, 1.0f));
    else
        own->SetDefaultLight();
    RenderPassSettings settings;
    own->RenderScene(&settings);
    // Lets the next render or flat drawing cover this one in call order, whatever its depth.
    gGraphicsDevice.ClearDepth();
}

void VisualEnding::DrawProgrammeA() {
    RenderOnly(-1, nullptr);
    float e = 0.0f;
    const int card = CardAt(time, &e);
    if (card < 0)
        return;
    if (cardImage >= 0 && e > 0.0f) {
        const float cell[4] = {0.0f, 64.0f * static_cast<float>(card), 512.0f,
                               64.0f * static_cast<float>(card + 1)};
        SetAdditive(true);
        // While fading in, the card sharpens and shrinks to its height: at opacity 0.5 the bias is
        // 4.4 and the vertical scale 2.5, at full opacity 0.8 and 1.25. The bias is set back to 0
        // below because it would affect later textures too.
        RenderStates::SetLodBias((1.0f - 0.9f * e) * 8.0f);
        SpriteBatch::DrawSpriteRectNow(cardImage, cell[0], cell[2] + 1.0f, cell[1], cell[3] + 1.0f, 320.0f,
                                       240.0f, 1.25f, (3.0f - 2.0f * e) * 1.25f, 0.0f, 256.0f, 32.0f, e,
                                       kColorWhite, 0.0f);
        RenderStates::SetLodBias(0.0f);
        SetAdditive(false);
    }
    if (card == kLastCard) {
        // Enlarged, the caption grows upwards, clear of the lower strip.
        const float scale = ReadableScale(kCaptionFont);
        DrawText(480.0f, 418.0f - gFontSet.GetLineHeight(0, kCaptionFont, scale), Txt(txt::VisualEndingLastCaption),
                 kCaptionFont, scale, 0.85f * e, 0xFFFFFF);
    }
}

void VisualEnding::DrawProgrammeB() {
    if (page >= 0) {
        const float a = (time - kFirstPageTime - static_cast<float>(page) * kPageLength) / kPageLength;
        // The new page fades in over the first 30 percent of its time, so a = 0.15 gives 0.5. The
        // page before is drawn over it with the remainder, and DrawPage skips it once that reaches
        // zero.
        const float opacity = a > 0.3f ? 1.0f : a * 10.0f / 3.0f;
        DrawPage(page, opacity);
        if (page >= 1)
            DrawPage(page - 1, 1.0f - opacity);
    }
    DrawStrips();
}

void VisualEnding::DrawPage(int which, float opacity) {
    if (opacity <= 0.0f)
        return;
    switch (which) {
    case 0:
        DrawPage0(opacity);
        break;
    case 1:
        DrawPage1(opacity);
        break;
    case 2:
        DrawPage2(opacity);
        break;
    case 3:
        DrawPage3(opacity);
        break;
    case 4:
        DrawPage4(opacity);
        break;
    default:
        break;
    }
}

void VisualEnding::DrawPage0(float opacity) {
    const float w = kTitleCell[2] - kTitleCell[0];
    const float h = kTitleCell[3] - kTitleCell[1];
    // Shrinks slowly from 1.875, reaching 1.5 after 1000 steps. As page 1 does not restart
    // pageFrames, the movement continues while this page fades out.
    const float s = (1.5f - 0.0003f * static_cast<float>(pageFrames)) * 1.25f;
    if (atlasImage < 0)
        return;
    SpriteBatch::DrawSpriteRectNow(atlasImage, kTitleCell[0], kTitleCell[2] + 1.0f, kTitleCell[1],
                                   kTitleCell[3] + 1.0f, 320.0f, 240.0f, s, s, 0.0f, w / 2.0f, h / 2.0f,
                                   opacity, kColorWhite, 0.0f);
}

void VisualEnding::DrawPage1(float opacity) {
    FillScreen(0xFFFFFF, opacity);
    if (SceneNode* model = gGraphicsDevice.GetNode(pageModel)) {
        model->SetColorRGBA(0.5f, 0.75f, 0.8f, opacity, true);
        RenderOnly(pageModel, nullptr);
    }
    if (phase >= 3) {
        // The bar rises over 120 of the 150 frames in phase 3 and stays full in later phases,
        // including those of page 2, under which this page fades.
        const float bar = phase == 3 ? Clamp01(static_cast<float>(phaseFrames) / 120.0f) : 1.0f;
        DrawCell(atlasImage, kBarCell, 40.0f, 325.0f, 1.0f, 1.0f, bar * opacity);
    }
    if (phase == 4 || phase == 5) {
        LoadTypedLines();
        const std::vector<int> shown = TypedLengths(typedLines_, phaseFrames);
        // Enlarged, the lines stand a line apart (small, they overlap a little on purpose) and start
        // higher, so that the last stays above the lower strip.
        const float scale = ReadableScale(kTypedFont);
        const bool small = SmallBackBuffer();
        const float top = small ? 340.0f : 351.0f;
        const float step = small ? gFontSet.GetLineHeight(0, kTypedFont, scale) : 6.0f;
        for (int i = 0; i < kTypedLines && i < static_cast<int>(typedLines_.size()); ++i) {
            const std::string text = typedLines_[static_cast<size_t>(i)].substr(
                0, static_cast<size_t>(shown[static_cast<size_t>(i)]));
            DrawText(40.0f, top + step * static_cast<float>(i), text.c_str(), kTypedFont, scale, opacity, 0xFFFFFF);
        }
    }
}

void VisualEnding::DrawPage2(float opacity) {
    FillScreen(0x300008, opacity);
    for (float x = 29.0f; x < 640.0f; x += 58.0f)
        LineBatch::DrawLineNow(x, 60.0f, x, 420.0f, 0xA03030, 0.5f * opacity, 0xFFFFFFFFu, -1.0f, 0.0f, 0.0f);
    for (float y = 109.0f; y < 420.0f; y += 58.0f)
        LineBatch::DrawLineNow(0.0f, y, 640.0f, y, 0xA03030, 0.5f * opacity, 0xFFFFFFFFu, -1.0f, 0.0f, 0.0f);
    const float scale = ReadableScale(kTypedFont);
    DrawText(40.0f, 70.0f, Txt(txt::VisualEndingLabel0), kTypedFont, scale, opacity, 0xFFC0A0);
    DrawText(40.0f, 380.0f, Txt(txt::VisualEndingLabel1), kTypedFont, scale, opacity, 0xFFC0A0);
    const char* status = Txt(txt::VisualEndingLabel2);
    DrawText(600.0f - gFontSet.GetTextWidth(status, kTypedFont, scale), 380.0f, status, kTypedFont, scale, opacity,
             0xFFC0A0);
    if (phase < 5)
        return;
    // Past phase 12 the page is only fading out under the next one: every block stays full.
    const int blocks = phase >= 12 ? 8 : phase - 4;
    for (int i = 0; i < blocks; ++i) {
        float fill = 1.0f;
        // Just the newest block is still filling. Phase 9 at frame 30 shows five blocks, the fifth
        // half full at x 87, y 283. The range check keeps the phase within 5 to 11, where the
        // gauge duration is not zero.
        if (i == phase - 5 && phase <= 11)
            fill = Clamp01(static_cast<float>(phaseFrames) / static_cast<float>(GaugeDuration(phase)));
        const float x = 87.0f + static_cast<float>(i % 4) * 116.0f;
        const float y = 167.0f + static_cast<float>(i / 4) * 116.0f;
        DrawCell(atlasImage, kBlockCell, x, y, 1.0f, 1.0f, opacity);
        // Cuts the source cell short instead of scaling it, so the gauge grows to the right
        // without stretching: half full uses texels 304 to 344.
        const float gauge[4] = {kGaugeCell[0], kGaugeCell[1],
                                kGaugeCell[0] + (kGaugeCell[2] - kGaugeCell[0]) * fill, kGaugeCell[3]};
        if (fill > 0.0f)
            DrawCell(atlasImage, gauge, x + 10.0f, y + 30.0f, 1.0f, 1.0f, opacity);
    }
}

void VisualEnding::DrawPage3(float opacity) {
    FillScreen(0x40A0FF, opacity);
    float white = 0.0f;
    if (phase <= 14)
        white = 1.0f;
    else if (phase == 15)
        white = Clamp01(1.0f - static_cast<float>(phaseFrames) / 240.0f);
    FillScreen(0xFFFFFF, white * opacity);
    if (SceneNode* figure = gGraphicsDevice.GetNode(pageFigure)) {
        float t = 0.0f;
        // Held at its first pose until phase 16, then played to 2.8333 over 950 steps and kept
        // there. Step 475 gives about 1.417.
        if (phase >= 16)
            t = 2.8333f * std::min(1.0f, static_cast<float>(pageFrames) / 950.0f);
        figure->SetTime(t);
        figure->SetColorRGBA(0.0f, 0.0f, 0.0f, opacity, true);
        CameraNode* own = gGraphicsDevice.GetCamera(camera);
        // Billboards are queued on the camera, so this has to come before RenderOnly, which
        // renders them. Sparks are already emitted in phase 14, so a full trail exists when they
        // first show.
        if (own != nullptr && phase >= 15 && sparkImage >= 0) {
            const TextureRegion region(sparkImage);
            for (const EndingSpark& s : sparks)
                own->AddBillboard(Txt(txt::VisualEndingGlowTechnique), region, s.position, 2.0f * s.length,
                                  2.0f * s.width, 0.0f, Color(1.0f, 0.9f, 0.6f, s.fade * opacity));
        }
        RenderOnly(pageFigure, nullptr);
    }
    if (pageImage < 0)
        return;
    if (phase == 13) {
        DrawCell(pageImage, kCaptionCells[0], 40.0f, 363.0f, 1.0f, 1.0f, opacity);
    } else if (phase == 14) {
        // Cross-fades the two captions in the same place; at frame 120 both are at half strength.
        const float k = Clamp01(static_cast<float>(phaseFrames) / 240.0f);
        DrawCell(pageImage, kCaptionCells[0], 40.0f, 363.0f, 1.0f, 1.0f, (1.0f - k) * opacity);
        DrawCell(pageImage, kCaptionCells[1], 40.0f, 363.0f, 1.0f, 1.0f, k * opacity);
    } else if (phase >= 15) {
        DrawCell(pageImage, kCaptionCells[1], 40.0f, 363.0f, 1.0f, 1.0f, opacity);
    }
}

void VisualEnding::DrawPage4(float opacity) {
    SceneNode* scene = gGraphicsDevice.GetNode(pageScene);
    if (scene == nullptr)
        return;
    // Phase 17 counts its own frames; after it, pageFrames carries the same count on, as EnterPage
    // copied it.
    const int steps = phase == 17 ? phaseFrames : pageFrames;
    scene->SetTime(0.002f * static_cast<float>(steps));
    // Just this node and the billboards below take the page opacity; the rest of the scene is
    // rendered as it is.
    if (SceneNode* glow = scene->FindByName(Txt(txt::VisualEndingSceneGlowNode)))
        glow->SetColorRGBA(0.0f, 0.0f, 0.0f, opacity, false);
    CameraNode* own = gGraphicsDevice.GetCamera(camera);
    if (own != nullptr && spriteImage >= 0) {
        const TextureRegion region(spriteImage, 0.0f, 0.0f, 128.0f, 128.0f);
        for (int i = 0; i < 5; ++i)
            own->AddBillboard(Txt(txt::VisualEndingGlowTechnique), region, plat::Vec3{0.0f, 0.0f, 25.0f},
                              5.0f, 5.0f, 0.0f, Color(1.0f, 1.0f, 1.0f, opacity));
    }
    const plat::Vec3 light{0.0f, 0.0f, -1.0f};
    RenderOnly(pageScene, &light);
}

void VisualEnding::DrawStrips() {
    if (pageImage < 0)
        return;
    RefPtr<PolygonBatch> batch = gGraphicsDevice.GetPolygonBatch(kPolygonLayer);
    if (!batch)
        return;
    // Scrolls half a texel per unit of time across an image taken as 2048 wide. Time 1312 gives u
    // from 0.125 to 0.375, which is 512 texels over 512 screen units.
    const float u0 = (time * 0.5f - 400.0f) / 2048.0f;
    const float u1 = u0 + 512.0f / 2048.0f;
    for (int i = 0; i < 3; ++i) {
        const uint32_t argb = batch_rgb_alpha(0xFFFFFF, kStripOpacity[i]);
        const float y0 = kStripY[i];
        const float y1 = y0 + (kStripRows[i][1] - kStripRows[i][0]) / 2.0f;
        const float v0 = kStripRows[i][0] / 512.0f;
        const float v1 = kStripRows[i][1] / 512.0f;
        const TexturedVertex quad[4] = {{64.0f, y0, 0.0f, 1.0f, argb, u0, v0},
                                        {576.0f, y0, 0.0f, 1.0f, argb, u1, v0},
                                        {64.0f, y1, 0.0f, 1.0f, argb, u0, v1},
                                        {576.0f, y1, 0.0f, 1.0f, argb, u1, v1}};
        batch->AddTriangleStrip(quad, 2, pageImage);
    }
    batch->Draw();
    batch->Clear();
}

void VisualEnding::DrawLetterboxAndCredits() {
    SetDepthTest(false);
    TriangleBatch::FillRectNow(0.0f, 0.0f, 640.0f, 60.0f, 0x000000, 1.0f, 0.0f);
    TriangleBatch::FillRectNow(0.0f, 420.0f, 640.0f, 480.0f, 0x000000, 1.0f, 0.0f);
    SetDepthTest(true);
    // Moves the credits left by one unit per unit of time and stops them at time 5070, where the
    // offset is -4170. A credit at x 4400 thus enters at time 4660 and comes to rest at 230.
    const float offset = kCreditsStart - std::min(time, kCreditsStop);
    RefPtr<SpriteBatch> batch = gGraphicsDevice.GetSpriteBatch(kSpriteLayer);
    if (!batch)
        return;
    for (const EndingCredit& c : credits) {
        const float sx = static_cast<float>(c.x) + offset;
        // Text width is not measured here; a full screen width is allowed to the left, so long
        // lines can slide out before they are dropped.
        if (sx < -640.0f || sx > 640.0f)
            continue;
        const bool bright = c.highlight != 0;
        const float scale = ReadableScale(kCreditFont, bright ? 1.0f : 0.7f);
        gFontSet.DrawText(batch.Get(), sx, static_cast<float>(c.y) + 420.0f, c.text.c_str(), kCreditFont, scale,
                          scale, 0.0f, 1.0f, bright ? 0xFFFFFFu : 0x80FF00u, 10000.0f, 10000.0f);
    }
    batch->Draw();
    batch->Clear();
}
