#pragma once
// Font descriptions for tests, served through the archive set from
// archives written into a temporary current directory.

#include "Support/ArchiveWriter.h"

#include <map>
#include <string>

class FontTestFiles {
public:
    // Members of data00 by relative name ("font/a.xelf" is read as "data\font\a.xelf").
    explicit FontTestFiles(const std::map<std::string, std::string>& members);
    ~FontTestFiles();
    bool Ready() const { return ready_; }

private:
    ArchiveTestDir dir_;
    bool ready_ = false;
};
