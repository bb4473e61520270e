// File readers of the chunk primitives, over an open archive file.
#include "Data/PackFileSystem.h"
#include "LightWave/LwChunkIo.h"

#include <cstring>

// Clears the error flag, which the readers below set but do not reset, so one check after several
// reads is enough.
void lw_file_stream_init(LwFileStream* s, PackFile* file) {
    s->file = file;
    s->pass = 0;
    s->count = 0;
    s->error = 0;
}

// Returns n even when the seek fails; the failure shows only in the error flag.
int lw_fskip(int n, LwFileStream* s) {
    if (n > 0 && pack_seek(s->file, n, 1) != 0)
        s->error = 1;
    return n;
}

// A short read counts as a failure, and a count of zero or less succeeds without touching the
// file.
static bool read_all(void* dst, size_t size, int n, LwFileStream* s) {
    if (n <= 0)
        return true;
    if (pack_read(dst, size, size_t(n), s->file) != int64_t(n)) {
        s->error = 1;
        return false;
    }
    return true;
}

int lw_fget_bytes(void* dst, int n, LwFileStream* s) {
    return read_all(dst, 1, n, s) ? (n > 0 ? n : 0) : 0;
}

// Swaps each pair of bytes in place, turning big-endian file data into little-endian values.
// Returns the bytes consumed, or 0 on failure.
int lw_fget_u2(void* dst, int n, LwFileStream* s) {
    if (!read_all(dst, 2, n, s) || n <= 0)
        return 0;
    uint8_t* p = static_cast<uint8_t*>(dst);
    for (int i = 0; i < n; ++i, p += 2) {
        uint8_t t = p[0];
        p[0] = p[1];
        p[1] = t;
    }
    return 2 * n;
}

int lw_fget_u4(void* dst, int n, LwFileStream* s) {
    if (!read_all(dst, 4, n, s) || n <= 0)
        return 0;
    uint8_t* p = static_cast<uint8_t*>(dst);
    for (int i = 0; i < n; ++i, p += 4) {
        uint8_t a = p[0], b = p[1];
        p[0] = p[3];
        p[1] = p[2];
        p[2] = b;
        p[3] = a;
    }
    return 4 * n;
}

// Each vector is three 4-byte values, so n vectors are read as 3 * n words.
int lw_fget_vec12(float* dst, int n, LwFileStream* s) {
    return lw_fget_u4(dst, 3 * n, s) ? 12 * n : 0;
}

static int getc_checked(LwFileStream* s) {
    int c = pack_getc(s->file);
    if (c < 0) {
        s->error = 1;
        return 0;
    }
    return c;
}

// A first byte of 0xFF announces a 4-byte form whose other three bytes hold the value: FF 01 00 00
// gives 65536. Otherwise two bytes form it: 01 02 gives 258.
int lw_fget_vx(uint32_t* dst, LwFileStream* s) {
    int b = getc_checked(s);
    if (b == 0xFF) {
        uint32_t v = 0;
        for (int i = 0; i < 3; ++i)
            v = (v << 8) | uint32_t(getc_checked(s));
        *dst = v;
        return 4;
    }
    *dst = uint32_t(b) * 256 + uint32_t(getc_checked(s));
    return 2;
}

// Text beyond the capacity is dropped but still consumed, which keeps the stream in step. The
// count includes the zero and a pad byte that makes it even: "ab" takes 4 bytes.
int lw_fget_s0(char* dst, int cap, LwFileStream* s) {
    int consumed = 0, stored = 0;
    for (;;) {
        int c = pack_getc(s->file);
        if (c < 0) {
            s->error = 1;
            break;
        }
        ++consumed;
        if (c == 0)
            break;
        if (stored < cap - 1)
            dst[stored++] = char(c);
    }
    if (cap > 0)
        dst[stored] = 0;
    if (consumed & 1) {
        if (pack_getc(s->file) < 0)
            s->error = 1;
        ++consumed;
    }
    return consumed;
}

// Needs room for five bytes. A failed read stores 0 and sets the error flag, yet 4 is still
// returned.
int lw_fget_id4(char* dst5, LwFileStream* s) {
    for (int i = 0; i < 4; ++i)
        dst5[i] = char(getc_checked(s));
    dst5[4] = 0;
    return 4;
}
