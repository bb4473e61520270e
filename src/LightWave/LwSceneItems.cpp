// Scene items: creation, the walks by kind, references, names, parameters and object loading.
#include "LightWave/LwScene.h"

#include "Data/TextIds.h"
#include "Data/TextTable.h"
#include "LightWave/LwFileName.h"
#include "LightWave/LwFileOpen.h"
#include "LightWave/LwSceneKeywords.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

namespace {

// Walking the address of each next pointer lets an empty list and a full one take the same path.
// List order carries meaning here: an object's bones are the bones that directly follow it,
// references are positions counted from the front, and ids rise along the list. Appending at the
// end keeps all three intact, while inserting elsewhere would shift existing references. The
// item's own next pointer is not touched, so it must be null on entry.
void append_item(LwScene* s, LwSceneItem* item) {
    LwSceneItem** tail = &s->items;
    while (*tail)
        tail = &(*tail)->next;
    *tail = item;
}

// Packs kind into the top 4 bits, the bone number into the next 12 and the index into the low 16.
// Kind 1, bone 2, index 3 gives 0x10020003. Values too large for their field are masked, not
// rejected, so index 65536 would come out as 0. Shifting unsigned values keeps a kind of 8 or more
// from overflowing a signed integer.
int32_t make_ref(int32_t kind, int32_t boneNumber, int32_t index) {
    return int32_t((uint32_t(kind & 0xF) << 28) | (uint32_t(boneNumber & 0xFFF) << 16) |
                   uint32_t(index & 0xFFFF));
}

// Undoes make_ref and looks the item up by position. Mind the argument order: lw_scene_item_by_ref
// takes the index before the bone number, the reverse of make_ref.
LwSceneItem* item_of_ref(LwScene* s, int32_t ref) {
    // Zero stands for "no item", which is also what lw_scene_item_ref returns when it finds
    // nothing.
    if (ref == 0)
        return nullptr;
    // The unsigned copy makes the shift by 28 fill with zeros; a signed shift would turn kinds of
    // 8 and above negative.
    const uint32_t r = uint32_t(ref);
    return lw_scene_item_by_ref(s, int32_t(r >> 28), int32_t(r & 0xFFFF), int32_t((r >> 16) & 0xFFF));
}

} // namespace

// Starts a walk that lw_scene_next_item continues. The object argument matters for bones alone;
// without it a bone search returns the first bone in the whole scene.
LwSceneItem* lw_scene_first_item(LwScene* s, int32_t kind, LwSceneItem* object) {
    if (!s)
        return nullptr;
    if (kind == kLwItemBone && object) {
        // Just the direct neighbour is examined. If anything but a bone follows the object, the
        // object has no bones as far as this walk is concerned.
        LwSceneItem* next = object->next;
        return next && next->kind == kLwItemBone ? next : nullptr;
    }
    for (LwSceneItem* i = s->items; i; i = i->next)
        if (i->kind == kind)
            return i;
    return nullptr;
}

// Other kinds skip over whatever lies between, but a bone walk ends at the first item that is not
// a bone. For the list object A, bone, bone, object B, bone, a walk begun at A yields two bones
// and never enters B's.
LwSceneItem* lw_scene_next_item(LwScene*, LwSceneItem* item) {
    if (!item)
        return nullptr;
    if (item->kind == kLwItemBone) {
        LwSceneItem* next = item->next;
        return next && next->kind == kLwItemBone ? next : nullptr;
    }
    for (LwSceneItem* i = item->next; i; i = i->next)
        if (i->kind == item->kind)
            return i;
    return nullptr;
}

// The reference is resolved on each call and nothing is cached, so the result follows the present
// list. A zero reference, or one past the end of its kind, gives null.
LwSceneItem* lw_scene_item_parent(LwScene* s, LwSceneItem* item) {
    return item ? item_of_ref(s, item->parentRef) : nullptr;
}

LwSceneItem* lw_scene_item_target(LwScene* s, LwSceneItem* item) {
    return item ? item_of_ref(s, item->targetRef) : nullptr;
}

