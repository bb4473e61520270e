#pragma once
// Weak references to objects that someone else deletes. An object that others may point at derives
// from Trackable; holders keep an ObjectRef<T>, which reads as null once the object is gone. The
// shared block is the only thing that outlives the object, so a stale holder never touches freed
// memory. Main thread only (no atomics): every game object and visual lives on the main thread.
#include "Data/BlockPoolSet.h"

#include <cstddef>
#include <cstdint>
#include <utility>

class Trackable;

namespace objectref_detail {

// From the block pools: a bullet's first reference to its owner makes one.
struct LifeBlock {
    bool alive = true;
    std::uint32_t holders = 0;

    static void* operator new(std::size_t size) { return GamePools().Allocate(size); }
    static void operator delete(void* block, std::size_t size) noexcept { GamePools().Release(block, size); }
};

} // namespace objectref_detail

class Trackable {
public:
    Trackable() = default;
    // A copy is a different object: it gets its own block when first referenced.
    Trackable(const Trackable&) {}
    Trackable& operator=(const Trackable&) { return *this; }
    virtual ~Trackable() {
        if (block_ == nullptr)
            return;
        block_->alive = false;
        if (block_->holders == 0)
            delete block_;
    }

private:
    template <class T> friend class ObjectRef;
    objectref_detail::LifeBlock* Block() const {
        if (block_ == nullptr)
            block_ = new objectref_detail::LifeBlock();
        return block_;
    }
    mutable objectref_detail::LifeBlock* block_ = nullptr;
};

template <class T> class ObjectRef {
public:
    ObjectRef() = default;
    ObjectRef(std::nullptr_t) {}
    // T must derive from Trackable (directly or through a base).
    ObjectRef(T* object) { Assign(object); }
    ObjectRef(const ObjectRef& other) : block_(other.block_), object_(other.object_) {
        if (block_ != nullptr)
            ++block_->holders;
    }
    ObjectRef(ObjectRef&& other) noexcept
        : block_(std::exchange(other.block_, nullptr)), object_(std::exchange(other.object_, nullptr)) {}
    ObjectRef& operator=(ObjectRef other) noexcept {
        std::swap(block_, other.block_);
        std::swap(object_, other.object_);
        return *this;
    }
    ObjectRef& operator=(T* object) {
        Release();
        Assign(object);
        return *this;
    }
    ~ObjectRef() { Release(); }

    // The object, or null when none was given or it has been deleted since.
    T* Get() const { return block_ != nullptr && block_->alive ? object_ : nullptr; }
    T* operator->() const { return Get(); }
    explicit operator bool() const { return Get() != nullptr; }
    // True when an object was given, whether or not it still exists.
    bool WasSet() const { return block_ != nullptr; }
    void Reset() {
        Release();
        object_ = nullptr;
    }

private:
    void Assign(T* object) {
        if (object == nullptr)
            return;
        const Trackable* t = object;
        block_ = t->Block();
        ++block_->holders;
        object_ = object;
    }
    void Release() {
        if (block_ == nullptr)
            return;
        if (--block_->holders == 0 && !block_->alive)
            delete block_;
        block_ = nullptr;
    }

    objectref_detail::LifeBlock* block_ = nullptr;
    T* object_ = nullptr;
};
