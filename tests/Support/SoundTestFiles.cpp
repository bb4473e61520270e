/*
 * Builds sound fixtures in memory and lets the sound decoder read plain files from disk. WAV
 * images are put together chunk by chunk with little-endian helpers, while Ogg images come from a
 * generated tone run through the Vorbis encoder. Both are returned as byte vectors, which can be
 * written into a scratch folder. The decoder reaches such files through an opener that draws on
 * one process-wide pool of archive contexts.
 */
#include "Support/SoundTestFiles.h"

#include "Data/PackFileSystem.h"
#include "Sound/SoundDecoder.h"

#include <vorbis/vorbisenc.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <numbers>
#include <random>
#include <stdexcept>

namespace {

// Low byte first; bits above 16 are dropped, so Put32 can pass its upper half shifted down.
void Put16(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}

void Put32(std::vector<uint8_t>& out, uint32_t v) {
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}

void PutId(std::vector<uint8_t>& out, const char* id) {
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<uint8_t>(id[i]));
}

// Contexts for plain files; one per file open at the same time, destroyed at exit.
struct ContextPool {
    std::mutex mutex;
    std::vector<PackFileSystem*> contexts;
    ~ContextPool() {
        for (PackFileSystem* context : contexts) {
            pack_destroy_context(context);
        }
    }
};

// Constructed on first use, so static initialisation order in the test program does not matter.
ContextPool& Pool() {
    static ContextPool pool;
    return pool;
}

} // namespace

