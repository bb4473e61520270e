#pragma once
// The pause pop-up. It has no input of its own: the game session opens and closes it and moves
// its cursor; the menu reads the session's mode, cursor and level through the game view.
#include "Visual/Visual.h"

#include <cstdint>

class VisualPauseMenu : public Visual {
public:
    VisualPauseMenu();
    ~VisualPauseMenu() override;

    bool Update() override;
    bool Draw() override;
    void Reset() override;

    // Closing at once drops the open step to 0 immediately.
    void SetOpen(bool open, bool atOnce);
    // 0 closed .. 8 open.
    std::int32_t GetOpenStep() const;
    bool IsOpen() const;
};
