// Clip bodies: the image, image sequence or animation a texture layer names, parsed into one
// optional value per sub-chunk, and its display name in system path form.
#pragma once

#include "LightWave/LwObject.h"

#include <optional>
#include <string>
#include <vector>

struct LwImage1;

struct LwClipText {
    uint16_t size = 0;
    std::string text;
};

struct LwClipSequence {
    uint16_t size = 0;
    uint8_t digits = 0, flags = 0;
    int16_t offset = 0, reserved = 0, start = 0, end = 0;
    std::string prefix, suffix;
};

struct LwClipAnimation {
    uint16_t size = 0;
    std::string fileName, server;
};

struct LwClipReference {
    uint16_t size = 0;
    uint32_t index = 0;
    std::string text;
};

struct LwClipColourCycle {
    uint16_t size = 0;
    int16_t low = 0, high = 0;
    std::string name;
};

// A value with its envelope index (0 none).
struct LwClipValue {
    uint16_t size = 0;
    float value = 0;
    uint32_t envelope = 0;
};

struct LwClipWord {
    uint16_t size = 0;
    uint16_t value = 0;
};

struct LwClipCrop {
    uint16_t size = 0;
    float values[4] = {0, 0, 0, 0};
};

struct LwClipIndex {
    uint16_t size = 0;
    uint32_t index = 0;
};

struct LwClipComposite {
    uint16_t size = 0;
    uint32_t index = 0;
    float value = 0;
    uint32_t envelope = 0;
};

// An image or pixel filter plug-in: its server, flags and private data.
struct LwClipFilter {
    uint16_t size = 0;
    std::string server;
    uint16_t flags = 0;
    std::vector<uint8_t> data;
};

struct LwClipFlags {
    uint16_t size = 0;
    uint32_t value = 0;
};

struct LwClipTime {
    uint16_t size = 0;
    float values[3] = {0, 0, 0};
};

// A parsed clip body (the sub-chunks after the clip's index), fields in writing order.
struct LwClip {
    std::optional<LwClipText> still;              // STIL
    std::optional<LwClipSequence> sequence;       // ISEQ
    std::optional<LwClipAnimation> animation;     // ANIM
    std::optional<LwClipReference> reference;     // XREF
    std::optional<LwClipColourCycle> colourCycle; // STCC
    std::optional<LwClipValue> contrast;          // CONT
    std::optional<LwClipValue> brightness;        // BRIT
    std::optional<LwClipValue> saturation;        // SATR
    std::optional<LwClipValue> hue;               // "HUE "
    std::optional<LwClipValue> gamma;             // GAMM
    std::optional<LwClipWord> negative;           // NEGA
    std::optional<LwClipCrop> crop;               // CROP
    std::optional<LwClipIndex> alpha;             // ALPH
    std::optional<LwClipComposite> composite;     // COMP
    std::optional<LwClipFilter> imageFilter;      // IFLT
    std::optional<LwClipFilter> pixelFilter;      // PFLT
    std::optional<LwClipFlags> flags;             // FLAG
    std::optional<LwClipTime> time;               // TIME
    std::optional<LwClipWord> animationMode;      // AMOD
};

// Clears the clip and parses a body of `size` bytes into it; returns the clip.
LwClip* lw_read_clip(LwObjectDatabase* o, size_t size, const uint8_t* data, LwClip* clip);
void lw_free_clip(LwObjectDatabase* o, LwClip* clip);
// STIL, then ISEQ as "prefix (sequence)", then ANIM; the last of them present wins; empty when none.
void lw_clip_display_name(LwObjectDatabase* o, const LwClip* clip, char* out, size_t cap);
// The display name of a raw clip body.
void lw_clip_body_display_name(const uint8_t* body, size_t size, char* out, size_t cap);
// Stores the display name of the stored clip at a list position; -1 when there is none.
int lw_clip_take_name(LwObjectDatabase* o, int position);
// The stored clip's name for an id, or null when no clip has that id.
const char* lw_clip_name_of(LwObjectDatabase* o, int id);
// The id of the first stored clip whose name (lw_clip_name_of) equals the text in any letter case;
// 0 when none.
int lw_clip_find_by_name(LwObjectDatabase* o, const char* text);
// The id of the stored clip named fileName, added as a still image with the next free id when
// missing; 0 when it cannot be added.
int lw_clip_add_file(LwObjectDatabase* o, const char* fileName);
// The clip description of an LWOB image: a still, or an image sequence when the image has
// sequence options.
LwClip* lw_clip_from_image1(LwObjectDatabase* o, LwClip* clip, const LwImage1* image);
// The id of the stored clip for an LWOB image, found by display name or added; 0 when it cannot be
// added.
int lw_clip_add_image1(LwObjectDatabase* o, const LwImage1* image);