// The chunk sizes follow the layout even where it contradicts the data, so malformed headers can
// be made; the RIFF size always counts the bytes really written.
std::vector<uint8_t> MakeWav(const WavLayout& layout, const std::vector<uint8_t>& data) {
    // Two channels of 16 bits give 4 bytes a frame, and at 22050 Hz a byte rate of 88200.
    const uint16_t blockAlign =
        layout.blockAlign != 0 ? layout.blockAlign : static_cast<uint16_t>(layout.channels * layout.bits / 8);
    std::vector<uint8_t> body;
    PutId(body, "WAVE");
    PutId(body, "fmt ");
    Put32(body, layout.fmtSize);
    std::vector<uint8_t> fmt;
    Put16(fmt, layout.formatTag);
    Put16(fmt, layout.channels);
    Put32(fmt, layout.rate);
    Put32(fmt, layout.rate * blockAlign);
    Put16(fmt, blockAlign);
    Put16(fmt, layout.bits);
    // The fields above fill 16 bytes; a size of 18 adds two zeros, which read as an extension
    // length of 0.
    fmt.resize(layout.fmtSize, 0);
    body.insert(body.end(), fmt.begin(), fmt.end());
    // RIFF chunks start at even offsets, and the pad byte is not counted in the chunk's size.
    if (layout.fmtSize & 1u) {
        body.push_back(0);
    }
    if (layout.listChunk) {
        PutId(body, "LIST");
        // Four bytes of INFO and one zero make an odd size, so a reader that forgets the padding
        // looks for the data chunk one byte early.
        Put32(body, 5);
        PutId(body, "INFO");
        body.push_back(0);
        body.push_back(0); // pad byte
    }
    PutId(body, "data");
    Put32(body, layout.claimedDataSize >= 0 ? static_cast<uint32_t>(layout.claimedDataSize)
                                            : static_cast<uint32_t>(data.size()));
    body.insert(body.end(), data.begin(), data.end());
    std::vector<uint8_t> out;
    PutId(out, "RIFF");
    // Taken before the RIFF id and this field are added, as the size leaves out those 8 bytes.
    Put32(out, static_cast<uint32_t>(body.size()));
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

std::vector<uint8_t> Pcm16Bytes(const std::vector<int16_t>& samples) {
    std::vector<uint8_t> out;
    for (int16_t s : samples) {
        Put16(out, static_cast<uint16_t>(s));
    }
    return out;
}

std::vector<uint8_t> MakeOgg(const OggLayout& layout, uint32_t frames) {
    vorbis_info info;
    vorbis_info_init(&info);
    if (vorbis_encode_init_vbr(&info, layout.channels, layout.rate, 0.3f) != 0) {
        vorbis_info_clear(&info);
        throw std::runtime_error("vorbis encoder refused the format");
    }
    vorbis_comment comment;
    vorbis_comment_init(&comment);
    for (const std::string& text : layout.comments) {
        vorbis_comment_add(&comment, text.c_str());
    }
    vorbis_dsp_state dsp;
    vorbis_block block;
    vorbis_analysis_init(&dsp, &info);
    vorbis_block_init(&dsp, &block);
    ogg_stream_state stream;
    // The fixed serial number keeps the stream id the same from run to run.
    ogg_stream_init(&stream, 1234);

    std::vector<uint8_t> out;
    ogg_page page;
    // Copies at once, because a page only points into the stream's own buffers, which later calls
    // reuse.
    auto writePage = [&out](const ogg_page& p) {
        out.insert(out.end(), p.header, p.header + p.header_len);
        out.insert(out.end(), p.body, p.body + p.body_len);
    };
    ogg_packet header;
    ogg_packet headerComment;
    ogg_packet headerCode;
    vorbis_analysis_headerout(&dsp, &comment, &header, &headerComment, &headerCode);
    ogg_stream_packetin(&stream, &header);
    ogg_stream_packetin(&stream, &headerComment);
    ogg_stream_packetin(&stream, &headerCode);
    // Flushing forces the three headers out, so that audio starts on a fresh page as Vorbis
    // requires.
    while (ogg_stream_flush(&stream, &page) != 0) {
        writePage(page);
    }

    uint32_t done = 0;
    bool finished = false;
    while (!finished) {
        // 2500 frames go in as 1024, 1024 and 452; the next round gets 0, which tells the encoder
        // that the input has ended.
        const uint32_t n = std::min<uint32_t>(1024, frames - done);
        if (n == 0) {
            vorbis_analysis_wrote(&dsp, 0);
        } else {
            float** buffer = vorbis_analysis_buffer(&dsp, static_cast<int>(n));
            for (uint32_t i = 0; i < n; ++i) {
                // Time counts from the start of the stream, not of the chunk, so the sine has no
                // jump between chunks.
                const double t = static_cast<double>(done + i) / static_cast<double>(layout.rate);
                for (int c = 0; c < layout.channels; ++c) {
                    // Each channel has its own pitch, 440 Hz for the first and 550 Hz for the
                    // second, which makes swapped channels detectable.
                    buffer[c][i] =
                        static_cast<float>(0.25 * std::sin(2.0 * std::numbers::pi * (440.0 + 110.0 * c) * t));
                }
            }
            vorbis_analysis_wrote(&dsp, static_cast<int>(n));
            done += n;
        }
        while (vorbis_analysis_blockout(&dsp, &block) == 1) {
            // No packet is taken here, since the bitrate manager hands them out below.
            vorbis_analysis(&block, nullptr);
            vorbis_bitrate_addblock(&block);
            ogg_packet packet;
            while (vorbis_bitrate_flushpacket(&dsp, &packet) != 0) {
                ogg_stream_packetin(&stream, &packet);
                while (ogg_stream_pageout(&stream, &page) != 0) {
                    writePage(page);
                    // Only the page marked as end of stream stops the outer loop; running out of
                    // input does not.
                    if (ogg_page_eos(&page)) {
                        finished = true;
                    }
                }
            }
        }
    }
    ogg_stream_clear(&stream);
    vorbis_block_clear(&block);
    vorbis_dsp_clear(&dsp);
    vorbis_comment_clear(&comment);
    // Cleared last, because the encoder state refers to it.
    vorbis_info_clear(&info);
    return out;
}

void WriteBytes(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // Catches a failed open too, as writing to an unopened stream leaves it in a failed state.
    if (!file) {
        throw std::runtime_error("cannot write " + path.string());
    }
}

SoundScratchDir::SoundScratchDir() {
    std::random_device seed;
    for (int attempt = 0; attempt < 100; ++attempt) {
        const auto candidate =
            std::filesystem::temp_directory_path() / ("qf-sound-" + std::to_string(seed()));
        // False means the name already exists, so the destructor only ever removes a folder this
        // object made.
        if (std::filesystem::create_directory(candidate)) {
            path = candidate;
            return;
        }
    }
    throw std::runtime_error("cannot make a scratch folder");
}

SoundScratchDir::~SoundScratchDir() {
    std::error_code ignored;
    // The error code overload keeps a failed removal from throwing out of the destructor.
    std::filesystem::remove_all(path, ignored);
}

PackFile* SoundTestOpenDisk(const char* name) {
    ContextPool& pool = Pool();
    // Held across the open as well, so two threads cannot pick the same idle context.
    std::lock_guard<std::mutex> guard(pool.mutex);
    for (PackFileSystem* context : pool.contexts) {
        // A context with nothing open is reused, so the pool grows only when all of them are busy.
        if (context->topFirst == nullptr) {
            return pack_open(context, name, nullptr, 0);
        }
    }
    PackFileSystem* context = pack_create_context();
    if (context == nullptr) {
        return nullptr;
    }
    // Pooled before the open, so the context is destroyed at exit even if the open fails.
    pool.contexts.push_back(context);
    return pack_open(context, name, nullptr, 0);
}

SoundDiskFiles::SoundDiskFiles() {
    SoundDecoder::SetFileOpener(SoundTestOpenDisk);
}

// Sets null instead of an earlier opener, so an inner scope would also end an outer one.
SoundDiskFiles::~SoundDiskFiles() {
    SoundDecoder::SetFileOpener(nullptr);
}
