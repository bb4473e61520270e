/*
 * Packs 16-bit samples into a complete WAV or Ogg Vorbis file held in a byte vector. The WAV path
 * writes a fixed 44-byte header and then the samples. The Ogg path sends three header packets and
 * then chunks of audio through the encoder, and copies finished pages to the output as they
 * appear. The libvorbis and libogg state sits in one owner object, so an exception also releases
 * it.
 */
#include "SynthWriter.h"

#include <vorbis/vorbisenc.h>

#include <algorithm>

namespace {

// Low byte first, as RIFF requires on any host; bits above the 16th are dropped.
void Put16(std::vector<uint8_t>& out, uint32_t value) {
    out.push_back(static_cast<uint8_t>(value));
    out.push_back(static_cast<uint8_t>(value >> 8));
}

// The low half goes first, so 0x12345678 becomes 78 56 34 12.
void Put32(std::vector<uint8_t>& out, uint32_t value) {
    Put16(out, value & 0xFFFF);
    Put16(out, value >> 16);
}

// Copies exactly four characters without a terminator, so a shorter tag must be padded, as "fmt "
// is.
void PutTag(std::vector<uint8_t>& out, const char* tag) {
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<uint8_t>(tag[i]));
}

// The page only points into the stream's own buffers, which later calls on the stream may reuse,
// so its bytes are copied at once.
void AppendPage(std::vector<uint8_t>& out, const ogg_page& page) {
    out.insert(out.end(), page.header, page.header + page.header_len);
    out.insert(out.end(), page.body, page.body + page.body_len);
}

int SerialFor(const std::string& name) {
    // FNV-1a hash of the name, with unsigned wrap-around. The mask drops the top bit so that the
    // serial is not negative. A random serial would make the file differ from run to run.
    uint32_t hash = 2166136261u;
    for (unsigned char c : name) {
        hash = (hash ^ c) * 16777619u;
    }
    return static_cast<int>(hash & 0x7FFFFFFF);
}

// Owns the encoder's state for one stream.
class VorbisStream {
public:
    VorbisStream() {
        vorbis_info_init(&info);
        vorbis_comment_init(&comment);
    }
    ~VorbisStream() {
        // Tears down in the reverse order of setup, since the block refers to the dsp state and
        // that to the info. The flags skip whatever was not set up yet, as when the encoder
        // refuses the settings.
        if (streamReady) {
            ogg_stream_clear(&stream);
        }
        if (blockReady) {
            vorbis_block_clear(&block);
        }
        if (dspReady) {
            vorbis_dsp_clear(&dsp);
        }
        vorbis_comment_clear(&comment);
        vorbis_info_clear(&info);
    }
    // The library structures point at each other and own memory, so a copy would point into the
    // original and free the same memory twice.
    VorbisStream(const VorbisStream&) = delete;
    VorbisStream& operator=(const VorbisStream&) = delete;

    vorbis_info info;
    vorbis_comment comment;
    vorbis_dsp_state dsp;
    vorbis_block block;
    ogg_stream_state stream;
    bool dspReady = false;
    bool blockReady = false;
    bool streamReady = false;
};

} // namespace

std::vector<uint8_t> EncodeSynthWav(const SynthSound& sound, const std::vector<int16_t>& pcm) {
    const uint32_t dataBytes = static_cast<uint32_t>(pcm.size() * 2);
    const uint32_t blockAlign = static_cast<uint32_t>(sound.channels) * 2;
    std::vector<uint8_t> out;
    out.reserve(44 + dataBytes);
    PutTag(out, "RIFF");
    // Counts everything after this field: 4 for "WAVE", 24 for the format chunk and 8 for the data
    // chunk's header, plus the samples. 100 mono frames give 200 data bytes, 236 here and a file
    // of 244 bytes.
    Put32(out, 36 + dataBytes);
    PutTag(out, "WAVE");
    PutTag(out, "fmt ");
    Put32(out, 16);
    // Format 1 is uncompressed PCM.
    Put16(out, 1);
    Put16(out, static_cast<uint32_t>(sound.channels));
    Put32(out, static_cast<uint32_t>(sound.rate));
    Put32(out, static_cast<uint32_t>(sound.rate) * blockAlign);
    Put16(out, blockAlign);
    Put16(out, 16);
    PutTag(out, "data");
    Put32(out, dataBytes);
    for (int16_t sample : pcm) {
        // The cast keeps the two's complement bits, so -1 is written as FF FF.
        Put16(out, static_cast<uint16_t>(sample));
    }
    return out;
}

