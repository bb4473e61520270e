#include "Data/PackMemoryBlob.h"

#include <new>

#include "Data/PackArchiveSet.h"
#include "Data/PackFileSystem.h"

PackMemoryBlob::PackMemoryBlob(const char* path) {
    PackFile* file = pack_open_data(path);
    if (file == nullptr) {
        return;
    }
    const uint32_t size = file->state->size;
    if (file->state->cached == nullptr && size > file->state->storedLength) {
        // Claims more bytes than are stored: it cannot be read whole.
        pack_close(file);
        return;
    }
    // One byte more so that an empty file still owns a block and counts as read.
    bytes_ = new (std::nothrow) uint8_t[static_cast<std::size_t>(size) + 1];
    if (bytes_ != nullptr) {
        std::size_t done = 0;
        while (done < size) {
            const int64_t got = pack_read(bytes_ + done, 1, size - done, file);
            if (got <= 0) {
                break;
            }
            done += static_cast<std::size_t>(got);
        }
        if (done == size) {
            size_ = size;
        } else {
            delete[] bytes_;
            bytes_ = nullptr;
        }
    }
    pack_close(file);
}

PackMemoryBlob::~PackMemoryBlob() {
    delete[] bytes_;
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
