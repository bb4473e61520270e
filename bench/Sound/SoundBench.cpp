// Sound engine costs against the real-time budget: the mixer with 32 cues, one minute of Ogg
// music decoded and mixed with them, and the Ogg loop seek inside an enciphered archive member.

#include "Data/PackFileSystem.h"
#include "Platform/AudioBuffer.h"
#include "Platform/AudioMixer.h"
#include "Sound/OggDecoder.h"
#include "Sound/SoundDecoder.h"

// The fixture generators of the sound tests and the archive builder of the data tests; the
// benchmark is not linked with the test support library.
#include "Support/ArchiveWriter.h"
#include "Support/SoundTestFiles.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr uint32_t kMusicRate = 44100;
constexpr uint32_t kMusicSeconds = 60;

plat::AudioFormat Pcm(uint16_t channels, uint32_t rate, uint16_t bits) {
    plat::AudioFormat f;
    f.channels = channels;
    f.samplesPerSec = rate;
    f.bitsPerSample = bits;
    f.blockAlign = static_cast<uint16_t>(channels * bits / 8);
    f.avgBytesPerSec = rate * f.blockAlign;
    return f;
}

// The folder with the generated music, as a plain file and as a member of an enciphered archive.
struct MusicFiles {
    SoundScratchDir dir;
    std::string plain;
    MusicFiles() {
        OggLayout layout;
        layout.channels = 2;
        layout.rate = kMusicRate;
        const std::vector<uint8_t> ogg = MakeOgg(layout, kMusicRate * kMusicSeconds);
        plain = dir.File("music.ogg");
        WriteBytes(plain, ogg);
        ArchiveWriter writer;
        const std::string bytes(ogg.begin(), ogg.end());
        writer.Directory(0, {1, 2}, {{1, static_cast<uint32_t>(bytes.size()), "music.ogg"}})
            .Member(1, {3, 4}, bytes);
        writer.Save(dir.File("data03.qmb"));
    }
};

MusicFiles& Music() {
    static MusicFiles files;
    return files;
}

PackFileSystem* gBenchContext = nullptr;
PackFile* OpenPlain(const char* name) {
    return pack_open(gBenchContext, name, nullptr, 0);
}

// 32 looping one-second cues of noise at assorted rates, pans and volumes.
std::vector<std::unique_ptr<plat::AudioBuffer>> MakeCues(const std::shared_ptr<plat::AudioMixer>& mixer) {
    std::vector<std::unique_ptr<plat::AudioBuffer>> cues;
    uint32_t seed = 12345;
    for (int i = 0; i < 32; ++i) {
        const bool wide = i % 2 == 0;
        auto cue = plat::AudioBuffer::Create(mixer, Pcm(1, 22050, wide ? 16 : 8), wide ? 44100 : 22050,
                                             0x80E0, nullptr);
        void* a = nullptr;
        uint32_t n = 0;
        cue->Lock(0, cue->Size(), &a, &n, nullptr, nullptr);
        auto* bytes = static_cast<uint8_t*>(a);
        for (uint32_t k = 0; k < n; ++k) {
            seed = seed * 1664525u + 1013904223u;
            bytes[k] = static_cast<uint8_t>(seed >> 24);
        }
        cue->Unlock(a, n, nullptr, 0);
        cue->SetVolume(-600 - 50 * i);
        cue->SetPan((i - 16) * 500);
        cue->SetFrequency(11025 + 1000u * static_cast<uint32_t>(i));
        cue->Play(true);
        cues.push_back(std::move(cue));
    }
    return cues;
}

