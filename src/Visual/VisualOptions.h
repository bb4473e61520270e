#pragma once
// The options screen: the main page (screen mode, run flag, volumes, music test, pad buttons,
// play data) and the game page (score rates, start lives, run options). It only draws what the
// options scene's working copy holds; the scene tells it which page to show. Headings and items
// sit where the screen's tuning section puts them.
#include "Data/TextTable.h"
#include "Graphics/RefPtr.h"
#include "Graphics/TextureRef.h"
#include "Visual/OptionsWorkingCopy.h"
#include "Visual/Visual.h"

#include <cstdint>

class LineBatch;
class SpriteBatch;
class TriangleBatch;
class TweakTable;
class VisualSystemBG;

class VisualOptions : public Visual {
public:
    // Pages told by the scene.
    static constexpr int kPageNone = 0;
    static constexpr int kPageMain = 1;
    static constexpr int kPageGame = 2;
    static constexpr int kPageHold = 4;
    static constexpr int kLayer = 50;
    // Frames over which the backdrop's title strip slides in on page 0.
    static constexpr int kTitleFrames = 55;
    static constexpr int kPanelStyle = 2;

    VisualOptions();
    ~VisualOptions() override;

    bool Update() override;
    bool Draw() override;
    // Fetches the batches; the page is kept.
    void Reset() override;

    // 0..4.
    void SetPage(std::int32_t page);

    // Text entries of music-test track 0..19 (out-of-range tracks read as track 0): the music
    // name, which is also the cue name shown, and its title.
    static TextId MusicName(int track);
    static TextId MusicTitle(int track);
    // Alpha of the content of page `content` (main or game) while `page` is told, `previous` was
    // told before it and `frames` have passed since; 0 when it is not drawn.
    static float PageAlpha(int content, int page, int previous, int frames);
    // Horizontal offset of a page's content at alpha v: the main page enters from the left, the
    // game page from the right.
    static float PageSlide(int content, float alpha);
    // Colour of a score rate's number: above its default, below it, or equal.
    static std::uint32_t RateColour(int tenths, int defaultTenths);
    // The backdrop's title-strip value for the current page and frames.
    float TitleStripValue() const;

    std::int32_t page = kPageNone;
    std::int32_t previousPage = kPageNone;
    std::int32_t pageFrames = 0;
    TextureSlot iconsTexture = -1;

    // The working copy the screen shows (the options scene sets it); null shows the defaults.
    const OptionsWorkingCopy* source = nullptr;
    // Stand-ins for the registered backdrop and the loaded tuning section, for tools and tests.
    VisualSystemBG* backdropOverride = nullptr;
    const TweakTable* tuningOverride = nullptr;

private:
    const OptionsWorkingCopy& Values() const { return source != nullptr ? *source : defaults_; }
    VisualSystemBG* Backdrop() const;
    const TweakTable* Tuning();
    // The tuning position under the key format filled with k; (0, 0) when missing.
    void Position(TextId keyFormat, int k, float& x, float& y);
    void FetchIcons();
    void DrawHeading(TextId keyFormat, int k, TextId text, float slide, float alpha);
    void DrawHints(const TextId* hints, int count, float alpha);
    void DrawMainPage(float alpha);
    void DrawGamePage(float alpha);
    // The music test's title, cue name and help as a small back buffer shows them, from the pen
    // after the track number.
    void DrawMusicTestRows(float alpha);
    void DrawOptionIcons(int chosen, int count, float top, const float* xs, float iconY, float labelY,
                         const TextId* labels, float alpha);

    RefPtr<SpriteBatch> sprites_;
    RefPtr<TriangleBatch> triangles_;
    RefPtr<LineBatch> lines_;
    const TweakTable* tuning_ = nullptr;
    OptionsWorkingCopy defaults_;
    // The sheet iconsTexture holds.
    TextId iconsName_ = 0;
};
