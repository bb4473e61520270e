/*
 * Reads PCM sample data out of a RIFF WAVE file in the pack file system. Opening walks the chunk
 * list forward, from the WAVE form to the fmt record to the data chunk. From then on chunk
 * describes the data and dataPos counts bytes into it: Read advances it and Seek sets it anew,
 * while lengths and positions are handed out in frames of blockAlign bytes. Both work on the one
 * file position, so a decoder serves a single reading position at a time.
 */
#include "Sound/WaveDecoder.h"

#include "Data/PackFileSystem.h"

#include <algorithm>
#include <cstring>

namespace {

// The first character lands in the lowest byte, the order Le32 gives to bytes read from the file,
// so ids compare as plain integers. Going through uint8_t keeps a negative char from spreading its
// sign bits.
constexpr uint32_t FourCc(char a, char b, char c, char d) {
    return static_cast<uint32_t>(static_cast<uint8_t>(a)) |
           (static_cast<uint32_t>(static_cast<uint8_t>(b)) << 8) |
           (static_cast<uint32_t>(static_cast<uint8_t>(c)) << 16) |
           (static_cast<uint32_t>(static_cast<uint8_t>(d)) << 24);
}

constexpr uint32_t kRiff = FourCc('R', 'I', 'F', 'F');
constexpr uint32_t kWave = FourCc('W', 'A', 'V', 'E');
constexpr uint32_t kFmt = FourCc('f', 'm', 't', ' ');
constexpr uint32_t kData = FourCc('d', 'a', 't', 'a');

uint32_t Le32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

// Built from single bytes, so host byte order and alignment do not matter: 0x44 0xAC gives 0xAC44,
// which is 44100.
uint16_t Le16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

// With an element size of 1 the result counts bytes, so a short read fails just like an error.
bool ReadExact(PackFile* file, void* buffer, uint32_t bytes) {
    return pack_read(buffer, 1, bytes, file) == static_cast<int64_t>(bytes);
}

} // namespace

WaveDecoder::~WaveDecoder() {
    Close();
}

bool WaveDecoder::Open(const char* fileName) {
    // ParseHeader works on the file member, which therefore has to be set before OpenWith runs the
    // callback.
    return OpenWith(fileName, file, [this] { return ParseHeader(); });
}

// The file must stand on a chunk header when this is called. On failure found keeps its old
// contents and the file position is unspecified.
bool WaveDecoder::FindChunk(uint32_t id, uint64_t end, Chunk& found) {
    for (;;) {
        const int64_t at = pack_tell(file);
        if (at < 0 || static_cast<uint64_t>(at) + 8 > end) {
            return false;
        }
        uint8_t header[8];
        if (!ReadExact(file, header, 8)) {
            return false;
        }
        const uint32_t chunkId = Le32(header);
        const uint32_t size = Le32(header + 4);
        const uint64_t dataOffset = static_cast<uint64_t>(at) + 8;
        if (chunkId == id) {
            // Clears the whole record first, because ParseHeader reuses one Chunk for fmt and then
            // data.
            found = Chunk{};
            found.id = chunkId;
            found.size = size;
            found.dataOffset = static_cast<uint32_t>(dataOffset);
            return true;
        }
        // Chunks are padded to an even size.
        const uint64_t next = dataOffset + size + (size & 1u);
        // A chunk at 12 with size 18 has its data at 20, so the next header is at 38. Each step
        // moves at least 8 bytes on, so the scan ends even on zero-sized chunks.
        if (next >= end || pack_seek(file, static_cast<int64_t>(next), 0) != 0) {
            return false;
        }
    }
}

