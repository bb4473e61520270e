#pragma once

#include <cstdint>
#include <string>

struct PackFile;

// Opens a sound file by name for a decoder; the game goes through the archive set.
using SoundFileOpener = PackFile* (*)(const char* name);

// A PCM source. Positions and lengths are in sample frames (one sample of every channel).
class SoundDecoder {
public:
    virtual ~SoundDecoder() = default;

    virtual bool Open(const char* fileName) = 0;
    virtual void Close() = 0;
    virtual uint32_t GetLength() = 0;
    virtual uint32_t GetRate() = 0;
    virtual uint32_t GetChannels() = 0;
    virtual uint32_t GetBits() = 0;
    // Bytes delivered (fewer only at the end), 0 at the end or when not open, -1 on a decoding
    // error.
    virtual int32_t Read(void* buffer, uint32_t bytes) = 0;
    virtual uint32_t Tell() = 0;
    virtual bool Seek(uint32_t frame) = 0;
    virtual bool GetTitle(std::string& title) = 0;
    virtual bool IsOpen() = 0;

    // Replaces how every decoder opens its files (null restores the archive set); for tools
    // and tests reading plain files.
    static void SetFileOpener(SoundFileOpener opener);

protected:
    static PackFile* OpenFile(const char* name);
    // What every Open does: closes, opens the named file into `file` and has `start` read what the
    // file begins with; closed again when any of it fails.
    template <class Start> bool OpenWith(const char* fileName, PackFile*& file, Start start) {
        Close();
        if (fileName == nullptr || fileName[0] == '\0')
            return false;
        file = OpenFile(fileName);
        if (file == nullptr)
            return false;
        if (!start()) {
            Close();
            return false;
        }
        return true;
    }
};
