// The in-memory LightWave object: layers with their geometry tables, tag strings and the raw
// surface, clip and envelope chunks of the file, plus the operations on them. Every operation works
// on the object's current layer and, for polygons, the layer's current polygon kind.
#pragma once

#include "LightWave/LwChunkIo.h"
#include "LightWave/LwCornerArray.h"
#include "LightWave/LwMemoryTracker.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <new>
#include <span>
#include <vector>

struct LwRuntimeSurface;

enum LwError : int {
    kLwOk = 0,
    kLwErrMemory = 1,
    kLwErrOpen = 2,
    kLwErrDiskFull = 3,
    kLwErrUnknownType = 4,
    kLwErrRead = 5,
    kLwErrWrite = 6,
    kLwErrFormat = 7,
    kLwErrParam = 8,
    kLwErrDatabase = 9,
    kLwErrTimOpen = 10,
    kLwErrPolygon = 11,
    kLwErrPointCount = 12,
    kLwErrUvTexture = 13,
};
constexpr int kLwErrorCount = 14;

enum LwFormat : int { kLwFormatUnknown = 0, kLwFormatLwob = 1, kLwFormatLwo2 = 2, kLwFormatRsd = 3 };

constexpr LwId kLwKindFace = lw_id("FACE");
constexpr LwId kLwKindCurv = lw_id("CURV");
constexpr LwId kLwKindPtch = lw_id("PTCH");
constexpr LwId kLwKindMbal = lw_id("MBAL");
constexpr LwId kLwKindBone = lw_id("BONE");
constexpr LwId kLwKinds[5] = {kLwKindFace, kLwKindCurv, kLwKindPtch, kLwKindMbal, kLwKindBone};
constexpr LwId kLwTagSurf = lw_id("SURF");

// Post-processing bits of LwLoadOptions::flags.
constexpr uint32_t kLwLoadSortPolygons = 0x01;
constexpr uint32_t kLwLoadTriangulate = 0x02;
constexpr uint32_t kLwLoadUvs = 0x04;
constexpr uint32_t kLwLoadNormals = 0x08;
constexpr uint32_t kLwLoadEdges = 0x10;
constexpr uint32_t kLwLoadColours = 0x20;

// Points closer than this are the same point.
constexpr double kLwEpsilon = 1.1920929e-7;

struct LwLoadOptions {
    uint32_t flags = 0;
    char directory[256] = {};
    uint32_t readerWord = 0;
    uint32_t normalFlags = 0;
    uint32_t projectionFlags = 0;
    uint16_t channelMask = 1;
    uint16_t layersPerChannel = 1;
    uint32_t colourFlags = 0;
    uint32_t triangulationFlags = 0;
};

struct LwTag {
    int index = 0;
    LwId type = 0;
    char text[kLwTextSize] = {};
};

struct LwStoredSurface {
    int index = 0;
    char name[kLwTextSize] = {};
    char sourceName[kLwTextSize] = {};
    std::vector<uint8_t> chunk;
    LwRuntimeSurface* runtime = nullptr;
};

struct LwStoredClip {
    int id = 0;
    std::vector<uint8_t> chunk;
    char fileName[kLwTextSize] = {};
};

struct LwStoredEnvelope {
    int id = 0;
    std::vector<uint8_t> chunk;
};

struct LwPoint {
    void* user = nullptr;
    int edge = -1;
    double x = 0, y = 0, z = 0;
};

struct LwNormal {
    void* user = nullptr;
    double x = 0, y = 0, z = 0;
};

struct LwTexCoord {
    void* user = nullptr;
    double u = 0, v = 0, w = 0;
};

struct LwColour {
    void* user = nullptr;
    float r = 0, g = 0, b = 0, a = 0;
};

// Asks for huge pages under a large table's unused room (a table of a large object fills tens of
// megabytes, and a first touch of each 4 KB page is dear on virtual machines).
void lw_advise_table_room(void* data, size_t bytes);

// Reserves room for `count` entries; throws std::bad_alloc as reserve does.
template <class T> void lw_reserve_table(std::vector<T>& table, size_t count) {
    if (count <= table.capacity())
        return;
    table.reserve(count);
    lw_advise_table_room(table.data() + table.size(), (table.capacity() - table.size()) * sizeof(T));
}

