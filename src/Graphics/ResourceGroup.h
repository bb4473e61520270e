#pragma once
// Texture slots owned together; the last Release frees every slot in order.

#include "Graphics/RefCounted.h"
#include "Graphics/TextureRef.h"

#include <vector>

class GraphicsDevice;

class ResourceGroup : public RefCounted {
public:
    // A new empty group holding one reference; its slots belong to `owner`
    // (the program's device when null).
    static ResourceGroup* Create(GraphicsDevice* owner = nullptr) { return new ResourceGroup(owner); }
    void Add(TextureSlot slot) { slots_.push_back(slot); }
    const std::vector<TextureSlot>& Slots() const { return slots_; }

private:
    explicit ResourceGroup(GraphicsDevice* owner) : owner_(owner) {}
    ~ResourceGroup() override;
    GraphicsDevice* owner_;
    std::vector<TextureSlot> slots_;
};
