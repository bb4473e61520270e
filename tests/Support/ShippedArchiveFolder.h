#pragma once
// The folder of the built default archives (QF_BIN_DIR holding data00.qmb), made the current
// directory while the object lives, so a PackArchiveSet opens the shipped data.
#include <climits>

class ShippedArchiveFolder {
public:
    ShippedArchiveFolder();
    ~ShippedArchiveFolder();
    ShippedArchiveFolder(const ShippedArchiveFolder&) = delete;
    ShippedArchiveFolder& operator=(const ShippedArchiveFolder&) = delete;

    // False when the archives are not built or the folder cannot be entered: the test skips.
    bool Available() const { return entered_; }

private:
    char oldCwd_[PATH_MAX] = {};
    bool entered_ = false;
};
