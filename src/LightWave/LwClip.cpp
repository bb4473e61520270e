/*
 * Parses clip bodies into LwClip values, writes still and sequence bodies, and finds or adds an
 * object's stored clips by name. The two adders first look for a stored clip with the wanted name;
 * failing that, description_body writes a STIL or ISEQ body and add_stored_clip stores it under a
 * new id. Display names are derived by lw_clip_display_name from a clip that was either just built
 * from an LWOB image or parsed from raw bytes by lw_read_clip.
 */
#include "LightWave/LwClip.h"

#include "LightWave/LwFileName.h"
#include "LightWave/LwSubChunks.h"
#include "LightWave/LwSurface1.h"

#include <cstdio>
#include <cstring>
#include <new>

namespace {

int16_t read_i2(LwMemStream& s) {
    return int16_t(lw_mread_u2(&s));
}

uint8_t read_u1(LwMemStream& s) {
    uint8_t b = 0;
    lw_mget_bytes(&b, 1, &s);
    return b;
}

// Shared by the five sub-chunks that hold a float and an envelope index; size keeps the length
// passed in with the sub-chunk.
LwClipValue value(uint16_t size, LwMemStream& s) {
    LwClipValue v;
    v.size = size;
    v.value = lw_mread_f4(&s);
    v.envelope = lw_mread_vx(&s);
    return v;
}

LwClipFilter filter(uint16_t size, LwMemStream& s) {
    LwClipFilter f;
    f.size = size;
    f.server = lw_read_s0(s);
    f.flags = lw_mread_u2(&s);
    // After a short read count lies beyond size, so it is capped before it becomes a pointer
    // offset; data is then simply empty.
    const size_t used = s.count < s.size ? s.count : s.size;
    f.data.assign(s.base + used, s.base + s.size);
    return f;
}

bool convert(int mode, const std::string& path, char* out, size_t cap) {
    LwFileRequest r;
    r.path = path.c_str();
    r.output = out;
    r.capacity = cap;
    if (lw_file_name(mode, &r))
        return true;
    // Leaves an empty string on failure, so callers that ignore the result still have a terminated
    // text.
    if (cap)
        out[0] = 0;
    return false;
}

// The body of a clip holding one STIL or one ISEQ, the forms an LWOB image takes.
std::vector<uint8_t> description_body(const LwClip& c) {
    // One of the two must be set, since without a still the sequence is dereferenced unchecked.
    const bool still = c.still.has_value();
    const size_t data = still ? size_t(lw_s0_size(c.still->text.c_str()))
                              : 10 + size_t(lw_s0_size(c.sequence->prefix.c_str())) +
                                    size_t(lw_s0_size(c.sequence->suffix.c_str()));
    // Six bytes of header, a four-byte id and a two-byte length, precede the data; the 10 above is
    // two single bytes plus four words. The still "a.iff" needs 6 data bytes, so its body has 12.
    std::vector<uint8_t> body(6 + data);
    LwMemStream m;
    lw_mem_stream_init_write(&m, body.data(), body.size());
    // Taken from the strings as they are now; the size fields inside the clip are not consulted,
    // so lw_clip_add_file can leave its one at 0.
    const uint16_t size = uint16_t(data);
    lw_mput_u4_value(still ? lw_id("STIL") : lw_id("ISEQ"), &m);
    lw_mput_u2(&size, 1, &m);
    if (still) {
        lw_mput_s0(c.still->text.c_str(), &m);
    } else {
        const LwClipSequence& q = *c.sequence;
        lw_mput_bytes(&q.digits, 1, &m);
        lw_mput_bytes(&q.flags, 1, &m);
        const int16_t words[4] = {q.offset, q.reserved, q.start, q.end};
        lw_mput_u2(words, 4, &m);
        lw_mput_s0(q.prefix.c_str(), &m);
        lw_mput_s0(q.suffix.c_str(), &m);
    }
    return body;
}

// A new stored clip with the next free id, the given name and body; its id, or 0.
int add_stored_clip(LwObjectDatabase* o, const char* name, const std::vector<uint8_t>& body) {
    const int id = lw_clip_next_id(o);
    const int position = lw_clip_add(o, id);
    if (position < 0 || lw_clip_set_data(o, position, int(body.size()), body.data()) != kLwOk)
        return 0;
    lw_clip_set_name(o, position, name);
    return id;
}

} // namespace

