#pragma once
// The values of the settings record that the system screens read: language, the choices of the
// last game start and the player's records. The record itself lives in the application layer,
// which implements this view.
#include <cstdint>

class SettingsView {
public:
    // Game modes (difficulties) with a record each.
    static constexpr int kModes = 4;

    virtual ~SettingsView() = default;

    virtual bool English() const = 0;
    // The mode and the practice stage chosen last.
    virtual int LastGameMode() const = 0;
    virtual int LastPracticeStage() const = 0;
    // Records per mode; a mode outside 0..3 reads as 0.
    virtual int BestStageOf(int mode) const = 0;
    virtual std::int64_t BestScoreAOf(int mode) const = 0;
    virtual std::int64_t BestScoreBOf(int mode) const = 0;
    virtual int PlayerLevel() const = 0;
    virtual int PlayCountTotal() const = 0;
    // Milliseconds.
    virtual std::int64_t RunTimeTotal() const = 0;
    virtual std::int64_t PlayTimeTotal() const = 0;
    // Bit value 1 first ending, 2 second ending.
    virtual std::uint32_t EndingsSeenBits() const = 0;
};
