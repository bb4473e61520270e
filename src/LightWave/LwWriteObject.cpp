/*
 * Saves an object as LWO2 or LWOB by walking it and handing chunks to a Sink, so the same walkers
 * serve a file stream and a memory buffer. Each emitter first checks that counts and indices fit
 * the format, then converts the surfaces, and then opens FORM; an object that fails the checks or
 * the conversion therefore puts no item into the sink. Errors come back two ways: the emitters
 * return object errors, while output failures stay in the sink and are read through Failed()
 * afterwards. LWO2 takes all layers, LWOB just the current one.
 */
#include "LightWave/LwWriteObject.h"

#include "LightWave/LwFileOpen.h"
#include "LightWave/LwSurfaceConvert.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

namespace {

// Where the chunk writer puts its items. Once an item fails, the rest are dropped; the writer
// looks at Failed() after each chunk.
class Sink {
public:
    virtual ~Sink() = default;
    virtual void Id(LwId id) = 0;
    virtual void U2(uint16_t v) = 0;
    virtual void U4(uint32_t v) = 0;
    virtual void F4(float v) = 0;
    virtual void Vx(uint32_t index) = 0;
    virtual void S0(const char* text) = 0;
    virtual void Bytes(const uint8_t* data, size_t n) = 0;
    // A chunk: its id and 32-bit size, the body, and a pad byte after an odd body.
    virtual void Begin(LwId id) = 0;
    virtual void End() = 0;
    virtual bool Failed() const = 0;
};

// The measuring writer over the opened target: counts in pass 0, fails at the first item of
// pass 1.
class MeasureSink : public Sink {
public:
    explicit MeasureSink(LwFileStream* s) : s_(s) {}
    void Id(LwId id) override {
        if (!s_->error)
            lw_fput_id4(id, s_);
    }
    void U2(uint16_t v) override {
        if (!s_->error)
            lw_fput_u2(&v, 1, s_);
    }
    void U4(uint32_t v) override {
        if (!s_->error)
            lw_fput_u4(&v, 1, s_);
    }
    void F4(float v) override {
        if (!s_->error)
            lw_fput_u4(&v, 1, s_);
    }
    void Vx(uint32_t index) override {
        if (!s_->error)
            lw_fput_vx(index, s_);
    }
    void S0(const char* text) override {
        if (!s_->error)
            lw_fput_s0(text, s_);
    }
    void Bytes(const uint8_t* data, size_t n) override {
        if (!s_->error && n)
            lw_fput_bytes(data, int(n), s_);
    }
    // The position is taken after the id and size fields and pushed even after an error, so Begin
    // and End stay paired.
    void Begin(LwId id) override {
        Id(id);
        U4(0);
        starts_.push_back(s_->count);
    }
    void End() override {
        const int start = starts_.empty() ? s_->count : starts_.back();
        if (!starts_.empty())
            starts_.pop_back();
        // The pad depends on the body length, not on the file position: a body of 5 bytes gets
        // one, and the enclosing chunk counts it as content.
        if ((s_->count - start) & 1) {
            const uint8_t pad = 0;
            Bytes(&pad, 1);
        }
    }
    bool Failed() const override { return s_->error != 0; }

private:
    LwFileStream* s_;
    std::vector<int> starts_;
};

// Appends the items to a caller-owned vector, high byte first, and fills in chunk sizes once their
// bodies are complete. After running out of memory, or after a chunk too large for its size field,
// later items are dropped.
class MemorySink : public Sink {
public:
    explicit MemorySink(std::vector<uint8_t>* out) : out_(out) {}
    void Id(LwId id) override { U4(id); }
    void U2(uint16_t v) override {
        const uint8_t b[2] = {uint8_t(v >> 8), uint8_t(v)};
        Bytes(b, 2);
    }
    void U4(uint32_t v) override {
        const uint8_t b[4] = {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)};
        Bytes(b, 4);
    }
    // Copies the bits so that U4 can put them out high byte first: 1.0f is 0x3F800000 and gives 3F
    // 80 00 00.
    void F4(float v) override {
        uint32_t u;
        memcpy(&u, &v, 4);
        U4(u);
    }
    void Vx(uint32_t index) override {
        // A first byte of FF marks the four-byte form, so the two-byte form ends at 0xFEFF: 0x0012
        // gives 00 12, while 0xFF00 gives FF 00 FF 00.
        if (index < 0xFF00)
            U2(uint16_t(index));
        else
            U4(0xFF000000u | (index & 0xFFFFFF));
    }
    void S0(const char* text) override {
        if (!text)
            text = "";
        const size_t n = strlen(text) + 1;
        Bytes(reinterpret_cast<const uint8_t*>(text), n);
        // Text and terminator together are made even: "ab" is 3 bytes and gets a pad, "abc" is 4
        // and gets none. A null text counts as empty and gives two zero bytes.
        if (n & 1)
            Bytes(reinterpret_cast<const uint8_t*>(""), 1);
    }
    void Bytes(const uint8_t* data, size_t n) override {
        if (failed_ || !n)
            return;
        try {
            out_->insert(out_->end(), data, data + n);
        } catch (const std::bad_alloc&) {
            failed_ = true;
        }
    }
    void Begin(LwId id) override {
        Id(id);
        U4(0);
        starts_.push_back(out_->size());
    }
    void End() override {
        // After a failure the size field may not have been stored, so there is nothing to patch.
        if (starts_.empty() || failed_)
            return;
        const size_t start = starts_.back();
        starts_.pop_back();
        const size_t n = out_->size() - start;
        if (n > 0xFFFFFFFFu) {
            failed_ = true;
            return;
        }
        // The size field lies in the four bytes before the body and is filled before the pad is
        // appended: the pad is not counted, and appending may move the memory this pointer refers
        // to. A body of 300 bytes gives 00 00 01 2C.
        uint8_t* size = out_->data() + start - 4;
        for (int k = 0; k < 4; ++k)
            size[k] = uint8_t(n >> (24 - 8 * k));
        if (n & 1)
            Bytes(reinterpret_cast<const uint8_t*>(""), 1);
    }
    bool Failed() const override { return failed_; }

private:
    std::vector<uint8_t>* out_;
    std::vector<size_t> starts_;
    bool failed_ = false;
};

