#pragma once
// A counted growable array of plain elements for the 2-D batches. Storage
// is allocated without being written, so the system commits its pages only
// as elements are stored; Clear keeps the storage.

#include "Graphics/RefCounted.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <type_traits>

template <class T> class ReservedArray : public RefCounted {
    static_assert(std::is_trivially_copyable_v<T>);

public:
    explicit ReservedArray(int capacity) : capacity_(std::max(capacity, 1)), data_(new T[capacity_]) {}

    int Count() const { return count_; }
    int Capacity() const { return capacity_; }
    const T* Data() const { return data_.get(); }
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
        std::unique_ptr<T[]> bigger(new T[capacity]);
        std::memcpy(bigger.get(), data_.get(), sizeof(T) * static_cast<size_t>(count_));
        data_ = std::move(bigger);
        capacity_ = capacity;
    }
    void Clear() { count_ = 0; }

private:
    int count_ = 0;
    int capacity_;
    std::unique_ptr<T[]> data_;
};
