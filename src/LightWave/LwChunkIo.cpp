/*
 * Reads and writes big-endian chunk data through a bounded memory cursor, and adds up the bytes
 * the same items would take. Apart from lw_mskip and lw_mget_s0, which move the cursor themselves,
 * readers go through mem_take and writers through mem_give; both stop copying at the buffer's end
 * but advance count by the full request. Only initialisation clears error, so a caller can test it
 * once after a series of calls. The swaps are unconditional and suit a little-endian host.
 */
#include "LightWave/LwChunkIo.h"

#include <cstring>

void lw_mem_stream_init(LwMemStream* s, const void* buffer, size_t size) {
    // Readers never write through base; the one cursor type serves both directions.
    s->base = static_cast<uint8_t*>(const_cast<void*>(buffer));
    // A null buffer gets size 0, so lw_mem_left gives 0 and the null base is never dereferenced.
    s->size = buffer ? size : 0;
    s->count = 0;
    s->error = 0;
}

void lw_mem_stream_init_write(LwMemStream* s, void* buffer, size_t size) {
    lw_mem_stream_init(s, buffer, size);
}

int lw_vx_size(uint32_t index) {
    // From 0xFF00 up, the two-byte form would begin with 0xFF, the byte that marks the four-byte
    // form.
    return index < 0xFF00 ? 2 : 4;
}

int lw_s0_size(const char* text) {
    if (!text)
        return 0;
    // The terminator counts and the total is rounded up to even: "ab" gives 3 + 1 = 4, "abc" gives
    // 4, an empty string 2.
    int n = int(strlen(text)) + 1;
    return n + (n & 1);
}

// Copies n bytes from the cursor, zero-filling whatever lies past the end.
static void mem_take(void* dst, size_t n, LwMemStream* s) {
    size_t left = lw_mem_left(s);
    size_t have = n < left ? n : left;
    if (have)
        memcpy(dst, s->base + s->count, have);
    // The zero-fill comes before the caller swaps bytes, so a truncated value keeps its leading
    // bytes: a u4 with only 12 34 left reads as 0x12340000.
    if (have < n) {
        memset(static_cast<uint8_t*>(dst) + have, 0, n - have);
        s->error = 1;
    }
    s->count += n;
}

static void mem_give(const void* src, size_t n, LwMemStream* s) {
    size_t left = lw_mem_left(s);
    size_t have = n < left ? n : left;
    if (have)
        memcpy(s->base + s->count, src, have);
    if (have < n)
        s->error = 1;
    s->count += n;
}

static void swap2(uint8_t* p, int n) {
    for (int i = 0; i < n; ++i, p += 2) {
        uint8_t t = p[0];
        p[0] = p[1];
        p[1] = t;
    }
}

static void swap4(uint8_t* p, int n) {
    for (int i = 0; i < n; ++i, p += 4) {
        uint8_t a = p[0], b = p[1];
        p[0] = p[3];
        p[1] = p[2];
        p[2] = b;
        p[3] = a;
    }
}

int lw_mskip(int n, LwMemStream* s) {
    if (n <= 0)
        return 0;
    if (size_t(n) > lw_mem_left(s))
        s->error = 1;
    s->count += size_t(n);
    return n;
}

int lw_mget_bytes(void* dst, int n, LwMemStream* s) {
    if (n <= 0)
        return 0;
    mem_take(dst, size_t(n), s);
    return n;
}

int lw_mget_u2(void* dst, int n, LwMemStream* s) {
    if (n <= 0)
        return 0;
    mem_take(dst, size_t(n) * 2, s);
    swap2(static_cast<uint8_t*>(dst), n);
    return 2 * n;
}

int lw_mget_u4(void* dst, int n, LwMemStream* s) {
    if (n <= 0)
        return 0;
    mem_take(dst, size_t(n) * 4, s);
    swap4(static_cast<uint8_t*>(dst), n);
    return 4 * n;
}

int lw_mget_vec12(float* dst, int n, LwMemStream* s) {
    return lw_mget_u4(dst, 3 * n, s);
}

int lw_mget_raw4(void* dst, int n, LwMemStream* s) {
    if (n <= 0)
        return 0;
    mem_take(dst, size_t(n) * 4, s);
    return 4 * n;
}

int lw_mget_vx(uint32_t* dst, LwMemStream* s) {
    uint8_t b[4];
    mem_take(b, 1, s);
    // A first byte of 0xFF selects the four-byte form with a 24-bit index: FF 01 00 00 gives
    // 0x10000, while 01 02 gives 258.
    if (b[0] == 0xFF) {
        mem_take(b + 1, 3, s);
        *dst = (uint32_t(b[1]) << 16) | (uint32_t(b[2]) << 8) | b[3];
        return 4;
    }
    mem_take(b + 1, 1, s);
    *dst = uint32_t(b[0]) * 256 + b[1];
    return 2;
}

