#pragma once
// The player's ship. Only the flag that the frame loop reads exists yet.

class Player {
public:
    // Set by the stage script while a scene holds the player.
    unsigned char weaponSuspended = 0;
};