void BM_MixThirtyTwoCues(benchmark::State& state) {
    auto mixer = std::make_shared<plat::AudioMixer>();
    mixer->SetFormat(Pcm(2, 22050, 8));
    auto cues = MakeCues(mixer);
    const plat::AudioFormat output = mixer->GetOutputFormat();
    std::vector<uint8_t> out(static_cast<size_t>(output.avgBytesPerSec));
    for (auto _ : state) {
        mixer->Mix(out.data(), output.samplesPerSec);
        benchmark::DoNotOptimize(out.data());
    }
    // Seconds of sound made per second of CPU: above 1 keeps up with real time.
    state.counters["x_realtime"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_MixThirtyTwoCues)->Unit(benchmark::kMillisecond);

// The game's primary format (22,050 Hz, 8-bit, stereo) with one minute of 44.1 kHz music fed
// quarter by quarter into a 64 KB looping buffer, as the streaming voice does, and 32 cues; the
// mix runs at the music's rate.
void BM_MusicMinuteWithThirtyTwoCues(benchmark::State& state) {
    gBenchContext = pack_create_context();
    SoundDecoder::SetFileOpener(OpenPlain);
    const std::string path = Music().plain;
    auto mixer = std::make_shared<plat::AudioMixer>();
    mixer->SetFormat(Pcm(2, 22050, 8));
    auto cues = MakeCues(mixer);
    auto music = plat::AudioBuffer::Create(mixer, Pcm(2, kMusicRate, 16), 65536, 0x80E0, nullptr);
    // A quarter of the buffer is 4096 music frames: as many at the output rate, which follows the
    // music's own.
    const plat::AudioFormat output = mixer->GetOutputFormat();
    const auto quarterFrames = static_cast<uint32_t>(uint64_t{4096} * output.samplesPerSec / kMusicRate);
    std::vector<uint8_t> out(static_cast<size_t>(quarterFrames) * output.blockAlign);
    for (auto _ : state) {
        OggDecoder decoder;
        if (!decoder.Open(path.c_str())) {
            state.SkipWithError("cannot open the music");
            break;
        }
        music->SetCurrentPosition(0);
        music->Play(true);
        uint32_t write = 0;
        for (;;) {
            void* a = nullptr;
            void* b = nullptr;
            uint32_t na = 0;
            uint32_t nb = 0;
            music->Lock(write, 16384, &a, &na, &b, &nb);
            const int32_t got = decoder.Read(a, na);
            music->Unlock(a, na, b, nb);
            write = (write + 16384) % 65536;
            mixer->Mix(out.data(), quarterFrames);
            if (got < static_cast<int32_t>(na)) {
                break;
            }
        }
        music->Stop();
    }
    state.counters["x_realtime"] = benchmark::Counter(static_cast<double>(state.iterations()) * kMusicSeconds,
                                                      benchmark::Counter::kIsRate);
    SoundDecoder::SetFileOpener(nullptr);
    pack_destroy_context(gBenchContext);
    gBenchContext = nullptr;
}
BENCHMARK(BM_MusicMinuteWithThirtyTwoCues)->Unit(benchmark::kMillisecond)->Iterations(3);

PackFile* OpenMember(const char* name) {
    const std::vector<uint8_t> key = ArchiveWriter::GameKey();
    PackFile* file = pack_open(gBenchContext, name, key.data(), key.size());
    if (file != nullptr) {
        pack_set_key(file, key.data(), key.size());
    }
    return file;
}

// A loop seek back to the start of a one-minute track stored enciphered in an archive whose
// context never caches (the worst case), followed by one quarter's refill. The refill deadline
// is a quarter buffer: 93 ms at 44.1 kHz 16-bit stereo. Arg 0 measures the first seek, which
// also deciphers the member into memory; arg 1 a later one.
void BM_OggLoopSeekEncipheredMember(benchmark::State& state) {
    const std::string folder = std::filesystem::current_path().string();
    const std::filesystem::path dir = std::filesystem::path(Music().plain).parent_path();
    std::filesystem::current_path(dir);
    gBenchContext = pack_create_context();
    gBenchContext->cacheThreshold = 0;
    SoundDecoder::SetFileOpener(OpenMember);
    std::vector<uint8_t> quarter(16384);
    const bool first = state.range(0) == 0;
    OggDecoder kept;
    if (!first && (!kept.Open("data03\\music.ogg") || !kept.Seek(0))) {
        state.SkipWithError("cannot open the archived music");
    }
    for (auto _ : state) {
        if (first) {
            state.PauseTiming();
            OggDecoder decoder;
            const bool opened = decoder.Open("data03\\music.ogg");
            decoder.Read(quarter.data(), 16384);
            state.ResumeTiming();
            if (!opened || !decoder.Seek(1000)) {
                state.SkipWithError("seek failed");
                break;
            }
            decoder.Read(quarter.data(), 16384);
            state.PauseTiming();
            decoder.Close();
            state.ResumeTiming();
        } else {
            kept.Read(quarter.data(), 16384);
            kept.Seek(kMusicRate * kMusicSeconds - 100000);
            kept.Read(quarter.data(), 16384);
            kept.Seek(1000);
            kept.Read(quarter.data(), 16384);
        }
    }
    kept.Close();
    SoundDecoder::SetFileOpener(nullptr);
    pack_destroy_context(gBenchContext);
    gBenchContext = nullptr;
    std::filesystem::current_path(folder);
}
BENCHMARK(BM_OggLoopSeekEncipheredMember)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace
