/*
 * Turns recipe text into sounds, each with its settings and a flat list of notes whose start and
 * gate are counted in frames. Each line becomes a Statement, which checks words and numbers, and
 * ParseStatement applies it to the current sound and to a Context of envelope, beat grid,
 * instruments and patterns. Tones, chords and played patterns all end in AddNote, so later stages
 * see only notes. Order matters: a sound comes first, its rate before anything measured in frames,
 * an instrument before its patterns, and a pattern and beat length before play. The first error
 * throws SynthRecipeError and no sounds are returned.
 */
#include "SynthRecipe.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <deque>
#include <sstream>

namespace {

// The note limit holds per sound.
constexpr size_t kMaxNotes = 1000000;
// Bounds the loop in ParsePlay separately from the note limit, since a pattern made only of rests
// adds no notes and would never reach that limit.
constexpr int kMaxRepeats = 10000;
constexpr double kMaxEnvelopeSeconds = 60.0;
constexpr double kMaxVolume = 4.0;

// One recipe line split at whitespace. Word 0 is the keyword, so arguments count from 1 and Count
// leaves the keyword out. The typed readers check a word's value but not that it exists; callers
// must first use Expect, Count or Has.
class Statement {
public:
    Statement(const std::string& line, int number) : number_(number) {
        std::istringstream words(line);
        std::string word;
        while (words >> word) {
            words_.push_back(word);
        }
    }

    [[noreturn]] void Fail(const std::string& message) const {
        throw SynthRecipeError("line " + std::to_string(number_) + ": " + message);
    }

    // Must be false before Keyword or Count is used: with no words, Count would wrap round to a
    // huge value. A '#' marks a comment only at the start of the first word, which leaves notes
    // such as C#5 usable as arguments.
    bool Empty() const { return words_.empty() || words_[0][0] == '#'; }
    const std::string& Keyword() const { return words_[0]; }
    size_t Count() const { return words_.size() - 1; }
    bool Has(size_t index) const { return index <= Count(); }

    void Expect(size_t least, size_t most, const char* usage) const {
        if (Count() < least || Count() > most) {
            Fail(std::string("expected: ") + usage);
        }
    }

    const std::string& Word(size_t index) const { return words_[index]; }

    // Reads a number within inclusive bounds. The whole word has to be consumed, so "1.5s" fails
    // at the 's'. The finite test is needed as well as the bounds, because NaN compares false with
    // both of them and would pass.
    double Number(size_t index, const char* what, double lo, double hi) const {
        const std::string& word = words_[index];
        char* end = nullptr;
        const double value = std::strtod(word.c_str(), &end);
        if (end == word.c_str() || *end != '\0' || !std::isfinite(value) || value < lo || value > hi) {
            std::ostringstream message;
            message << what << " must be a number from " << lo << " to " << hi << ": " << word;
            Fail(message.str());
        }
        return value;
    }

    // Like Number, for integers: "2.5" fails at the point. On overflow strtoll returns the largest
    // or smallest long long, which lies outside the ranges used here and so fails the bounds test.
    int64_t Whole(size_t index, const char* what, int64_t lo, int64_t hi) const {
        const std::string& word = words_[index];
        char* end = nullptr;
        const long long value = std::strtoll(word.c_str(), &end, 10);
        if (end == word.c_str() || *end != '\0' || value < lo || value > hi) {
            Fail(std::string(what) + " must be a whole number from " + std::to_string(lo) + " to " +
                 std::to_string(hi) + ": " + word);
        }
        return value;
    }

    // Limits the pitch to half the rate, 11025 Hz at 22050, so the result is only valid for the
    // rate in force now. Callers set rateUsed for that reason.
    double Pitch(size_t index, double nyquist) const {
        double hertz = 0.0;
        if (!ParseSynthPitch(words_[index], hertz) || hertz < 1.0 || hertz > nyquist) {
            Fail("a pitch must be a note such as A4, C#5 or Bb3, or 1 Hz up to half the rate: " +
                 words_[index]);
        }
        return hertz;
    }

