/*
 * Records a run as sections of input words, each with the state it started from, and plays them
 * back. Recording adds and selects a section, begins it once per random generator and then stores
 * input words; playback restores the seeds, input history and player, then takes the words one at
 * a time. These steps work on the section that `current` selects. Saving checks the header and
 * sections, serialises and wraps them, and writes the bytes under a free name; loading goes the
 * same way back.
 */
#include "Game/Replay.h"

#include "Data/PackArchiveSet.h"
#include "Data/PackFileSystem.h"
#include "Data/ProgramVersion.h"
#include "Data/RandomGenerator.h"
#include "Data/StringFormat.h"
#include "Data/TextIds.h"
#include "Data/TextTable.h"
#include "Game/Character/ChargeWeapon.h"
#include "Game/Character/Player.h"
#include "Game/ReplayFile.h"
#include "Game/ReplayFormat.h"
#include "Platform/Log.h"
#include "Input/InputManager.h"
#include "Platform/IniFile.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <new>
#include <random>
#include <unistd.h>

namespace {

// Names tried after the first when a recording's name is taken.
constexpr int kMaxCopies = 99;

std::string LocalDateTimeName() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return FormatString(Txt(txt::ReplayNameFormat), local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                        local.tm_hour, local.tm_min, local.tm_sec) +
           Txt(txt::ReplayExtension);
}

// The n-th name for a recording whose own name is taken: the number goes before the extension.
std::string CopyName(const std::string& name, int n) {
    const std::string extension = Txt(txt::ReplayExtension);
    std::string stem = name;
    std::string tail;
    // The name has to be longer than the extension, so one that consists of the extension alone is
    // not cut down to an empty stem. A name without the extension gets the number at its very end.
    if (stem.size() > extension.size() && stem.compare(stem.size() - extension.size(), extension.size(), extension) == 0) {
        stem.resize(stem.size() - extension.size());
        tail = extension;
    }
    return FormatString(Txt(txt::ReplayCopyFormat), stem.c_str(), n) + tail;
}

// Appends what `read` (buffer, size -> bytes read, below size at the end, -1 on error) gives, up
// to `limit` bytes; false on a read error.
template <class Read> bool ReadUpTo(std::size_t limit, std::vector<std::uint8_t>& out, Read read) {
    std::uint8_t chunk[65536];
    while (out.size() < limit) {
        // The last request is cut to what the limit leaves: with a limit of 100000 the reads ask
        // for 65536 and then 34464 bytes. Reaching the limit counts as success, so a longer source
        // comes back cut off.
        const std::size_t want = std::min(sizeof chunk, limit - out.size());
        const std::int64_t got = read(chunk, want);
        if (got < 0) {
            return false;
        }
        out.insert(out.end(), chunk, chunk + got);
        // A short read is taken as the end, so `read` has to fill the buffer whenever more data is
        // there.
        if (static_cast<std::size_t>(got) < want) {
            break;
        }
    }
    return true;
}

bool ReadDiskFile(const std::string& path, std::size_t limit, std::vector<std::uint8_t>& out) {
    // Only a regular file, and opening never waits (a FIFO would block for a writer).
    const int fd = plat::file_open_regular(path);
    if (fd < 0) {
        return false;
    }
    // Once fdopen succeeds, the stream owns the descriptor and fclose closes both. When it fails,
    // the descriptor still has to be closed by hand.
    std::FILE* f = ::fdopen(fd, "rb");
    if (f == nullptr) {
        ::close(fd);
        return false;
    }
    const bool ok = ReadUpTo(limit, out, [f](std::uint8_t* buffer, std::size_t size) {
        const std::size_t got = std::fread(buffer, 1, size, f);
        // fread returns a short count both at the end and on an error; ferror tells the two apart.
        return got < size && std::ferror(f) != 0 ? std::int64_t{-1} : static_cast<std::int64_t>(got);
    });
    std::fclose(f);
    return ok;
}

bool ReadArchiveFile(const std::string& path, std::size_t limit, std::vector<std::uint8_t>& out) {
    PackFile* file = pack_open_data(path.c_str());
    if (file == nullptr) {
        return false;
    }
    const bool ok = ReadUpTo(limit, out,
                             [file](std::uint8_t* buffer, std::size_t size) { return pack_read(buffer, 1, size, file); });
    pack_close(file);
    return ok;
}

} // namespace

Replay::Replay() {
    Reset();
}

