#pragma once

#include <cstddef>
#include <cstdint>

#include "Data/MemoryBlob.h"

// The whole of one game data file, read through the archive set.
class PackMemoryBlob : public MemoryBlob {
public:
    // The file at a "data\" path with one reference owned by the caller, or null when it cannot
    // be read. A file of size 0 still gives a blob.
    static MemoryBlob* Create(const char* path);

    int AddRef() override;
    int Release() override;
    const void* Data() const override { return bytes_; }
    std::size_t Size() const override { return size_; }

private:
    explicit PackMemoryBlob(const char* path);
    ~PackMemoryBlob() override;
    PackMemoryBlob(const PackMemoryBlob&) = delete;
    PackMemoryBlob& operator=(const PackMemoryBlob&) = delete;

    int refCount_ = 0;
    uint8_t* bytes_ = nullptr;
    std::size_t size_ = 0;
};
