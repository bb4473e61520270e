// Scene record life cycle: loading, the file's first two lines, release; and the text helpers the
// parsers share (lines, splitting, numbers, plug-in data).
#include "LightWave/LwScene.h"

#include "Data/PackFileSystem.h"
#include "Data/TextIds.h"
#include "Data/TextTable.h"
#include "LightWave/LwFileOpen.h"
#include "LightWave/LwMemoryTracker.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>

namespace {

// LwScene zero-initialises its table, so a field added to LwSceneOperations without a line here
// stays null and a call through it fails at run time. The load fills the table before it touches
// the file, so a record that carries an error still has every operation.
void install_operations(LwSceneOperations& o) {
    o.first_item = lw_scene_first_item;
    o.next_item = lw_scene_next_item;
    o.item_parent = lw_scene_item_parent;
    o.item_target = lw_scene_item_target;
    o.find_item = lw_scene_find_item;
    o.find_item_by_name = lw_scene_find_item_by_name;
    o.item_display_name = lw_scene_item_display_name;
    o.item_motion = lw_scene_item_motion;
    o.find_channel = lw_scene_find_channel;
    o.count_items = lw_scene_count_items;
    o.eval_param = lw_scene_eval_param;
    o.set_param = lw_scene_set_param;
    o.item_object = lw_scene_item_object;
    o.item_bone = lw_scene_item_bone;
    o.item_light = lw_scene_item_light;
    o.item_camera = lw_scene_item_camera;
    o.next_plugin = lw_scene_next_plugin;
    o.fog = lw_scene_fog;
    o.backdrop = lw_scene_backdrop;
    o.compositing = lw_scene_compositing;
    o.image_processing = lw_scene_image_processing;
    o.global_lighting = lw_scene_global_lighting;
    o.load_item_object = lw_scene_load_item_object;
    o.reserved = lw_scene_reserved;
    o.version = lw_scene_version;
    o.set_item_parent = lw_scene_set_item_parent;
    o.eval_motion = lw_scene_eval_motion;
    o.eval_channel = lw_scene_eval_channel;
    o.motion_to_channels = lw_scene_motion_to_channels;
    o.key_at = lw_scene_key_at;
    o.light_affects = lw_scene_light_affects;
    o.is_excluded = lw_scene_is_excluded;
    o.read_text_line = lw_scene_read_text_line;
    o.append_text = lw_scene_append_text;
    o.split_line = lw_scene_split_line;
    o.message = lw_scene_message;
    o.add_item = lw_scene_add_item;
    o.new_item = lw_scene_new_item;
    o.set_item_name = lw_scene_set_item_name;
    o.set_item_show = lw_scene_set_item_show;
    o.set_pivot_position = lw_scene_set_pivot_position;
    o.set_pivot_rotation = lw_scene_set_pivot_rotation;
    o.set_parent_ref = lw_scene_set_parent_ref;
    o.set_goal_ref = lw_scene_set_goal_ref;
    o.set_target_ref = lw_scene_set_target_ref;
    o.nth_item = lw_scene_nth_item;
    o.item_by_ref = lw_scene_item_by_ref;
    o.last_item_before = lw_scene_last_item_before;
    o.bone_owner = lw_scene_bone_owner;
    o.duplicate_index = lw_scene_duplicate_index;
    o.new_object_data = lw_scene_new_object_data;
    o.new_camera = lw_scene_new_camera;
    o.new_light = lw_scene_new_light;
    o.new_bone = lw_scene_new_bone;
    o.new_plugin = lw_scene_new_plugin;
    o.new_fog = lw_scene_new_fog;
    o.update_camera_fov = lw_scene_update_camera_fov;
    o.new_backdrop = lw_scene_new_backdrop;
    o.new_compositing = lw_scene_new_compositing;
    o.new_image_processing = lw_scene_new_image_processing;
    o.new_global_lighting = lw_scene_new_global_lighting;
    o.item_ref = lw_scene_item_ref;
    o.exclude_light = lw_scene_exclude_light;
    o.compute_bone_rest = lw_scene_compute_bone_rest;
}

bool blank(char c) {
    return c == ' ' || c == '\t';
}

// Stands in for missing tokens in lw_scene_split_line. It is writable only because tokens are
// char*; all unfilled entries share this one byte, so a caller must not write through them.
char gEmpty[1] = {0};

// Releases what the object data owns before the record itself. Each excluded-light node is read
// for its successor before it is deleted. The record and those nodes go through delete, so they
// have to be created with new.
void free_object_data(LwSceneObject* o) {
    if (!o)
        return;
    lw_object_free(&o->database);
    lw_scene_free_envelopes(o->morphAmountEnvelope);
    lw_scene_free_envelopes(o->objectDissolveEnvelope);
    lw_scene_free_envelopes(o->polygonSizeEnvelope);
    for (LwExcludedLight* e = o->excludedLights; e;) {
        LwExcludedLight* next = e->next;
        delete e;
        e = next;
    }
    lw_scene_free_plugins(o->plugins);
    delete o;
}

void free_light(LwSceneLight* l) {
    if (!l)
        return;
    lw_scene_free_envelopes(l->colourEnvelope);
    lw_scene_free_envelopes(l->intensityEnvelope);
    lw_scene_free_envelopes(l->rangeEnvelope);
    lw_scene_free_envelopes(l->coneAngleEnvelope);
    lw_scene_free_envelopes(l->edgeAngleEnvelope);
    lw_scene_free_envelopes(l->shadowMapAngleEnvelope);
    delete l;
}

void free_camera(LwSceneCamera* c) {
    if (!c)
        return;
    lw_scene_free_envelopes(c->zoomFactorEnvelope);
    lw_scene_free_envelopes(c->blurLengthEnvelope);
    lw_scene_free_envelopes(c->focalDistanceEnvelope);
    lw_scene_free_envelopes(c->lensFStopEnvelope);
    delete c;
}

// Expects a non-null item. The kind of the item is not tested: the three helpers return on null
// and delete ignores it, so kind data that was not set costs nothing. A bone holds no pointers of
// its own, hence the plain delete.
void free_item(LwSceneItem* item) {
    free_object_data(item->object);
    free_light(item->light);
    free_camera(item->camera);
    delete item->bone;
    lw_scene_free_motion(item->motion);
    lw_scene_free_envelopes(item->channels);
    lw_scene_free_plugins(item->plugins);
    delete item;
}

} // namespace

