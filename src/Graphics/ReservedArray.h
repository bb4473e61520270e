#pragma once
// A counted growable array of plain elements for the 2-D batches. Storage
// is reserved as fresh pages of its own, so the system commits them only as
// elements are stored: a heap block could land on memory the process has
// already touched, and every batch's full reserve would then stay resident.
// Clear keeps the storage.

#include "Graphics/RefCounted.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <new>
#include <type_traits>

template <class T> class ReservedArray : public RefCounted {
    static_assert(std::is_trivially_copyable_v<T>);
    static_assert(alignof(T) <= 4096);

public:
    explicit ReservedArray(int capacity) : capacity_(std::max(capacity, 1)), data_(Reserve(capacity_)) {}
    ~ReservedArray() override { Unreserve(data_, capacity_); }

    int Count() const { return count_; }
    int Capacity() const { return capacity_; }
    const T* Data() const { return data_; }
    const T& operator[](int i) const { return data_[i]; }

    void Append(const T& e) {
        if (count_ + 1 >= capacity_)
            Grow(std::max(count_ + 1, 2 * capacity_));
        data_[count_] = e;
        ++count_;
    }
    void Grow(int capacity) {
        if (capacity_ >= capacity)
            return;
        T* bigger = Reserve(capacity);
        std::memcpy(bigger, data_, sizeof(T) * static_cast<size_t>(count_));
        Unreserve(data_, capacity_);
        data_ = bigger;
        capacity_ = capacity;
    }
    void Clear() { count_ = 0; }

private:
    static size_t Bytes(int capacity) { return sizeof(T) * static_cast<size_t>(capacity); }
    static T* Reserve(int capacity) {
        void* pages = mmap(nullptr, Bytes(capacity), PROT_READ | PROT_WRITE,
                           MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        if (pages == MAP_FAILED)
            throw std::bad_alloc();
        return static_cast<T*>(pages);
    }
    static void Unreserve(T* data, int capacity) { munmap(data, Bytes(capacity)); }

    int count_ = 0;
    int capacity_;
    T* data_;
};
