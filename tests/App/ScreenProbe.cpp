#include "ScreenProbe.h"

#include "Data/TextIds.h"
#include "Data/TextTable.h"
#include "Graphics/GraphicsDevice.h"
#include "Graphics/ReadableText.h"
#include "Platform/GlDevice.h"
#include "Visual/VisualManager.h"

#include <algorithm>
#include <cmath>
#include <sstream>

namespace {

// Fainter texts and panels are not seen.
constexpr float kVisibleAlpha = 0.1f;
// Texts may touch a panel's edge.
constexpr float kEdgeSlack = 0.5f;
// A pixel belongs to the text when the text moved its luminance by this much.
constexpr double kInkStep = 0.01;
constexpr size_t kMinInk = 4;
// Logical pixels: about one glyph of the small fonts.
constexpr double kSliceWidth = 10.0;

bool Overlap(const TextRun& a, const TextRun& b) {
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

bool Inside(const TextRun& run, const TextRun& panel) {
    return run.left >= panel.left - kEdgeSlack && run.right <= panel.right + kEdgeSlack &&
           run.top >= panel.top - kEdgeSlack && run.bottom <= panel.bottom + kEdgeSlack;
}

bool IsPicture(const TextRun& run) {
    return run.font < 0;
}

double Channel(std::uint32_t value) {
    const double c = static_cast<double>(value & 0xFF) / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

double Luminance(std::uint32_t argb) {
    return 0.2126 * Channel(argb >> 16) + 0.7152 * Channel(argb >> 8) + 0.0722 * Channel(argb);
}

Frame ReadFrame() {
    Frame frame;
    frame.width = static_cast<int>(gGraphicsDevice.GetBackBufferWidth());
    frame.height = static_cast<int>(gGraphicsDevice.GetBackBufferHeight());
    gGraphicsDevice.GetDevice()->ReadBackBuffer(&frame.argb);
    return frame;
}

} // namespace

bool IsShadowPair(const TextRun& a, const TextRun& b) {
    return a.text == b.text && std::fabs(a.left - b.left) <= 2.0f && std::fabs(a.top - b.top) <= 2.0f;
}

std::string Describe(const TextRun& r) {
    std::ostringstream out;
    out << '"' << r.text << "\" " << (IsPicture(r) ? "picture" : "font " + std::to_string(r.font)) << " ("
        << r.left << ", " << r.top << ")-(" << r.right << ", " << r.bottom << ")";
    return out.str();
}

FrameTexts CaptureTexts(ScreensRig& rig) {
    (void)rig;
    FrameTexts frame;
    gFontSet.recording = &frame.runs;
    gFontSet.panelRecording = &frame.panels;
    gVisualManager.Draw(true, true);
    gFontSet.recording = nullptr;
    gFontSet.panelRecording = nullptr;
    frame.shown = ReadFrame();
    gFontSet.hideTexts = true;
    gVisualManager.Draw(true, true);
    gFontSet.hideTexts = false;
    frame.behind = ReadFrame();
    return frame;
}

std::vector<std::string> CheckRuns(const std::vector<TextRun>& all, const std::vector<TextRun>& allPanels,
                                   const std::function<bool(const TextRun&)>& scrolls,
                                   const std::function<bool(const TextRun&)>& stamps) {
    std::vector<TextRun> runs;
    for (const TextRun& r : all) {
        if (r.alpha >= kVisibleAlpha) {
            runs.push_back(r);
        }
    }
    std::vector<TextRun> panels;
    for (const TextRun& p : allPanels) {
        if (p.alpha >= kVisibleAlpha) {
            panels.push_back(p);
        }
    }
    const std::string ticker = Txt(txt::VisualSystemBGTicker);
    std::vector<std::string> problems;
    const auto isTicker = [&ticker](const TextRun& r) {
        return !IsPicture(r) && (ticker.find(r.text) != std::string::npos || r.text.find(ticker) != std::string::npos);
    };
    const auto moving = [&scrolls](const TextRun& r) { return scrolls && scrolls(r); };
    for (size_t i = 0; i < runs.size(); ++i) {
        const TextRun& a = runs[i];
        if (isTicker(a)) {
            continue;
        }
        if (moving(a)) {
            // A scrolling text may cross edges, but never the still texts beside it (a gauge's name
            // runs up to its number and stops there) nor another scrolling line; the copies of one
            // line follow each other on the same row in the same face.
            for (size_t j = 0; j < runs.size(); ++j) {
                const TextRun& b = runs[j];
                if (isTicker(b) || (IsPicture(a) && IsPicture(b)) || !Overlap(a, b)) {
                    continue;
                }
                if (!moving(b)) {
                    problems.push_back("overlap: moving " + Describe(a) + " and " + Describe(b));
                } else if (j > i && (a.font != b.font || std::fabs(a.top - b.top) > 0.5f) && !IsShadowPair(a, b)) {
                    problems.push_back("overlap: moving " + Describe(a) + " and moving " + Describe(b));
                }
            }
            continue;
        }
        if (a.left < 0.0f || a.top < 0.0f || a.right > 640.0f || a.bottom > 480.0f) {
            problems.push_back("off screen: " + Describe(a));
        }
        for (const TextRun& p : panels) {
            if (Overlap(a, p) && !Inside(a, p)) {
                problems.push_back("across the edge of panel \"" + p.text + "\": " + Describe(a));
            }
        }
        for (size_t j = i + 1; j < runs.size(); ++j) {
            const TextRun& b = runs[j];
            if (moving(b) || (IsPicture(a) && IsPicture(b))) {
                continue;
            }
            if (stamps && ((IsPicture(a) && stamps(b)) || (IsPicture(b) && stamps(a)))) {
                continue;
            }
            if (Overlap(a, b) && !IsShadowPair(a, b)) {
                problems.push_back("overlap: " + Describe(a) + " and " + Describe(b));
            }
        }
    }
    return problems;
}

std::vector<std::string> CheckGlyphSizes(const std::vector<TextRun>& runs, float screenScale) {
    const float smallest = SmallestLineHeight();
    std::vector<std::string> problems;
    for (const TextRun& r : runs) {
        // A hair of slack for scales like 1.08 that land a fraction under a whole pixel.
        if (!IsPicture(r) && r.alpha >= kVisibleAlpha && r.glyphHeight * screenScale < smallest - 0.05f) {
            std::ostringstream out;
            out << "glyphs " << r.glyphHeight * screenScale << " pixels high (under " << smallest
                << "): " << Describe(r);
            problems.push_back(out.str());
        }
    }
    return problems;
}

namespace {

// A picture of text may carry its own backing (a tinted box behind the letters): its letters are
// its brightest changed pixels, and what lies behind them is the picture's box as shown.
float PictureContrast(const Frame& shown, const Frame& behind, int x0, int x1, int y0, int y1) {
    std::vector<double> changed;
    std::vector<double> box;
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            const double front = Luminance(shown.At(x, y));
            box.push_back(front);
            if (std::fabs(front - Luminance(behind.At(x, y))) >= kInkStep) {
                changed.push_back(front);
            }
        }
    }
    if (changed.size() < kMinInk) {
        return 0.0f;
    }
    std::sort(changed.begin(), changed.end());
    std::sort(box.begin(), box.end());
    const double letters = changed[changed.size() * 97 / 100];
    const double ground = box[box.size() / 2];
    return static_cast<float>((std::max(letters, ground) + 0.05) / (std::min(letters, ground) + 0.05));
}

} // namespace

