#pragma once
// A visual that writes what happens to it into a shared log ("name.update", "name.draw",
// "name.reset", "name.lost", "name.restored", "name.destroyed") and, when given a colour, fills
// the screen with it while drawing.
#include "Graphics/GraphicsDevice.h"
#include "Visual/Visual.h"

#include <cstdint>
#include <string>
#include <vector>

class RecordingVisual : public Visual {
public:
    RecordingVisual(std::vector<std::string>* log, const std::string& visualName, std::int32_t group = 0,
                    bool startActive = true)
        : log_(log) {
        name = visualName;
        groupMask = group;
        active = startActive;
    }
    ~RecordingVisual() override { Note("destroyed"); }

    bool Update() override {
        ++updates;
        Note("update");
        return true;
    }
    bool Draw() override {
        ++draws;
        Note("draw");
        if (fillRgb != kNoFill) {
            gGraphicsDevice.FillScreenRgb(fillRgb, 100.0f);
        }
        return true;
    }
    void Reset() override { Note("reset"); }
    bool OnDeviceLost() override {
        Note("lost");
        return true;
    }
    bool OnDeviceReset() override {
        Note("restored");
        return true;
    }
    bool Command(const VisualCommand& command) override {
        commands.push_back(command);
        return Visual::Command(command);
    }

    static constexpr std::uint32_t kNoFill = 0xFFFFFFFFu;
    std::uint32_t fillRgb = kNoFill;
    int updates = 0;
    int draws = 0;
    std::vector<VisualCommand> commands;

private:
    void Note(const char* what) {
        if (log_ != nullptr) {
            log_->push_back(name + "." + what);
        }
    }

    std::vector<std::string>* log_;
};
