#pragma once
// Sound fixtures made in the test: WAV and Ogg Vorbis files, a scratch folder, and a decoder
// file opener for plain files on disk.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

struct PackFile;

struct WavLayout {
    uint16_t formatTag = 1;
    uint16_t channels = 2;
    uint32_t rate = 22050;
    uint16_t bits = 16;
    // 0 means channels x bits / 8.
    uint16_t blockAlign = 0;
    // 16, 18 or more; bytes beyond 18 are zeros.
    uint32_t fmtSize = 16;
    // Written into the data chunk header instead of the real size when not negative.
    int64_t claimedDataSize = -1;
    // An extra chunk between "fmt " and "data".
    bool listChunk = false;
};

std::vector<uint8_t> MakeWav(const WavLayout& layout, const std::vector<uint8_t>& data);
// Interleaved 16-bit samples as little-endian bytes.
std::vector<uint8_t> Pcm16Bytes(const std::vector<int16_t>& samples);

struct OggLayout {
    int channels = 2;
    long rate = 22050;
    std::vector<std::string> comments;
};
// Encodes `frames` frames of a quiet sine with libvorbisenc.
std::vector<uint8_t> MakeOgg(const OggLayout& layout, uint32_t frames);

void WriteBytes(const std::filesystem::path& path, const std::vector<uint8_t>& bytes);

// A fresh folder under the system temp folder, removed with its contents at destruction.
class SoundScratchDir {
public:
    SoundScratchDir();
    ~SoundScratchDir();
    SoundScratchDir(const SoundScratchDir&) = delete;
    SoundScratchDir& operator=(const SoundScratchDir&) = delete;
    std::string File(const std::string& name) const { return (path / name).string(); }

private:
    std::filesystem::path path;
};

// Opens a plain file through its own archive file-system context (a context holds one file at
// a time); for SoundDecoder::SetFileOpener.
PackFile* SoundTestOpenDisk(const char* name);

// Installs SoundTestOpenDisk for the scope and restores the archive set afterwards.
class SoundDiskFiles {
public:
    SoundDiskFiles();
    ~SoundDiskFiles();
    SoundDiskFiles(const SoundDiskFiles&) = delete;
    SoundDiskFiles& operator=(const SoundDiskFiles&) = delete;
};
