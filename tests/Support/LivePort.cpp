/*
 * Unpacks an input word into the buttons and stick of port 0.
 */
#include "Support/LivePort.h"

#include "Input/InputManager.h"

void HoldWordOnLivePort(std::uint32_t word) {
    InputPort& live = gInputManager.ports[0];
    // Bit 7 goes to current[0] and bit 0 to current[7].
    for (int b = 0; b < 8; ++b)
        live.current[b] = static_cast<std::uint8_t>((word >> (7 - b)) & 1u);
    // Each axis keeps 12 bits of the word in its upper bits: 0x12345678 gives 0x1230 and 0x4560.
    live.axisX = static_cast<std::int16_t>(static_cast<std::uint16_t>((word >> 16) & 0xFFF0u));
    live.axisY = static_cast<std::int16_t>(static_cast<std::uint16_t>((word >> 4) & 0xFFF0u));
}
