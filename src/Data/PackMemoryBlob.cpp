#include "Data/PackMemoryBlob.h"

#include <cstdlib>
#include <new>

#include "Data/PackArchiveSet.h"
#include "Data/PackFileSystem.h"

PackMemoryBlob::PackMemoryBlob(const char* path) {
    PackFile* file = pack_open_data(path);
    if (file == nullptr) {
        return;
    }
    const uint32_t size = file->state->size;
    if (size == 0) {
        // An empty file still owns a block and counts as read.
        bytes_ = static_cast<uint8_t*>(std::malloc(1));
    } else {
        // The blob keeps the one plain copy the read makes; the member does not keep another.
        bytes_ = pack_load_all(file);
        size_ = bytes_ != nullptr ? size : 0;
    }
    pack_close(file);
}

PackMemoryBlob::~PackMemoryBlob() {
    std::free(bytes_);
}

MemoryBlob* PackMemoryBlob::Create(const char* path) {
    PackMemoryBlob* blob = new (std::nothrow) PackMemoryBlob(path);
    if (blob == nullptr) {
        return nullptr;
    }
    blob->AddRef();
    MemoryBlob* result = nullptr;
    if (blob->bytes_ != nullptr) {
        blob->AddRef();
        result = blob;
    }
    blob->Release();
    return result;
}

int PackMemoryBlob::AddRef() {
    return ++refCount_;
}

int PackMemoryBlob::Release() {
    if (--refCount_ == 0) {
        delete this;
        return 0;
    }
    return refCount_;
}