    SynthWave Wave(size_t index) const {
        static const std::map<std::string, SynthWave> waves = {
            {"sine", SynthWave::Sine},         {"square", SynthWave::Square}, {"saw", SynthWave::Saw},
            {"triangle", SynthWave::Triangle}, {"noise", SynthWave::Noise},   {"kick", SynthWave::Kick}};
        const auto found = waves.find(words_[index]);
        if (found == waves.end()) {
            Fail("unknown wave '" + words_[index] + "' (sine, square, saw, triangle, noise, kick)");
        }
        return found->second;
    }

    // Takes four consecutive words from first on, in the order attack, decay, sustain, release.
    // Sustain is a level; the other three are seconds.
    SynthEnvelope Envelope(size_t first) const {
        SynthEnvelope envelope;
        envelope.attack = Number(first, "attack", 0.0, kMaxEnvelopeSeconds);
        envelope.decay = Number(first + 1, "decay", 0.0, kMaxEnvelopeSeconds);
        envelope.sustain = Number(first + 2, "sustain", 0.0, 1.0);
        envelope.release = Number(first + 3, "release", 0.0, kMaxEnvelopeSeconds);
        return envelope;
    }

    // Everything after the keyword, as written.
    std::string Rest(const std::string& line) const {
        // Only blanks can precede the keyword, so the first match is the keyword itself. Working
        // on the raw line keeps the spacing between words, which splitting would lose; with
        // nothing after the keyword the result is empty.
        const size_t at = line.find(words_[0]) + words_[0].size();
        const size_t begin = line.find_first_not_of(" \t", at);
        return begin == std::string::npos ? std::string() : line.substr(begin);
    }

private:
    int number_;
    std::vector<std::string> words_;
};

// Sound names become file names in the output folder, so separators and dots are excluded. The
// cast matters because isalnum is undefined for negative char values.
bool IsPlainName(const std::string& name) {
    return !name.empty() && name.size() <= 64 && std::all_of(name.begin(), name.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '-' || c == '_';
    });
}

// Per sound: what the statements so far have set up.
struct Context {
    // Points into the deque owned by ParseSynthRecipe; null until the first sound statement.
    SynthSound* sound = nullptr;
    // Set once something was measured in frames or checked against the rate.
    bool rateUsed = false;
    // Copied into each later tone and chord. Played patterns use their instrument's envelope
    // instead.
    SynthEnvelope envelope;
    double beatFrames = 0.0; // 0 until a tempo is given
    // Position of beat 0 in frames.
    double offset = 0.0;
    std::map<std::string, SynthInstrument> instruments;
    std::map<std::string, SynthPattern> patterns;
};

// The limit grows with the rate, so a result is stale if the rate changes afterwards; rateUsed
// prevents that.
int64_t MaxFrames(const SynthSound& sound) {
    return static_cast<int64_t>(kSynthMaxSeconds * sound.rate);
}

// The common end of tone, chord and play. The time limit covers the start plus the gate; the
// envelope's release is not counted here.
void AddNote(const Statement& in, Context& context, const SynthNote& note) {
    if (context.sound->notes.size() >= kMaxNotes) {
        in.Fail("too many notes");
    }
    if (note.start + note.gate > MaxFrames(*context.sound)) {
        in.Fail("the note ends after " + std::to_string(static_cast<int>(kSynthMaxSeconds)) + " seconds");
    }
    context.sound->notes.push_back(note);
}

