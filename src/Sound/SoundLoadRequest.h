#pragma once

#include <cstdint>

// One entry of a list handed to SoundEngine::LoadVoices; decoder type -1 ends the list.
struct SoundLoadRequest {
    static constexpr int32_t kDecoderWave = 0;
    static constexpr int32_t kDecoderOgg = 1;
    static constexpr int32_t kEndOfList = -1;

    const char* fileName = nullptr;
    uint16_t number = 0;
    int32_t decoderType = kEndOfList;
    uint16_t group = 0;
    // 0 makes a streaming voice.
    uint16_t polyphony = 0;
    // Bit 0: fill the device buffer straight from the decoder; other bits are added to the
    // device buffer's capability flags.
    int32_t flags = 0;
};
