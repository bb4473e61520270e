/*
 * Performs one path operation per call, picked by a mode number, with inputs and output buffers
 * passed in a single request. Each text result is built as a std::string and then copied out by
 * put, which checks the capacity. The lambdas missing and done turn a null argument or a failed
 * copy into result 1 and return value 0. Mode 13 writes no text and is the one that asks the file
 * system.
 */
#include "LightWave/LwFileName.h"

#include <cctype>
#include <cstring>
#include <string>
#include <unistd.h>

namespace {

// The capacity includes the terminating zero, so 256 bytes hold at most 255 characters. A null
// buffer or zero capacity fails without a write.
bool put(char* dst, size_t cap, const std::string& s) {
    if (!dst || cap == 0)
        return false;
    if (s.size() >= cap) {
        dst[0] = 0;
        return false;
    }
    memcpy(dst, s.c_str(), s.size() + 1);
    return true;
}

std::string replace_all(std::string s, char from, const char* to) {
    std::string out;
    for (char c : s) {
        if (c == from)
            out += to;
        else
            out += c;
    }
    return out;
}

// Puts one separator at the seam: "a\" and "\b" give "a\b", as do "a" and "b". An empty directory
// still yields a leading separator.
std::string join(const std::string& dir, const std::string& name) {
    const bool dirEnds = !dir.empty() && dir.back() == '\\';
    const bool nameStarts = !name.empty() && name.front() == '\\';
    if (dirEnds && nameStarts)
        return dir + name.substr(1);
    if (dirEnds || nameStarts)
        return dir + name;
    return dir + "\\" + name;
}

// A path that ends in a separator gives an empty name; one without any separator is returned
// whole.
std::string after_last_separator(const std::string& p) {
    size_t i = p.rfind('\\');
    return i == std::string::npos ? p : p.substr(i + 1);
}

std::string before_last_separator(const std::string& p) {
    size_t i = p.rfind('\\');
    return i == std::string::npos ? std::string() : p.substr(0, i);
}

} // namespace

// Returns 0 for equal texts and 1 otherwise, like strcmp. The uint8_t casts matter because toupper
// is undefined for negative char values.
int lw_text_equal_nocase(const char* a, const char* b) {
    for (;; ++a, ++b) {
        if (toupper(uint8_t(*a)) != toupper(uint8_t(*b)))
            return 1;
        if (!*a)
            return 0;
    }
}

// Returns 0 on a match. Texts that both end before n characters match, but if just one ends early
// they differ: "abc" against "ab" with n = 3 gives 1.
int lw_text_prefix_nocase(const char* a, const char* b, int n) {
    for (int i = 0; i < n; ++i) {
        if (!a[i] && !b[i])
            return 0;
        if (!a[i] || !b[i] || toupper(uint8_t(a[i])) != toupper(uint8_t(b[i])))
            return 1;
    }
    return 0;
}

