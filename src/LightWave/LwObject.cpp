/*
 * Creates, loads, copies and frees the object record, and turns error and format codes into text.
 * lw_object_load tries the file as LWO2 and then as LWOB, each on a record of its own from
 * lw_object_create. A clone shares layers, contents and tracker with its source, so it must not be
 * used once the source is freed.
 */
#include "LightWave/LwObject.h"

#include "Data/TextIds.h"
#include "Data/TextTable.h"
#include "LightWave/LwFileOpen.h"
#include "Platform/HeapWarmer.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

// Indexed by LwError value, so the order must follow that enum.
static const TextId kErrorTexts[kLwErrorCount] = {
    txt::LwErr0, txt::LwErr1, txt::LwErr2, txt::LwErr3,  txt::LwErr4,  txt::LwErr5,  txt::LwErr6,
    txt::LwErr7, txt::LwErr8, txt::LwErr9, txt::LwErr10, txt::LwErr11, txt::LwErr12, txt::LwErr13,
};

static const char* text_of(TextId id) {
    TextTable::Unscramble();
    return Txt(id);
}

void lw_advise_table_room(void* data, size_t bytes) {
    // Smaller tables would not span a whole huge page.
    constexpr size_t kLargeTable = size_t(2) << 20;
    if (bytes >= kLargeTable)
        plat::AdviseHugePages(data, bytes);
}

LwObjectDatabase* lw_object_create(int flags) {
    LwMemoryTracker* tracker = lw_memtrack_create();
    if (!tracker)
        return nullptr;
    // The record is plain data, so zero bytes are a valid start: no layers and error kLwOk. The
    // contents hold vectors and need new and delete instead.
    auto* o = static_cast<LwObjectDatabase*>(calloc(1, sizeof(LwObjectDatabase)));
    auto* contents = new (std::nothrow) LwObjectContents;
    // Either allocation may have failed; free and delete both accept null, so one path covers each
    // case.
    if (!o || !contents) {
        free(o);
        delete contents;
        lw_memtrack_destroy(&tracker);
        return nullptr;
    }
    o->tracker = tracker;
    o->flags = flags;
    o->contents = contents;
    return o;
}

LwObjectDatabase* lw_object_load(const char* path, const LwLoadOptions* options) {
    LwLoadOptions defaults;
    if (!options)
        options = &defaults;
    LwObjectDatabase* o = lw_object_create(0);
    if (!o)
        return nullptr;
    if (lw_object_load_format(o, path, kLwFormatLwo2, options) == kLwOk)
        return o;
    lw_object_free(&o);
    // The failed attempt may have left layers, tags and an error behind, so the second format
    // starts on a new record.
    o = lw_object_create(0);
    if (!o)
        return nullptr;
    if (lw_object_load_format(o, path, kLwFormatLwob, options) == kLwOk)
        return o;
    lw_object_free(&o);
    return nullptr;
}

void lw_object_free(LwObjectDatabase** object) {
    if (!object || !*object)
        return;
    LwObjectDatabase* o = *object;
    // A clone owns just its record. For an owner, contents goes after the calls that empty its
    // tables.
    if (!(o->flags & kLwObjectShared)) {
        lw_layer_free_all(o);
        lw_surface_free_all(o);
        lw_clip_free_all(o);
        lw_envelope_free_all(o);
        lw_tag_free_all(o);
        delete o->contents;
        lw_memtrack_destroy(&o->tracker);
    }
    free(o);
    *object = nullptr;
}

LwObjectDatabase* lw_object_clone(LwObjectDatabase* o) {
    auto* copy = static_cast<LwObjectDatabase*>(malloc(sizeof(LwObjectDatabase)));
    if (!copy)
        return nullptr;
    memcpy(copy, o, sizeof(LwObjectDatabase));
    // Marks the copy alone, so the source keeps its duty to free the shared data.
    copy->flags |= kLwObjectShared;
    return copy;
}

const char* lw_error_text_of(int code) {
    // A code outside 0 to 13 gets the text of kLwErrParam; 14, for example, reads entry 8.
    if (code < 0 || code >= kLwErrorCount)
        code = kLwErrParam;
    return text_of(kErrorTexts[code]);
}

const char* lw_error_text(LwObjectDatabase* o) {
    const char* t = lw_error_text_of(o->error);
    // Reading the text clears the error, so a second call returns the kLwOk text.
    o->error = kLwOk;
    return t;
}

const char* lw_format_name(int format) {
    static const TextId names[4] = {txt::LwFormat0, txt::LwFormat1, txt::LwFormat2, txt::LwFormat3};
    return text_of(names[format >= 0 && format < 4 ? format : 0]);
}

const char* lw_object_version(LwObjectDatabase*) {
    return text_of(txt::LwVersion);
}

void lw_object_message(LwObjectDatabase* o, const char* format, ...) {
    static char buffer[4096];
    if (!o || !o->messageFlag)
        return;
    va_list args;
    va_start(args, format);
    vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
}

int lw_layer_free_all(LwObjectDatabase* o) {
    LwLayer* layer = o->firstLayer;
    while (layer) {
        // Saved first, because the link is gone once the layer is deleted.
        LwLayer* next = layer->next;
        delete layer;
        layer = next;
    }
    o->firstLayer = nullptr;
    o->currentLayer = nullptr;
    o->layerCount = 0;
    return kLwOk;
}
