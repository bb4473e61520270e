// Helpers of the in-memory chunk writers. One emitter serves both the size and the write: over a
// stream without a buffer it only counts, so the size always matches what the write produces.
#pragma once

#include "LightWave/LwChunkIo.h"

#include <cstring>
#include <optional>
#include <string>
#include <vector>

// A stream that counts what would be written and stores nothing.
inline LwMemStream lw_counting_stream() {
    LwMemStream s;
    lw_mem_stream_init_write(&s, nullptr, 0);
    return s;
}

inline void lw_put_id(LwId id, LwMemStream* s) {
    lw_mput_u4_value(id, s);
}

inline void lw_put_u2(uint16_t v, LwMemStream* s) {
    lw_mput_u2(&v, 1, s);
}

inline void lw_put_u4(uint32_t v, LwMemStream* s) {
    lw_mput_u4(&v, 1, s);
}

inline void lw_put_f4(float v, LwMemStream* s) {
    lw_mput_u4(&v, 1, s);
}

inline void lw_put_s0(const std::string& text, LwMemStream* s) {
    lw_mput_s0(text.c_str(), s);
}

inline void lw_put_data(const std::vector<uint8_t>& bytes, LwMemStream* s) {
    if (!bytes.empty())
        lw_mput_bytes(bytes.data(), int(bytes.size()), s);
}

// Writes a sub-chunk: the id, a 16-bit data size patched once the body is written, the body. A
// body that does not fit 16 bits is taken back out, so no size ever wraps. Returns the data size,
// or -1 when the sub-chunk was left out.
template <class Body> int lw_put_sub(LwId id, LwMemStream* s, Body&& body) {
    const size_t start = s->count;
    const int error = s->error;
    lw_put_id(id, s);
    lw_put_u2(0, s);
    body();
    const size_t n = s->count - start - 6;
    if (n > 0xFFFF) {
        s->count = start;
        s->error = error;
        return -1;
    }
    if (s->base && start + 6 <= s->size) {
        s->base[start + 4] = uint8_t(n >> 8);
        s->base[start + 5] = uint8_t(n);
    }
    return int(n);
}

// Stores a sub-chunk's data size into the value's size field (0 when it was left out).
template <class Value, class Body> void lw_put_value(LwId id, Value& value, LwMemStream* s, Body&& body) {
    const int n = lw_put_sub(id, s, body);
    value.size = uint16_t(n < 0 ? 0 : n);
}

// An optional word sub-chunk ({size, value}).
template <class Word> void lw_put_word(LwId id, std::optional<Word>& v, LwMemStream* s) {
    if (v)
        lw_put_value(id, *v, s, [&] { lw_put_u2(v->value, s); });
}

// An optional value sub-chunk with its envelope ({size, value, envelope}).
template <class Value> void lw_put_enveloped(LwId id, std::optional<Value>& v, LwMemStream* s) {
    if (v)
        lw_put_value(id, *v, s, [&] {
            lw_put_f4(v->value, s);
            lw_mput_vx(v->envelope, s);
        });
}

// The byte length `emit(stream)` writes, or 0 when it does not fit an int.
template <class Emit> int lw_emitted_size(Emit&& emit) {
    LwMemStream s = lw_counting_stream();
    emit(&s);
    return s.count <= size_t(INT32_MAX) ? int(s.count) : 0;
}

// Runs `emit` into a buffer of `capacity` bytes given its measured `size`: the bytes written, or 0
// when there is nothing, it does not fit (nothing is written then) or the write fell short.
template <class Emit> int lw_emit_into(uint8_t* buffer, size_t capacity, int size, Emit&& emit) {
    if (size <= 0 || !buffer || size_t(size) > capacity)
        return 0;
    LwMemStream s;
    lw_mem_stream_init_write(&s, buffer, size_t(size));
    emit(&s);
    return s.error ? 0 : int(s.count);
}