// A non-null result does not mean success: open, format and memory errors found while reading are
// left in the record's error field, and the caller still has to release the record with
// lw_scene_free.
LwScene* lw_scene_load(const char* path, int32_t flags, const LwLoadOptions* options) {
    LwMemoryTracker* tracker = lw_memtrack_create();
    if (!tracker)
        return nullptr;
    auto* s = new (std::nothrow) LwScene;
    if (!s) {
        lw_memtrack_destroy(&tracker);
        return nullptr;
    }
    s->tracker = tracker;
    if (options) {
        s->options = *options;
    } else {
        s->options = LwLoadOptions{};
        s->options.layersPerChannel = 0;
    }
    s->flags = flags;
    install_operations(s->ops);
    // The file is opened through this copy, so a path longer than 255 bytes is cut before the
    // open. A null path becomes an empty text.
    lw_scene_copy_text(s->path, kLwSceneText, path ? path : "");
    lw_scene_read_file(s);
    return s;
}

// Expects path and options to be filled in already. The first line must equal the keyword exactly,
// the second gives the version that picks the parser, and the settings blocks are created in
// between because the parsers fill them.
void lw_scene_read_file(LwScene* s) {
    s->file = lw_file_open(s->path);
    if (!s->file) {
        s->error = kLwErrOpen;
        return;
    }
    char line[kLwSceneLine];
    // A file without its two header lines is not a scene: reporting success there would hand
    // callers a scene without settings blocks.
    if (lw_scene_read_text_line(s, line, kLwSceneLine) == 0 || std::strcmp(line, Txt(txt::LwKeyLWSC)) != 0) {
        s->error = kLwErrFormat;
    } else if (lw_scene_read_text_line(s, line, kLwSceneLine) == 0) {
        s->error = kLwErrFormat;
    } else {
        s->version = lw_scene_atoi(line);
        s->fog = lw_scene_new_fog(s);
        s->backdrop = lw_scene_new_backdrop(s);
        s->compositing = lw_scene_new_compositing(s);
        s->imageProcessing = lw_scene_new_image_processing(s);
        s->globalLighting = lw_scene_new_global_lighting(s);
        // Blocks that were created stay attached to the scene, so lw_scene_free releases them
        // after a partial failure.
        if (!s->fog || !s->backdrop || !s->compositing || !s->imageProcessing || !s->globalLighting) {
            s->error = kLwErrMemory;
        } else {
            int32_t result = kLwErrFormat;
            if (s->version == 1)
                result = lw_scene_parse_v1(s);
            else if (s->version == 3)
                result = lw_scene_parse_v3(s);
            else
                s->error = kLwErrFormat;
            // Bone rest points are computed only from a complete parse. After a failed one,
            // whatever was read stays in the record until lw_scene_free.
            if (result == kLwOk)
                lw_scene_compute_bone_rest(s);
        }
    }
    // Every branch after a successful open ends here. Clearing the pointer matters because
    // lw_scene_free closes any file still set, which would be a second close.
    lw_file_close(s->file);
    s->file = nullptr;
}

