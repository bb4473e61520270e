#pragma once
// Turns one LightWave object file into a SceneObject for a scene instance:
// reads the file, gives every polygon corner its attributes and bone
// weights, and shares equal corners within a surface.

#include "Graphics/SceneObject.h"

#include <map>
#include <string>
#include <vector>

struct LwObjectDatabase;
struct LwPolygon;
struct LwVertexMap;

// What the mesh building needs of one bone that the object owns.
struct SceneObjectBone {
    int id = 0; // bone item id
    bool active = false;
    std::string weightMapName; // the bone's own; may be empty
    std::string itemName;      // the bone item's name, used when the map name is empty
    float segmentStart[3] = {0, 0, 0};
    float segmentEnd[3] = {0, 0, 0};
    int falloff = -1;
};

class SceneObjectBuilder {
public:
    enum WeightMode { kNoWeights = 0, kMapWeights = 1, kDistanceWeights = 2 };
    enum PartKind { kPointPart = 1, kLinePart = 2, kTrianglePart = 3 };

    // `bones` are the bones the object owns, by ascending id.
    SceneObjectBuilder(LwObjectDatabase* object, std::vector<SceneObjectBone> bones);

    // Reads layer `layer` (a scene's 1-based number; 0 for the first) of the
    // object at `path` (archive form, '\' separated) into `out`, named
    // `fileName`; false when the file or the layer cannot be loaded (`out` is
    // then left alone).
    static bool Load(const std::string& path, const std::string& fileName,
                     const std::vector<SceneObjectBone>& bones, SceneObject& out, int layer = 0);

    // Fills `out` from the object given to the constructor.
    void Build(SceneObject& out);

    // The vertex of corner `corner` of polygon `polygon`.
    SceneVertex MakeVertex(const LwPolygon& polygon, int corner) const;
    WeightMode GetWeightMode() const { return mode_; }
    // Active bones whose weight map the object has, by bone id.
    std::map<int, LwVertexMap*> FindWeightMaps() const;
    std::map<int, double> MapWeights(int point) const;
    std::map<int, double> DistanceWeights(const float position[3]) const;
    // Shares of the sum; shares of 0.001 or less are dropped, as are all
    // weights when the sum is not above double epsilon.
    static std::vector<SkinWeight> NormaliseWeights(const std::map<int, double>& raw);

    // Fills `part` with the primitives of each surface (polygon indices, by
    // ascending surface index) of `kind` corners each.
    void BuildPart(SceneMeshPart& part, const std::map<int, std::vector<int>>& primitives, int kind) const;

    static double PointSegmentDistance(const double p[3], const double a[3], const double b[3]);
    static double InversePowerFalloff(double x, int n);

private:
    LwObjectDatabase* object_;
    std::vector<SceneObjectBone> bones_;
    std::map<int, LwVertexMap*> weightMaps_;
    WeightMode mode_ = kNoWeights;
};
