/*
 * Turns the lines of a cue definition text into lists of voices. Feed sorts the lines, ParseVoice
 * adds to the current list, and Flush hands the list over under the current name. A cue is
 * registered only when the next header or Finish arrives, so Finish must follow the last line.
 */
#include "Sound/SoundDefinitionFile.h"

#include "Data/TextIds.h"
#include "Data/TextTable.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <utility>

SoundDefinitionFile::SoundDefinitionFile(LoadFile load, RegisterCue registerCue)
    : load_(std::move(load)), register_(std::move(registerCue)), name_(Txt(txt::SoundCueNoName)) {}

void SoundDefinitionFile::Feed(const char* line) {
    const char first = line[0];
    if (first == '\0' || first == '\n' || first == '\r' || first == '#') {
        return;
    }
    if (first == '[') {
        const char* close = std::strchr(line, ']');
        // A header without its closing bracket is ignored, and the current cue stays open.
        if (close == nullptr) {
            return;
        }
        // Must precede the new name, or the collected voices would be registered under the wrong
        // cue. The first header also flushes, passing an empty list under the default name if no
        // voice came before it.
        Flush();
        name_.assign(line + 1, close);
        return;
    }
    ParseVoice(line);
}

void SoundDefinitionFile::Finish() {
    Flush();
}

void SoundDefinitionFile::Flush() {
    register_(name_, voices_);
    voices_.clear();
}

void SoundDefinitionFile::ParseVoice(const char* line) {
    std::string file;
    SoundCueVoice voice;
    int polyphony = 1;
    const char* itemStart = line;
    for (const char* p = line; *p != '\0'; ++p) {
        if (*p != ',' && *p != '\r' && *p != '\n') {
            continue;
        }
        const std::string item(itemStart, p);
        itemStart = p + 1;
        const std::size_t eq = item.find('=');
        if (eq == std::string::npos) {
            continue;
        }
        const std::string key = item.substr(0, eq);
        const std::string value = item.substr(eq + 1);
        const int number = std::atoi(value.c_str());
        // Keys must match exactly, spaces included, and a repeated key overrides the earlier one.
        // Text that is not a number counts as 0.
        if (key == Txt(txt::SoundKeyFile)) {
            file = value;
        } else if (key == Txt(txt::SoundKeyVolume)) {
            // 250 becomes 100 and -5 becomes 0.
            voice.volume = std::clamp(number, 0, 100);
        } else if (key == Txt(txt::SoundKeyDelay)) {
            voice.delay = std::max(number, 0);
        } else if (key == Txt(txt::SoundKeyLoop)) {
            voice.loop = number > 0 ? 1 : 0;
        } else if (key == Txt(txt::SoundKeyPolyphony)) {
            polyphony = number;
        }
    }
    if (file.empty()) {
        return;
    }
    // Loading waits until the whole line is read because the file and polyphony items can come in
    // either order. A voice whose file cannot be loaded is left out, while the rest of the cue
    // remains.
    const std::int32_t bank = load_(file, static_cast<std::uint16_t>(polyphony));
    if (bank < 0) {
        return;
    }
    voice.bank = bank;
    voice.handle = SoundCueVoice::kNotStarted;
    voices_.push_back(voice);
}
