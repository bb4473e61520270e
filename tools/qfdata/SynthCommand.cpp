// qfdata synth RECIPE OUTDIR: synthesises the sounds a text recipe describes into OUTDIR, as
// 16-bit PCM WAV cues or Ogg Vorbis music.
//
// Recipe: one statement per line, words separated by blanks; '#' starts a comment line.
//   sound NAME wav|ogg        starts the sound written to NAME.wav or NAME.ogg; the statements
//                             after it, up to the next sound, describe it
//   rate HZ                   8000..48000 (default 22050); before anything measured in frames
//   channels 1|2              default 1 for wav, 2 for ogg
//   quality Q                 Vorbis quality -0.1..1 (default 0)
//   title TEXT                the Vorbis "title" comment
//   length SECONDS | frames N the whole length (default: to the end of the last release)
//   seed N                    start of the noise generator (default 1)
//   gain G                    factor on the mix before it is clipped (default 1)
//   envelope A D S R          attack, decay, release in seconds and sustain level 0..1 for the
//                             tone and chord statements after it
//   tone START DUR WAVE FROM TO VOLUME [PAN]   one note gliding from pitch FROM to TO (seconds)
//   chord START DUR WAVE VOLUME PITCH...       several notes at once
//   tempo BPM | beatframes F  the beat grid of play statements; offset FRAMES moves beat 0
//   instrument NAME WAVE VOLUME PAN A D S R
//   pattern NAME INSTRUMENT STEP_BEATS STEP... each STEP a pitch, pitches joined by '+',
//                             '.' (rest) or '-' (the previous step sounds on)
//   play PATTERN BEAT [TIMES] the pattern from BEAT, TIMES times back to back
// WAVE: sine, square, saw, triangle, noise (pitch = how often a new value is drawn), kick (a
// sine falling to its pitch). PITCH: A4 = 440 Hz, C#5, Bb3, or Hz.
#include "Commands.h"
#include "SynthRecipe.h"
#include "SynthRenderer.h"
#include "SynthWriter.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

bool WriteFile(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    out.close();
    return static_cast<bool>(out);
}

} // namespace

int QfdataSynth(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr,
                     "qfdata synth: expected RECIPE and OUTDIR (usage: qfdata synth RECIPE OUTDIR)\n");
        return 2;
    }
    const std::string recipePath = argv[0];
    const std::filesystem::path outDir = argv[1];
    std::ifstream in(recipePath, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "qfdata synth: cannot read %s\n", recipePath.c_str());
        return 1;
    }
    std::ostringstream text;
    text << in.rdbuf();
    try {
        const std::vector<SynthSound> sounds = ParseSynthRecipe(text.str());
        std::error_code error;
        std::filesystem::create_directories(outDir, error);
        if (!std::filesystem::is_directory(outDir)) {
            std::fprintf(stderr, "qfdata synth: cannot create %s\n", outDir.string().c_str());
            return 1;
        }
        for (const SynthSound& sound : sounds) {
            const std::vector<int16_t> pcm = RenderSynthSound(sound);
            const bool wav = sound.kind == SynthSound::Kind::Wav;
            const std::vector<uint8_t> bytes = wav ? EncodeSynthWav(sound, pcm) : EncodeSynthOgg(sound, pcm);
            const std::filesystem::path path = outDir / (sound.name + (wav ? ".wav" : ".ogg"));
            if (!WriteFile(path, bytes)) {
                std::fprintf(stderr, "qfdata synth: cannot write %s\n", path.string().c_str());
                return 1;
            }
            std::printf("%s %lld\n", path.filename().string().c_str(),
                        static_cast<long long>(pcm.size() / static_cast<size_t>(sound.channels)));
        }
    } catch (const SynthRecipeError& error) {
        std::fprintf(stderr, "qfdata synth: %s: %s\n", recipePath.c_str(), error.what());
        return 1;
    }
    return 0;
}
