#pragma once
// The graphics device's scene nodes by id: an id is an index, and a new node takes the lowest free
// id. The free ids are kept in a bitmap with a summary word per 64 words above it, level on level,
// so finding the lowest one costs a few word scans however many nodes there are.
#include <cstddef>
#include <cstdint>
#include <vector>

class SceneNode;

class NodeRegistry {
public:
    // The lowest free id, appending an entry when none is free. The id is taken at once (its
    // entry stays null until Set), so two calls never hand out the same id.
    int Allocate();
    // Stores a node under an id (taken or not); a null node frees the id as Release does.
    void Set(int id, SceneNode* node);
    // Empties an entry; its id is free again. Ids outside the registry are ignored.
    void Release(int id);
    // The node of an id; null outside the registry and for an empty entry.
    SceneNode* Get(int id) const;
    std::size_t Size() const { return entries_.size(); }
    // Forgets every entry (the nodes are not deleted).
    void Clear();
    const std::vector<SceneNode*>& Entries() const { return entries_; }

private:
    void MarkFree(std::size_t index);
    void MarkTaken(std::size_t index);
    // Room in the bitmap for `count` entries; new entries are taken.
    void Grow(std::size_t count);

    std::vector<SceneNode*> entries_;
    // levels_[0] has a set bit per free entry; levels_[k] a set bit per non-zero word of
    // levels_[k - 1]; the top level is one word.
    std::vector<std::vector<std::uint64_t>> levels_;
};
