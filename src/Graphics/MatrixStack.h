#pragma once
// A current matrix plus a stack of saved copies, for walking a node tree.
// Usable wherever a MatrixRef is expected (the current matrix).

#include "Graphics/MatrixRef.h"

#include <cstddef>
#include <deque>

class MatrixStack : public MatrixRef {
public:
    // Current matrix: identity.
    MatrixStack();
    MatrixStack(const MatrixStack&) = delete;
    MatrixStack& operator=(const MatrixStack&) = delete;
    ~MatrixStack();

    void Push();
    // The caller must have pushed; popping an empty stack asserts.
    void Pop();
    void DropTop();
    void Clear();
    std::size_t Depth() const { return saved_.size(); }

private:
    std::deque<MatrixRef> saved_;
};