LwSceneItem* lw_scene_find_item(LwScene* s, int32_t id) {
    for (LwSceneItem* i = s ? s->items : nullptr; i; i = i->next)
        if (i->id == id)
            return i;
    return nullptr;
}

// Compares display names, not stored ones, so an item that shares its name with others is found
// under its numbered form. Each step rewrites the buffer of lw_scene_item_display_name, so name
// must not point at a result of that function. Every comparison also recounts the duplicates,
// which makes this slow on large scenes.
LwSceneItem* lw_scene_find_item_by_name(LwScene* s, int32_t kind, LwSceneItem* object, const char* name) {
    if (!name)
        return nullptr;
    for (LwSceneItem* i = lw_scene_first_item(s, kind, object); i; i = lw_scene_next_item(s, i))
        if (std::strcmp(lw_scene_item_display_name(s, i), name) == 0)
            return i;
    return nullptr;
}

const char* lw_scene_item_display_name(LwScene* s, LwSceneItem* item) {
    // One buffer per thread holds the result, so the text lasts until the next call on the same
    // thread; copy it to keep it. The 16 extra characters leave room for the number, and snprintf
    // cuts off anything longer.
    thread_local char text[kLwSceneText + 16];
    if (!item)
        return "";
    // Zero means the name is unique and is shown as stored. Otherwise the text table supplies the
    // format, which must take the name first and then an int.
    const int32_t duplicate = lw_scene_duplicate_index(s, item);
    if (duplicate == 0)
        std::snprintf(text, sizeof text, "%s", item->name);
    else
        std::snprintf(text, sizeof text, Txt(txt::LwSceneDuplicateName), item->name, int(duplicate));
    return text;
}

LwMotion* lw_scene_item_motion(LwScene*, LwSceneItem* item) {
    return item ? item->motion : nullptr;
}

LwSceneEnvelope* lw_scene_find_channel(LwScene*, LwSceneItem* item, int32_t channel) {
    for (LwSceneEnvelope* e = item ? item->channels : nullptr; e; e = e->next)
        if (e->channel == channel)
            return e;
    return nullptr;
}

// The start item itself is counted if its kind matches, and counting runs to the end of the list.
// Counting bones from an object therefore includes the bones of later objects too, unlike the walk
// with lw_scene_first_item.
int32_t lw_scene_count_items(LwScene* s, int32_t kind, LwSceneItem* start) {
    int32_t count = 0;
    for (LwSceneItem* i = start ? start : (s ? s->items : nullptr); i; i = i->next)
        if (i->kind == kind)
            ++count;
    return count;
}

// Reads a parameter at a given time from the pivot fields, the motion or the channels, depending
// on kind and scene version. With a missing argument, another version or an unknown kind the
// outputs are left as they were, so callers should set them beforehand.
void lw_scene_eval_param(LwScene* s, LwSceneItem* item, int32_t kind, double time, double* x, double* y,
                         double* z) {
    if (!s || !item || !x || !y || !z || (s->version != 1 && s->version != 3))
        return;
    double* out[3] = {x, y, z};
    // Pivots are plain values that do not vary with time, so they are answered before any channel
    // lookup.
    if (kind == kLwParamPivotPosition || kind == kLwParamPivotRotation) {
        const double* v = kind == kLwParamPivotPosition ? item->pivotPosition : item->pivotRotation;
        for (int i = 0; i < 3; ++i)
            *out[i] = v[i];
        return;
    }
    const int first = lw_scene_param_first(kind);
    if (first < 0)
        return;
    // Components without a channel or motion keep the rest value.
    const double rest = kind == kLwParamScale ? 1.0 : 0.0;
    for (int i = 0; i < 3; ++i)
        *out[i] = rest;
    // Version 1 keeps all components in one motion that is evaluated by frame, hence the
    // conversion: time 2 at 30 frames per second becomes frame 60.
    if (s->version == 1) {
        if (item->motion)
            lw_scene_eval_motion(s, item->motion, kind, time * s->framesPerSecond, x, y, z);
        return;
    }
    // Version 3 has one envelope per component and passes time on unchanged. Rotation starts at
    // channel 3, so x, y and z come from channels 3, 4 and 5.
    for (int i = 0; i < 3; ++i)
        if (LwSceneEnvelope* e = lw_scene_find_channel(s, item, first + i))
            lw_scene_eval_channel(s, e, time, out[i]);
}

