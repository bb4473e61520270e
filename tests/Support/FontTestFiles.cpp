/*
 * Writes the full set of numbered archives and opens it, with the test's members in the first one
 * and a PL version entry in each. If an archive cannot be saved, the set is not opened and Ready
 * stays false.
 */
#include "Support/FontTestFiles.h"

#include "Data/ArchiveVersions.h"
#include "Data/PackArchiveSet.h"

#include <cstdio>
#include <vector>

FontTestFiles::FontTestFiles(const std::map<std::string, std::string>& members) {
    ResetArchiveSet(gPackArchiveSet);
    for (int n = 0; n < kArchiveCount; ++n) {
        std::map<std::string, std::string> all;
        if (n == 0)
            all = members;
        char version[32];
        std::snprintf(version, sizeof(version), "%02d.%04d\r\n", n, kArchiveVersionMinor[n]);
        all["PL"] = version;
        std::vector<ArchiveEntry> entries;
        uint32_t id = 1;
        for (const auto& [name, bytes] : all)
            entries.push_back({id++, static_cast<uint32_t>(bytes.size()), name});
        const Salt salt = {static_cast<uint8_t>(0x21 + n), 0x5A};
        ArchiveWriter w;
        w.Directory(0, salt, entries);
        // Numbering starts again and walks the same sorted map, so each member gets the id its
        // directory entry has.
        id = 1;
        for (const auto& [name, bytes] : all)
            w.Member(id++, salt, bytes);
        char file[32];
        std::snprintf(file, sizeof(file), "data%02d.qmb", n);
        if (!w.Save(file))
            return;
    }
    ready_ = gPackArchiveSet.Init(kArchiveCount);
}

FontTestFiles::~FontTestFiles() {
    ResetArchiveSet(gPackArchiveSet);
}
