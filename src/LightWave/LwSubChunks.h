// Reading the sub-chunk areas of surfaces, clips and envelopes.
#pragma once

#include "LightWave/LwChunkIo.h"

#include <string>

// Visits the sub-chunks (ID4, U2 size) of an area as f(id, size, body); each body is its own
// stream that never reaches past the area, so a handler reading more than the body gets zeros.
template <typename F> void lw_each_sub(const uint8_t* data, size_t size, F&& f) {
    LwMemStream m;
    lw_mem_stream_init(&m, data, size);
    while (m.count + 6 <= m.size) {
        const LwId id = lw_mread_u4(&m);
        const uint16_t len = lw_mread_u2(&m);
        const size_t start = m.count;
        LwMemStream s;
        lw_mem_stream_init(&s, data + start, start + len <= size ? len : size - start);
        f(id, len, s);
        m.count = start + len;
    }
}

inline std::string lw_read_s0(LwMemStream& s) {
    char text[kLwTextSize];
    lw_mget_s0(text, sizeof text, &s);
    return text;
}