// Pivot kinds go to their setters; position, rotation and scale become key values in the item's
// channels. Other kinds within the accepted range are ignored. If memory runs out partway, the
// components already written stay written.
void lw_scene_set_param(LwScene* s, LwSceneItem* item, int32_t kind, double time, double x, double y,
                        double z) {
    if (!s || !item || kind < 1 || kind > 12)
        return;
    const double v[3] = {x, y, z};
    if (kind == kLwParamPivotPosition) {
        lw_scene_set_pivot_position(s, item, x, y, z);
        return;
    }
    if (kind == kLwParamPivotRotation) {
        lw_scene_set_pivot_rotation(s, item, x, y, z);
        return;
    }
    const int first = lw_scene_param_first(kind);
    if (first < 0)
        return;
    for (int i = 0; i < 3; ++i) {
        LwSceneEnvelope* e = lw_scene_find_channel(s, item, first + i);
        if (!e) {
            // A channel the file did not give is made here so that the value has a home.
            e = new (std::nothrow) LwSceneEnvelope;
            if (!e)
                return;
            // The envelope is attached to the item before a key is requested, so the item holds it
            // even if lw_scene_key_at yields no key.
            e->channel = first + i;
            lw_scene_append_envelope(&item->channels, e);
        }
        if (LwSceneKey* k = lw_scene_key_at(s, e, time))
            k->value = v[i];
    }
}

// The kind is tested before the pointer is handed out, here and in the three accessors below, so
// callers can pass an item of any kind and test the result for null.
LwSceneObject* lw_scene_item_object(LwScene*, LwSceneItem* item) {
    return item && item->kind == kLwItemObject ? item->object : nullptr;
}

LwSceneBone* lw_scene_item_bone(LwScene*, LwSceneItem* item) {
    return item && item->kind == kLwItemBone ? item->bone : nullptr;
}

LwSceneLight* lw_scene_item_light(LwScene*, LwSceneItem* item) {
    return item && item->kind == kLwItemLight ? item->light : nullptr;
}

LwSceneCamera* lw_scene_item_camera(LwScene*, LwSceneItem* item) {
    return item && item->kind == kLwItemCamera ? item->camera : nullptr;
}

// Matches the stored file name exactly, including case, and accepts only items whose database is
// present. An item still waiting for its first load therefore cannot find itself. The scene must
// not be null.
LwSceneItem* lw_scene_find_loaded_object(LwScene* s, const char* fileName) {
    for (LwSceneItem* i = s->items; i; i = i->next)
        if (i->kind == kLwItemObject && i->object && i->object->database &&
            std::strcmp(i->object->fileName, fileName) == 0)
            return i;
    return nullptr;
}

namespace {

// Existence as the library's file opener sees it: archive members and loose files alike.
bool file_exists(const char* path) {
    PackFile* f = lw_file_open(path);
    if (!f)
        return false;
    lw_file_close(f);
    return true;
}

} // namespace

// Tries the name as given, then relative to the scene's directory option. True means that out
// holds the complete path of a file that could be opened. After false, out may still hold a
// shortened name or the path that was tried, so its text must not be used.
bool lw_scene_resolve_object_path(LwScene* s, const char* fileName, char* out, int cap) {
    if (!fileName || !*fileName || !out || cap <= 0)
        return false;
    // Cleared first so that the later test of out[0] can tell whether lw_file_name wrote anything.
    out[0] = 0;
    if (file_exists(fileName)) {
        lw_scene_copy_text(out, cap, fileName);
        // A shortened copy would name a different file, so the name must fit with its terminator:
        // with cap 10, nine characters succeed and ten fail.
        return std::strlen(fileName) < size_t(cap);
    }
    if (!s->options.directory[0])
        return false;
    char directory[kLwSceneText];
    lw_scene_copy_text(directory, kLwSceneText, s->options.directory);
    LwFileRequest r;
    r.directory = directory;
    r.path = fileName;
    r.output = out;
    r.capacity = size_t(cap);
    if (!lw_file_name(8, &r) || !out[0])
        return false;
    return file_exists(out);
}

