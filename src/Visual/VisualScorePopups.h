#pragma once
// The in-game layer of floating numbers, and the counter shown at the player's held charge ball.
// A popup drifts, and over the last 15 of its 76 frames stretches wide and flattens away; most
// kinds fade while they lie near the player.
#include "Graphics/RenderLayer.h"
#include "Visual/Visual.h"

#include <cstdint>
#include <string>
#include <vector>

class VisualScorePopups : public Visual {
public:
    struct Popup {
        float x = 0.0f;
        float y = 0.0f;
        float dx = 0.0f;
        float dy = 0.0f;
        // 0..4.
        std::int32_t type = 0;
        std::int32_t value = 0;
        std::int32_t age = 0;
    };

    // How a popup of a type and value is written.
    struct Look {
        std::string text;
        int font = 0;
        std::uint32_t colour = 0;
        float baseScale = 1.0f;
        bool fadesNearPlayer = true;
    };

    // Where, how large and how opaque a popup is drawn.
    struct Placement {
        float left = 0.0f;
        float top = 0.0f;
        float scaleX = 1.0f;
        float scaleY = 1.0f;
        float alpha = 0.0f;
    };

    static constexpr RenderLayer kLayer = 3;
    static constexpr std::int32_t kLastAge = 75;

    VisualScorePopups();
    ~VisualScorePopups() override;

    bool Update() override;
    bool Draw() override;
    void Reset() override;

    void Add(float x, float y, std::int32_t value, std::int32_t type, float dx, float dy);
    // Game code calls it when the counter changes: the display pulses from 1.5 times its size.
    void RestartCounterPulse();

    static Look LookOf(std::int32_t type, std::int32_t value);
    // 1 until age 60, then down to 0 at age 75.
    static float Life(std::int32_t age);
    // The popup as drawn for a player at (px, py) (no player: nothing fades), with its text of
    // size w x h at scale 1 kept on the screen.
    static Placement Place(const Popup& popup, const Look& look, float w, float h, bool hasPlayer, float px,
                           float py);
    // Scale of the counter display for a counter value.
    float CounterScale(std::int32_t value) const;

    std::vector<Popup> popups;
    std::int32_t counterPulse = 0;
};