// Accepts null and an already cleared pointer, and nulls the caller's pointer at the end, so a
// repeated call does nothing.
void lw_scene_free(LwScene** scene) {
    if (!scene || !*scene)
        return;
    LwScene* s = *scene;
    // Clones first: they share the contents that their owning item's database frees.
    for (LwSceneItem* i = s->items; i; i = i->next)
        if (i->object && i->object->database && (i->object->database->flags & kLwObjectShared))
            lw_object_free(&i->object->database);
    for (LwSceneItem* i = s->items; i;) {
        LwSceneItem* next = i->next;
        free_item(i);
        i = next;
    }
    s->items = nullptr;
    lw_scene_free_fog(s->fog);
    lw_scene_free_backdrop(s->backdrop);
    lw_scene_free_compositing(s->compositing);
    lw_scene_free_image_processing(s->imageProcessing);
    lw_scene_free_global_lighting(s->globalLighting);
    lw_scene_free_plugins(s->masterPlugins);
    if (s->file)
        lw_file_close(s->file);
    // The tracker was created before the scene and goes last. Its pointer is copied out first
    // because the record holding it is deleted on the next line.
    LwMemoryTracker* tracker = s->tracker;
    delete s;
    lw_memtrack_destroy(&tracker);
    *scene = nullptr;
}

// Follows the next links from first and nothing else, so a key reachable only through last or
// cached would not be released.
void lw_scene_free_motion(LwMotion* motion) {
    if (!motion)
        return;
    for (LwMotionKey* k = motion->first; k;) {
        LwMotionKey* next = k->next;
        delete k;
        k = next;
    }
    delete motion;
}

// Returns the length of the text, with 0 meaning the end of the file or unusable arguments, never
// an empty line. CR and LF each end a line: for "abc", CR, LF the CR ends the text, and the LF
// left over is read by the next call as an empty line and skipped. A line of blanks only has a
// length and is returned.
int32_t lw_scene_read_text_line(LwScene* s, char* buffer, int32_t size) {
    if (!buffer || size <= 0)
        return 0;
    buffer[0] = 0;
    if (!s || !s->file)
        return 0;
    for (;;) {
        int32_t length = 0;
        int c = 0;
        bool any = false;
        while ((c = pack_getc(s->file)) >= 0) {
            any = true;
            if (c == '\n' || c == '\r')
                break;
            // Bytes that don't fit are still read and dropped, so the next call starts at a new
            // line and not in the middle of this one. With size 4, "abcdef" gives "abc".
            if (length < size - 1)
                buffer[length++] = char(c);
        }
        // A last line without its line end still counts: dropping it would lose a closing
        // keyword such as "EndPlugin" or "}".
        if (!any)
            return 0;
        buffer[length] = 0;
        // A NUL byte inside the line ends the text.
        length = int32_t(std::strlen(buffer));
        if (length > 0)
            return length;
        // Reached when the unterminated last line holds no text, for instance because it starts
        // with a NUL byte.
        if (c < 0)
            return 0;
    }
}

// Tokens point into the caller's line, which is cut up with NUL bytes, so they last only as long
// as that buffer. With n = 2, "Key  1 2" gives "Key" and "1 2" and returns 2. The result reaches
// the full count once the first n - 1 tokens are found, even if the rest is empty: "Key" alone
// also returns 2. A null or blank line returns 1 with empty tokens.
int32_t lw_scene_split_line(LwScene*, char* line, int32_t n, char** tokens) {
    if (!tokens)
        return 0;
    // Matches the n + 1 entries the caller must provide. For n below 1 two are still written,
    // since the split below always fills at least two.
    const int32_t slots = n < 1 ? 2 : n + 1;
    for (int32_t i = 0; i < slots; ++i)
        tokens[i] = gEmpty;
    if (!line)
        return 1;
    // With one entry requested the first token and the rest are given, as for two.
    const int32_t entries = n < 2 ? 2 : n;
    char* p = line;
    int32_t found = 0;
    for (; found < entries - 1; ++found) {
        while (blank(*p))
            ++p;
        // The line ended before the leading tokens were complete. With n = 3, "Key" alone returns
        // 1 and leaves the other entries empty.
        if (!*p)
            return found > 0 ? found : 1;
        tokens[found] = p;
        while (*p && !blank(*p))
            ++p;
        if (*p)
            *p++ = 0;
    }
    while (blank(*p))
        ++p;
    // The rest keeps its inner and trailing blanks, so names with spaces survive as one entry.
    tokens[entries - 1] = p;
    return entries;
}