LwClip* lw_read_clip(LwObjectDatabase*, size_t size, const uint8_t* data, LwClip* clip) {
    if (!clip)
        return nullptr;
    *clip = LwClip{};
    if (!data)
        size = 0;
    LwClip& c = *clip;
    // Sub-chunks with other ids are skipped, and a repeated one replaces the earlier value. Reads
    // past the end give zeros, so a short sub-chunk still sets its field.
    lw_each_sub(data, size, [&c](LwId id, uint16_t len, LwMemStream& s) {
        try {
            if (id == lw_id("STIL")) {
                c.still = LwClipText{len, lw_read_s0(s)};
            } else if (id == lw_id("ISEQ")) {
                LwClipSequence q;
                q.size = len;
                q.digits = read_u1(s);
                q.flags = read_u1(s);
                q.offset = read_i2(s);
                q.reserved = read_i2(s);
                q.start = read_i2(s);
                q.end = read_i2(s);
                q.prefix = lw_read_s0(s);
                q.suffix = lw_read_s0(s);
                c.sequence = q;
            } else if (id == lw_id("ANIM")) {
                LwClipAnimation a;
                a.size = len;
                a.fileName = lw_read_s0(s);
                a.server = lw_read_s0(s);
                c.animation = a;
            } else if (id == lw_id("XREF")) {
                LwClipReference r;
                r.size = len;
                r.index = lw_mread_u4(&s);
                r.text = lw_read_s0(s);
                c.reference = r;
            } else if (id == lw_id("STCC")) {
                LwClipColourCycle r;
                r.size = len;
                r.low = read_i2(s);
                r.high = read_i2(s);
                r.name = lw_read_s0(s);
                c.colourCycle = r;
            } else if (id == lw_id("CONT")) {
                c.contrast = value(len, s);
            } else if (id == lw_id("BRIT")) {
                c.brightness = value(len, s);
            } else if (id == lw_id("SATR")) {
                c.saturation = value(len, s);
            } else if (id == lw_id("HUE ")) {
                c.hue = value(len, s);
            } else if (id == lw_id("GAMM")) {
                c.gamma = value(len, s);
            } else if (id == lw_id("NEGA")) {
                c.negative = LwClipWord{len, lw_mread_u2(&s)};
            } else if (id == lw_id("CROP")) {
                LwClipCrop r;
                r.size = len;
                lw_mget_u4(r.values, 4, &s);
                c.crop = r;
            } else if (id == lw_id("ALPH")) {
                c.alpha = LwClipIndex{len, lw_mread_vx(&s)};
            } else if (id == lw_id("COMP")) {
                LwClipComposite r;
                r.size = len;
                r.index = lw_mread_vx(&s);
                r.value = lw_mread_f4(&s);
                r.envelope = lw_mread_vx(&s);
                c.composite = r;
            } else if (id == lw_id("IFLT")) {
                c.imageFilter = filter(len, s);
            } else if (id == lw_id("PFLT")) {
                c.pixelFilter = filter(len, s);
            } else if (id == lw_id("FLAG")) {
                c.flags = LwClipFlags{len, lw_mread_u4(&s)};
            } else if (id == lw_id("TIME")) {
                LwClipTime r;
                r.size = len;
                lw_mget_u4(r.values, 3, &s);
                c.time = r;
            } else if (id == lw_id("AMOD")) {
                c.animationMode = LwClipWord{len, lw_mread_u2(&s)};
            }
        } catch (const std::bad_alloc&) {
            // A value that cannot be kept is left out.
        }
    });
    return clip;
}

void lw_free_clip(LwObjectDatabase*, LwClip* clip) {
    if (clip)
        *clip = LwClip{};
}

void lw_clip_display_name(LwObjectDatabase*, const LwClip* clip, char* out, size_t cap) {
    if (!out || cap == 0)
        return;
    out[0] = 0;
    if (!clip)
        return;
    // These tests are not exclusive: a later one overwrites out, and a conversion that fails there
    // empties it even if an earlier one gave a name.
    if (clip->still)
        convert(12, clip->still->text, out, cap);
    if (clip->sequence) {
        char prefix[kLwTextSize];
        convert(12, clip->sequence->prefix, prefix, sizeof prefix);
        snprintf(out, cap, "%s (sequence)", prefix);
    }
    if (clip->animation)
        convert(12, clip->animation->fileName, out, cap);
}

void lw_clip_body_display_name(const uint8_t* body, size_t size, char* out, size_t cap) {
    LwClip clip;
    // Null will do for the database, as neither call uses that parameter.
    lw_read_clip(nullptr, size, body, &clip);
    lw_clip_display_name(nullptr, &clip, out, cap);
}

int lw_clip_take_name(LwObjectDatabase* o, int position) {
    LwStoredClip* c = lw_clip_get(o, position);
    if (!c)
        return -1;
    char name[kLwTextSize];
    lw_clip_body_display_name(c->chunk.data(), c->chunk.size(), name, sizeof name);
    // Replaces whatever name the clip had, unlike lw_clip_name_of, which derives one only while
    // the name is empty.
    lw_clip_set_name(o, position, name);
    return position;
}