// The corner count shares a 16-bit word with six flag bits and has the low ten bits.
constexpr int kLwo2MaxCorners = 0x3FF;
constexpr size_t kLwo2MaxPoints = 0x1000000; // a VX holds 24 bits
constexpr int kLwobMaxCorners = 0x7FFF;      // the reader takes the count as signed
// LWOB stores point indices as 16-bit words, so the highest index is 0xFFFF.
constexpr size_t kLwobMaxPoints = 0x10000;
constexpr int kLwobMaxSurfaces = 0x7FFF; // negative surface numbers mean detail polygons

// The error that keeps a layer out of a format, or 0. Points and, in LWO2, polygons are indexed
// by the format: their counts must fit the index.
int check_layer(const LwLayer& l, size_t maxPoints, size_t maxPolygons, int maxCorners, const LwId* kinds,
                int kindCount) {
    if (l.points.size() > maxPoints)
        return kLwErrPointCount;
    for (int k = 0; k < 5; ++k) {
        bool written = false;
        for (int i = 0; i < kindCount; ++i)
            written = written || l.kinds[k].kind == kinds[i];
        if (!written)
            continue;
        if (l.kinds[k].polygons.size() > maxPolygons)
            return kLwErrPolygon;
        for (const LwPolygon& p : l.kinds[k].polygons) {
            if (p.CornerCount() > maxCorners)
                return kLwErrPolygon;
            // The emitters write these indices without looking again, so each must name a point of
            // this layer.
            for (int32_t point : p.points)
                if (point < 0 || size_t(point) >= l.points.size())
                    return kLwErrPolygon;
        }
    }
    return kLwOk;
}