// Splits a token at '+' into simultaneous pitches: "C4+E4+G4" gives one step with three
// frequencies.
SynthStep ParseToken(const Statement& in, size_t index, double nyquist) {
    SynthStep step;
    const std::string& token = in.Word(index);
    size_t begin = 0;
    // The bound includes the token's end on purpose. After "C4+" begin equals the size, so one
    // more turn reads an empty pitch, which is rejected; after plain "C4" begin is already past
    // the end and the loop stops.
    while (begin <= token.size()) {
        const size_t plus = std::min(token.find('+', begin), token.size());
        double hertz = 0.0;
        const std::string pitch = token.substr(begin, plus - begin);
        if (!ParseSynthPitch(pitch, hertz) || hertz < 1.0 || hertz > nyquist) {
            in.Fail("a pattern step must be '.', '-', a note or notes joined by '+': " + token);
        }
        step.frequencies.push_back(hertz);
        begin = plus + 1;
    }
    return step;
}

// Stores a pattern for later play statements. The instrument must already exist, and since neither
// instruments nor patterns can be redefined within a sound, the stored name keeps its meaning.
void ParsePattern(const Statement& in, Context& context) {
    if (in.Count() < 4) {
        in.Fail("expected: pattern NAME INSTRUMENT STEP_BEATS STEP...");
    }
    const std::string& name = in.Word(1);
    if (!IsPlainName(name)) {
        in.Fail("a pattern name is letters, digits, '-' and '_': " + name);
    }
    if (context.patterns.count(name) != 0) {
        in.Fail("pattern '" + name + "' is defined twice");
    }
    SynthPattern pattern;
    pattern.instrument = in.Word(2);
    if (context.instruments.count(pattern.instrument) == 0) {
        in.Fail("unknown instrument '" + pattern.instrument + "'");
    }
    pattern.stepBeats = in.Number(3, "the step length in beats", 1.0 / 64, 64.0);
    const double nyquist = context.sound->rate / 2.0;
    for (size_t i = 4; in.Has(i); ++i) {
        const std::string& token = in.Word(i);
        if (token == "-") {
            // A '-' lengthens the previous step, whether note or rest, instead of adding one: "A4
            // - C4" stores two steps but adds three to tokenCount. A '-' at the very start has
            // nothing to lengthen and becomes a rest.
            if (!pattern.steps.empty()) {
                ++pattern.steps.back().steps;
            } else {
                pattern.steps.push_back(SynthStep{});
            }
        } else if (token == ".") {
            pattern.steps.push_back(SynthStep{});
        } else {
            pattern.steps.push_back(ParseToken(in, i, nyquist));
        }
        ++pattern.tokenCount;
    }
    context.patterns.emplace(name, pattern);
}

// Expands a pattern into notes straight away, using the beat length and offset in force now. A
// later tempo or offset leaves these notes where they are.
void ParsePlay(const Statement& in, Context& context) {
    in.Expect(2, 3, "play PATTERN BEAT [TIMES]");
    if (context.beatFrames <= 0.0) {
        in.Fail("play needs a tempo or beatframes statement first");
    }
    const auto found = context.patterns.find(in.Word(1));
    if (found == context.patterns.end()) {
        in.Fail("unknown pattern '" + in.Word(1) + "'");
    }
    const SynthPattern& pattern = found->second;
    // Cannot miss: ParsePattern checked the name, and a new sound empties both maps together.
    const SynthInstrument& instrument = context.instruments.at(pattern.instrument);
    double beat = in.Number(2, "the beat", 0.0, 100000.0);
    const int64_t times = in.Has(3) ? in.Whole(3, "the repeat count", 1, kMaxRepeats) : 1;
    // Rounds each absolute beat position instead of adding up rounded steps, so errors do not
    // build up. At 130 BPM and 22050 Hz a beat is about 10176.92 frames: beat 8 lands on 81415,
    // while eight rounded beats would give 81416.
    auto frameAt = [&](double b) {
        return static_cast<int64_t>(std::floor(context.offset + b * context.beatFrames + 0.5));
    };
    for (int64_t repeat = 0; repeat < times; ++repeat) {
        double at = beat;
        for (const SynthStep& step : pattern.steps) {
            const double end = at + step.steps * pattern.stepBeats;
            for (double hertz : step.frequencies) {
                SynthNote note;
                note.start = frameAt(at);
                // The difference of two rounded positions, so a step ends on the very frame where
                // the next one starts.
                note.gate = std::max<int64_t>(1, frameAt(end) - note.start);
                note.wave = instrument.wave;
                note.from = note.to = hertz;
                note.volume = instrument.volume;
                note.pan = instrument.pan;
                note.envelope = instrument.envelope;
                AddNote(in, context, note);
            }
            at = end;
        }
        // Advances by tokens, not stored steps, so held and resting tokens keep their time: 16
        // tokens of 0.25 beats move the next repeat on by 4 beats.
        beat += pattern.tokenCount * pattern.stepBeats;
    }
}