float TextContrast(const FrameTexts& frame, const TextRun& run) {
    const Frame& shown = frame.shown;
    const Frame& behind = frame.behind;
    const double sx = static_cast<double>(shown.width) / 640.0;
    const double sy = static_cast<double>(shown.height) / 480.0;
    const int x0 = std::max(0, static_cast<int>(std::floor(run.left * sx)));
    const int x1 = std::min(shown.width, static_cast<int>(std::ceil((run.right + 1.0) * sx)));
    const int y0 = std::max(0, static_cast<int>(std::floor(run.top * sy)));
    const int y1 = std::min(shown.height, static_cast<int>(std::ceil((run.bottom + 1.0) * sy)));
    if (IsPicture(run)) {
        return PictureContrast(shown, behind, x0, x1, y0, y1);
    }
    // Slices about a glyph wide: a text is as readable as its worst part.
    const int slice = std::max(4, static_cast<int>(std::lround(kSliceWidth * sx)));
    float worst = -1.0f;
    size_t inkTotal = 0;
    for (int left = x0; left < x1; left += slice) {
        std::vector<double> ratios;
        for (int y = y0; y < y1; ++y) {
            for (int x = left; x < std::min(x1, left + slice); ++x) {
                const double front = Luminance(shown.At(x, y));
                const double back = Luminance(behind.At(x, y));
                if (std::fabs(front - back) < kInkStep) {
                    continue;
                }
                ratios.push_back((std::max(front, back) + 0.05) / (std::min(front, back) + 0.05));
            }
        }
        inkTotal += ratios.size();
        if (ratios.size() < kMinInk) {
            continue;
        }
        // The glyphs' bodies rather than their soft edges and shadows: the value a quarter of the
        // slice's changed pixels reach.
        std::sort(ratios.begin(), ratios.end());
        const float body = static_cast<float>(ratios[ratios.size() * 3 / 4]);
        worst = worst < 0.0f ? body : std::min(worst, body);
    }
    return inkTotal < kMinInk || worst < 0.0f ? 0.0f : worst;
}
