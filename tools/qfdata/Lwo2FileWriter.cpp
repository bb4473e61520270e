/*
 * Turns an object description into the bytes of an LWO2 file, in memory first and then, if asked,
 * on disk. Write opens the outer FORM chunk and lets the helpers append tags, layers, clips and
 * surfaces to one shared Bytes buffer. Bytes keeps a stack of open chunks, so each Begin or
 * BeginSub needs its own End, innermost first. A value the format cannot hold throws WriteError,
 * which Write catches and turns into an error text and an empty result.
 */
#include "Lwo2FileWriter.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <limits>

namespace {

// The reader keeps names in 256-byte fields.
constexpr size_t kMaxText = 255;
// The format keeps a polygon's corner count in the low ten bits of a 16-bit field, with flags
// above it, so 2^10 - 1 is the limit.
constexpr size_t kMaxCorners = 1023;

struct WriteError {
    std::string message;
};

class Bytes {
public:
    void Id(const std::string& id) {
        if (id.size() != 4)
            throw WriteError{"identifier \"" + id + "\" is not four characters"};
        out_.insert(out_.end(), id.begin(), id.end());
    }
    // Big-endian, like every number here. Only the low 16 bits are kept, so a wider value has to
    // be range-checked beforehand, as WriteLayer does for the parent.
    void U2(uint32_t v) {
        out_.push_back(uint8_t(v >> 8));
        out_.push_back(uint8_t(v));
    }
    void U4(uint32_t v) {
        for (int s = 24; s >= 0; s -= 8)
            out_.push_back(uint8_t(v >> s));
    }
    // Writes the float's bit pattern, so 1.0f becomes 3F 80 00 00.
    void F4(float v) {
        uint32_t u;
        std::memcpy(&u, &v, 4);
        U4(u);
    }
    void Vec(const std::array<float, 3>& v) {
        F4(v[0]);
        F4(v[1]);
        F4(v[2]);
    }
    // Variable-length index: two bytes below 0xFF00, otherwise four with 0xFF as the leading byte.
    // 0xFEFF gives FE FF, while 0xFF00 gives FF 00 FF 00. A two-byte index therefore can't start
    // with FF, which is how a reader tells the forms apart.
    void Vx(uint32_t index) {
        if (index >= 0x01000000u)
            throw WriteError{"index " + std::to_string(index) + " is beyond what a file index holds"};
        if (index < 0xFF00)
            U2(index);
        else
            U4(0xFF000000u | index);
    }
    // Zero-terminated and padded to even length.
    void S0(const std::string& text) {
        if (text.size() > kMaxText)
            throw WriteError{"text longer than 255 bytes: " + text.substr(0, 40) + "..."};
        if (text.find('\0') != std::string::npos)
            throw WriteError{"text with a zero byte"};
        out_.insert(out_.end(), text.begin(), text.end());
        out_.push_back(0);
        // The whole buffer's parity serves for the body's, since everything else written is
        // even-sized. "ab" takes 2 + 1 + 1 bytes, "abc" takes 3 + 1.
        if (out_.size() & 1)
            out_.push_back(0);
    }

    // A chunk with a 32-bit size, or a sub-chunk with a 16-bit one; closed by End.
    void Begin(const char* id) {
        Id(id);
        // Remembers the offset of the size field, not a pointer, because the buffer may move as it
        // grows. End fills in the zero written here.
        open_.push_back({out_.size(), true});
        U4(0);
    }
    void BeginSub(const char* id) {
        Id(id);
        open_.push_back({out_.size(), false});
        U2(0);
    }
    void End() {
        const Open o = open_.back();
        open_.pop_back();
        // The size leaves out the identifier and the size field itself. A sub-chunk holding one
        // float gets 4. Enclosed chunks count in full, headers included, so they must be closed
        // before this one.
        const size_t size = out_.size() - o.at - (o.wide ? 4 : 2);
        // Every field is even-sized; an odd body would need a pad byte the reader does not skip.
        if (size & 1)
            throw WriteError{"odd chunk size"};
        if (o.wide) {
            if (size > std::numeric_limits<uint32_t>::max())
                throw WriteError{"chunk larger than 4 GiB"};
            for (int i = 0; i < 4; ++i)
                out_[o.at + size_t(i)] = uint8_t(size >> (24 - 8 * i));
        } else {
            if (size > 0xFFFF)
                throw WriteError{"sub-chunk larger than 65,535 bytes"};
            out_[o.at] = uint8_t(size >> 8);
            out_[o.at + 1] = uint8_t(size);
        }
    }

