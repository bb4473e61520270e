/*
 * Forwards each call to the wrapped device block, doing nothing when it is null.
 */
#include "Graphics/StateBlock.h"

#include "Platform/GlStateBlock.h"

void StateBlock::Apply() {
    if (block_)
        block_->Apply();
}

void StateBlock::Capture() {
    if (block_)
        block_->Capture();
}
