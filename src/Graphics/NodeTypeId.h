/*
 * Defines a 16-byte id with byte-wise equality, the constant ids of the node classes and the two
 * result codes of a type query.
 */
#pragma once
// 16-byte run-time type ids of the scene-node classes, in GUID layout.

#include "Data/CComResult.h"

#include <cstdint>
#include <cstring>

struct NodeTypeId {
    uint32_t data1;
    uint16_t data2;
    uint16_t data3;
    uint8_t data4[8];
};

// The fields fill 4 + 2 + 2 + 8 = 16 bytes with no padding, so memcmp sees only id bytes; a field
// that brought in padding would break this.
inline bool operator==(const NodeTypeId& a, const NodeTypeId& b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// The failure code has the top bit set, the severity bit of an HRESULT.
inline constexpr HRESULT kNodeQueryOk = 0;
inline constexpr HRESULT kNodeQueryFail = static_cast<HRESULT>(0x80004005u);

inline constexpr NodeTypeId kSceneNodeTypeId = {
    0x549CE1AB, 0x5E87, 0x4BE3, {0xB5, 0xA5, 0x1C, 0xC5, 0x87, 0xED, 0x37, 0x38}};
inline constexpr NodeTypeId kCameraNodeTypeId = {
    0xF87E5779, 0x19E3, 0x42FB, {0x87, 0x9D, 0x25, 0x5E, 0xE8, 0x02, 0xA5, 0x68}};
inline constexpr NodeTypeId kSceneCameraTypeId = {
    0xE9651BFC, 0xF2E7, 0x4EF3, {0x84, 0x60, 0xBD, 0x63, 0x4E, 0x1D, 0x47, 0x4D}};
inline constexpr NodeTypeId kMeshNodeTypeId = {
    0xDCD547C4, 0xC82B, 0x4F47, {0x81, 0x8A, 0xF6, 0x68, 0x25, 0x1B, 0x84, 0x31}};
inline constexpr NodeTypeId kLwObjectNodeTypeId = {
    0xD5EDD936, 0x5B25, 0x4C37, {0x90, 0xA2, 0x33, 0x6A, 0xC1, 0x18, 0x04, 0x94}};
