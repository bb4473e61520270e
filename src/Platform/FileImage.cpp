/*
 * Holds a file's bytes either as a read-only mapping or as a heap block, and remembers which so
 * that Reset releases them the right way. Load tries the mapping first and keeps it only if every
 * page is in memory; otherwise it reads into a block. Moving hands the bytes over and leaves the
 * source empty.
 */
#include "Platform/FileImage.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include "Platform/FileRead.h"

namespace plat {

namespace {

// Every page of the mapping is in memory: reading it cannot fail or wait on the disk.
bool AllResident(void* start, std::size_t length) {
    const long pageSize = sysconf(_SC_PAGESIZE);
    if (pageSize <= 0) {
        return false;
    }
    // Rounds up to whole pages, as mincore fills one byte per page: with 4096-byte pages, 4097
    // bytes take 2.
    const std::size_t pages = (length + static_cast<std::size_t>(pageSize) - 1) / static_cast<std::size_t>(pageSize);
    std::vector<unsigned char> residency(pages);
    if (mincore(start, length, residency.data()) != 0) {
        return false;
    }
    for (unsigned char page : residency) {
        // Only the lowest bit of mincore's byte has a defined meaning.
        if ((page & 1) == 0) {
            return false;
        }
    }
    return true;
}

} // namespace

FileImage::FileImage(FileImage&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)),
      mapped_(std::exchange(other.mapped_, false)) {}

FileImage& FileImage::operator=(FileImage&& other) noexcept {
    if (this != &other) {
        Reset();
        data_ = std::exchange(other.data_, nullptr);
        size_ = std::exchange(other.size_, 0);
        mapped_ = std::exchange(other.mapped_, false);
    }
    return *this;
}

FileImage::~FileImage() { Reset(); }

// An empty image has mapped_ false and a null pointer, which free accepts, so calling this
// repeatedly is harmless.
void FileImage::Reset() {
    if (mapped_) {
        munmap(data_, size_);
    } else {
        std::free(data_);
    }
    data_ = nullptr;
    size_ = 0;
    mapped_ = false;
}

FileImage FileImage::Load(std::FILE* stream, std::size_t size) {
    FileImage image;
    if (stream == nullptr || size == 0) {
        return image;
    }
    const int fd = fileno(stream);
    if (fd >= 0) {
        // MAP_POPULATE reads the pages in now, but mmap still succeeds when some cannot be loaded,
        // hence the check that follows.
        void* mapping = mmap(nullptr, size, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0);
        if (mapping != MAP_FAILED) {
            // Pages past the end of a file that shrank, or that the disk could not deliver, are
            // not resident; those are read the ordinary way, which stops where the bytes do.
            if (AllResident(mapping, size)) {
                image.data_ = static_cast<uint8_t*>(mapping);
                image.size_ = size;
                image.mapped_ = true;
                return image;
            }
            munmap(mapping, size);
        }
    }
    auto* block = static_cast<uint8_t*>(std::malloc(size));
    if (block == nullptr) {
        return image;
    }
    const std::size_t done = ReadAt(stream, 0, block, size);
    if (done == 0) {
        std::free(block);
        return image;
    }
    image.data_ = block;
    // A short read keeps the larger block but reports only the bytes that were filled.
    image.size_ = done;
    return image;
}

FileImage FileImage::Copy(const void* bytes, std::size_t size) {
    FileImage image;
    if (bytes == nullptr || size == 0) {
        return image;
    }
    image.data_ = static_cast<uint8_t*>(std::malloc(size));
    if (image.data_ != nullptr) {
        std::memcpy(image.data_, bytes, size);
        image.size_ = size;
    }
    return image;
}

} // namespace plat
