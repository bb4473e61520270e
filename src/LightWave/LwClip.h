// Clip bodies: the image a texture layer names, and its display name in system path form.
#pragma once

#include "LightWave/LwObject.h"

// The display name of a CLIP body (after its index): STIL, then ISEQ as "prefix (sequence)", then
// ANIM; the last present wins; empty when none.
void lw_clip_body_display_name(const uint8_t* body, size_t size, char* out, size_t cap);
// Stores the display name of the stored clip at a list position; -1 when there is none.
int lw_clip_take_name(LwObjectDatabase* o, int position);
// The stored clip's name for an id, or null when no clip has that id.
const char* lw_clip_name_of(LwObjectDatabase* o, int id);
// The id of the stored clip named fileName, added as a still image with the next free id when
// missing; 0 when it cannot be added.
int lw_clip_add_file(LwObjectDatabase* o, const char* fileName);