const char* lw_clip_name_of(LwObjectDatabase* o, int id) {
    const int position = lw_clip_position(o, id);
    if (position < 0)
        return nullptr;
    LwStoredClip* c = lw_clip_get(o, position);
    // Derived on first use and kept in the clip. The returned pointer refers to that storage, so
    // it lasts only as long as the stored clip does.
    if (!c->fileName[0])
        lw_clip_body_display_name(c->chunk.data(), c->chunk.size(), c->fileName, sizeof c->fileName);
    return c->fileName;
}

int lw_clip_find_by_name(LwObjectDatabase* o, const char* text) {
    if (!text)
        return 0;
    for (int i = 0; i < lw_clip_count(o); ++i) {
        const int id = lw_clip_get(o, i)->id;
        const char* name = lw_clip_name_of(o, id);
        // lw_text_equal_nocase returns 0 for a match. The search also fills in missing names
        // through lw_clip_name_of.
        if (name && lw_text_equal_nocase(name, text) == 0)
            return id;
    }
    return 0;
}

int lw_clip_add_file(LwObjectDatabase* o, const char* fileName) {
    if (!fileName)
        return 0;
    if (const int id = lw_clip_find_name(o, fileName))
        return id;
    LwClip clip;
    char neutral[kLwTextSize];
    if (!convert(11, fileName, neutral, sizeof neutral))
        return 0;
    try {
        clip.still = LwClipText{0, neutral};
        // The clip is named with fileName as given while its body holds the converted path, so the
        // lookup above can match the same fileName on a later call.
        return add_stored_clip(o, fileName, description_body(clip));
    } catch (const std::bad_alloc&) {
        return 0;
    }
}

LwClip* lw_clip_from_image1(LwObjectDatabase*, LwClip* clip, const LwImage1* image) {
    if (!clip)
        return nullptr;
    *clip = LwClip{};
    if (!image)
        return clip;
    char neutral[kLwTextSize];
    convert(11, image->fileName, neutral, sizeof neutral);
    try {
        if (!image->sequence) {
            clip->still = LwClipText{uint16_t(lw_s0_size(neutral)), neutral};
            return clip;
        }
        std::string text = neutral;
        const size_t marker = text.find("(sequence)");
        // Cuts the marker and the character before it: in "img (sequence)" the marker is at 4, so
        // the text is erased from 3 and "img" remains.
        if (marker != std::string::npos)
            text.erase(marker > 0 ? marker - 1 : 0);
        LwClipSequence q;
        const size_t dot = text.rfind('.');
        if (dot != std::string::npos)
            q.suffix = text.substr(dot);
        size_t firstDigit = std::string::npos;
        for (size_t i = 0; i < text.size(); ++i) {
            // Counts digits throughout the text, capped at 255 to fit the byte, and remembers the
            // first. "shot001.iff" gives 3 digits, prefix "shot" and suffix ".iff".
            if (text[i] >= '0' && text[i] <= '9') {
                if (firstDigit == std::string::npos)
                    firstDigit = i;
                if (q.digits < 255)
                    ++q.digits;
            }
        }
        // Without any digit firstDigit is still npos, and substr then takes the whole text.
        q.prefix = text.substr(0, firstDigit);
        const LwSurf1Words& options = *image->sequence;
        q.offset = int16_t(options.values[0]);
        q.flags = uint8_t(options.values[1] & 0xFF);
        q.reserved = int16_t(options.values[2]);
        q.start = 1;
        q.end = 1;
        // The data length as description_body computes it: 10 + 6 + 6 = 22 for "shot" and ".iff".
        q.size = uint16_t(10 + lw_s0_size(q.prefix.c_str()) + lw_s0_size(q.suffix.c_str()));
        clip->sequence = q;
    } catch (const std::bad_alloc&) {
        *clip = LwClip{};
    }
    return clip;
}

int lw_clip_add_image1(LwObjectDatabase* o, const LwImage1* image) {
    if (!image)
        return 0;
    LwClip clip;
    lw_clip_from_image1(o, &clip, image);
    char name[kLwTextSize];
    lw_clip_display_name(o, &clip, name, sizeof name);
    // An image without a name describes nothing to load.
    if (!name[0])
        return 0;
    if (const int id = lw_clip_find_by_name(o, name))
        return id;
    try {
        // A clip with a name holds a still or a sequence here, which description_body relies on;
        // an allocation failure in lw_clip_from_image1 leaves the clip, and so its name, empty.
        return add_stored_clip(o, name, description_body(clip));
    } catch (const std::bad_alloc&) {
        return 0;
    }
}
