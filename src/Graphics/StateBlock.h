/*
 * Gives a shared device block the reference counting of the other graphics objects; a null block
 * is accepted and turns both calls into no-ops.
 */
#pragma once
// A counted device state block.

#include "Graphics/RefCounted.h"

#include <memory>

namespace plat {
class GlStateBlock;
}

class StateBlock : public RefCounted {
public:
    explicit StateBlock(std::shared_ptr<plat::GlStateBlock> block) : block_(std::move(block)) {}
    void Apply();
    void Capture();

private:
    std::shared_ptr<plat::GlStateBlock> block_;
};
