#include "Graphics/MatrixStack.h"

#include <cassert>

MatrixStack::MatrixStack() {
    SetIdentity();
}

// The saved copies go with the deque; Clear would build a fresh one only to drop it.
MatrixStack::~MatrixStack() = default;

void MatrixStack::Push() {
    saved_.emplace_back(static_cast<const MatrixRef&>(*this));
}

void MatrixStack::Pop() {
    assert(!saved_.empty());
    if (saved_.empty())
        return;
    if (saved_.back().HasBlock())
        Set(*saved_.back());
    DropTop();
}

void MatrixStack::DropTop() {
    if (!saved_.empty())
        saved_.pop_back();
}

void MatrixStack::Clear() {
    while (!saved_.empty())
        saved_.pop_back();
    std::deque<MatrixRef>().swap(saved_);
}
