#pragma once
// The results and message box screen. (Interface placeholder; being built.)
#include "Visual/Visual.h"

#include <cstdint>
#include <string>

class VisualMessageBox : public Visual {
public:
    VisualMessageBox();
    // 0..7: the results scene's states.
    void SetState(std::int32_t state);
    void SetText(const std::string& text);
    // 0 new level, 1..4 new best stage of game mode 0..3, 5 and 6 first and second ending.
    void QueueAnnouncement(std::int32_t announcement);
};