// Grows a block of texts stored back to back and returns the new byte count, terminators included:
// "ab" on an empty block gives 3, then "c" gives 5. The block must come from malloc, because
// realloc resizes it.
int32_t lw_scene_append_text(LwScene*, char** data, int32_t used, const char* text) {
    if (!data || !text)
        return used;
    const size_t length = std::strlen(text);
    if (used < 0 || !*data)
        used = 0;
    // Keeps the new count within int32_t. The subtraction cannot overflow because used is not
    // negative here.
    if (length + 1 > size_t(std::numeric_limits<int32_t>::max() - used))
        return used;
    char* grown = static_cast<char*>(std::realloc(*data, size_t(used) + length + 1));
    // A failed realloc leaves the old block intact, so *data and the count stay as they were.
    if (!grown)
        return used;
    std::memcpy(grown + used, text, length + 1);
    *data = grown;
    return used + int32_t(length + 1);
}

void lw_scene_message(LwScene* s, const char* format, ...) {
    thread_local char message[kLwSceneLine];
    if (!s || !s->messageFlag)
        return;
    va_list args;
    va_start(args, format);
    std::vsnprintf(message, sizeof message, format, args);
    va_end(args);
}

void lw_scene_copy_text(char* field, int cap, const char* text) {
    if (!field || cap <= 0)
        return;
    if (!text)
        text = "";
    // The result is terminated even when cut, leaving at most cap - 1 bytes of text. Passing the
    // text through "%s" keeps percent signs in it from being taken as formats.
    std::snprintf(field, size_t(cap), "%s", text);
}

namespace {

// Does what std::from_chars does not: it skips leading white space and accepts a plus sign. One
// sign is consumed and reported separately, so the callers convert a bare magnitude.
const char* skip_number_start(const char* p, bool& negative) {
    while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r' || *p == '\f' || *p == '\v')
        ++p;
    negative = false;
    if (*p == '+' || *p == '-') {
        negative = *p == '-';
        ++p;
    }
    return p;
}

} // namespace

// Only the run of digits is handed to the conversion, so "12abc" gives 12. Without digits the
// range is empty and the value stays 0.
int32_t lw_scene_atoi(const char* text) {
    if (!text)
        return 0;
    bool negative = false;
    const char* p = skip_number_start(text, negative);
    const char* end = p;
    while (*end >= '0' && *end <= '9')
        ++end;
    unsigned long long value = 0;
    const auto r = std::from_chars(p, end, value);
    // std::from_chars leaves the value untouched on overflow, so without this a very long number
    // would come out as 0 instead of the limit.
    if (r.ec == std::errc::result_out_of_range)
        value = std::numeric_limits<unsigned long long>::max();
    // Out-of-range texts saturate rather than wrap.
    if (negative)
        return value >= 2147483648ULL ? std::numeric_limits<int32_t>::min() : -int32_t(value);
    // "3000000000" gives 2147483647. The negative case above compares against 2147483648 first,
    // because that magnitude does not fit in int32_t and could not be negated there.
    return value > 2147483647ULL ? std::numeric_limits<int32_t>::max() : int32_t(value);
}

double lw_scene_atof(const char* text) {
    if (!text)
        return 0;
    bool negative = false;
    const char* p = skip_number_start(text, negative);
    // One sign is already consumed, but std::from_chars would accept a further minus, turning
    // "--5" into 5.
    if (*p == '+' || *p == '-')
        return 0;
    double value = 0;
    const auto r = std::from_chars(p, p + std::strlen(p), value, std::chars_format::general);
    // Values that are not finite numbers would poison every later computation.
    if (r.ec != std::errc{} || !std::isfinite(value))
        return 0;
    return negative ? -value : value;
}

// Returns the 32-bit pattern as a signed number, so "FFFFFFFF" gives -1 and "80000000" gives the
// smallest int32_t.
int32_t lw_scene_atox(const char* text) {
    if (!text)
        return 0;
    bool negative = false;
    const char* p = skip_number_start(text, negative);
    // The prefix is skipped only when a hex digit follows. For "0x" alone the loop then reads the
    // 0 and stops at the x. The cast is needed because std::isxdigit is undefined for negative
    // char values.
    if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X') && std::isxdigit(static_cast<unsigned char>(p[2])))
        p += 2;
    uint32_t value = 0;
    for (; std::isxdigit(static_cast<unsigned char>(*p)); ++p) {
        // Setting bit 0x20 folds upper case to lower, so 'B' becomes 'b' and gives 1 + 10 = 11.
        const int digit = *p <= '9' ? *p - '0' : (*p | 0x20) - 'a' + 10;
        // Above this limit another multiplication by 16 would push the top digit out. Eight digits
        // still pass, as "FFFFFFFF" holds exactly 0x0FFFFFFF before its last one; a ninth
        // significant digit saturates.
        if (value > 0x0FFFFFFFu) {
            value = 0xFFFFFFFFu;
            break;
        }
        value = value * 16 + uint32_t(digit);
    }
    // Unsigned subtraction wraps by definition, so "-1" becomes 0xFFFFFFFF and is returned as -1.
    if (negative)
        value = 0u - value;
    return int32_t(value);
}
