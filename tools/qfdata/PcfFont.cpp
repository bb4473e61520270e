/*
 * Loads a PCF bitmap font, gzipped or plain, and unpacks the glyphs of codes 0 to 255 to one byte
 * per pixel. Load reads the whole file into memory and Parse finds four tables in it, checks their
 * headers, then follows each code through the encoding table to a glyph index and from there to
 * its metrics and bitmap. TableReader does the table reads up to the pixel data, remembering a
 * failure so that several reads can share one check. Parse clears the glyphs first and fills them
 * as it goes, so they count only after it has returned true.
 */
#include "PcfFont.h"

#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace {

// Table types, one bit each, compared with the type field of the table of contents.
constexpr uint32_t kAccelerators = 1u << 1;
constexpr uint32_t kMetrics = 1u << 2;
constexpr uint32_t kBitmaps = 1u << 3;
constexpr uint32_t kEncodings = 1u << 5;
constexpr uint32_t kBdfAccelerators = 1u << 8;

// Flags within a table's format word; each table has its own, so byte order and layout may differ
// between tables.
constexpr uint32_t kCompressedMetrics = 0x100;
constexpr uint32_t kMostSignificantByteFirst = 1u << 2;
constexpr uint32_t kMostSignificantBitFirst = 1u << 3;

constexpr int kCodeCount = 256;
// Limits the size after decompression, not the size on disk.
constexpr size_t kMaxFileSize = 64u << 20;
constexpr int kMaxGlyphSide = 1024;

// Reads a table's values in the byte order its format word names; every read is bounds-checked
// and a read past the table's end marks the reader bad.
class TableReader {
public:
    // The format word is read least significant byte first whatever order it announces for the
    // rest. Reading it here leaves every new reader 4 bytes into its table, which the Skip
    // distances in Parse take into account.
    TableReader(const std::vector<unsigned char>& bytes, size_t offset, size_t size)
        : bytes_(bytes), at_(offset), end_(offset) {
        if (offset > bytes.size()) {
            bad_ = true;
            return;
        }
        // The last table's stated size may include padding the file leaves out.
        end_ = offset + std::min(size, bytes.size() - offset);
        format_ = static_cast<uint32_t>(Raw(4, false));
    }
    uint32_t Format() const { return format_; }
    bool Bad() const { return bad_; }
    size_t At() const { return at_; }
    size_t End() const { return end_; }
    int32_t Int32() { return static_cast<int32_t>(Raw(4, BigEndian())); }
    int16_t Int16() { return static_cast<int16_t>(Raw(2, BigEndian())); }
    uint8_t Byte() { return static_cast<uint8_t>(Raw(1, false)); }
    // n is compared with what is left rather than added to at_, so a huge n cannot wrap past the
    // check.
    void Skip(size_t n) {
        if (n > end_ - at_) {
            bad_ = true;
            at_ = end_;
            return;
        }
        at_ += n;
    }

private:
    bool BigEndian() const { return (format_ & kMostSignificantByteFirst) != 0; }
    // Once bad, the reader stays bad and returns 0 for each read, so callers must test Bad before
    // relying on a value. The bytes 01 02 give 258 in big-endian order and 513 in little-endian
    // order.
    uint32_t Raw(size_t n, bool bigEndian) {
        if (bad_ || n > end_ - at_) {
            bad_ = true;
            return 0;
        }
        uint32_t v = 0;
        for (size_t i = 0; i < n; ++i) {
            const uint32_t b = bytes_[at_ + i];
            v |= bigEndian ? b << (8 * (n - 1 - i)) : b << (8 * i);
        }
        at_ += n;
        return v;
    }

    const std::vector<unsigned char>& bytes_;
    size_t at_;
    size_t end_;
    uint32_t format_ = 0;
    bool bad_ = false;
};

// Extents are measured from the glyph's origin, so Parse gets the width as right - left and the
// height as ascent + descent.
struct Metric {
    int left = 0;
    int right = 0;
    int advance = 0;
    int ascent = 0;
    int descent = 0;
};

