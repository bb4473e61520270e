// Big-endian chunk primitives shared by every LightWave reader and writer: cursors over an open
// archive file and over memory, a measuring writer, and the size rules of VX and S0.
#pragma once

#include <cstddef>
#include <cstdint>

struct PackFile;

using LwId = uint32_t;

constexpr LwId lw_id(const char (&t)[5]) {
    return (LwId(uint8_t(t[0])) << 24) | (LwId(uint8_t(t[1])) << 16) | (LwId(uint8_t(t[2])) << 8) |
           LwId(uint8_t(t[3]));
}

// Every text field read from a file is at most this long, terminator included.
constexpr int kLwTextSize = 256;

struct LwFileStream {
    PackFile* file = nullptr;
    int pass = 0;  // measuring writer: 0 measure, 1 write
    int count = 0; // bytes measured
    int16_t error = 0;
};

// A cursor over a buffer with a hard end: reads past it yield zeros and raise `error`, writes past
// it are dropped and raise `error`. `count` still advances by what was asked, so loops of the form
// "until the body is consumed" always end.
struct LwMemStream {
    uint8_t* base = nullptr;
    size_t size = 0;
    size_t count = 0;
    int error = 0;
};

void lw_file_stream_init(LwFileStream* s, PackFile* file);
void lw_mem_stream_init(LwMemStream* s, const void* buffer, size_t size);
void lw_mem_stream_init_write(LwMemStream* s, void* buffer, size_t size);
inline size_t lw_mem_left(const LwMemStream* s) {
    return s->count < s->size ? s->size - s->count : 0;
}

int lw_vx_size(uint32_t index);
int lw_s0_size(const char* text);

// File readers (LwFileStream). Array readers return 0 on a short read and set the error flag.
int lw_fskip(int n, LwFileStream* s);
int lw_fget_bytes(void* dst, int n, LwFileStream* s);
int lw_fget_u2(void* dst, int n, LwFileStream* s);
int lw_fget_u4(void* dst, int n, LwFileStream* s);
int lw_fget_vec12(float* dst, int n, LwFileStream* s);
int lw_fget_vx(uint32_t* dst, LwFileStream* s);
int lw_fget_s0(char* dst, int cap, LwFileStream* s);
int lw_fget_id4(char* dst5, LwFileStream* s);

// Memory readers.
int lw_mskip(int n, LwMemStream* s);
int lw_mget_bytes(void* dst, int n, LwMemStream* s);
int lw_mget_u2(void* dst, int n, LwMemStream* s);
int lw_mget_u4(void* dst, int n, LwMemStream* s);
int lw_mget_vec12(float* dst, int n, LwMemStream* s);
int lw_mget_raw4(void* dst, int n, LwMemStream* s);
int lw_mget_vx(uint32_t* dst, LwMemStream* s);
int lw_mget_s0(char* dst, int cap, LwMemStream* s);
int lw_mget_id4(char* dst5, LwMemStream* s);

// Single-value conveniences over the memory readers.
uint16_t lw_mread_u2(LwMemStream* s);
uint32_t lw_mread_u4(LwMemStream* s);
float lw_mread_f4(LwMemStream* s);
uint32_t lw_mread_vx(LwMemStream* s);

// Memory writers.
int lw_mput_bytes(const void* src, int n, LwMemStream* s);
int lw_mput_u2(const void* src, int n, LwMemStream* s);
int lw_mput_u4(const void* src, int n, LwMemStream* s);
int lw_mput_u4_value(uint32_t value, LwMemStream* s);
int lw_mput_vec12(const float* src, int n, LwMemStream* s);
int lw_mput_raw4(const void* src, int n, LwMemStream* s);
int lw_mput_vx(uint32_t index, LwMemStream* s);
int lw_mput_s0(const char* text, LwMemStream* s);

// Measuring writer: pass 0 counts, pass 1 fails at its first non-empty item.
int lw_fput_bytes(const void* src, int n, LwFileStream* s);
int lw_fput_u2(const void* src, int n, LwFileStream* s);
int lw_fput_u4(const void* src, int n, LwFileStream* s);
int lw_fput_id4(uint32_t id, LwFileStream* s);
int lw_fput_vec12(const float* src, int n, LwFileStream* s);
int lw_fput_vx(uint32_t index, LwFileStream* s);
int lw_fput_s0(const char* text, LwFileStream* s);