// Gives the item its database with the wanted layer selected. An item without object data or file
// name, such as a null object, has nothing to load and counts as success.
int32_t lw_scene_load_item_object(LwScene* s, LwSceneItem* item) {
    if (!s || !item)
        return kLwOk;
    LwSceneObject* data = item->object;
    if (!data || !data->fileName[0])
        return kLwOk;
    LwObjectDatabase* db = nullptr;
    // When another item already loaded the same file, its database is cloned instead of reading
    // the file again. The layer is then selected on the clone, which is what this item keeps.
    if (LwSceneItem* owner = lw_scene_find_loaded_object(s, data->fileName)) {
        db = lw_object_clone(owner->object->database);
    } else {
        char path[kLwSceneText];
        if (lw_scene_resolve_object_path(s, data->fileName, path, kLwSceneText))
            db = lw_object_load(path, &s->options);
    }
    if (db) {
        int position = 0;
        for (LwLayer* l = lw_layer_next(db, nullptr); l; l = lw_layer_next(db, l), ++position) {
            // The scene counts layers from one and the database from zero, so layer 3 matches
            // number 2. Selection goes by place in the walk, not by number: with numbers 0 and 4
            // present, layer 5 is found at position 1.
            if (l->number + 1 == data->layer) {
                lw_layer_select(db, position);
                // The old database is released only once the new one has proved to contain the
                // layer. This also has to come after the cloning above, because the source of the
                // clone may be this very item.
                lw_object_free(&data->database);
                data->database = db;
                return kLwOk;
            }
        }
        // Without the layer the object is of no use to the item.
        lw_object_free(&db);
    }
    // Reached when the file is not found, does not load or lacks the layer. The item stays in the
    // scene with its failed status, and the scene records the error and the file name.
    item->loadStatus = kLwItemLoadFailed;
    s->error = kLwErrOpen;
    lw_scene_copy_text(s->message, kLwSceneText, data->fileName);
    return kLwErrOpen;
}

void lw_scene_reserved() {}

const char* lw_scene_version() {
    return Txt(txt::LwVersion);
}

int32_t lw_scene_set_item_parent(LwScene* s, LwSceneItem* item, LwSceneItem* parent) {
    if (!item || !parent)
        return kLwErrParam;
    // The parent is kept as a position code, not a pointer. One that is not in this scene encodes
    // as 0, which reads back as no parent.
    item->parentRef = lw_scene_item_ref(s, parent);
    return kLwOk;
}

int32_t lw_scene_is_excluded(LwScene*, LwSceneItem* object, int32_t lightRef) {
    if (!object || !object->object)
        return 0;
    for (LwExcludedLight* e = object->object->excludedLights; e; e = e->next)
        if (e->lightRef == lightRef)
            return 1;
    return 0;
}

// Answers 1 unless the object's list excludes the light; a missing object, object data or light
// also gives 1.
int32_t lw_scene_light_affects(LwScene* s, LwSceneItem* object, LwSceneItem* light) {
    if (!object || !object->object || !light)
        return 1;
    const int32_t duplicate = lw_scene_duplicate_index(s, light);
    const int32_t ref = make_ref(kLwItemLight, 0, duplicate > 0 ? duplicate - 1 : 0);
    return lw_scene_is_excluded(s, object, ref) ? 0 : 1;
}

