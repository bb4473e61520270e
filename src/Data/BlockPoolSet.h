#pragma once
// Block pools by size class, for the many small things a game frame makes and drops (game objects,
// the nodes of their lists and maps, their hit shapes): a size up to kLargest bytes comes from the
// pool of its class, a larger one from the heap. What is reserved ahead (at a stage's setup) lets a
// burst of spawns run without the heap growing or pages faulting in during the frame. Main thread
// only, as every game object is.
#include "Data/BlockPool.h"

#include <array>
#include <cstddef>
#include <memory>

class BlockPoolSet {
public:
    static constexpr std::size_t kStep = 16;
    static constexpr std::size_t kLargest = 1024;

    void* Allocate(std::size_t size);
    // `size` is the one the block was allocated with.
    void Release(void* block, std::size_t size) noexcept;
    // At least `count` free blocks of the class of `size` (nothing for a size the heap serves).
    void Reserve(std::size_t size, std::size_t count);
    // Blocks given out now, and the most given out at once, in the class of `size`.
    std::size_t InUse(std::size_t size) const;
    std::size_t MostInUse(std::size_t size) const;

private:
    struct SizeClass {
        std::unique_ptr<BlockPool> pool;
        std::size_t inUse = 0;
        std::size_t mostInUse = 0;
    };
    static std::size_t ClassOf(std::size_t size) { return (size == 0 ? 0 : size - 1) / kStep; }
    BlockPool& PoolOf(std::size_t size);

    std::array<SizeClass, kLargest / kStep> classes_;
};

// The main thread's set. Never destroyed: an object freed during the program's exit still finds it.
BlockPoolSet& GamePools();

// A standard allocator over GamePools, for the containers of game objects.
template <class T> class GamePoolAllocator {
public:
    using value_type = T;
    GamePoolAllocator() noexcept = default;
    template <class U> GamePoolAllocator(const GamePoolAllocator<U>&) noexcept {}
    T* allocate(std::size_t n) { return static_cast<T*>(GamePools().Allocate(n * sizeof(T))); }
    void deallocate(T* p, std::size_t n) noexcept { GamePools().Release(p, n * sizeof(T)); }
    template <class U> bool operator==(const GamePoolAllocator<U>&) const noexcept { return true; }
};