// Keeps the current layer and its kind while the writers walk the object.
struct SelectionGuard {
    LwObjectDatabase* o;
    LwLayer* layer;
    int kind;
    explicit SelectionGuard(LwObjectDatabase* object)
        : o(object), layer(object->currentLayer), kind(layer ? layer->currentKind : 0) {}
    // Runs when the walk ends by an exception as well; without a layer there is no kind to put
    // back.
    ~SelectionGuard() {
        o->currentLayer = layer;
        if (layer)
            layer->currentKind = kind;
    }
};

// Surface tags for polygons that name a surface in a kind without any "SURF" polygon-tag map (an
// object read from an LWOB file): the tag each name gets, appended after the object's own tags.
struct SurfaceTags {
    std::vector<std::string> extra;

    // A SURF map counts even when it has no entries; its presence alone keeps the polygons' own
    // surface names from being used.
    static bool HasSurfaceMap(const LwKindBlock& kb) {
        for (const LwPolygonTagMap& m : kb.ptags)
            if (m.type == kLwTagSurf)
                return true;
        return false;
    }

    // Extra names are numbered on from the object's tags: with 3 tags, extra[1] is 4. If a text
    // occurs twice, the first position wins.
    int IndexOf(LwObjectDatabase* o, const char* name) const {
        const auto& tags = o->contents->tags;
        for (size_t i = 0; i < tags.size(); ++i)
            if (strcmp(tags[i]->text, name) == 0)
                return int(i);
        for (size_t i = 0; i < extra.size(); ++i)
            if (extra[i] == name)
                return int(tags.size() + i);
        return -1;
    }

    // Has to run before TAGS is written, because that chunk precedes the polygons that refer to
    // its numbers. Looking each name up first, among the tags and the names already added, avoids
    // adding it twice.
    void Plan(LwObjectDatabase* o) {
        for (LwLayer* l = o->firstLayer; l; l = l->next)
            for (const LwKindBlock& kb : l->kinds) {
                if (HasSurfaceMap(kb))
                    continue;
                for (const LwPolygon& p : kb.polygons)
                    if (p.surfaceName && IndexOf(o, p.surfaceName) < 0)
                        extra.emplace_back(p.surfaceName);
            }
    }
};

void write_vertex_map(const LwVertexMap& m, size_t points, Sink& s) {
    s.Begin(lw_id("VMAP"));
    s.Id(m.type);
    // The dimension goes out as a 16-bit word, so it is held within 0 to 0xFFFF; at 0 an entry is
    // a bare point index.
    const int dim = m.dimension < 0 ? 0 : (m.dimension > 0xFFFF ? 0xFFFF : m.dimension);
    s.U2(uint16_t(dim));
    s.S0(m.name);
    for (size_t e = 0; e < m.points.size(); ++e) {
        const int32_t point = m.points[e];
        if (point < 0 || size_t(point) >= points)
            continue;
        s.Vx(uint32_t(point));
        for (size_t d = 0; d < size_t(dim); ++d) {
            // Values lie flat, entry after entry: with dimension 2, entry 3 uses values 6 and 7.
            // Skipped entries still advance e, and values missing at the end are written as 0 so
            // that each entry keeps the stated length.
            const size_t at = e * size_t(dim) + d;
            s.F4(at < m.values.size() ? m.values[at] : 0.0f);
        }
    }
    s.End();
}

// Each pair of point and polygon becomes a record of its own: point 5 with nodes on polygons 2 and
// 9 gives two records, both beginning with 5. Pairs with an index out of range are left out, and
// missing values become 0.
void write_disc_map(const LwDiscVertexMap& m, size_t points, size_t polygons, Sink& s) {
    s.Begin(lw_id("VMAD"));
    s.Id(m.type);
    const int dim = m.dimension < 0 ? 0 : (m.dimension > 0xFFFF ? 0xFFFF : m.dimension);
    s.U2(uint16_t(dim));
    s.S0(m.name);
    for (const LwDiscEntry& e : m.entries) {
        if (e.point < 0 || size_t(e.point) >= points)
            continue;
        for (const LwPolyValue& node : e.nodes) {
            if (node.polygon < 0 || size_t(node.polygon) >= polygons)
                continue;
            s.Vx(uint32_t(e.point));
            s.Vx(uint32_t(node.polygon));
            for (size_t d = 0; d < size_t(dim); ++d)
                s.F4(d < node.values.size() ? node.values[d] : 0.0f);
        }
    }
    s.End();
}

