#pragma once

#include <thread>

#include "Data/ArchiveVersions.h"
#include "Data/PackFileSystem.h"

// The numbered archives data00.qmb .. in the current directory, searched highest number first
// so that a later archive overrides an earlier one. One file-system context per archive.
class PackArchiveSet {
public:
    PackArchiveSet();
    ~PackArchiveSet();
    PackArchiveSet(const PackArchiveSet&) = delete;
    PackArchiveSet& operator=(const PackArchiveSet&) = delete;

    // Checks the version member of archives 0 .. count - 1 (count 1 to 4).
    bool Init(int count);
    // A member (or loose file) for a path containing "data\", keyed and at position 0, or null.
    PackFile* Open(const char* path);
    // Reads each archive whole into memory; member reads then copy from the image.
    void Preload();
    void FreePreloaded();
    void SetOwnerThread(std::thread::id owner) { ownerThread_ = owner; }

    bool IsInitialised() const { return initialised_; }
    int Count() const { return count_; }
    std::thread::id OwnerThread() const { return ownerThread_; }
    PackFileSystem* Context(int index) const { return contexts_[index]; }

private:
    bool initialised_ = false;
    int count_ = 1;
    std::thread::id ownerThread_;
    PackFileSystem** contexts_ = nullptr;
};

extern PackArchiveSet gPackArchiveSet;

// The entry through which every reader of game data opens a file.
PackFile* pack_open_data(const char* path);
