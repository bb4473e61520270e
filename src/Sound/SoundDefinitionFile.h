#pragma once
// Reader of the text files that define cues: "[name]" lines open a cue, other lines describe
// one voice as comma-separated key=value items.
#include "Sound/SoundCueVoice.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class SoundDefinitionFile {
public:
    // Bank number of the file (loading it when new), -1 when it cannot be loaded.
    using LoadFile = std::function<std::int32_t(const std::string& file, std::uint16_t polyphony)>;
    // Receives the collected voices; the list is emptied afterwards either way.
    using RegisterCue = std::function<void(const std::string& name, std::vector<SoundCueVoice>& voices)>;

    static constexpr int kLineBuffer = 512;

    SoundDefinitionFile(LoadFile load, RegisterCue registerCue);

    // One line as read by pack_gets, line end included when there was one.
    void Feed(const char* line);
    // Registers the cue collected last.
    void Finish();

private:
    void Flush();
    void ParseVoice(const char* line);

    LoadFile load_;
    RegisterCue register_;
    std::string name_;
    std::vector<SoundCueVoice> voices_;
};
