// The per-corner indices of one polygon (its points, normals, colours or texture coordinates).
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <iterator>
#include <new>
#include <type_traits>
#include <vector>

// Up to four entries live in the polygon record itself and only larger polygons have a block of
// their own: the triangles and quads that make up nearly every object then cost no allocation, and
// moving a record moves no block. Throws std::bad_alloc as std::vector does.
class LwCornerArray {
public:
    using value_type = int32_t;
    using size_type = size_t;
    using iterator = int32_t*;
    using const_iterator = const int32_t*;

    // Also the mark that tells the two storage forms apart: a capacity of exactly 4 means the
    // entries are in the record, and anything larger means heap_ owns a block.
    static constexpr uint32_t kInline = 4;

    LwCornerArray() = default;
    LwCornerArray(std::initializer_list<int32_t> values) { assign(values.begin(), values.end()); }
    LwCornerArray(const LwCornerArray& other) { assign(other.begin(), other.end()); }
    // Take neither allocates nor throws, so the move can be noexcept. A new object owns no block,
    // so nothing has to be released first.
    LwCornerArray(LwCornerArray&& other) noexcept { Take(other); }
    LwCornerArray& operator=(const LwCornerArray& other) {
        if (this != &other)
            assign(other.begin(), other.end());
        return *this;
    }
    LwCornerArray& operator=(LwCornerArray&& other) noexcept {
        // Without this test a self-move would free the block and then take over the freed pointer.
        if (this != &other) {
            Release();
            Take(other);
        }
        return *this;
    }
    LwCornerArray& operator=(std::initializer_list<int32_t> values) {
        assign(values.begin(), values.end());
        return *this;
    }
    ~LwCornerArray() { Release(); }

    size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    size_t capacity() const { return capacity_; }
    // The address changes when the array grows or shrinks back into the record, and also when the
    // record itself moves while its entries are inline. Don't keep pointers or iterators across
    // such operations.
    int32_t* data() { return OnHeap() ? heap_ : local_; }
    const int32_t* data() const { return OnHeap() ? heap_ : local_; }
    int32_t* begin() { return data(); }
    int32_t* end() { return data() + size_; }
    const int32_t* begin() const { return data(); }
    const int32_t* end() const { return data() + size_; }
    int32_t& operator[](size_t i) { return data()[i]; }
    const int32_t& operator[](size_t i) const { return data()[i]; }
    int32_t& front() { return data()[0]; }
    const int32_t& front() const { return data()[0]; }
    int32_t& back() { return data()[size_ - 1]; }
    const int32_t& back() const { return data()[size_ - 1]; }

    // Keeps the capacity and any block, so refilling to the same size does not allocate.
    void clear() { size_ = 0; }
    void reserve(size_t count) {
        if (count > capacity_)
            Grow(count);
    }
    void resize(size_t count, int32_t value = 0) {
        reserve(count);
        // Only the added entries get `value`; those already present stay. Shrinking lowers the
        // size and keeps the storage.
        if (count > size_)
            std::fill(data() + size_, data() + count, value);
        size_ = uint32_t(count);
    }
    template <class It>
        requires(!std::is_integral_v<It>)
    void assign(It first, It last) {
        const size_t count = size_t(std::distance(first, last));
        if (count > capacity_) {
            // The old entries may be what is assigned: keep them until the copy is made.
            LwCornerArray fresh;
            fresh.Grow(count);
            std::copy(first, last, fresh.data());
            fresh.size_ = uint32_t(count);
            *this = std::move(fresh);
            return;
        }
        std::copy(first, last, data());
        size_ = uint32_t(count);
    }
    void assign(size_t count, int32_t value) {
        // Emptying first makes resize fill every entry, and means that growing has no old entries
        // to copy.
        clear();
        resize(count, value);
    }
    void push_back(int32_t value) {
        // Doubling keeps the number of copies low: the fifth entry moves the array to a block of
        // 8, the ninth to one of 16.
        if (size_ == capacity_)
            Grow(std::max<size_t>(size_t(capacity_) * 2, kInline));
        data()[size_++] = value;
    }
    // The array must not be empty, because the unsigned size would wrap around.
    void pop_back() { --size_; }
    // Moves the entries back into the record when they fit there.
    void shrink_to_fit() {
        if (!OnHeap() || size_ > kInline)
            return;
        // heap_ shares its bytes with local_, so the pointer has to be saved before the copy
        // overwrites it.
        int32_t* block = heap_;
        std::memcpy(local_, block, size_ * sizeof(int32_t));
        std::free(block);
        capacity_ = kInline;
    }

    friend bool operator==(const LwCornerArray& a, const LwCornerArray& b) {
        // The form of std::equal with both ends also compares lengths. Capacity plays no part, so
        // an inline array can equal one on the heap.
        return std::equal(a.begin(), a.end(), b.begin(), b.end());
    }
    friend bool operator==(const LwCornerArray& a, const std::vector<int32_t>& b) {
        return std::equal(a.begin(), a.end(), b.begin(), b.end());
    }
    std::vector<int32_t> ToVector() const { return std::vector<int32_t>(begin(), end()); }

private:
    bool OnHeap() const { return capacity_ > kInline; }

    // `count` must be larger than kInline, or the new block would be taken for inline storage and
    // never freed. The callers ensure this by growing beyond a capacity that is at least 4.
    void Grow(size_t count) {
        if (count > UINT32_MAX)
            throw std::bad_alloc();
        auto* block = static_cast<int32_t*>(std::malloc(count * sizeof(int32_t)));
        if (block == nullptr)
            throw std::bad_alloc();
        // The old entries are copied before Release frees them, and heap_ is written last because
        // it overlays the inline entries.
        if (size_ > 0)
            std::memcpy(block, data(), size_ * sizeof(int32_t));
        Release();
        heap_ = block;
        capacity_ = uint32_t(count);
    }

    // Leaves size_ alone, and the inline bytes may still hold the old pointer, so the caller must
    // set new contents unless the object is ending.
    void Release() {
        if (OnHeap())
            std::free(heap_);
        capacity_ = kInline;
    }

    // Leaves `other` empty, in its record.
    void Take(LwCornerArray& other) {
        // Overwrites the storage without freeing it, so this object must own no block at this
        // point.
        size_ = other.size_;
        capacity_ = other.capacity_;
        if (other.OnHeap())
            heap_ = other.heap_;
        else
            std::memcpy(local_, other.local_, sizeof local_);
        other.size_ = 0;
        other.capacity_ = kInline;
    }

    // The entries and the block pointer share the same bytes; capacity_ tells which of them is
    // valid.
    union {
        int32_t local_[kInline] = {};
        int32_t* heap_;
    };
    uint32_t size_ = 0;
    uint32_t capacity_ = kInline;
};