void write_kind(LwObjectDatabase* o, const LwLayer& l, const LwKindBlock& kb, const SurfaceTags& plan,
                Sink& s) {
    const auto& polys = kb.polygons;
    // Tag maps and discontinuous maps attach to the polygons read last, so a kind without
    // polygons writes none of them.
    if (polys.empty())
        return;
    s.Begin(lw_id("POLS"));
    s.Id(kb.kind);
    for (const LwPolygon& p : polys) {
        // check_layer has limited the count to ten bits, so it cannot run into the flags. Flags 1
        // with 4 corners gives 0x0404.
        s.U2(uint16_t(((p.flags & 0x3F) << 10) | uint32_t(p.CornerCount())));
        for (int32_t point : p.points)
            s.Vx(uint32_t(point));
    }
    s.End();
    const int tagCount = lw_tag_count(o);
    for (const LwPolygonTagMap& m : kb.ptags) {
        s.Begin(lw_id("PTAG"));
        s.Id(m.type);
        // Polygons and tags are parallel lists; entries beyond the shorter one have no partner.
        const size_t n = std::min(m.polygons.size(), m.tags.size());
        for (size_t e = 0; e < n; ++e) {
            const int32_t polygon = m.polygons[e], tag = m.tags[e];
            if (polygon < 0 || size_t(polygon) >= polys.size() || tag < 0 || tag >= tagCount || tag > 0xFFFF)
                continue;
            s.Vx(uint32_t(polygon));
            s.U2(uint16_t(tag));
        }
        s.End();
    }
    // Without a SURF map, one is made up from the polygons' surface names and the planned tag
    // numbers. Polygons without a name get no entry, and if none has a name there is no chunk.
    if (!SurfaceTags::HasSurfaceMap(kb)) {
        bool any = false;
        for (const LwPolygon& p : polys)
            any = any || p.surfaceName;
        if (any) {
            s.Begin(lw_id("PTAG"));
            s.Id(kLwTagSurf);
            for (size_t i = 0; i < polys.size(); ++i) {
                const int tag = polys[i].surfaceName ? plan.IndexOf(o, polys[i].surfaceName) : -1;
                if (tag < 0 || tag > 0xFFFF)
                    continue;
                s.Vx(uint32_t(i));
                s.U2(uint16_t(tag));
            }
            s.End();
        }
    }
    // The map's polygon indices count within its kind, so it goes after that kind's POLS and is
    // checked against its polygon count.
    for (const LwDiscVertexMap& m : l.vmads)
        if (m.kind == kb.kind)
            write_disc_map(m, l.points.size(), polys.size(), s);
}

// Every stored surface in the target format. Converting may add clips (reflection images), so it
// runs before any chunk is written.
class ConvertedSurfaces {
public:
    ConvertedSurfaces(LwObjectDatabase* o) : o_(o) {}
    // Frees what was converted so far as well, so a Convert that stops halfway needs no cleanup.
    ~ConvertedSurfaces() {
        for (LwConvertedSurface* c : list_)
            lw_free_converted_surface(o_, c);
    }
    int Convert(int format) {
        for (int i = 0; i < lw_surface_count(o_); ++i) {
            LwConvertedSurface* c = lw_convert_surface_at(o_, i, format);
            if (!c)
                return kLwErrMemory;
            list_.push_back(c);
        }
        return kLwOk;
    }
    void Write(bool sourceName, Sink& s) const {
        for (const LwConvertedSurface* c : list_) {
            s.Begin(lw_id("SURF"));
            s.S0(c->name);
            if (sourceName)
                s.S0(c->sourceName);
            s.Bytes(c->data, c->size);
            s.End();
        }
    }

private:
    LwObjectDatabase* o_;
    std::vector<LwConvertedSurface*> list_;
};