// Makes an object item from a scene keyword. Null comes back just for a missing scene or failed
// item allocation. An unrecognised keyword still yields an appended item, without name or object
// data, and a failed object load does not remove the item either.
LwSceneItem* lw_scene_add_item(LwScene* s, const char* keyword, int32_t layer, const char* text) {
    if (!s)
        return nullptr;
    auto* item = new (std::nothrow) LwSceneItem;
    if (!item)
        return nullptr;
    s->itemCount += 1;
    item->kind = kLwItemObject;
    // Taking the id from the running count while appending at the end keeps ids rising along the
    // list, which lw_scene_last_item_before depends on.
    item->id = s->itemCount;
    if (!text)
        text = "";
    if (!keyword)
        keyword = "";
    const bool loadObject = std::strcmp(keyword, Txt(txt::LwKeyLoadObject)) == 0;
    const bool loadLayer = std::strcmp(keyword, Txt(txt::LwKeyLoadObjectLayer)) == 0;
    // Append first so that the object loader finds the item among the scene's own.
    append_item(s, item);
    if (loadObject || loadLayer) {
        // The file name calls form a chain and must stay in this order: path is made from the
        // keyword's text, name from path, and for the layered form bare from name with an empty
        // extension.
        char path[kLwSceneText] = {};
        LwFileRequest r;
        r.path = text;
        r.output = path;
        lw_file_name(loadObject ? 1 : 12, &r);
        char name[kLwSceneText] = {};
        LwFileRequest n;
        n.path = path;
        n.name = name;
        lw_file_name(5, &n);
        if (loadLayer) {
            char bare[kLwSceneText] = {};
            LwFileRequest e;
            e.path = name;
            e.extension = const_cast<char*>("");
            e.output = bare;
            lw_file_name(4, &e);
            lw_scene_copy_text(name, kLwSceneText, bare);
        }
        lw_scene_copy_text(item->name, kLwSceneText, name);
        // The object keeps the converted path, not the raw text. That same string is what
        // lw_scene_find_loaded_object compares when a later item uses the file.
        item->object = lw_scene_new_object_data(s, layer, path);
        if (item->object && (s->flags & kLwSceneLoadObjects))
            lw_scene_load_item_object(s, item);
        if (loadLayer) {
            LwObjectDatabase* db = item->object ? item->object->database : nullptr;
            // The layer count is known only after loading, so the name is completed here. Layer 1
            // of a loaded single-layer object keeps its plain name; a higher layer, a file with
            // several layers or an object that is not loaded gets the suffix.
            if (layer > 1 || !db || lw_layer_count(db) > 1) {
                char suffix[32];
                std::snprintf(suffix, sizeof suffix, Txt(txt::LwSceneLayerSuffix), int(layer));
                // The suffix is written over the terminator, and the capacity passed shrinks by
                // the characters already used, so a long name shortens the suffix instead of
                // overrunning the field.
                const size_t used = std::strlen(item->name);
                lw_scene_copy_text(item->name + used, int(kLwSceneText - used), suffix);
            }
        }
    } else if (std::strcmp(keyword, Txt(txt::LwKeyAddNullObject)) == 0) {
        lw_scene_copy_text(item->name, kLwSceneText, text);
        item->object = lw_scene_new_object_data(s, layer, nullptr);
    }
    return item;
}

// Makes a light, camera, bone or other item with its defaults. The kind's data is allocated before
// the item is counted or linked, so a failure leaves the list and the id sequence unchanged. An
// item of object kind gets no object data here.
LwSceneItem* lw_scene_new_item(LwScene* s, int32_t kind) {
    if (!s)
        return nullptr;
    auto* item = new (std::nothrow) LwSceneItem;
    if (!item)
        return nullptr;
    if (kind == kLwItemLight)
        item->light = lw_scene_new_light(s);
    else if (kind == kLwItemCamera)
        item->camera = lw_scene_new_camera(s);
    else if (kind == kLwItemBone)
        item->bone = lw_scene_new_bone(s);
    if ((kind == kLwItemLight && !item->light) || (kind == kLwItemCamera && !item->camera) ||
        (kind == kLwItemBone && !item->bone)) {
        delete item;
        return nullptr;
    }
    s->itemCount += 1;
    item->id = s->itemCount;
    item->kind = kind;
    // One frame's duration, for example 0.04 at 25 frames per second. A zero rate gives 0 instead
    // of a division by zero. It uses the rate known now and does not follow later changes.
    item->lookAhead = s->framesPerSecond != 0 ? 1.0 / s->framesPerSecond : 0.0;
    item->goalStrength = 1.0;
    for (double& k : item->stiffness)
        k = 1.0;
    append_item(s, item);
    return item;
}

void lw_scene_set_item_name(LwScene*, LwSceneItem* item, const char* name) {
    if (item)
        lw_scene_copy_text(item->name, kLwSceneText, name);
}

