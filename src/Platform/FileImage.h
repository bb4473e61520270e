#pragma once
// A whole file's bytes held in memory, read-only.

#include <cstddef>
#include <cstdint>
#include <cstdio>

namespace plat {

class FileImage {
public:
    FileImage() = default;
    FileImage(FileImage&& other) noexcept;
    FileImage& operator=(FileImage&& other) noexcept;
    FileImage(const FileImage&) = delete;
    FileImage& operator=(const FileImage&) = delete;
    ~FileImage();

    // The first `size` bytes of the open file (fewer when it is shorter). Where every page is
    // already in the system's file cache the image maps those pages instead of copying them into
    // fresh memory, which costs a page fault per 4 KiB; a file that is truncated while mapped
    // would fault on access, so images are meant to live only for a short phase. Empty when
    // nothing could be had.
    static FileImage Load(std::FILE* stream, std::size_t size);
    // A copy of `size` bytes.
    static FileImage Copy(const void* bytes, std::size_t size);

    const uint8_t* Data() const { return data_; }
    std::size_t Size() const { return size_; }
    bool Empty() const { return data_ == nullptr; }
    bool Mapped() const { return mapped_; }
    void Reset();

private:
    uint8_t* data_ = nullptr;
    std::size_t size_ = 0;
    bool mapped_ = false;
};

} // namespace plat