std::vector<uint8_t> EncodeSynthOgg(const SynthSound& sound, const std::vector<int16_t>& pcm) {
    VorbisStream v;
    if (vorbis_encode_init_vbr(&v.info, sound.channels, sound.rate, sound.quality) != 0) {
        throw SynthRecipeError("sound '" + sound.name +
                               "': the Vorbis encoder refuses this rate, channel count or quality");
    }
    if (!sound.title.empty()) {
        vorbis_comment_add_tag(&v.comment, "title", sound.title.c_str());
    }
    // Each step builds on the one before: the dsp state needs the configured info, and the block
    // needs the dsp state. Each flag is set right after its init so that the destructor clears it.
    vorbis_analysis_init(&v.dsp, &v.info);
    v.dspReady = true;
    vorbis_block_init(&v.dsp, &v.block);
    v.blockReady = true;
    ogg_stream_init(&v.stream, SerialFor(sound.name));
    v.streamReady = true;

    std::vector<uint8_t> out;
    ogg_packet header;
    ogg_packet comments;
    ogg_packet codebooks;
    // A Vorbis decoder needs these three packets, in this order, before any audio.
    vorbis_analysis_headerout(&v.dsp, &v.comment, &header, &comments, &codebooks);
    ogg_stream_packetin(&v.stream, &header);
    ogg_stream_packetin(&v.stream, &comments);
    ogg_stream_packetin(&v.stream, &codebooks);
    ogg_page page;
    // The audio starts on a page of its own.
    while (ogg_stream_flush(&v.stream, &page) != 0) {
        AppendPage(out, page);
    }

    auto drain = [&] {
        // Takes every block the encoder has ready; it holds back samples until it has enough for
        // one, so a chunk may yield none or several.
        while (vorbis_analysis_blockout(&v.dsp, &v.block) == 1) {
            vorbis_analysis(&v.block, nullptr);
            vorbis_bitrate_addblock(&v.block);
            ogg_packet packet;
            while (vorbis_bitrate_flushpacket(&v.dsp, &packet) == 1) {
                ogg_stream_packetin(&v.stream, &packet);
                // Gives out a page only once enough data has gathered; the rest waits in the
                // stream for later packets.
                while (ogg_stream_pageout(&v.stream, &page) != 0) {
                    AppendPage(out, page);
                }
            }
        }
    };
    constexpr size_t kChunkFrames = 1024;
    const size_t channels = static_cast<size_t>(sound.channels);
    const size_t frames = pcm.size() / channels;
    for (size_t done = 0; done < frames;) {
        // The last chunk takes what is left: 2500 frames go in as 1024, 1024 and 452.
        const size_t count = std::min(kChunkFrames, frames - done);
        float** buffer = vorbis_analysis_buffer(&v.dsp, static_cast<int>(count));
        for (size_t i = 0; i < count; ++i) {
            for (size_t c = 0; c < channels; ++c) {
                // Splits the interleaved samples into one float array per channel, scaled to the
                // range -1 to 1.
                buffer[c][i] = static_cast<float>(pcm[(done + i) * channels + c]) / 32768.0f;
            }
        }
        vorbis_analysis_wrote(&v.dsp, static_cast<int>(count));
        done += count;
        drain();
    }
    // End of stream: the last page carries the exact frame count.
    vorbis_analysis_wrote(&v.dsp, 0);
    // Announcing 0 samples makes the encoder release what it held back and mark the last packet,
    // so this drain must follow it.
    drain();
    // Forces out packets still waiting on a page that is not full.
    while (ogg_stream_flush(&v.stream, &page) != 0) {
        AppendPage(out, page);
    }
    return out;
}