Replay::~Replay() = default;
// Moving leaves the source with a null header, so Reset and Decode make a new one when needed, and
// SetResult and Encode test for it.
Replay::Replay(Replay&&) noexcept = default;
Replay& Replay::operator=(Replay&&) noexcept = default;

void Replay::Reset() {
    if (!header) {
        header = std::make_unique<ReplayHeader>();
    }
    *header = ReplayHeader{};
    std::random_device device;
    // Writes four bytes per round, low byte first, so the id's size has to be a multiple of 4. A
    // word 0x11223344 goes in as 44 33 22 11. With a fixed clock each word is the same, which
    // makes the id repeatable.
    for (std::size_t i = 0; i < sizeof header->id; i += 4) {
        const std::uint32_t r = fixedClock_ != 0 ? fixedClock_ : device();
        for (std::size_t k = 0; k < 4; ++k) {
            header->id[i + k] = static_cast<std::uint8_t>(r >> (8 * k));
        }
    }
    header->major = program_version::Major();
    header->minor = program_version::Minor();
    header->startTime = Clock();
    header->endTime = header->startTime;
    sections.clear();
    ready = 1;
    current = 0;
    kind = kKind;
    name = LocalDateTimeName();
}

// Affects the header's id and times from the next Reset on, and the seeds from the next
// BeginSection. The recording's name still comes from the real local time. A value of 0 goes back
// to the real clock.
void Replay::FixClock(std::uint32_t time) {
    fixedClock_ = time;
}

std::uint32_t Replay::Clock() const {
    return fixedClock_ != 0 ? fixedClock_ : static_cast<std::uint32_t>(std::time(nullptr));
}

// Returns the new section's index without selecting it; until SelectSection is called, the other
// methods keep working on the old one.
std::int32_t Replay::AddSection() {
    auto section = std::make_unique<ReplaySection>();
    // A weapon at rest, so that a section begun without one still passes the load checks.
    section->weapon.lastLaunchX = ChargeWeapon::kLastLaunchX;
    section->weapon.lastLaunchY = ChargeWeapon::kLastLaunchY;
    sections.push_back(std::move(section));
    return static_cast<std::int32_t>(sections.size()) - 1;
}

// A refused index leaves the selection as it was. Selecting does not rewind the section's inputs;
// RestoreSection with `which` 1 does that.
bool Replay::SelectSection(std::int32_t index) {
    if (index < 0 || index >= SectionCount()) {
        return false;
    }
    current = index;
    return true;
}

// Null when there is no such section, as right after Reset, where `current` is 0 but the list is
// empty. Callers have to test for it.
ReplaySection* Replay::CurrentSection() {
    return current >= 0 && current < SectionCount() ? sections[static_cast<std::size_t>(current)].get() : nullptr;
}

const ReplaySection* Replay::CurrentSection() const {
    return current >= 0 && current < SectionCount() ? sections[static_cast<std::size_t>(current)].get() : nullptr;
}

std::int32_t Replay::GetSectionStage() const {
    const ReplaySection* s = CurrentSection();
    return s != nullptr ? s->stage : 0;
}

std::int32_t Replay::GetSectionScriptTime() const {
    const ReplaySection* s = CurrentSection();
    return s != nullptr ? s->gameSeed.scriptTime : 0;
}

// Called once for each generator: `which` 0 seeds the effects one and stores only that seed and
// the stage, while 1 seeds the game's one and also captures the input history, the player and the
// frame counter, and drops inputs recorded before.
bool Replay::BeginSection(std::int32_t which, std::int32_t stage, std::int32_t scriptTime, std::int32_t frameCounter,
                          Player* player) {
    ReplaySection* s = CurrentSection();
    if (s == nullptr || (which != 0 && which != 1)) {
        return false;
    }
    s->stage = stage;
    // The seed is stored signed and cast back to unsigned wherever it is used, which keeps its
    // bits, so RestoreSection starts the generator from the same value.
    const auto seed = static_cast<std::int32_t>(Clock());
    if (which == 0) {
        gEffectRandom.Seed(static_cast<std::uint32_t>(seed));
        s->effectSeed = ReplaySeed{seed, scriptTime};
        return true;
    }
    gGameRandom.Seed(static_cast<std::uint32_t>(seed));
    s->gameSeed = ReplaySeed{seed, scriptTime};
    std::uint16_t* block = nullptr;
    // The block handed back belongs to this method, which frees it after copying. A null block
    // gives an empty history whatever the count says.
    const int count = gInputManager.SaveHistory(&block);
    s->history.assign(block, block + (block != nullptr ? count : 0));
    std::free(block);
    s->inputs.clear();
    if (player != nullptr) {
        const PlayerSnapshot snapshot = player->TakeSnapshot();
        s->hitPoints = snapshot.hitPoints;
        s->countdown = snapshot.countdown;
        s->invulnerableFrames = snapshot.invulnerableFrames;
        s->x = snapshot.x;
        s->y = snapshot.y;
        // Without a weapon the section keeps the weapon state it had, at first the resting one
        // from AddSection.
        if (const ChargeWeapon* weapon = player->Weapon()) {
            s->weapon = weapon->SaveState();
        }
        s->startScore = player->Score().total;
    }
    s->frameCounter = frameCounter;
    s->position = 0;
    return true;
}

