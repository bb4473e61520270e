#pragma once
// Constructor record of every scene node.

#include <string>

struct NodeDesc {
    NodeDesc() = default;
    explicit NodeDesc(int nodeId) : id(nodeId) {}

    int id = -1;
    std::string name;
    bool visible = true;
    // Mesh nodes only: draw through the platform mesh object; belong to the lit pass.
    bool useMeshBuffer = false;
    bool lighting = false;
};