// Applies one statement to the current sound. The sound statement is handled ahead of the null
// check because it is the one that sets context.sound. The raw line is passed along for title,
// which needs its original spacing.
void ParseStatement(const Statement& in, const std::string& line, Context& context,
                    std::deque<SynthSound>& sounds) {
    const std::string& keyword = in.Keyword();
    if (keyword == "sound") {
        in.Expect(2, 2, "sound NAME wav|ogg");
        SynthSound sound;
        sound.name = in.Word(1);
        if (!IsPlainName(sound.name)) {
            in.Fail("a sound name is letters, digits, '-' and '_': " + sound.name);
        }
        // Compares names without the kind, so one name cannot be used for both a wav and an ogg.
        for (const SynthSound& other : sounds) {
            if (other.name == sound.name) {
                in.Fail("sound '" + sound.name + "' is defined twice");
            }
        }
        if (in.Word(2) == "wav") {
            sound.kind = SynthSound::Kind::Wav;
        } else if (in.Word(2) == "ogg") {
            sound.kind = SynthSound::Kind::Ogg;
            sound.channels = 2;
        } else {
            in.Fail("the output kind is wav or ogg: " + in.Word(2));
        }
        sounds.push_back(sound);
        // Nothing carries over between sounds: envelope, beat grid, instruments and patterns start
        // afresh, and the new sound may set its own rate.
        context = Context{};
        // Taken from the deque after the push, since the local sound is only the source of the
        // copy and ends with this block.
        context.sound = &sounds.back();
        return;
    }
    if (context.sound == nullptr) {
        in.Fail("'" + keyword + "' before the first sound statement");
    }
    SynthSound& sound = *context.sound;
    if (keyword == "rate") {
        in.Expect(1, 1, "rate HZ");
        // Frames already computed would mean a different time at another rate, and pitches already
        // checked could exceed its half. Until then rate may be repeated, and the last one counts.
        if (context.rateUsed) {
            in.Fail("'rate' must come before anything measured in frames or checked against the rate");
        }
        sound.rate = static_cast<int>(in.Whole(1, "the rate", kSynthMinRate, kSynthMaxRate));
    } else if (keyword == "channels") {
        in.Expect(1, 1, "channels 1|2");
        sound.channels = static_cast<int>(in.Whole(1, "the channel count", 1, 2));
    } else if (keyword == "quality") {
        in.Expect(1, 1, "quality Q");
        sound.quality = static_cast<float>(in.Number(1, "the quality", -0.1, 1.0));
    } else if (keyword == "title") {
        sound.title = in.Rest(line);
    } else if (keyword == "length") {
        in.Expect(1, 1, "length SECONDS");
        context.rateUsed = true;
        // Rounds up so the sound is never shorter than asked: 0.001 seconds at 22050 Hz is 22.05
        // frames and becomes 23. It shares its field with the frames statement, so the later of
        // the two wins.
        sound.frames =
            static_cast<int64_t>(std::ceil(in.Number(1, "the length", 0.001, kSynthMaxSeconds) * sound.rate));
    } else if (keyword == "frames") {
        in.Expect(1, 1, "frames N");
        context.rateUsed = true;
        sound.frames = in.Whole(1, "the frame count", 1, MaxFrames(sound));
    } else if (keyword == "seed") {
        in.Expect(1, 1, "seed N");
        sound.seed = static_cast<uint32_t>(in.Whole(1, "the seed", 1, 0xFFFFFFFFll));
    } else if (keyword == "gain") {
        in.Expect(1, 1, "gain G");
        sound.gain = in.Number(1, "the gain", 0.0, 16.0);
    } else if (keyword == "envelope") {
        in.Expect(4, 4, "envelope ATTACK DECAY SUSTAIN RELEASE");
        context.envelope = in.Envelope(1);
    } else if (keyword == "tone") {
        in.Expect(6, 7, "tone START DURATION WAVE FROM TO VOLUME [PAN]");
        context.rateUsed = true;
        SynthNote note;
        const double seconds = in.Number(1, "the start", 0.0, kSynthMaxSeconds);
        note.start = static_cast<int64_t>(std::floor(seconds * sound.rate + 0.5));
        // Rounds to the nearest frame but never below one, so a duration of 0 still gives a
        // one-frame gate.
        note.gate = std::max<int64_t>(
            1, static_cast<int64_t>(
                   std::floor(in.Number(2, "the duration", 0.0, kSynthMaxSeconds) * sound.rate + 0.5)));
        note.wave = in.Wave(3);
        note.from = in.Pitch(4, sound.rate / 2.0);
        note.to = in.Pitch(5, sound.rate / 2.0);
        note.volume = in.Number(6, "the volume", 0.0, kMaxVolume);
        note.pan = in.Has(7) ? in.Number(7, "the pan", -1.0, 1.0) : 0.0;
        note.envelope = context.envelope;
        AddNote(in, context, note);
    } else if (keyword == "chord") {
        if (in.Count() < 5) {
            in.Fail("expected: chord START DURATION WAVE VOLUME PITCH...");
        }
        context.rateUsed = true;
        // One note serves the whole chord: AddNote stores a copy, and only the pitch changes
        // between calls. Since from and to are equal, chord notes do not glide.
        SynthNote note;
        note.start = static_cast<int64_t>(
            std::floor(in.Number(1, "the start", 0.0, kSynthMaxSeconds) * sound.rate + 0.5));
        note.gate = std::max<int64_t>(
            1, static_cast<int64_t>(
                   std::floor(in.Number(2, "the duration", 0.0, kSynthMaxSeconds) * sound.rate + 0.5)));
        note.wave = in.Wave(3);
        note.volume = in.Number(4, "the volume", 0.0, kMaxVolume);
        note.envelope = context.envelope;
        for (size_t i = 5; in.Has(i); ++i) {
            note.from = note.to = in.Pitch(i, sound.rate / 2.0);
            AddNote(in, context, note);
        }
    } else if (keyword == "tempo") {
        in.Expect(1, 1, "tempo BPM");
        context.rateUsed = true;
        // Frames per beat: 120 BPM at 22050 Hz gives 11025. The beatframes statement sets the same
        // field directly, for beat lengths no round tempo yields.
        context.beatFrames = sound.rate * 60.0 / in.Number(1, "the tempo", 10.0, 1000.0);
    } else if (keyword == "beatframes") {
        in.Expect(1, 1, "beatframes FRAMES");
        context.rateUsed = true;
        context.beatFrames = in.Number(1, "the beat length", 100.0, 1000000.0);
    } else if (keyword == "offset") {
        in.Expect(1, 1, "offset FRAMES");
        context.rateUsed = true;
        context.offset = static_cast<double>(in.Whole(1, "the offset", 0, MaxFrames(sound)));
    } else if (keyword == "instrument") {
        in.Expect(8, 8, "instrument NAME WAVE VOLUME PAN ATTACK DECAY SUSTAIN RELEASE");
        context.rateUsed = true;
        SynthInstrument instrument;
        instrument.wave = in.Wave(2);
        instrument.volume = in.Number(3, "the volume", 0.0, kMaxVolume);
        instrument.pan = in.Number(4, "the pan", -1.0, 1.0);
        instrument.envelope = in.Envelope(5);
        // The name test runs first, so a malformed name is never inserted; emplace then reports a
        // duplicate by leaving the existing instrument in place.
        if (!IsPlainName(in.Word(1)) || !context.instruments.emplace(in.Word(1), instrument).second) {
            in.Fail("instrument names are plain and unique: " + in.Word(1));
        }
    } else if (keyword == "pattern") {
        context.rateUsed = true;
        ParsePattern(in, context);
    } else if (keyword == "play") {
        context.rateUsed = true;
        ParsePlay(in, context);
    } else {
        in.Fail("unknown statement '" + keyword + "'");
    }
}

} // namespace