// Makes room for one more entry in a growing table: at least `step` entries at a time, and half
// the table once it is larger, so that a table built one entry at a time is copied a bounded number
// of times over rather than once per step. False when memory runs out.
template <class T> bool lw_grow_for_append(std::vector<T>& table, size_t step) {
    if (table.size() < table.capacity())
        return true;
    try {
        lw_reserve_table(table, table.capacity() + std::max(step, table.capacity() / 2));
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

// Appends to one of a layer's growing tables; the new index, or -1 when memory runs out.
template <class T> int lw_table_append(std::vector<T>& table, const T& item) {
    if (!lw_grow_for_append(table, 1024))
        return -1;
    table.push_back(item);
    return int(table.size()) - 1;
}

struct LwCornerSet {
    uint16_t channelMask = 0;
    uint16_t layer = 0;
    LwCornerArray uvs;
};

// Pointers, then words, then arrays: the order that leaves the record least padding.
struct LwPolygon {
    void* user = nullptr;
    const char* surfaceName = nullptr; // text of a tag string
    uint32_t flags = 0;
    int stripMark = 0;
    int index = 0;
    int surfaceIndex = 0;
    uint32_t sortKey = 0;
    int selectedSet = -1; // position in cornerSets, -1 none
    int edge = -1;
    LwCornerArray points;
    LwCornerArray normals; // empty when the polygon has none
    LwCornerArray colours;
    std::vector<LwCornerSet> cornerSets;
    double faceNormal[3] = {0, 0, 0};

    int CornerCount() const { return int(points.size()); }
};

struct LwPolygonTagMap {
    int index = 0;
    LwId type = 0;
    int capacity = 0;
    std::vector<int32_t> polygons;
    std::vector<int32_t> tags;
    std::vector<int32_t> inverse; // capacity slots
    int Count() const { return int(polygons.size()); }
};

struct LwVertexMap {
    int index = 0;
    LwId type = 0;
    char name[kLwTextSize] = {};
    int dimension = 0;
    int capacity = 0;
    std::vector<int32_t> points;
    std::vector<float> values; // entry-major, dimension per entry
    std::vector<int32_t> inverse;
    int Count() const { return int(points.size()); }
};

struct LwPolyValue {
    int polygon = 0;
    std::vector<float> values;
};

struct LwDiscEntry {
    int point = 0;
    std::vector<LwPolyValue> nodes;
};

struct LwDiscVertexMap {
    int index = 0;
    LwId type = 0;
    LwId kind = 0;
    char name[kLwTextSize] = {};
    int dimension = 0;
    int capacity = 0;
    std::vector<LwDiscEntry> entries;
    std::vector<int32_t> inverse;
    int Count() const { return int(entries.size()); }
};

// One edge shared by up to two polygons, with each polygon's next edge in its corner order.
struct LwEdge {
    uint32_t reserved[2] = {0, 0};
    int32_t first = -1, second = -1; // as walked by polygon A
    int32_t polygonA = -1, polygonB = -1;
    int32_t nextA = -1, nextB = -1;
};

// One point of a strip, with the polygon and corner it is taken from.
struct LwStripNode {
    uint32_t reserved = 0;
    int32_t corner = -1; // -1 when the point is not a corner of the polygon
    int32_t point = -1;
    int32_t polygon = -1;
    int32_t next = -1, previous = -1; // node positions in the strip
};

constexpr int kLwStripTriangles = 0;
constexpr int kLwStripFan = 1;
constexpr int kLwStripLines = 2;
constexpr int kLwStripPoints = 3;

struct LwStrip {
    uint32_t reserved[2] = {0, 0};
    uint32_t sortKey = 0;
    int surfaceIndex = 0;
    int kind = kLwStripTriangles;
    int nodeCount = 0;
    int firstNode = -1;
    std::vector<LwStripNode> nodes; // in strip order
};

// Polygons (and the corner) that use one point or normal: a view into the layer's shared entry
// arrays, valid while the lists exist.
struct LwUseList {
    int count = 0;
    std::span<const int32_t> polygons;
    std::span<const int32_t> corners;
};

// The entries of every list of a table, list after list.
struct LwUseEntries {
    std::vector<int32_t> polygons;
    std::vector<int32_t> corners;
};

struct LwKindBlock {
    LwId kind = 0;
    std::vector<LwPolygon> polygons;
    std::vector<LwPolygonTagMap> ptags;
};

struct LwLayer {
    int index = 0;
    int number = 0;
    int parent = -1;
    char name[kLwTextSize] = {};
    uint16_t flags = 0;
    double pivot[3] = {0, 0, 0};
    double bounds[6] = {0, 0, 0, 0, 0, 0};
    int currentKind = 0; // position in kLwKinds
    std::vector<LwPoint> points;
    std::vector<LwNormal> normals;
    std::vector<LwTexCoord> uvs;
    std::vector<LwColour> colours;
    std::vector<LwVertexMap> vmaps;
    std::vector<LwDiscVertexMap> vmads;
    std::vector<LwEdge> edges;
    std::vector<LwStrip> strips;
    std::vector<LwUseList> pointUser, normalUser; // adjacency lists while built
    LwUseEntries pointUses, normalUses;           // what those lists point into
    std::vector<uint8_t> polygonUserBlock, pointUserBlock, normalUserBlock;
    LwKindBlock kinds[5];
    LwLayer* next = nullptr;

    std::vector<LwPolygon>& Polygons() { return kinds[currentKind].polygons; }
    std::vector<LwPolygonTagMap>& Ptags() { return kinds[currentKind].ptags; }
    LwId Kind() const { return kinds[currentKind].kind; }
};

// Everything the object owns beyond its plain fields; shared by clones.
struct LwObjectContents {
    std::vector<std::unique_ptr<LwTag>> tags;
    std::vector<std::unique_ptr<LwStoredSurface>> surfaces;
    std::vector<std::unique_ptr<LwStoredClip>> clips;
    std::vector<std::unique_ptr<LwStoredEnvelope>> envelopes;
};

constexpr int kLwObjectShared = 0x01;

// Plain record: a clone is a copy of it marked shared.
struct LwObjectDatabase {
    char fileName[kLwTextSize];
    char detail[258];
    int error;
    int format;
    LwMemoryTracker* tracker;
    int messageFlag;
    double time;
    int flags;
    int layerCount;
    LwLayer* firstLayer;
    LwLayer* currentLayer;
    LwObjectContents* contents;
};

// Object record, load and errors.
LwObjectDatabase* lw_object_create(int flags);
LwObjectDatabase* lw_object_load(const char* path, const LwLoadOptions* options);
void lw_object_free(LwObjectDatabase** object);
LwObjectDatabase* lw_object_clone(LwObjectDatabase* o);
const char* lw_error_text(LwObjectDatabase* o);
const char* lw_error_text_of(int code);
const char* lw_format_name(int format);
const char* lw_object_version(LwObjectDatabase* o);
void lw_object_message(LwObjectDatabase* o, const char* format, ...);
int lw_object_load_format(LwObjectDatabase* o, const char* path, int format, const LwLoadOptions* options);
int lw_object_save(LwObjectDatabase* o, const char* path, int format, uint32_t word);
int lw_layer_free_all(LwObjectDatabase* o);

// Layers and kinds.
LwLayer* lw_layer_create(LwObjectDatabase* o, const char* name);
LwLayer* lw_layer_next(LwObjectDatabase* o, LwLayer* layer);
LwLayer* lw_layer_last(LwObjectDatabase* o);
int lw_layer_count(LwObjectDatabase* o);
int lw_layer_select(LwObjectDatabase* o, int position);
// Selects the layer a scene names by its 1-based number (the file numbers layers from 0); a scene
// layer of 0 or less means the first layer. kLwErrParam when the object has no such layer.
int lw_layer_select_scene_number(LwObjectDatabase* o, int sceneLayer);
LwLayer* lw_layer_get(LwObjectDatabase* o, int position);
int lw_layer_get_pivot(LwObjectDatabase* o, double* xyz);
int lw_layer_set_pivot(LwObjectDatabase* o, double x, double y, double z);
int lw_layer_get_parent_name(LwObjectDatabase* o, char* out, int cap);
int lw_layer_set_parent(LwObjectDatabase* o, const char* name);
int lw_layer_compute_bounds(LwObjectDatabase* o);
int lw_layer_get_bounds(LwObjectDatabase* o, double* six);
int lw_layer_select_kind(LwObjectDatabase* o, LwId kind);
int lw_layer_store_kind(LwObjectDatabase* o);
LwId lw_layer_next_kind(LwObjectDatabase* o, LwId kind);

// Tag strings.
int lw_tag_count(LwObjectDatabase* o);
int lw_tag_add(LwObjectDatabase* o, const char* text, LwId type);
LwTag* lw_tag_get(LwObjectDatabase* o, int index);
LwTag* lw_tag_find(LwObjectDatabase* o, const char* text, LwId type);
int lw_tag_free_all(LwObjectDatabase* o);

// Points.
int lw_point_count(LwObjectDatabase* o);
int lw_point_add(LwObjectDatabase* o, double x, double y, double z);
LwPoint* lw_point_get(LwObjectDatabase* o, int index);
int lw_point_free_all(LwObjectDatabase* o);

// Polygons of the current kind.
int lw_polygon_count(LwObjectDatabase* o);
int lw_corner_total(LwObjectDatabase* o);
int lw_polygon_add(LwObjectDatabase* o, int corners, const int32_t* points, const char* surface);
LwPolygon* lw_polygon_get(LwObjectDatabase* o, int index);
int lw_polygon_get_normal(LwObjectDatabase* o, int index, double* xyz);
int lw_polygon_count_surface(LwObjectDatabase* o, const char* name);
int lw_polygon_set_surface(LwObjectDatabase* o, int index, const char* name);
int lw_polygon_set_points(LwObjectDatabase* o, int index, int count, const int32_t* points);
int lw_polygon_set_normals(LwObjectDatabase* o, int index, int count, const int32_t* normals);
int lw_polygon_set_uvs(LwObjectDatabase* o, int index, int count, const int32_t* uvs);
int lw_polygon_set_colours(LwObjectDatabase* o, int index, int count, const int32_t* colours);
int lw_object_resolve_surfaces(LwObjectDatabase* o);
LwCornerSet* lw_polygon_select_uv_set(LwObjectDatabase* o, int index, uint16_t mask, uint16_t layer);
LwCornerSet* lw_polygon_find_uv_set(LwObjectDatabase* o, int index, uint16_t mask, uint16_t layer);
int lw_polygon_free_all(LwObjectDatabase* o);
void lw_polygon_face_normal(LwObjectDatabase* o, LwPolygon* p);

// Normals.
int lw_normal_count(LwObjectDatabase* o);
int lw_normal_add(LwObjectDatabase* o, double x, double y, double z);
int lw_normal_find_or_add(LwObjectDatabase* o, int point, double x, double y, double z);
LwNormal* lw_normal_get(LwObjectDatabase* o, int index);
int lw_compute_normals(LwObjectDatabase* o, uint32_t flags);
int lw_normal_free_all(LwObjectDatabase* o);

// Stored surfaces, clips and envelopes.
int lw_surface_count(LwObjectDatabase* o);
const char* lw_surface_add(LwObjectDatabase* o, const char* name);
LwStoredSurface* lw_surface_find(LwObjectDatabase* o, const char* name);
const char* lw_surface_next_name(LwObjectDatabase* o, const char* name);
LwStoredSurface* lw_surface_get(LwObjectDatabase* o, int index);
int lw_surface_set_data(LwObjectDatabase* o, const char* name, int length, const void* bytes);
int lw_surface_rename(LwObjectDatabase* o, const char* oldName, const char* newName);
int lw_surface_free_all(LwObjectDatabase* o);

int lw_clip_count(LwObjectDatabase* o);
int lw_clip_next_id(LwObjectDatabase* o);
int lw_clip_add(LwObjectDatabase* o, int id);
int lw_clip_set_data(LwObjectDatabase* o, int position, int length, const void* bytes);
LwStoredClip* lw_clip_get(LwObjectDatabase* o, int position);
int lw_clip_position(LwObjectDatabase* o, int id);
int lw_clip_set_name(LwObjectDatabase* o, int position, const char* text);
int lw_clip_find_name(LwObjectDatabase* o, const char* text);
int lw_clip_free_all(LwObjectDatabase* o);

int lw_envelope_count(LwObjectDatabase* o);
int lw_envelope_add(LwObjectDatabase* o, int id);
int lw_envelope_set_data(LwObjectDatabase* o, int position, int length, const void* bytes);
LwStoredEnvelope* lw_envelope_get(LwObjectDatabase* o, int position);
int lw_envelope_free_all(LwObjectDatabase* o);

// Whole layer.
int lw_translate(LwObjectDatabase* o, double dx, double dy, double dz);
int lw_scale(LwObjectDatabase* o, double sx, double sy, double sz);
int lw_sort_polygons(LwObjectDatabase* o);
int lw_sort_surfaces(LwObjectDatabase* o);
void lw_object_walk(LwObjectDatabase* o, int flag);