    // Empties the buffer, so call it last, with every chunk closed.
    std::vector<uint8_t> Take() { return std::move(out_); }

private:
    struct Open {
        size_t at;
        bool wide;
    };
    std::vector<uint8_t> out_;
    std::vector<Open> open_;
};

void WriteValue(Bytes& b, const char* id, float value) {
    b.BeginSub(id);
    b.F4(value);
    b.Vx(0); // no envelope
    b.End();
}

// Sub-chunks nest here: CHAN and ENAB lie inside the IMAP header, and the four mapping entries
// inside TMAP. Each must close before its parent so that the parent's size covers it.
void WriteTexture(Bytes& b, const Lwo2Texture& t) {
    b.BeginSub("BLOK");
    b.BeginSub("IMAP");
    b.S0("\x80"); // ordinal of the first layer
    b.BeginSub("CHAN");
    b.Id("COLR");
    b.End();
    b.BeginSub("ENAB");
    b.U2(1);
    b.End();
    b.End();
    b.BeginSub("TMAP");
    b.BeginSub("CNTR");
    b.Vec({0, 0, 0});
    b.Vx(0);
    b.End();
    b.BeginSub("SIZE");
    b.Vec({1, 1, 1});
    b.Vx(0);
    b.End();
    b.BeginSub("ROTA");
    b.Vec({0, 0, 0});
    b.Vx(0);
    b.End();
    b.BeginSub("CSYS");
    b.U2(0);
    b.End();
    b.End();
    b.BeginSub("PROJ");
    b.U2(5); // through a UV map
    b.End();
    b.BeginSub("AXIS");
    b.U2(2);
    b.End();
    b.BeginSub("IMAG");
    // This is the index stored in a CLIP chunk, not a position in the clips vector.
    b.Vx(t.clip);
    b.End();
    b.BeginSub("WRAP");
    b.U2(1); // repeat
    b.U2(1);
    b.End();
    b.BeginSub("VMAP");
    b.S0(t.uvMap);
    b.End();
    b.End();
}

void WriteSurface(Bytes& b, const Lwo2Surface& s) {
    b.Begin("SURF");
    b.S0(s.name);
    b.S0("");
    b.BeginSub("COLR");
    b.Vec(s.colour);
    b.Vx(0);
    b.End();
    WriteValue(b, "DIFF", s.diffuse);
    WriteValue(b, "LUMI", s.luminosity);
    WriteValue(b, "SPEC", s.specular);
    WriteValue(b, "TRAN", s.transparency);
    // At 0 the sub-chunk is left out altogether, which is what keeps the surface faceted.
    if (s.smoothing > 0) {
        b.BeginSub("SMAN");
        b.F4(s.smoothing);
        b.End();
    }
    b.BeginSub("SIDE");
    b.U2(s.sidedness);
    b.End();
    if (s.texture)
        WriteTexture(b, *s.texture);
    if (!s.vertexColourMap.empty()) {
        b.BeginSub("VCOL");
        b.F4(1.0f);
        b.Vx(0);
        // Must be exactly four characters once a map name is set, or Id throws and the whole write
        // fails.
        b.Id(s.vertexColourType);
        b.S0(s.vertexColourMap);
        b.End();
    }
    b.End();
}

// Point numbers in the vertex maps and polygons, and polygon numbers in PTAG, count from 0 within
// this layer.
void WriteLayer(Bytes& b, const Lwo2Layer& l, size_t tagCount) {
    b.Begin("LAYR");
    b.U2(l.number);
    b.U2(l.flags);
    b.Vec(l.pivot);
    b.S0(l.name);
    // The parent is an optional last field. Without one it is omitted, as -1 has no 16-bit form.
    if (l.parent >= 0) {
        if (l.parent > 0xFFFF)
            throw WriteError{"layer parent number out of range"};
        b.U2(uint32_t(l.parent));
    }
    b.End();

    b.Begin("PNTS");
    for (const auto& p : l.points)
        b.Vec(p);
    b.End();

    std::array<float, 3> lo{0, 0, 0}, hi{0, 0, 0};
    for (size_t i = 0; i < l.points.size(); ++i)
        for (int k = 0; k < 3; ++k) {
            // The first point sets both corners. Starting from zero would stretch the box to the
            // origin: a lone point at 5, 5, 5 must give 5 for both. A layer without points keeps
            // the zero box.
            lo[k] = i == 0 ? l.points[i][k] : std::min(lo[k], l.points[i][k]);
            hi[k] = i == 0 ? l.points[i][k] : std::max(hi[k], l.points[i][k]);
        }
    b.Begin("BBOX");
    b.Vec(lo);
    b.Vec(hi);
    b.End();

    for (const auto& m : l.vmaps) {
        // Point i's values start at i * dimension, so a two-dimensional map over 3 points needs
        // exactly 6 values. The check keeps the reads below within bounds.
        if (m.dimension < 0 || m.dimension > 4 || m.values.size() != m.points.size() * size_t(m.dimension))
            throw WriteError{"vertex map \"" + m.name + "\" has values that do not match its points"};
        b.Begin("VMAP");
        b.Id(m.type);
        b.U2(uint32_t(m.dimension));
        b.S0(m.name);
        for (size_t i = 0; i < m.points.size(); ++i) {
            if (m.points[i] >= l.points.size())
                throw WriteError{"vertex map \"" + m.name + "\" names a point the layer lacks"};
            b.Vx(m.points[i]);
            for (int k = 0; k < m.dimension; ++k)
                b.F4(m.values[i * size_t(m.dimension) + size_t(k)]);
        }
        b.End();
    }

    if (l.polygons.empty())
        return;
    b.Begin("POLS");
    b.Id("FACE");
    for (const auto& p : l.polygons) {
        if (p.points.empty() || p.points.size() > kMaxCorners)
            throw WriteError{"a polygon needs 1 to 1,023 corners, not " + std::to_string(p.points.size())};
        b.U2(uint32_t(p.points.size()));
        for (uint32_t i : p.points) {
            if (i >= l.points.size())
                throw WriteError{"a polygon names point " + std::to_string(i) + " of a layer with " +
                                 std::to_string(l.points.size())};
            b.Vx(i);
        }
    }
    b.End();

    b.Begin("PTAG");
    b.Id("SURF");
    for (size_t i = 0; i < l.polygons.size(); ++i) {
        if (l.polygons[i].surfaceTag >= tagCount)
            throw WriteError{"a polygon's surface tag is out of range"};
        // Each entry pairs a polygon's position in POLS with its tag, so both loops must run in
        // the same order.
        b.Vx(uint32_t(i));
        b.U2(l.polygons[i].surfaceTag);
    }
    b.End();
}

} // namespace