// Accepts a note name or a plain number in Hz. It does not limit the range, so a negative number
// passes here and callers apply their own bounds. On failure hertz is left unchanged.
bool ParseSynthPitch(const std::string& word, double& hertz) {
    if (word.empty()) {
        return false;
    }
    static const int kSemitones[7] = {9, 11, 0, 2, 4, 5, 7}; // A B C D E F G from C
    const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(word[0])));
    if (letter >= 'A' && letter <= 'G') {
        size_t at = 1;
        int semitone = kSemitones[letter - 'A'];
        // The letter may be in either case, but a flat is only a lower-case 'b': "bb3" is B flat,
        // "b3" is B.
        if (at < word.size() && (word[at] == '#' || word[at] == 'b')) {
            semitone += word[at] == '#' ? 1 : -1;
            ++at;
        }
        // Exactly one digit must remain, so octaves run from 0 to 9, and "A", "A10" and "A-1" are
        // refused. Testing the length first keeps word[at] in bounds.
        if (at + 1 != word.size() || !std::isdigit(static_cast<unsigned char>(word[at]))) {
            return false;
        }
        const int octave = word[at] - '0';
        // MIDI numbering with C4 = 60: A4 is 12 * 5 + 9 = 69, which gives 440 Hz. Accidentals may
        // cross the octave: B#3 is 48 + 12 = 60, the same as C4.
        const int midi = 12 * (octave + 1) + semitone;
        hertz = 440.0 * std::pow(2.0, (midi - 69) / 12.0);
        return true;
    }
    char* end = nullptr;
    const double value = std::strtod(word.c_str(), &end);
    if (end == word.c_str() || *end != '\0' || !std::isfinite(value)) {
        return false;
    }
    hertz = value;
    return true;
}