void lw_scene_set_item_show(LwScene*, LwSceneItem* item, int32_t first, int32_t second) {
    if (!item)
        return;
    item->visibility[0] = first;
    item->visibility[1] = second;
}

void lw_scene_set_pivot_position(LwScene*, LwSceneItem* item, double x, double y, double z) {
    if (!item)
        return;
    item->pivotPosition[0] = x;
    item->pivotPosition[1] = y;
    item->pivotPosition[2] = z;
}

void lw_scene_set_pivot_rotation(LwScene*, LwSceneItem* item, double h, double p, double b) {
    if (!item)
        return;
    item->pivotRotation[0] = h;
    item->pivotRotation[1] = p;
    item->pivotRotation[2] = b;
}

// References are stored without being looked up, so they may name an item that has not been added
// yet; resolution waits until the parent is asked for.
void lw_scene_set_parent_ref(LwScene*, LwSceneItem* item, int32_t ref) {
    if (item)
        item->parentRef = ref;
}

void lw_scene_set_goal_ref(LwScene*, LwSceneItem* item, int32_t ref) {
    if (item)
        item->goalRef = ref;
}

void lw_scene_set_target_ref(LwScene*, LwSceneItem* item, int32_t ref) {
    if (item)
        item->targetRef = ref;
}

// Here n counts from one and start itself can be the first match, whereas lw_scene_item_by_ref
// counts from zero. The kind test comes first in the condition, so other items do not use up n.
LwSceneItem* lw_scene_nth_item(LwScene* s, LwSceneItem* start, int32_t n, int32_t kind) {
    if (n < 1)
        return nullptr;
    for (LwSceneItem* i = start ? start : (s ? s->items : nullptr); i; i = i->next)
        if (i->kind == kind && --n == 0)
            return i;
    return nullptr;
}

// Both numbers count from zero. For a bone, index picks the object and boneNumber the bone within
// it: index 1 with bone 0 is the first bone of the second object. Running past the end gives null.
LwSceneItem* lw_scene_item_by_ref(LwScene* s, int32_t kind, int32_t index, int32_t boneNumber) {
    LwSceneItem* item = lw_scene_first_item(s, kind == kLwItemBone ? kLwItemObject : kind, nullptr);
    for (int32_t i = 0; item && i < index; ++i)
        item = lw_scene_next_item(s, item);
    if (!item || kind != kLwItemBone)
        return item;
    LwSceneItem* bone = lw_scene_first_item(s, kLwItemBone, item);
    for (int32_t i = 0; bone && i < boneNumber; ++i)
        bone = lw_scene_next_item(s, bone);
    return bone;
}

// Despite the name, an item whose id equals the limit is included. The walk stops at the first
// larger id, so it needs ids in rising order. With object 1, bone 2, object 3 and bone 4, asking
// for the object at id 4 gives 3.
LwSceneItem* lw_scene_last_item_before(LwScene* s, int32_t id, int32_t kind) {
    LwSceneItem* found = nullptr;
    for (LwSceneItem* i = s ? s->items : nullptr; i && i->id <= id; i = i->next)
        if (i->kind == kind)
            found = i;
    return found;
}

// Searches each object's run of bones for this exact pointer, so a bone separated from its object
// by another kind of item has no owner here.
LwSceneItem* lw_scene_bone_owner(LwScene* s, LwSceneItem* item) {
    if (!s || !item || item->kind != kLwItemBone)
        return nullptr;
    for (LwSceneItem* o = lw_scene_first_item(s, kLwItemObject, nullptr); o; o = lw_scene_next_item(s, o))
        for (LwSceneItem* b = lw_scene_first_item(s, kLwItemBone, o); b; b = lw_scene_next_item(s, b))
            if (b == item)
                return o;
    return nullptr;
}

