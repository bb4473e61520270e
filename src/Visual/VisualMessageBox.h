#pragma once
// The results screen: the stage grid of the run, a column of panels that open one below the other
// as the results scene advances (saving the replay, registering the score online, closing) and a
// records panel whose new records pulse until the next reset.
#include "Graphics/RefPtr.h"
#include "Graphics/TextureRef.h"
#include "Visual/Visual.h"

#include <cstdint>
#include <string>

class LineBatch;
class SettingsView;
class SpriteBatch;
class TriangleBatch;
class VisualSystemBG;

class VisualMessageBox : public Visual {
public:
    // What the box shows of the results scene, which the scene keeps up to date.
    struct Results {
        // 0 yes, 1 no: the answer under the cursor.
        int choice = 0;
        // 0 not saved, 1 saving failed, 2 saved.
        int replaySaveResult = 0;
        // 2 accepted by the server.
        int uploadResult = 0;
        // The name of the run's replay.
        std::string replayName;
    };

    static constexpr int kAnnouncements = 7;
    static constexpr int kLayer = 50;
    static constexpr int kStates = 8;
    // Frames over which the title strip slides in when the box opens.
    static constexpr int kOpeningFrames = 55;

    // Loads the picture sheet of the settings' language and the icon sheet.
    VisualMessageBox();
    ~VisualMessageBox() override;

    bool Update() override;
    bool Draw() override;
    void Reset() override;

    // 0..7: the results scene's states.
    void SetState(std::int32_t state);
    void SetText(const std::string& text);
    // 0 new level, 1..4 new best stage of game mode 0..3, 5 and 6 first and second ending.
    void QueueAnnouncement(std::int32_t announcement);

    std::int32_t State() const { return state_; }
    std::int32_t StateFrames() const { return stateFrames_; }
    std::int32_t FrameCounter() const { return frameCounter_; }
    const std::string& Text() const { return message_; }
    bool IsAnnounced(int announcement) const;

    // How far a panel that opens in state `opensAt` is shown (0 not drawn .. 1).
    float PanelVisibility(int opensAt) const;
    // The strip's slide-in value for the current state and frames.
    float TitleStripValue() const;
    // The records' pulse tint (0xRRGGBB, channels clamped) at a frame count.
    static std::uint32_t PulseColor(int frameCounter);
    // Where the level number starts for a level (x).
    static float LevelNumberX(int level);
    // The announcement whose icon shows the endings seen (5 first, 6 second), -1 for none.
    static int EndingAnnouncement(std::uint32_t endingsSeen);
    // Whether the registration panel is shown: the default tuning section's switch, unless
    // overridden (0 or 1) for tools and tests.
    bool RankingEnabled() const;

    Results results;
    // Null: the backdrop registered in the program's visual manager.
    VisualSystemBG* backgroundOverride = nullptr;
    // Null: the program's settings.
    const SettingsView* settings = nullptr;
    // -1: read the tuning switch.
    std::int32_t rankingSwitchOverride = -1;

    TextureSlot pictureTexture = -1;
    TextureSlot iconTexture = -1;

private:
    VisualSystemBG* Background() const;
    const SettingsView* Config() const;
    void DrawRecordsPanel(VisualSystemBG* background);
    void DrawHeaderPanel(VisualSystemBG* background);
    void DrawRegistrationPanel(VisualSystemBG* background);
    void DrawClosingPanel(VisualSystemBG* background, bool registrationShown);
    void DrawConnector(float top, float bottom, float v);
    void DrawPicture(float left, float top, float right, float bottom, float pivotX, float pivotY, float y,
                     float alpha) const;
    void DrawAnswers(float y, float v);

    std::int32_t frameCounter_ = 0;
    std::int32_t state_ = 0;
    std::int32_t stateFrames_ = 0;
    std::string message_;
    RefPtr<SpriteBatch> sprites_;
    RefPtr<TriangleBatch> triangles_;
    RefPtr<LineBatch> lines_;
    std::uint8_t announcements_[kAnnouncements] = {};
};