// Splits the text into lines and feeds them to ParseStatement in order, then checks the finished
// sounds. Errors found after the loop concern a whole sound or the whole recipe, so they carry no
// line number.
std::vector<SynthSound> ParseSynthRecipe(const std::string& text) {
    // A deque keeps the context's pointer to the current sound valid while sounds are added.
    std::deque<SynthSound> sounds;
    Context context;
    std::istringstream lines(text);
    std::string line;
    int number = 0;
    while (std::getline(lines, line)) {
        // Counts blank and comment lines too, so the number in an error matches the line in the
        // recipe.
        ++number;
        // Drops the carriage return of a CRLF ending. Splitting into words would skip it, but a
        // title is cut from the raw line and would keep it.
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        const Statement in(line, number);
        if (in.Empty()) {
            continue;
        }
        ParseStatement(in, line, context, sounds);
    }
    if (sounds.empty()) {
        throw SynthRecipeError("the recipe defines no sound");
    }
    // Possible only now, because a sound stays open for notes until the next sound statement or
    // the end of the text.
    for (const SynthSound& sound : sounds) {
        if (sound.notes.empty()) {
            throw SynthRecipeError("sound '" + sound.name + "' has no notes");
        }
    }
    return std::vector<SynthSound>(sounds.begin(), sounds.end());
}