int emit_lwo2(LwObjectDatabase* o, Sink& s) {
    static const LwId kinds[5] = {kLwKindFace, kLwKindCurv, kLwKindPtch, kLwKindMbal, kLwKindBone};
    for (LwLayer* l = o->firstLayer; l; l = l->next)
        if (const int e = check_layer(*l, kLwo2MaxPoints, kLwo2MaxPoints, kLwo2MaxCorners, kinds, 5))
            return e;
    SurfaceTags plan;
    plan.Plan(o);
    ConvertedSurfaces surfaces(o);
    if (const int e = surfaces.Convert(kLwFormatLwo2))
        return e;
    SelectionGuard keep(o);
    s.Begin(lw_id("FORM"));
    s.Id(lw_id("LWO2"));
    s.Begin(lw_id("TAGS"));
    for (const auto& t : o->contents->tags)
        s.S0(t->text);
    // Same order as IndexOf counts: the object's tags, then the extra ones.
    for (const std::string& t : plan.extra)
        s.S0(t.c_str());
    s.End();
    for (LwLayer* l = o->firstLayer; l && !s.Failed(); l = l->next) {
        // lw_layer_compute_bounds below is given just the object, so the layer being written has
        // to be the current one.
        o->currentLayer = l;
        s.Begin(lw_id("LAYR"));
        s.U2(uint16_t(l->number));
        s.U2(l->flags);
        for (double c : l->pivot)
            s.F4(float(c));
        s.S0(l->name);
        if (l->parent >= 0)
            s.U2(uint16_t(l->parent));
        s.End();
        s.Begin(lw_id("PNTS"));
        for (const LwPoint& p : l->points) {
            s.F4(float(p.x));
            s.F4(float(p.y));
            s.F4(float(p.z));
        }
        s.End();
        lw_layer_compute_bounds(o);
        s.Begin(lw_id("BBOX"));
        for (double b : l->bounds)
            s.F4(float(b));
        s.End();
        for (const LwVertexMap& m : l->vmaps)
            write_vertex_map(m, l->points.size(), s);
        for (const LwKindBlock& kb : l->kinds)
            write_kind(o, *l, kb, plan, s);
    }
    // The list is read after the surfaces were converted, so clips added by that are included. The
    // stored chunk bytes go out as they are, behind the id.
    for (const auto& c : o->contents->clips) {
        s.Begin(lw_id("CLIP"));
        s.U4(uint32_t(c->id));
        s.Bytes(c->chunk.data(), c->chunk.size());
        s.End();
    }
    for (const auto& e : o->contents->envelopes) {
        s.Begin(lw_id("ENVL"));
        s.U2(uint16_t(e->id));
        s.Bytes(e->chunk.data(), e->chunk.size());
        s.End();
    }
    surfaces.Write(true, s);
    s.End();
    return kLwOk;
}

// The LWOB surface number of a polygon: its stored surface's position in the list (as SRFS names
// them) plus 1, or 1.
int surface_number(LwObjectDatabase* o, const LwPolygon& p) {
    const auto& list = o->contents->surfaces;
    if (p.surfaceName)
        for (size_t i = 0; i < list.size(); ++i)
            if (strcmp(list[i]->name, p.surfaceName) == 0)
                return int(i) + 1;
    return 1;
}

