#pragma once

#include <cstddef>

// A reference-counted block of bytes: AddRef first, Release second; deleted at zero.
class MemoryBlob {
public:
    virtual int AddRef() = 0;
    virtual int Release() = 0;
    virtual const void* Data() const = 0;
    virtual std::size_t Size() const = 0;

protected:
    virtual ~MemoryBlob() = default;
};