int lw_file_name(int mode, LwFileRequest* r) {
    if (!r)
        return 0;
    r->result = 0;
    const size_t cap = r->capacity;
    auto missing = [r]() {
        r->result = 1;
        return 0;
    };
    auto done = [r](bool ok) {
        if (!ok)
            r->result = 1;
        return r->result == 0 ? 1 : 0;
    };
    switch (mode) {
    case 1: {
        if (!r->path || !r->output)
            return missing();
        std::string p = r->path;
        // A slash takes precedence, and colons are then kept: "a:/b" becomes "a:\b".
        if (p.find('/') != std::string::npos)
            return done(put(r->output, cap, replace_all(p, '/', "\\")));
        // With colons as the only separators, the part before the first one is dropped:
        // "vol:dir:file" becomes "\dir\file", while ":dir:file" becomes "dir\file".
        if (p.find(':') != std::string::npos && p.find('\\') == std::string::npos) {
            size_t start = p[0] == ':' ? 1 : p.find(':');
            return done(put(r->output, cap, replace_all(p.substr(start), ':', "\\")));
        }
        return done(put(r->output, cap, p));
    }
    case 2: {
        if (!r->path || !r->directory || !r->name)
            return missing();
        std::string p = r->path;
        // The outcome is held in ok so that the name is still written when the directory does not
        // fit.
        bool ok = put(r->directory, cap, before_last_separator(p));
        return done(put(r->name, cap, after_last_separator(p)) && ok);
    }
    case 3:
        if (!r->directory || !r->name || !r->output)
            return missing();
        return done(put(r->output, cap, join(r->directory, r->name)));
    case 4: {
        if (!r->path || !r->extension || !r->output)
            return missing();
        std::string p = r->path;
        size_t dot = p.rfind('.');
        if (dot != std::string::npos)
            p.resize(dot);
        // The extension is appended as given, so it must bring its own dot: "a.lwo" with ".srf"
        // gives "a.srf".
        return done(put(r->output, cap, p + r->extension));
    }
    case 5:
        if (!r->path || !r->name)
            return missing();
        return done(put(r->name, cap, after_last_separator(r->path)));
    case 6:
        if (!r->path || !r->directory)
            return missing();
        return done(put(r->directory, cap, before_last_separator(r->path)));
    case 7: {
        if (!r->path || !r->extension)
            return missing();
        std::string p = r->path;
        size_t dot = p.rfind('.');
        // The extension keeps its dot. One that does not fit is left empty and, unlike in the
        // other modes, the call still returns 1.
        if (!put(r->extension, cap, dot == std::string::npos ? std::string() : p.substr(dot)))
            put(r->extension, cap, std::string());
        return 1;
    }
    case 8:
        if (!r->directory || !r->path || !r->output)
            return missing();
        return done(put(r->output, cap, join(r->directory, r->path)));
    case 9: {
        if (!r->path || !r->directory || !r->output)
            return missing();
        std::string p = r->path;
        const int n = int(strlen(r->directory));
        // Strips the directory regardless of case, then one separator: "c:\data\x.lwo" under
        // "C:\DATA" gives "x.lwo". A path with another prefix is copied unchanged.
        if (lw_text_prefix_nocase(r->path, r->directory, n) == 0 && p.size() >= size_t(n)) {
            std::string rest = p.substr(size_t(n));
            if (!rest.empty() && rest[0] == '\\')
                rest.erase(0, 1);
            return done(put(r->output, cap, rest));
        }
        return done(put(r->output, cap, p));
    }
    case 10: {
        if (!r->path || !r->directory)
            return missing();
        std::string p = r->path;
        // Steps up one level, ignoring a trailing separator: "a\b\" and "a\b" both give "a". With
        // no level left the path is returned as it is, so "c:\" stays "c:\".
        if (!p.empty() && p.back() == '\\') {
            std::string q = p.substr(0, p.size() - 1);
            size_t i = q.rfind('\\');
            return done(put(r->directory, cap, i == std::string::npos ? p : q.substr(0, i)));
        }
        size_t i = p.rfind('\\');
        return done(put(r->directory, cap, i == std::string::npos ? p : p.substr(0, i)));
    }
    case 11: {
        if (!r->path || !r->output)
            return missing();
        std::string p = r->path, out;
        size_t i = 0;
        // Keeps a drive prefix but drops the separator after it: "C:\a\b" becomes "C:a/b". The |
        // 32 folds ASCII capitals to lower case for the letter test.
        if (p.size() >= 2 && ((p[0] | 32) >= 'a' && (p[0] | 32) <= 'z') && p[1] == ':') {
            out = p.substr(0, 2);
            i = 2;
            if (i < p.size() && p[i] == '\\')
                ++i;
        }
        for (; i < p.size(); ++i)
            out += p[i] == '\\' ? '/' : p[i];
        return done(put(r->output, cap, out));
    }
    case 12: {
        if (!r->path || !r->output)
            return missing();
        std::string out;
        // Goes the other way from mode 11: "C:a/b" becomes "C:\a\b".
        for (const char* c = r->path; *c; ++c) {
            if (*c == ':')
                out += ":\\";
            else
                out += *c == '/' ? '\\' : *c;
        }
        return done(put(r->output, cap, out));
    }
    case 13:
        if (!r->path)
            return missing();
        // Result 2 means the path was not accessible, as distinct from 1 for a null path. F_OK
        // tests existence, not read permission.
        r->result = access(r->path, F_OK) == 0 ? 0 : 2;
        return r->result == 0 ? 1 : 0;
    default:
        return 1;
    }
}