int emit_lwob(LwObjectDatabase* o, Sink& s) {
    static const LwId kinds[3] = {kLwKindFace, kLwKindPtch, kLwKindCurv};
    LwLayer* l = o->currentLayer;
    // Without a current layer the output still gets its SRFS, an empty PNTS and the surfaces. LWOB
    // writes no polygon indices, so the polygon count has no limit here.
    if (l)
        if (const int e = check_layer(*l, kLwobMaxPoints, SIZE_MAX, kLwobMaxCorners, kinds, 3))
            return e;
    if (lw_surface_count(o) > kLwobMaxSurfaces)
        return kLwErrPolygon;
    ConvertedSurfaces surfaces(o);
    if (const int e = surfaces.Convert(kLwFormatLwob))
        return e;
    s.Begin(lw_id("FORM"));
    s.Id(lw_id("LWOB"));
    s.Begin(lw_id("SRFS"));
    // surface_number counts positions in this same list, so the order here must match it.
    for (const auto& surface : o->contents->surfaces)
        s.S0(surface->name);
    s.End();
    s.Begin(lw_id("PNTS"));
    if (l)
        for (const LwPoint& p : l->points) {
            s.F4(float(p.x));
            s.F4(float(p.y));
            s.F4(float(p.z));
        }
    s.End();
    // Runs parallel to kinds: FACE goes to POLS, PTCH to PCHS, CURV to CRVS.
    static const LwId chunks[3] = {lw_id("POLS"), lw_id("PCHS"), lw_id("CRVS")};
    for (int k = 0; l && k < 3 && !s.Failed(); ++k) {
        lw_layer_select_kind(o, kinds[k]);
        const auto& polys = l->Polygons();
        if (polys.empty())
            continue;
        s.Begin(chunks[k]);
        for (const LwPolygon& p : polys) {
            s.U2(uint16_t(p.CornerCount()));
            for (int32_t point : p.points)
                s.U2(uint16_t(point));
            s.U2(uint16_t(surface_number(o, p)));
            // Curves carry one more word than the other two kinds: a curve of 4 points takes 1 + 4
            // + 1 + 1 = 7 words.
            if (kinds[k] == kLwKindCurv)
                s.U2(uint16_t(p.flags));
        }
        s.End();
    }
    if (l)
        lw_layer_select_kind(o, kLwKindFace);
    surfaces.Write(false, s);
    s.End();
    return kLwOk;
}

int emit(LwObjectDatabase* o, int format, Sink& s) {
    try {
        // Any format other than LWO2 is laid out as LWOB, so callers have to pass one of the two.
        return format == kLwFormatLwo2 ? emit_lwo2(o, s) : emit_lwob(o, s);
    } catch (const std::bad_alloc&) {
        return kLwErrMemory;
    }
}

// The save: measure pass, then the write pass over the same stream, which fails at its first item.
int save(LwObjectDatabase* o, const char* path, int format) {
    o->error = kLwOk;
    PackFile* file = lw_file_open(path);
    if (!file) {
        o->error = kLwErrOpen;
        snprintf(o->detail, sizeof o->detail, "%s", path ? path : "");
        return o->error;
    }
    LwFileStream stream;
    lw_file_stream_init(&stream, file);
    // An error in the measuring pass ends the loop. Each pass gets a fresh sink, and with it an
    // empty stack of open chunks, over the shared stream.
    for (int pass = 0; pass < 2 && o->error == kLwOk; ++pass) {
        stream.pass = pass;
        MeasureSink sink(&stream);
        if (const int e = emit(o, format, sink))
            o->error = e;
        else if (sink.Failed())
            o->error = kLwErrWrite;
    }
    lw_file_close(file);
    return o->error;
}

} // namespace

int lw_write_lwo2(LwObjectDatabase* o, const char* path) {
    return save(o, path, kLwFormatLwo2);
}

int lw_write_lwob(LwObjectDatabase* o, const char* path) {
    return save(o, path, kLwFormatLwob);
}

int lw_object_save_memory(LwObjectDatabase* o, int format, std::vector<uint8_t>* out) {
    if (!o || !out)
        return kLwErrParam;
    o->error = kLwOk;
    out->clear();
    if (format != kLwFormatLwo2 && format != kLwFormatLwob) {
        o->error = kLwErrParam;
        return o->error;
    }
    MemorySink sink(out);
    if (const int e = emit(o, format, sink))
        o->error = e;
    else if (sink.Failed())
        o->error = kLwErrMemory;
    // A failed save leaves no partial file behind.
    if (o->error)
        out->clear();
    return o->error;
}