bool WaveDecoder::ParseHeader() {
    if (pack_seek(file, 0, 2) != 0) {
        return false;
    }
    const int64_t size = pack_tell(file);
    // 12 bytes are the RIFF id, its size and the form type.
    if (size < 12 || pack_seek(file, 0, 0) != 0) {
        return false;
    }
    fileSize = static_cast<uint64_t>(size);

    // The RIFF chunk with form type WAVE among the top-level chunks.
    for (;;) {
        if (!FindChunk(kRiff, fileSize, riff)) {
            return false;
        }
        uint8_t form[4];
        if (!ReadExact(file, form, 4)) {
            return false;
        }
        riff.formType = Le32(form);
        if (riff.formType == kWave) {
            break;
        }
        // Measured from the chunk's data start, since the form type has already moved the file 4
        // bytes into it.
        const uint64_t next = uint64_t{riff.dataOffset} + riff.size + (riff.size & 1u);
        if (next >= fileSize || pack_seek(file, static_cast<int64_t>(next), 0) != 0) {
            return false;
        }
    }
    // A RIFF size that claims more than the file holds ends at the file's end.
    const uint64_t riffEnd = std::min<uint64_t>(uint64_t{riff.dataOffset} + riff.size, fileSize);

    if (!FindChunk(kFmt, riffEnd, chunk)) {
        return false;
    }
    // A 16-byte record is accepted too: raw starts zeroed, so extraSize then reads as 0.
    const uint32_t formatBytes = std::min<uint32_t>(chunk.size, 18);
    uint8_t raw[18] = {};
    if (formatBytes > 0 && !ReadExact(file, raw, formatBytes)) {
        return false;
    }
    format = Format{};
    format.formatTag = Le16(raw);
    format.channels = Le16(raw + 2);
    format.samplesPerSec = Le32(raw + 4);
    format.avgBytesPerSec = Le32(raw + 8);
    format.blockAlign = Le16(raw + 12);
    format.bitsPerSample = Le16(raw + 14);
    format.extraSize = Le16(raw + 16);
    // 16-bit stereo needs a blockAlign of 4, as 4 * 8 = 16 * 2. Zero on both sides passes as well,
    // so GetLength and Tell check blockAlign before they divide.
    if (format.formatTag != 1 ||
        uint32_t{format.blockAlign} * 8 != uint32_t{format.bitsPerSample} * format.channels) {
        return false;
    }
    const uint64_t fmtEnd = uint64_t{chunk.dataOffset} + chunk.size + (chunk.size & 1u);
    if (fmtEnd >= riffEnd || pack_seek(file, static_cast<int64_t>(fmtEnd), 0) != 0) {
        return false;
    }
    // The search starts after fmt, so a data chunk placed before it is not found.
    if (!FindChunk(kData, riffEnd, chunk)) {
        return false;
    }
    // A data size larger than the file is cut to the bytes that are really there, so that
    // nothing sizes a buffer from a lying header.
    claimedDataBytes = chunk.size;
    chunk.size = static_cast<uint32_t>(std::min<uint64_t>(chunk.size, fileSize - chunk.dataOffset));
    dataPos = 0;
    return true;
}

void WaveDecoder::Close() {
    // A null file makes this harmless to repeat, as when the destructor runs after an explicit
    // Close.
    if (file != nullptr) {
        pack_close(file);
    }
    file = nullptr;
    fileSize = 0;
    format = Format{};
    riff = Chunk{};
    chunk = Chunk{};
    claimedDataBytes = 0;
    dataPos = 0;
}

uint32_t WaveDecoder::GetLength() {
    if (file == nullptr || format.blockAlign == 0) {
        return 0;
    }
    return chunk.size / format.blockAlign;
}

uint32_t WaveDecoder::GetRate() {
    return format.samplesPerSec;
}

uint32_t WaveDecoder::GetChannels() {
    return format.channels;
}

uint32_t WaveDecoder::GetBits() {
    return format.bitsPerSample;
}

int32_t WaveDecoder::Read(void* buffer, uint32_t bytes) {
    // The id is kData once ParseHeader has got as far as the data chunk; before that chunk may
    // still hold fmt.
    if (file == nullptr || chunk.id != kData || buffer == nullptr) {
        return 0;
    }
    // dataPos stays within chunk.size, so the subtraction cannot wrap. The last limit keeps the
    // count within the int32_t result.
    const uint32_t wanted = std::min<uint32_t>({bytes, chunk.size - dataPos, 0x7FFFFFFFu});
    if (wanted == 0) {
        return 0;
    }
    const int64_t got = pack_read(buffer, 1, wanted, file);
    // A failed read returns -1 and leaves dataPos alone; 0 means the end of the data or nothing to
    // read.
    if (got < 0) {
        return -1;
    }
    dataPos += static_cast<uint32_t>(got);
    return static_cast<int32_t>(got);
}

uint32_t WaveDecoder::Tell() {
    return format.blockAlign == 0 ? 0 : dataPos / format.blockAlign;
}

bool WaveDecoder::Seek(uint32_t frame) {
    if (file == nullptr || chunk.id != kData) {
        return false;
    }
    // Multiplied in 64 bits, as frame 0x40000000 with 4-byte frames would wrap to 0 in 32. A frame
    // past the end lands on the end.
    const uint64_t offset = std::min<uint64_t>(uint64_t{frame} * format.blockAlign, chunk.size);
    if (pack_seek(file, static_cast<int64_t>(chunk.dataOffset + offset), 0) != 0) {
        return false;
    }
    // dataPos is taken from where the file really stands, not from the offset asked for.
    const int64_t at = pack_tell(file);
    if (at < static_cast<int64_t>(chunk.dataOffset)) {
        return false;
    }
    dataPos =
        static_cast<uint32_t>(std::min<uint64_t>(static_cast<uint64_t>(at) - chunk.dataOffset, chunk.size));
    return true;
}

bool WaveDecoder::GetTitle(std::string&) {
    return false;
}

bool WaveDecoder::IsOpen() {
    return file != nullptr;
}