// Returns the stored frame counter for `which` 1 and 0 in the other cases, so a 0 does not tell a
// missing section from a counter that stood at 0.
std::int32_t Replay::RestoreSection(std::int32_t which, Player* player) {
    ReplaySection* s = CurrentSection();
    if (s == nullptr) {
        return 0;
    }
    // The player is put back whatever `which` is, so calling this once per generator restores the
    // player twice with the same values.
    if (player != nullptr) {
        player->RestoreSnapshot(PlayerSnapshot{s->hitPoints, s->countdown, s->invulnerableFrames, s->x, s->y});
        if (ChargeWeapon* weapon = player->Weapon()) {
            weapon->RestoreState(s->weapon);
        }
        // A start score of 1234503 goes back whole and gives a respawn count of 3.
        player->Score().total = s->startScore;
        // The score carries the respawn count in its last two decimal digits.
        player->respawnCount = static_cast<std::int32_t>(s->startScore % 100);
    }
    if (which == 0) {
        gEffectRandom.Seed(static_cast<std::uint32_t>(s->effectSeed.seed));
        return 0;
    }
    if (which != 1) {
        return 0;
    }
    gInputManager.LoadHistory(static_cast<int>(s->history.size()), s->history.data());
    gGameRandom.Seed(static_cast<std::uint32_t>(s->gameSeed.seed));
    // Only the reading position is rewound; the inputs stay, so a section can be played any number
    // of times.
    s->position = 0;
    return s->frameCounter;
}

bool Replay::StoreEndScore(const Player* player) {
    ReplaySection* s = CurrentSection();
    if (s == nullptr || player == nullptr) {
        return false;
    }
    s->endScore = player->Score().total;
    return true;
}

void Replay::RecordInput(std::uint32_t word) {
    ReplaySection* s = CurrentSection();
    if (s == nullptr) {
        return;
    }
    // The vector grows geometrically: an hour of frames costs a handful of reallocations.
    s->inputs.push_back(word);
    // Keeping the position at the end means HasInput is false while recording; the words become
    // readable once RestoreSection rewinds.
    s->position = s->inputs.size();
}

// Past the end it gives a word of 0 and returns false. A recorded word can be 0 too, so only the
// return value tells the end. A null `word` skips one input.
bool Replay::NextInput(std::uint32_t* word) {
    ReplaySection* s = CurrentSection();
    if (s == nullptr || s->position >= s->inputs.size()) {
        if (word != nullptr) {
            *word = 0;
        }
        return false;
    }
    const std::uint32_t next = s->inputs[s->position++];
    if (word != nullptr) {
        *word = next;
    }
    return true;
}

bool Replay::HasInput() const {
    const ReplaySection* s = CurrentSection();
    return s != nullptr && s->position < s->inputs.size();
}

void Replay::SetResult(std::uint32_t endTime, std::int32_t outcome, std::int32_t stage, std::int32_t scriptTime,
                       std::int64_t finalScore, std::int64_t bestNoRespawn, std::int64_t bestWithRespawn) {
    if (!header) {
        return;
    }
    header->endTime = endTime;
    header->outcome = outcome;
    header->lastStage = stage;
    header->scriptTime = scriptTime;
    header->finalScore = finalScore;
    header->bestNoRespawn = bestNoRespawn;
    header->bestWithRespawn = bestWithRespawn;
}

