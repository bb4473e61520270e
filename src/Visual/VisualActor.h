#pragma once
// Something a layer draws on behalf of the game (the weapon layer's actor). The object unregisters
// itself from the layer before it is deleted.
class VisualActor {
public:
    virtual ~VisualActor() = default;
    virtual void DrawActor() = 0;
};