// Compressed values are single bytes offset by 0x80: 0x85 is 5 and 0x7E is -2. The entry takes 5
// bytes compressed and 12 otherwise, attributes included, and Parse uses the same sizes to step to
// a glyph.
Metric ReadMetric(TableReader& in, bool compressed) {
    Metric m;
    if (compressed) {
        m.left = in.Byte() - 0x80;
        m.right = in.Byte() - 0x80;
        m.advance = in.Byte() - 0x80;
        m.ascent = in.Byte() - 0x80;
        m.descent = in.Byte() - 0x80;
    } else {
        m.left = in.Int16();
        m.right = in.Int16();
        m.advance = in.Int16();
        m.ascent = in.Int16();
        m.descent = in.Int16();
        in.Int16(); // attributes
    }
    return m;
}

struct TableEntry {
    uint32_t type = 0;
    size_t offset = 0;
    size_t size = 0;
};

// Appends to out in pieces of up to 16 KB and checks the limit after each, so a small file that
// expands enormously is given up early. An empty file succeeds here and is refused by Parse for
// its length.
bool ReadGzipOrPlain(const std::string& path, std::vector<unsigned char>& out) {
    // gzread passes uncompressed files through unchanged.
    gzFile file = gzopen(path.c_str(), "rb");
    if (file == nullptr)
        return false;
    unsigned char buffer[16384];
    bool ok = true;
    for (;;) {
        const int n = gzread(file, buffer, sizeof buffer);
        if (n < 0) {
            ok = false;
            break;
        }
        if (n == 0)
            break;
        out.insert(out.end(), buffer, buffer + n);
        if (out.size() > kMaxFileSize) {
            ok = false;
            break;
        }
    }
    gzclose(file);
    return ok;
}

} // namespace

// Looks only at the end of the name and is case-sensitive: "a.PCF" does not match. The length test
// comes first to keep the subtraction from wrapping.
bool IsPcfPath(const std::string& path) {
    const auto endsWith = [&](const char* suffix) {
        const size_t n = std::strlen(suffix);
        return path.size() >= n && path.compare(path.size() - n, n, suffix) == 0;
    };
    return endsWith(".pcf") || endsWith(".pcf.gz");
}

bool PcfFont::Load(const std::string& path, std::string& error) {
    std::vector<unsigned char> bytes;
    if (!ReadGzipOrPlain(path, bytes)) {
        error = "cannot read " + path;
        return false;
    }
    if (!Parse(bytes, error)) {
        error = path + ": " + error;
        return false;
    }
    return true;
}

// Any code outside the table, negative ones included, gets none_ instead of an error. The
// reference points into glyphs_, which the next Parse refills.
const PcfFont::Glyph& PcfFont::GlyphOf(int code) const {
    if (code < 0 || code >= static_cast<int>(glyphs_.size()))
        return none_;
    return glyphs_[static_cast<size_t>(code)];
}

