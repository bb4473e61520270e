#pragma once
// Recording helpers of the visual tests: a visual that logs what happens to it, the recording of
// what the in-game layers flush, and a scope that installs a game view.
#include "Graphics/GraphicsDevice.h"
#include "Visual/GameView.h"
#include "Visual/LayerDrawing.h"
#include "Visual/Visual.h"

#include <cstdint>
#include <string>
#include <vector>

// A visual that writes what happens to it into a shared log ("name.update", "name.draw",
// "name.reset", "name.lost", "name.restored", "name.destroyed") and, when given a colour, fills
// the screen with it while drawing.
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

// The recording device of the in-game layers: while it lives, every layer flush and every picture
// drawn at once is kept in `flushes`, in drawing order.
class LayerRecording {
public:
    LayerRecording() { gLayerFlushLog = &flushes; }
    ~LayerRecording() { gLayerFlushLog = nullptr; }
    LayerRecording(const LayerRecording&) = delete;
    LayerRecording& operator=(const LayerRecording&) = delete;

    // "layer kind" for each entry, e.g. "33 t", "-1 s" (drawn at once).
    std::vector<std::string> Sequence() const {
        std::vector<std::string> out;
        for (const LayerFlush& f : flushes) {
            out.push_back(std::to_string(f.layer) + " " + static_cast<char>(f.kind));
        }
        return out;
    }
    // The entries of one layer and kind.
    std::vector<const LayerFlush*> Of(RenderLayer layer, LayerFlush::Kind kind) const {
        std::vector<const LayerFlush*> out;
        for (const LayerFlush& f : flushes) {
            if (f.layer == layer && f.kind == kind) {
                out.push_back(&f);
            }
        }
        return out;
    }

    std::vector<LayerFlush> flushes;
};

// Installs a game view for the test's duration.
class GameViewScope {
public:
    explicit GameViewScope(GameView* view) : previous_(GetGameView()) { SetGameView(view); }
    ~GameViewScope() { SetGameView(previous_); }
    GameViewScope(const GameViewScope&) = delete;
    GameViewScope& operator=(const GameViewScope&) = delete;

private:
    GameView* previous_;
};
