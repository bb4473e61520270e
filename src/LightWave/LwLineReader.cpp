/*
 * Reads text byte by byte through pack_getc, one meaningful line at a time, and cuts a line into
 * tokens within the caller's own buffer.
 */
#include "LightWave/LwLineReader.h"

#include "Data/PackFileSystem.h"

int lw_read_line(char* buffer, int cap, PackFile* file) {
    if (cap <= 0)
        return 0;
    for (;;) {
        int length = 0;
        int c = 0;
        bool any = false;
        while ((c = pack_getc(file)) >= 0) {
            any = true;
            // CR LF ends two lines; the empty second one is skipped below.
            if (c == '\n' || c == '\r')
                break;
            if (length < cap - 1)
                buffer[length++] = char(c);
        }
        buffer[length] = 0;
        if (!any)
            return 0;
        if (length > 0 && buffer[0] != '#')
            return length;
        if (c < 0)
            return 0;
    }
}

static bool blank(char c) {
    return c == ' ' || c == '\t';
}

int lw_split_tokens(char* line, int n, char** out) {
    for (int i = 0; i < n; ++i)
        out[i] = nullptr;
    if (!line || n <= 0)
        return 0;
    char* p = line;
    int filled = 0;
    for (; filled < n - 1; ++filled) {
        while (blank(*p))
            ++p;
        if (!*p)
            return filled;
        out[filled] = p;
        while (*p && !blank(*p))
            ++p;
        if (*p)
            *p++ = 0;
    }
    while (blank(*p))
        ++p;
    // Never null here, but possibly empty: with n = 2, "a" gives "a" and "", and "a b c" gives "a"
    // and "b c".
    out[n - 1] = p;
    return n;
}