bool PcfFont::Parse(const std::vector<unsigned char>& bytes, std::string& error) {
    glyphs_.assign(kCodeCount, Glyph());
    ascent_ = descent_ = 0;
    // Eight bytes cover the signature and the table count, so the count can be read below without
    // a further check.
    if (bytes.size() < 8 || std::memcmp(bytes.data(), "\1fcp", 4) != 0) {
        error = "not a PCF font";
        return false;
    }
    // Does no bounds check of its own; the length tests before each use cover it. The table of
    // contents is little-endian even when the tables are not.
    const auto le32 = [&](size_t at) {
        return static_cast<uint32_t>(bytes[at]) | static_cast<uint32_t>(bytes[at + 1]) << 8 |
               static_cast<uint32_t>(bytes[at + 2]) << 16 | static_cast<uint32_t>(bytes[at + 3]) << 24;
    };
    const uint32_t tableCount = le32(4);
    // Each entry takes 16 bytes after the 8-byte header, so 8 tables need at least 136 bytes.
    if (tableCount > 64 || 8 + static_cast<size_t>(tableCount) * 16 > bytes.size()) {
        error = "bad table of contents";
        return false;
    }
    TableEntry accelerators;
    TableEntry metrics;
    TableEntry bitmaps;
    TableEntry encodings;
    for (uint32_t i = 0; i < tableCount; ++i) {
        const size_t at = 8 + static_cast<size_t>(i) * 16;
        // An entry stores its size before its offset, the reverse of TableEntry, hence 12 before
        // 8. The format between type and size is passed over because each table repeats it at its
        // start.
        TableEntry entry{le32(at), le32(at + 12), le32(at + 8)};
        // The BDF accelerators win in either file order: they replace the plain ones, which are
        // taken only while none have been found. Type 0 stands for a table not found.
        if (entry.type == kBdfAccelerators || (entry.type == kAccelerators && accelerators.type == 0))
            accelerators = entry;
        else if (entry.type == kMetrics)
            metrics = entry;
        else if (entry.type == kBitmaps)
            bitmaps = entry;
        else if (entry.type == kEncodings)
            encodings = entry;
    }
    if (accelerators.type == 0 || metrics.type == 0 || bitmaps.type == 0 || encodings.type == 0) {
        error = "a table is missing";
        return false;
    }

    TableReader accel(bytes, accelerators.offset, accelerators.size);
    accel.Skip(8); // the eight flag bytes
    ascent_ = accel.Int32();
    descent_ = accel.Int32();
    if (accel.Bad() || ascent_ < 0 || descent_ < 0 || ascent_ + descent_ < 1 ||
        ascent_ + descent_ > kMaxGlyphSide) {
        error = "bad accelerators";
        return false;
    }

    TableReader metricIn(bytes, metrics.offset, metrics.size);
    const bool compressed = (metricIn.Format() & kCompressedMetrics) != 0;
    // The count itself is 16 bits wide in compressed metrics and 32 bits otherwise.
    const int metricCount = compressed ? metricIn.Int16() : metricIn.Int32();
    if (metricIn.Bad() || metricCount < 0) {
        error = "bad metrics";
        return false;
    }

    TableReader bitmapIn(bytes, bitmaps.offset, bitmaps.size);
    const uint32_t bitmapFormat = bitmapIn.Format();
    const int32_t bitmapCount = bitmapIn.Int32();
    // With equal counts, one test of a glyph index against metricCount covers both the metrics and
    // the bitmap offsets.
    if (bitmapIn.Bad() || bitmapCount != metricCount) {
        error = "bad bitmaps";
        return false;
    }
    const size_t offsetsAt = bitmapIn.At();
    bitmapIn.Skip(static_cast<size_t>(bitmapCount) * 4);
    // The table states four data sizes, one for each row padding of 1, 2, 4 or 8 bytes. The low
    // two format bits pick the one that applies, but all four are read to reach the pixel data
    // behind them.
    int32_t sizes[4];
    for (int32_t& s : sizes)
        s = bitmapIn.Int32();
    const uint32_t padIndex = bitmapFormat & 3;
    const size_t dataAt = bitmapIn.At();
    if (bitmapIn.Bad() || sizes[padIndex] < 0 || static_cast<size_t>(sizes[padIndex]) > bitmapIn.End() - dataAt) {
        error = "bad bitmaps";
        return false;
    }
    const size_t dataSize = static_cast<size_t>(sizes[padIndex]);
    const size_t rowPad = size_t{1} << padIndex;
    const size_t scanUnit = size_t{1} << ((bitmapFormat >> 4) & 3);
    const bool msbFirstBits = (bitmapFormat & kMostSignificantBitFirst) != 0;
    const bool msbFirstBytes = (bitmapFormat & kMostSignificantByteFirst) != 0;
    // Both are powers of two, so from here on a row holds a whole number of scan units and the
    // byte swap below cannot leave its row.
    if (scanUnit > rowPad) {
        error = "bad bitmap format";
        return false;
    }

    TableReader encodingIn(bytes, encodings.offset, encodings.size);
    const int minByte2 = encodingIn.Int16();
    const int maxByte2 = encodingIn.Int16();
    const int minByte1 = encodingIn.Int16();
    const int maxByte1 = encodingIn.Int16();
    encodingIn.Int16(); // default character
    if (encodingIn.Bad() || minByte2 < 0 || maxByte2 > 255 || minByte2 > maxByte2 || minByte1 < 0 ||
        maxByte1 > 255 || minByte1 > maxByte1) {
        error = "bad encodings";
        return false;
    }
    const size_t encodingAt = encodingIn.At();

    // A code without a glyph is skipped and keeps its default Glyph, whereas bad metrics or a bad
    // bitmap for a code in use fail the whole font.
    for (int code = 0; code < kCodeCount; ++code) {
        // Codes below 256 have byte 1 = 0.
        if (minByte1 != 0 || code < minByte2 || code > maxByte2)
            continue;
        TableReader index(bytes, encodings.offset, encodings.size);
        // encodingAt is a position in the file, so the table's offset and the 4 format bytes
        // already read are taken off. That leaves 10 bytes of header; code 65 with minByte2 32
        // adds 33 * 2 for 76.
        index.Skip(encodingAt - encodings.offset - 4 + static_cast<size_t>(code - minByte2) * 2);
        // Unsigned on purpose: 0xFFFF marks a code without a glyph, and as a signed -1 it would
        // pass both tests.
        const int glyphIndex = static_cast<uint16_t>(index.Int16());
        if (index.Bad() || glyphIndex == 0xFFFF || glyphIndex >= metricCount)
            continue;

        TableReader metricAt(bytes, metrics.offset, metrics.size);
        // Passes the count, then whole entries: glyph 10 lies 52 bytes on when compressed, 124
        // otherwise.
        metricAt.Skip((compressed ? 2 : 4) + static_cast<size_t>(glyphIndex) * (compressed ? 5 : 12));
        const Metric m = ReadMetric(metricAt, compressed);
        const int width = m.right - m.left;
        const int height = m.ascent + m.descent;
        if (metricAt.Bad() || width < 0 || height < 0 || width > kMaxGlyphSide || height > kMaxGlyphSide) {
            error = "bad glyph metrics";
            return false;
        }

        TableReader offsetIn(bytes, bitmaps.offset, bitmaps.size);
        offsetIn.Skip(offsetsAt - bitmaps.offset - 4 + static_cast<size_t>(glyphIndex) * 4);
        const int32_t offset = offsetIn.Int32();
        // Rows are rounded up to whole bytes, then to the padding: a width of 9 takes 2 bytes, and
        // 4 with a padding of 4. The offset is tested against dataSize before being subtracted
        // from it, so the remainder cannot wrap.
        const size_t rowBytes = (static_cast<size_t>(width) + 7) / 8;
        const size_t stride = (rowBytes + rowPad - 1) / rowPad * rowPad;
        if (offsetIn.Bad() || offset < 0 || static_cast<size_t>(offset) > dataSize ||
            stride * static_cast<size_t>(height) > dataSize - static_cast<size_t>(offset)) {
            error = "bad glyph bitmap";
            return false;
        }

        Glyph& g = glyphs_[static_cast<size_t>(code)];
        g.present = true;
        g.left = m.left;
        g.advance = m.advance;
        g.ascent = m.ascent;
        g.width = width;
        g.height = height;
        // One byte per pixel, row after row without padding, each 0 or 1. A zero width or height
        // leaves ink empty while the advance still counts.
        g.ink.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 0);
        const unsigned char* rows = bytes.data() + dataAt + static_cast<size_t>(offset);
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                size_t byte = static_cast<size_t>(y) * stride + static_cast<size_t>(x) / 8;
                // Bytes of a scan unit stored in the other order than the bits are swapped.
                if (scanUnit > 1 && msbFirstBytes != msbFirstBits) {
                    // Mirrors the byte's place within its unit: with 4-byte units, byte 5 lies in
                    // the unit starting at 4 and becomes 4 + (3 - 1) = 6.
                    const size_t unitStart = byte / scanUnit * scanUnit;
                    byte = unitStart + (scanUnit - 1 - (byte - unitStart));
                }
                // Pixel 10 is in byte 1 of its row, at bit 5 when the most significant bit comes
                // first and at bit 2 otherwise.
                const int bit = msbFirstBits ? 7 - (x % 8) : x % 8;
                g.ink[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)] =
                    static_cast<unsigned char>((rows[byte] >> bit) & 1);
            }
        }
    }
    return true;
}
