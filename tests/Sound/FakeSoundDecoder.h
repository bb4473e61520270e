/*
 * Serves bytes held in a shared FakeSoundData through the SoundDecoder interface, so a test can
 * still steer and observe a decoder it has given away. Read, Seek and GetLength yield something
 * only after a successful Open, while the format getters answer at any time. Read and Seek move
 * one byte position, which Tell reports in whole frames, and CountingStream builds data whose
 * samples tell which frame they belong to.
 */
#pragma once
// A decoder over bytes in memory, with a claimed length that may differ from the bytes it
// holds, and switches for read and seek failures.

#include "Sound/SoundDecoder.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

struct FakeSoundData {
    std::vector<uint8_t> bytes;
    uint32_t claimedFrames = 0;
    uint32_t rate = 44100;
    uint32_t channels = 2;
    uint32_t bits = 16;
    bool failOpen = false;
    bool failRead = false;
    int opens = 0;
    int seeks = 0;
};

class FakeSoundDecoder : public SoundDecoder {
public:
    explicit FakeSoundDecoder(std::shared_ptr<FakeSoundData> data) : data(std::move(data)) {}
    bool Open(const char*) override {
        // Closing first means that even a refused open leaves the decoder closed at position 0.
        Close();
        if (data->failOpen) {
            return false;
        }
        ++data->opens;
        open = true;
        return true;
    }
    void Close() override {
        open = false;
        position = 0;
    }
    uint32_t GetLength() override { return open ? data->claimedFrames : 0; }
    uint32_t GetRate() override { return data->rate; }
    uint32_t GetChannels() override { return data->channels; }
    uint32_t GetBits() override { return data->bits; }
    int32_t Read(void* buffer, uint32_t bytes) override {
        if (!open) {
            return 0;
        }
        if (data->failRead) {
            return -1;
        }
        // The subtraction cannot wrap while the bytes keep their size, since Read and Seek hold
        // position at or below it. With 10 bytes held and position 8, a request for 4 copies 2.
        const size_t n = std::min<size_t>(bytes, data->bytes.size() - position);
        if (n > 0) {
            std::memcpy(buffer, data->bytes.data() + position, n);
        }
        position += n;
        return static_cast<int32_t>(n);
    }
    uint32_t Tell() override { return static_cast<uint32_t>(position / FrameBytes()); }
    bool Seek(uint32_t frame) override {
        if (!open) {
            return false;
        }
        ++data->seeks;
        // The clamp is to the bytes held, not to claimedFrames, so a seek past the data succeeds
        // and the next Read returns 0.
        position = std::min<size_t>(size_t{frame} * FrameBytes(), data->bytes.size());
        return true;
    }
    bool GetTitle(std::string&) override { return false; }
    bool IsOpen() override { return open; }

private:
    size_t FrameBytes() const { return data->channels * data->bits / 8; }

    std::shared_ptr<FakeSoundData> data;
    bool open = false;
    size_t position = 0;
};

// 16-bit stereo frames whose left sample is the frame number (mod 32768) and right its negation.
inline std::shared_ptr<FakeSoundData> CountingStream(uint32_t frames) {
    auto data = std::make_shared<FakeSoundData>();
    data->claimedFrames = frames;
    data->bytes.resize(size_t{frames} * 4);
    for (uint32_t f = 0; f < frames; ++f) {
        // Masking keeps left within 0 to 32767, so its negation also fits 16 bits.
        const auto left = static_cast<int16_t>(f & 0x7FFF);
        const auto right = static_cast<int16_t>(-left);
        std::memcpy(data->bytes.data() + size_t{f} * 4, &left, 2);
        std::memcpy(data->bytes.data() + size_t{f} * 4 + 2, &right, 2);
    }
    return data;
}