// Returns the item's place, counted from one, among items of its kind with the same stored name,
// or 0 if the name is unique. Lights named Spot, Key, Spot give 1, 0 and 2. Bones are compared
// only within their own object, so two objects may use the same bone names without numbering.
int32_t lw_scene_duplicate_index(LwScene* s, LwSceneItem* item) {
    if (!s || !item)
        return 0;
    int32_t count = 0, position = 0;
    auto consider = [&](LwSceneItem* candidate) {
        if (std::strcmp(candidate->name, item->name) != 0)
            return;
        ++count;
        if (candidate == item)
            position = count;
    };
    if (item->kind == kLwItemBone) {
        LwSceneItem* owner = lw_scene_last_item_before(s, item->id, kLwItemObject);
        for (LwSceneItem* b = lw_scene_first_item(s, kLwItemBone, owner); b; b = lw_scene_next_item(s, b))
            consider(b);
    } else {
        for (LwSceneItem* i = s->items; i; i = i->next)
            if (i->kind == item->kind)
                consider(i);
    }
    // The first of several equal names is numbered too, so the whole walk must finish before it is
    // known whether a number is needed.
    return count >= 2 ? position : 0;
}

// A null file name marks a null object. An empty string does not, though lw_scene_load_item_object
// finds nothing to load for it either. The caller takes ownership of the result.
LwSceneObject* lw_scene_new_object_data(LwScene*, int32_t layer, const char* fileName) {
    auto* o = new (std::nothrow) LwSceneObject;
    if (!o)
        return nullptr;
    if (fileName)
        lw_scene_copy_text(o->fileName, kLwSceneText, fileName);
    else
        o->nullObject = 1;
    o->layer = layer;
    return o;
}

LwSceneCamera* lw_scene_new_camera(LwScene*) {
    return new (std::nothrow) LwSceneCamera;
}

LwSceneLight* lw_scene_new_light(LwScene*) {
    return new (std::nothrow) LwSceneLight;
}

LwSceneBone* lw_scene_new_bone(LwScene*) {
    return new (std::nothrow) LwSceneBone;
}

void lw_scene_update_camera_fov(LwScene*, LwSceneCamera* camera) {
    if (!camera)
        return;
    // A zero zoom or an empty frame has no field of view; the last one stays.
    if (!(camera->zoomFactor != 0) || camera->frameHeight <= 0)
        return;
    // Angles are in radians. Zoom 2 with a 640 by 480 frame gives 2*atan(0.5), about 0.927,
    // vertically and 2*atan(0.667), about 1.176, horizontally.
    const double inverse = 1.0 / camera->zoomFactor;
    camera->horizontalFov =
        2 * std::atan(inverse * (double(camera->frameWidth) / double(camera->frameHeight)));
    camera->verticalFov = 2 * std::atan(inverse);
}

// Produces the code that item_of_ref decodes, by counting what precedes the item in the list.
// Items are matched by id, and 0 means that the item is not in this scene.
int32_t lw_scene_item_ref(LwScene* s, LwSceneItem* item) {
    if (!s || !item)
        return 0;
    int32_t index = 0, bones = 0, objects = 0;
    for (LwSceneItem* i = s->items; i; i = i->next) {
        if (i->id == item->id)
            return make_ref(item->kind, item->kind == kLwItemBone ? bones : 0, index);
        if (i->kind == kLwItemObject) {
            if (item->kind == kLwItemObject) {
                ++index;
            } else if (item->kind == kLwItemBone) {
                // While a bone is being located, index holds the zero-based number of the latest
                // object and the bone count restarts there. For object, bone, bone, object, bone,
                // the last bone gets index 1 and bone number 0.
                index = objects;
                bones = 0;
                ++objects;
            }
        } else if (i->kind == kLwItemBone) {
            if (item->kind == kLwItemBone)
                ++bones;
        } else if (i->kind == item->kind) {
            ++index;
        }
    }
    return 0;
}

// Adds the reference at the end of the object's list without checking for one already there; a
// repeated entry does not change what lw_scene_is_excluded answers. Null means that there was no
// object data or no memory.
LwExcludedLight* lw_scene_exclude_light(LwScene*, LwSceneItem* object, int32_t lightRef) {
    if (!object || !object->object)
        return nullptr;
    auto* node = new (std::nothrow) LwExcludedLight;
    if (!node)
        return nullptr;
    node->lightRef = lightRef;
    LwExcludedLight** tail = &object->object->excludedLights;
    while (*tail)
        tail = &(*tail)->next;
    *tail = node;
    return node;
}
