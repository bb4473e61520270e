/*
 * Hands out node ids and stores the node pointers behind them, with a tree of 64-bit words that
 * tells which entries are free. Allocate descends the tree to the lowest free entry, while
 * MarkFree and MarkTaken climb it from the bottom to keep the summaries true. Grow has to follow a
 * lengthening of entries_ and come before a new index is marked, because marking indexes the words
 * without a range check.
 */
#include "Graphics/NodeRegistry.h"

#include <bit>

namespace {

constexpr std::size_t kBits = 64;

constexpr std::uint64_t Bit(std::size_t index) {
    return std::uint64_t{1} << (index % kBits);
}

} // namespace

int NodeRegistry::Allocate() {
    if (!levels_.empty() && levels_.back()[0] != 0) {
        // From the top word down, each level's lowest set bit names the word below that holds
        // the lowest free entry.
        std::size_t index = 0;
        // With two levels, a top word whose lowest set bit is 2 leads to word 2 below; if bit 5 is
        // lowest there, the index is 2 * 64 + 5 = 133.
        for (std::size_t level = levels_.size(); level-- > 0;)
            index = index * kBits + static_cast<std::size_t>(std::countr_zero(levels_[level][index]));
        MarkTaken(index);
        return static_cast<int>(index);
    }
    entries_.push_back(nullptr);
    // Grow adds zero bits, which mean taken, so the appended entry is reserved without a
    // MarkTaken.
    Grow(entries_.size());
    return static_cast<int>(entries_.size() - 1);
}

void NodeRegistry::Set(int id, SceneNode* node) {
    if (id < 0)
        return;
    const auto index = static_cast<std::size_t>(id);
    if (index >= entries_.size()) {
        const std::size_t oldSize = entries_.size();
        entries_.resize(index + 1, nullptr);
        Grow(entries_.size());
        // Entries skipped over are empty, so free.
        for (std::size_t i = oldSize; i < index; ++i)
            MarkFree(i);
    }
    entries_[index] = node;
    if (node == nullptr)
        MarkFree(index);
    else
        MarkTaken(index);
}

void NodeRegistry::Release(int id) {
    if (id < 0 || static_cast<std::size_t>(id) >= entries_.size())
        return;
    entries_[static_cast<std::size_t>(id)] = nullptr;
    MarkFree(static_cast<std::size_t>(id));
}

SceneNode* NodeRegistry::Get(int id) const {
    if (id < 0 || static_cast<std::size_t>(id) >= entries_.size())
        return nullptr;
    return entries_[static_cast<std::size_t>(id)];
}

void NodeRegistry::Clear() {
    entries_.clear();
    levels_.clear();
}

void NodeRegistry::MarkFree(std::size_t index) {
    for (std::vector<std::uint64_t>& level : levels_) {
        std::uint64_t& word = level[index / kBits];
        const bool wasEmpty = word == 0;
        word |= Bit(index);
        // A word that had a free entry is already marked in the level above.
        if (!wasEmpty)
            return;
        index /= kBits;
    }
}

void NodeRegistry::MarkTaken(std::size_t index) {
    for (std::vector<std::uint64_t>& level : levels_) {
        std::uint64_t& word = level[index / kBits];
        word &= ~Bit(index);
        // The summary bit above may be cleared only once the whole word has no free entry left.
        if (word != 0)
            return;
        index /= kBits;
    }
}

// Works upward until a level fits in one word: 65 entries need two words at level 0 and one
// summary word at level 1.
void NodeRegistry::Grow(std::size_t count) {
    std::size_t words = (count + kBits - 1) / kBits;
    for (std::size_t level = 0;; ++level) {
        if (level == levels_.size()) {
            levels_.emplace_back(words, 0);
            // A new top level summarises the one below it.
            if (level > 0) {
                // This reference is taken after emplace_back, which can move the level vectors and
                // would leave an earlier one dangling.
                const std::vector<std::uint64_t>& below = levels_[level - 1];
                for (std::size_t w = 0; w < below.size(); ++w)
                    if (below[w] != 0)
                        levels_[level][w / kBits] |= Bit(w);
            }
        } else if (levels_[level].size() < words) {
            levels_[level].resize(words, 0);
        }
        if (words == 1)
            return;
        words = (words + kBits - 1) / kBits;
    }
}
