#include "LightWave/LwClip.h"

#include "LightWave/LwFileName.h"

#include <cstdio>
#include <cstring>
#include <vector>

static void system_form(const char* neutral, char* out, size_t cap) {
    LwFileRequest r;
    r.path = neutral;
    r.output = out;
    r.capacity = cap;
    if (!lw_file_name(12, &r) && cap)
        out[0] = 0;
}

void lw_clip_body_display_name(const uint8_t* body, size_t size, char* out, size_t cap) {
    if (cap)
        out[0] = 0;
    LwMemStream m;
    lw_mem_stream_init(&m, body, size);
    char text[kLwTextSize];
    char converted[kLwTextSize];
    while (m.count + 6 <= m.size) {
        const LwId id = lw_mread_u4(&m);
        const uint16_t len = lw_mread_u2(&m);
        const size_t start = m.count;
        LwMemStream sub;
        lw_mem_stream_init(&sub, body + start, start + len <= size ? len : size - start);
        if (id == lw_id("STIL") || id == lw_id("ANIM")) {
            lw_mget_s0(text, sizeof text, &sub);
            system_form(text, out, cap);
        } else if (id == lw_id("ISEQ")) {
            lw_mskip(10, &sub);
            lw_mget_s0(text, sizeof text, &sub);
            system_form(text, converted, sizeof converted);
            snprintf(out, cap, "%s (sequence)", converted);
        }
        m.count = start + len;
    }
}

int lw_clip_take_name(LwObjectDatabase* o, int position) {
    LwStoredClip* c = lw_clip_get(o, position);
    if (!c)
        return -1;
    char name[kLwTextSize];
    lw_clip_body_display_name(c->chunk.data(), c->chunk.size(), name, sizeof name);
    lw_clip_set_name(o, position, name);
    return position;
}

const char* lw_clip_name_of(LwObjectDatabase* o, int id) {
    int position = lw_clip_position(o, id);
    if (position < 0)
        return nullptr;
    LwStoredClip* c = lw_clip_get(o, position);
    if (!c->fileName[0])
        lw_clip_body_display_name(c->chunk.data(), c->chunk.size(), c->fileName, sizeof c->fileName);
    return c->fileName;
}

int lw_clip_add_file(LwObjectDatabase* o, const char* fileName) {
    if (!fileName)
        return 0;
    if (const int id = lw_clip_find_name(o, fileName))
        return id;
    char neutral[kLwTextSize];
    LwFileRequest r;
    r.path = fileName;
    r.output = neutral;
    r.capacity = sizeof neutral;
    if (!lw_file_name(11, &r))
        return 0;
    // Body after the index: one STIL sub-chunk, the name zero-terminated and padded to even length.
    const size_t text = strlen(neutral) + 1;
    const size_t padded = text + (text & 1);
    std::vector<uint8_t> body = {'S', 'T', 'I', 'L', uint8_t(padded >> 8), uint8_t(padded & 0xFF)};
    body.insert(body.end(), neutral, neutral + text);
    body.resize(6 + padded, 0);
    const int id = lw_clip_next_id(o);
    const int position = lw_clip_add(o, id);
    if (position < 0 || lw_clip_set_data(o, position, int(body.size()), body.data()) != kLwOk)
        return 0;
    lw_clip_set_name(o, position, fileName);
    return id;
}