std::vector<uint8_t> Lwo2FileWriter::Write(const Lwo2Object& object, std::string& error) {
    try {
        // PTAG stores tag numbers in 16 bits.
        if (object.tags.size() > 0xFFFF)
            throw WriteError{"more than 65,535 tags"};
        Bytes b;
        b.Begin("FORM");
        b.Id("LWO2");
        b.Begin("TAGS");
        for (const auto& t : object.tags)
            b.S0(t);
        b.End();
        for (const auto& l : object.layers)
            WriteLayer(b, l, object.tags.size());
        for (const auto& c : object.clips) {
            b.Begin("CLIP");
            b.U4(c.index);
            b.BeginSub("STIL");
            b.S0(c.file);
            b.End();
            b.End();
        }
        for (const auto& s : object.surfaces)
            WriteSurface(b, s);
        // Closes FORM last, so that its size spans every chunk before it.
        b.End();
        error.clear();
        return b.Take();
    } catch (const WriteError& e) {
        error = e.message;
        return {};
    }
}

bool Lwo2FileWriter::WriteFile(const Lwo2Object& object, const std::string& path, std::string& error) {
    const std::vector<uint8_t> bytes = Write(object, error);
    // Empty means failure, since a finished file holds at least its FORM header. The output is
    // opened only after this, so an object that cannot be encoded leaves an existing file
    // untouched.
    if (bytes.empty())
        return false;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    // Closing flushes the stream, so the test below also sees errors that show up only then, as
    // well as a failed open.
    out.close();
    if (!out) {
        error = "cannot write " + path;
        return false;
    }
    return true;
}
