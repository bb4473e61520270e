// Build-time generator of the text table.
//   qftextgen HEADER_OUT SOURCE_OUT INPUT.tt...
// Each input line is `Identifier "text"` (adjacent quoted pieces join; C escapes \n \t \r \\ \"
// \xNN), or blank, or a `#` comment. Identical texts share storage. Offset 0 is the empty text.
#include "Data/TextScramble.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Entry {
    std::string name;
    std::string text;
    std::string origin;
};

bool Fail(const std::string& origin, const std::string& what) {
    std::cerr << origin << ": " << what << "\n";
    return false;
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool ParseQuoted(const std::string& line, size_t& i, std::string& out, const std::string& origin) {
    ++i; // opening quote
    while (i < line.size() && line[i] != '"') {
        char c = line[i++];
        if (c != '\\') {
            out += c;
            continue;
        }
        if (i >= line.size()) return Fail(origin, "escape at end of line");
        char e = line[i++];
        switch (e) {
        case 'n': out += '\n'; break;
        case 't': out += '\t'; break;
        case 'r': out += '\r'; break;
        case '\\': out += '\\'; break;
        case '"': out += '"'; break;
        case 'x': {
            int hi = i < line.size() ? HexDigit(line[i]) : -1;
            int lo = i + 1 < line.size() ? HexDigit(line[i + 1]) : -1;
            if (hi < 0 || lo < 0 || (hi == 0 && lo == 0)) return Fail(origin, "bad \\x escape");
            out += static_cast<char>(hi * 16 + lo);
            i += 2;
            break;
        }
        default: return Fail(origin, std::string("unknown escape \\") + e);
        }
    }
    if (i >= line.size()) return Fail(origin, "unterminated text");
    ++i; // closing quote
    return true;
}

bool ParseFile(const std::string& path, std::vector<Entry>& entries) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return Fail(path, "cannot open");
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const std::string origin = path + ":" + std::to_string(number);
        size_t i = line.find_first_not_of(" \t");
        if (i == std::string::npos || line[i] == '#') continue;
        size_t start = i;
        while (i < line.size() && (isalnum(static_cast<unsigned char>(line[i])) || line[i] == '_')) ++i;
        if (i == start || isdigit(static_cast<unsigned char>(line[start])))
            return Fail(origin, "expected an identifier");
        Entry entry{line.substr(start, i - start), {}, origin};
        bool any = false;
        for (;;) {
            i = line.find_first_not_of(" \t", i);
            if (i == std::string::npos || line[i] == '#') break;
            if (line[i] != '"') return Fail(origin, "expected a quoted text");
            if (!ParseQuoted(line, i, entry.text, origin)) return false;
            any = true;
        }
        if (!any) return Fail(origin, "missing text");
        entries.push_back(std::move(entry));
    }
    return true;
}

void WriteIfChanged(const std::string& path, const std::string& content) {
    std::ifstream old(path, std::ios::binary);
    if (old) {
        std::stringstream current;
        current << old.rdbuf();
        if (current.str() == content) return;
    }
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << content;
    if (!out) {
        std::cerr << path << ": cannot write\n";
        std::exit(1);
    }
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::cerr << "usage: qftextgen HEADER_OUT SOURCE_OUT INPUT.tt...\n";
        return 2;
    }
    std::vector<Entry> entries;
    for (int a = 3; a < argc; ++a) {
        if (!ParseFile(argv[a], entries)) return 1;
    }

    std::string block(1, '\0'); // offset 0: the empty text
    std::map<std::string, size_t> offsetOfText{{std::string(), 0}};
    std::map<std::string, std::string> seenNames;
    std::ostringstream header;
    header << "#pragma once\n// Generated from the Texts.tt files; do not edit.\n#include \"Data/TextTable.h\"\n\n"
              "namespace txt {\n";
    for (const Entry& e : entries) {
        auto [it, fresh] = seenNames.emplace(e.name, e.origin);
        if (!fresh) {
            std::cerr << e.origin << ": " << e.name << " already defined at " << it->second << "\n";
            return 1;
        }
        auto found = offsetOfText.find(e.text);
        size_t offset;
        if (found != offsetOfText.end()) {
            offset = found->second;
        } else {
            offset = block.size();
            block += e.text;
            block += '\0';
            offsetOfText.emplace(e.text, offset);
        }
        header << "inline constexpr TextId " << e.name << " = " << offset << ";\n";
    }
    header << "} // namespace txt\n";

    std::vector<std::uint8_t> bytes(block.begin(), block.end());
    textscramble::Apply(bytes.data(), bytes.size(), true);
    std::ostringstream source;
    source << "// Generated from the Texts.tt files; do not edit.\n#include <cstddef>\n\n"
              "extern const std::size_t gTextTableSize;\nextern unsigned char gTextTableBlock[];\n"
           << "const std::size_t gTextTableSize = " << bytes.size() << ";\n"
           << "unsigned char gTextTableBlock[" << bytes.size() << "] = {";
    for (size_t i = 0; i < bytes.size(); ++i) {
        source << (i % 20 == 0 ? "\n" : "") << static_cast<unsigned>(bytes[i]) << ",";
    }
    source << "\n};\n";

    WriteIfChanged(argv[1], header.str());
    WriteIfChanged(argv[2], source.str());
    return 0;
}