// Compares against what StoreEndScore put in the section, so the section that was just replayed
// has to be still selected. A difference is logged and returned, and nothing is corrected.
bool Replay::CheckSectionScore(std::int64_t replayedScore) const {
    const ReplaySection* s = CurrentSection();
    if (s == nullptr) {
        return false;
    }
    const int number = current + 1;
    if (replayedScore == s->endScore) {
        log_notice(Txt(txt::ReplayScoreMatches), number, static_cast<long long>(replayedScore));
        return true;
    }
    log_warning(Txt(txt::ReplayScoreDiffers), number, static_cast<long long>(replayedScore),
                static_cast<long long>(s->endScore));
    return false;
}

int Replay::Encode(std::vector<std::uint8_t>& bytes) {
    // Emptied first, so a replay that is not ready or fails the checks leaves no old bytes behind.
    bytes.clear();
    if (ready == 0 || !header) {
        return kReplayNotReady;
    }
    // A file the game would refuse to load is not written.
    const int checked = replay_format::CheckReplay(*header, sections, program_version::Major());
    if (checked != kReplayOk) {
        return checked;
    }
    std::vector<std::uint8_t> payload;
    // The payload grows with the recorded inputs, so running out of memory here becomes a result
    // code instead of an exception that would leave Save.
    try {
        replay_format::WritePayload(*header, sections, payload);
    } catch (const std::bad_alloc&) {
        return kReplayNoMemory;
    }
    return replay_file::Wrap(payload, kind, bytes);
}

int Replay::Save() {
    std::vector<std::uint8_t> bytes;
    const int encoded = Encode(bytes);
    if (encoded != kReplayOk) {
        return encoded;
    }
    const std::string folder = Txt(txt::ReplayFolder);
    // The code is not looked at: an existing folder is no error, and a folder that could not be
    // made shows up when the file is created.
    std::error_code ec;
    std::filesystem::create_directory(folder, ec);
    // What saves of processes killed half-way left behind goes with the next save.
    plat::remove_stale_temporaries(folder, Txt(txt::ReplayExtension));
    const std::string prefix = folder + Txt(txt::ReplayPathSeparator);
    std::string candidate = name;
    // Each round tries the candidate built in the one before: the plain name, then copy 2, then
    // copy 3. CopyName starts from `name` each time, so the numbers do not pile up.
    for (int copy = 2; copy <= kMaxCopies + 1; ++copy) {
        switch (plat::file_create_new(prefix + candidate, bytes.data(), bytes.size())) {
        case plat::NewFile::Created:
            name = candidate;
            return kReplayOk;
        case plat::NewFile::Exists:
            candidate = CopyName(name, copy);
            break;
        // Only a taken name is worth another try; another kind of failure ends the save at once.
        case plat::NewFile::Failed:
            return kReplayCannotCreate;
        }
    }
    return kReplayCannotCreate;
}

int Replay::Decode(const std::uint8_t* data, std::size_t size) {
    std::vector<std::uint8_t> payload;
    const int unwrapped = replay_file::Unwrap(data, size, kind, payload);
    if (unwrapped != kReplayOk) {
        return unwrapped;
    }
    if (!header) {
        header = std::make_unique<ReplayHeader>();
    }
    const int parsed =
        replay_format::ParsePayload(payload.data(), payload.size(), program_version::Major(), *header, sections);
    // The old index could lie past the end of the new list, so a parsed replay starts at its first
    // section.
    if (parsed == kReplayOk) {
        current = 0;
    }
    return parsed;
}

int Replay::Load(const std::string& path, bool fromArchive) {
    std::vector<std::uint8_t> bytes;
    // A longer file cannot hold a longer stream: the rest is never read.
    const std::size_t limit = replay_file::kPrefixSize + replay_file::kMaxStreamLength;
    const bool read = fromArchive ? ReadArchiveFile(path, limit, bytes) : ReadDiskFile(path, limit, bytes);
    // A read error part-way gives the same result as a file that cannot be opened, and the bytes
    // read so far are dropped.
    if (!read) {
        return kReplayCannotOpen;
    }
    const int decoded = Decode(bytes.data(), bytes.size());
    if (decoded != kReplayOk) {
        return decoded;
    }
    // The name changes only once decoding has succeeded. It is what follows the last separator, or
    // the whole path when there is none.
    const std::size_t slash = path.find_last_of(Txt(txt::ReplayPathSeparator));
    name = slash == std::string::npos ? path : path.substr(slash + 1);
    return kReplayOk;
}
