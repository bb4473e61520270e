#pragma once
// A plain game object whose inner state the tests may read and set.
#include "Game/Character/Character.h"

class CharacterProbe : public Character {
public:
    using Character::curve_;
    using Character::partCache_;
    using Character::plainKeys_;
    using Character::slopeKeys_;
    using CharacterState::animationTime;
    using CharacterState::flashIntensity;
    using CharacterState::frame;
    using CharacterState::moved;
    using CharacterState::nodeId;
};