int lw_mget_s0(char* dst, int cap, LwMemStream* s) {
    int consumed = 0;
    int stored = 0;
    for (;;) {
        if (lw_mem_left(s) == 0) {
            s->error = 1;
            break;
        }
        char c = char(s->base[s->count++]);
        ++consumed;
        if (c == 0)
            break;
        // Text beyond cap - 1 characters is consumed but not stored, so the cursor still lands
        // after the terminator.
        if (stored < cap - 1)
            dst[stored++] = c;
    }
    if (cap > 0)
        dst[stored] = 0;
    // An odd length is followed by a pad byte: "ab" uses 3 bytes and returns 4. A pad missing at
    // the buffer's end is counted without raising error.
    if (consumed & 1) {
        if (lw_mem_left(s))
            ++s->count;
        ++consumed;
    }
    return consumed;
}

int lw_mget_id4(char* dst5, LwMemStream* s) {
    mem_take(dst5, 4, s);
    dst5[4] = 0;
    return 4;
}

uint16_t lw_mread_u2(LwMemStream* s) {
    // Needs no initial value, since mem_take writes zeros for whatever the buffer lacks.
    uint16_t v;
    lw_mget_u2(&v, 1, s);
    return v;
}

uint32_t lw_mread_u4(LwMemStream* s) {
    uint32_t v;
    lw_mget_u4(&v, 1, s);
    return v;
}

float lw_mread_f4(LwMemStream* s) {
    float v;
    lw_mget_u4(&v, 1, s);
    return v;
}

uint32_t lw_mread_vx(LwMemStream* s) {
    uint32_t v;
    lw_mget_vx(&v, s);
    return v;
}

int lw_mput_bytes(const void* src, int n, LwMemStream* s) {
    if (n <= 0)
        return 0;
    mem_give(src, size_t(n), s);
    return n;
}

int lw_mput_u2(const void* src, int n, LwMemStream* s) {
    const uint8_t* p = static_cast<const uint8_t*>(src);
    for (int i = 0; i < n; ++i, p += 2) {
        // Swapped in a temporary, so the caller's source stays as it was.
        uint8_t b[2] = {p[1], p[0]};
        mem_give(b, 2, s);
    }
    return n > 0 ? 2 * n : 0;
}

int lw_mput_u4(const void* src, int n, LwMemStream* s) {
    const uint8_t* p = static_cast<const uint8_t*>(src);
    for (int i = 0; i < n; ++i, p += 4) {
        uint8_t b[4] = {p[3], p[2], p[1], p[0]};
        mem_give(b, 4, s);
    }
    return n > 0 ? 4 * n : 0;
}

int lw_mput_u4_value(uint32_t value, LwMemStream* s) {
    return lw_mput_u4(&value, 1, s);
}

int lw_mput_vec12(const float* src, int n, LwMemStream* s) {
    return lw_mput_u4(src, 3 * n, s);
}

int lw_mput_raw4(const void* src, int n, LwMemStream* s) {
    if (n <= 0)
        return 0;
    mem_give(src, size_t(n) * 4, s);
    return 4 * n;
}

int lw_mput_vx(uint32_t index, LwMemStream* s) {
    if (index < 0xFF00) {
        uint8_t b[2] = {uint8_t(index >> 8), uint8_t(index)};
        mem_give(b, 2, s);
        return 2;
    }
    // Only the low 24 bits of the index fit beside the marker byte: 0xFF00 is written as FF 00 FF
    // 00.
    uint8_t b[4] = {0xFF, uint8_t(index >> 16), uint8_t(index >> 8), uint8_t(index)};
    mem_give(b, 4, s);
    return 4;
}

int lw_mput_s0(const char* text, LwMemStream* s) {
    if (!text)
        text = "";
    int n = int(strlen(text)) + 1;
    mem_give(text, size_t(n), s);
    if (n & 1) {
        uint8_t pad = 0;
        mem_give(&pad, 1, s);
        ++n;
    }
    return n;
}

// The measuring writer: counts in pass 0, refuses every non-empty item in pass 1.
static int measure(int bytes, int result, LwFileStream* s) {
    // In pass 0 the caller gets back an item count, unlike the memory writers, which return bytes:
    // lw_fput_u2 with n = 3 adds 6 to count and returns 3.
    if (bytes <= 0)
        return 0;
    if (s->pass == 0) {
        s->count += bytes;
        return result;
    }
    s->error = 1;
    return 0;
}

int lw_fput_bytes(const void*, int n, LwFileStream* s) {
    return measure(n, n, s);
}
int lw_fput_u2(const void*, int n, LwFileStream* s) {
    return measure(2 * n, n, s);
}
int lw_fput_u4(const void*, int n, LwFileStream* s) {
    return measure(4 * n, n, s);
}
int lw_fput_id4(uint32_t, LwFileStream* s) {
    return measure(4, 1, s);
}
int lw_fput_vec12(const float*, int n, LwFileStream* s) {
    return measure(12 * n, n, s);
}
int lw_fput_vx(uint32_t index, LwFileStream* s) {
    return measure(lw_vx_size(index), 1, s);
}
int lw_fput_s0(const char* text, LwFileStream* s) {
    return measure(lw_s0_size(text), 1, s);
}
