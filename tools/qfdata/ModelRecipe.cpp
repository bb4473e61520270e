/*
 * Turns the lines of a model recipe into an LWO2 object in two passes. The first reads statements
 * one line at a time, tracks whether a surface or part block is open, and collects layers,
 * surfaces and parts. The second, Assemble, resolves placements, textures and colour maps, then
 * merges each part's mesh into the point and polygon lists of its layer. Order in the recipe
 * matters: surfaces and parents must be defined before a part names them, and a part joins the
 * latest layer. Entries refer to each other by index, which stays valid while the vectors grow.
 */
#include "ModelRecipe.h"

#include "ModelRecipeShapes.h"
#include "RecipeLineReader.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <numbers>
#include <optional>

namespace {

constexpr int kMaxSegments = 256;
constexpr double kMaxSize = 1e6;
// The surfaces and the vertex maps must use the same name, or a surface would not find its
// colours.
constexpr const char* kColourMap = "Colours";

using Vec3 = std::array<double, 3>;
using Colour = std::array<float, 4>;

// Affine map x -> m x + t.
struct Placement {
    // Rows of the matrix, applied to column vectors. The default is the identity.
    double m[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    Vec3 t{0, 0, 0};

    Vec3 Apply(const Vec3& p) const {
        Vec3 r;
        for (int i = 0; i < 3; ++i)
            r[i] = m[i][0] * p[0] + m[i][1] * p[1] + m[i][2] * p[2] + t[i];
        return r;
    }
    // Gives the map that applies this placement first and outer second. A child at x = 1 under a
    // parent scaled by 2 and placed at x = 10 ends up at 2 * 1 + 10 = 12.
    Placement Then(const Placement& outer) const {
        Placement r;
        for (int i = 0; i < 3; ++i) {
            for (int j = 0; j < 3; ++j)
                r.m[i][j] = outer.m[i][0] * m[0][j] + outer.m[i][1] * m[1][j] + outer.m[i][2] * m[2][j];
            r.t[i] = outer.m[i][0] * t[0] + outer.m[i][1] * t[1] + outer.m[i][2] * t[2] + outer.t[i];
        }
        return r;
    }
    // Only the sign is used: below 0 the placement mirrors, as a scale of -1 1 1 does with a
    // determinant of -1.
    double Determinant() const {
        return m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
               m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
               m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
    }
};

// Builds the map that scales first, then banks, pitches, turns by the heading and moves last. The
// angles come in the order heading, pitch, bank. With heading 90 and no scaling the point 0 0 1
// goes to 1 0 0.
Placement Local(const Vec3& position, const Vec3& degrees, const Vec3& scale) {
    const double k = std::numbers::pi / 180;
    const double ch = std::cos(degrees[0] * k), sh = std::sin(degrees[0] * k);
    const double cp = std::cos(degrees[1] * k), sp = std::sin(degrees[1] * k);
    const double cb = std::cos(degrees[2] * k), sb = std::sin(degrees[2] * k);
    // Heading turns +z towards +x, pitch turns +z towards -y, bank turns +x towards +y.
    const double ry[3][3] = {{ch, 0, sh}, {0, 1, 0}, {-sh, 0, ch}};
    const double rx[3][3] = {{1, 0, 0}, {0, cp, -sp}, {0, sp, cp}};
    const double rz[3][3] = {{cb, -sb, 0}, {sb, cb, 0}, {0, 0, 1}};
    double ryx[3][3], r[3][3];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            ryx[i][j] = ry[i][0] * rx[0][j] + ry[i][1] * rx[1][j] + ry[i][2] * rx[2][j];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            r[i][j] = ryx[i][0] * rz[0][j] + ryx[i][1] * rz[1][j] + ryx[i][2] * rz[2][j];
    Placement p;
    for (int i = 0; i < 3; ++i) {
        // Multiplying the columns by the scale makes it act along the part's own axes, before any
        // rotation.
        for (int j = 0; j < 3; ++j)
            p.m[i][j] = r[i][j] * scale[j];
        p.t[i] = position[i];
    }
    return p;
}

// A surface as read so far. The texture stays a file name until Assemble has given the file a clip
// number. Projection and axis (0 to 2 for x to z) matter only for meshes that bring no texture
// coordinates of their own.
struct SurfaceEntry {
    Lwo2Surface surface;
    std::string texture;
    std::string projection = "planar";
    int axis = 2;
    std::string uvMap = "UV";
    bool used = false;
};

// Colours blend along one of the part's own axes, from its lowest point to its highest, before the
// part is rotated or moved.
struct Gradient {
    int axis = 1;
    Colour from{1, 1, 1, 1}, to{1, 1, 1, 1};
};

// A part with its mesh in local coordinates. The parent is an index into the part list, always
// lower than the part's own, or -1. The layer is a position in the layer list and not the number
// the recipe gives it.
struct PartEntry {
    std::string name;
    int line = 0;
    ModelMesh mesh;
    std::string surface;
    Vec3 position{0, 0, 0}, rotation{0, 0, 0}, scale{1, 1, 1};
    int parent = -1;
    // A plain colour takes precedence when a part has a gradient as well.
    std::optional<Colour> colour;
    std::optional<Gradient> gradient;
    std::vector<std::pair<std::string, float>> weights;
    size_t layer = 0;
    // Kept without the object's scale because children build on it; with the scale included they
    // would be scaled again at each level.
    Placement world;
    // The world placement with the object's scale on top.
    Placement placed;
};

// The part indices are filled in by Assemble in recipe order, which is also the order of their
// points in the layer.
struct LayerEntry {
    Lwo2Layer layer;
    std::vector<size_t> parts;
};

// Error has to leave by an exception here, since no value is returned after it.
int AxisOf(RecipeLineReader& in) {
    const std::string a = in.Word("axis");
    if (a == "x")
        return 0;
    if (a == "y")
        return 1;
    if (a == "z")
        return 2;
    in.Error("axis must be x, y or z: " + a);
}

double Size(RecipeLineReader& in, const char* what) {
    const double v = in.Real(what, 0, kMaxSize);
    // The range passed to Real starts at 0, so 0 itself is turned away here. Written this way
    // round, the test would refuse NaN too.
    if (!(v > 0))
        in.Error(std::string(what) + " must be above 0");
    return v;
}

// Three components from 0 to 1, or four with `withAlpha`; alpha is 1 when not given.
Colour ColourValue(RecipeLineReader& in, bool withAlpha) {
    Colour c{1, 1, 1, 1};
    for (int k = 0; k < (withAlpha ? 4 : 3); ++k)
        c[size_t(k)] = float(in.Real("colour component", 0, 1));
    return c;
}

// Reads the values after the shape word in a fixed order and builds the mesh around them. Limits
// are checked here, so that a mistake is reported with its recipe line.
ModelMesh ReadShape(RecipeLineReader& in) {
    const std::string shape = in.Word("shape");
    if (shape == "box" || shape == "wedge") {
        const double w = Size(in, "width"), h = Size(in, "height"), d = Size(in, "depth");
        in.Finish();
        return shape == "box" ? ModelRecipeShapes::Box(w, h, d) : ModelRecipeShapes::Wedge(w, h, d);
    }
    if (shape == "cylinder") {
        const double r = in.Real("radius", 0, kMaxSize);
        const double length = Size(in, "length");
        const int segments = in.Int("segments", 3, kMaxSegments);
        // Without a top radius both ends are equal. Either radius alone may be 0, which gives a
        // cone.
        const double top = in.AtEnd() ? r : in.Real("top radius", 0, kMaxSize);
        in.Finish();
        if (!(r > 0) && !(top > 0))
            in.Error("a cylinder needs a radius above 0 at one end at least");
        return ModelRecipeShapes::Cylinder(r, top, length, segments);
    }
    if (shape == "sphere") {
        const double r = Size(in, "radius");
        const int segments = in.Int("segments", 3, kMaxSegments);
        const int rings = in.Int("rings", 2, kMaxSegments);
        in.Finish();
        return ModelRecipeShapes::Sphere(r, segments, rings);
    }
    if (shape == "extrude") {
        const double depth = Size(in, "depth");
        // Checked before reading, so an odd count gets this message and not one about an absent y.
        if (in.Remaining() % 2 != 0)
            in.Error("the outline needs pairs of coordinates");
        std::vector<std::array<double, 2>> outline;
        while (!in.AtEnd()) {
            const double x = in.Real("x", -kMaxSize, kMaxSize);
            const double y = in.Real("y", -kMaxSize, kMaxSize);
            outline.push_back({x, y});
        }
        if (outline.size() < 3)
            in.Error("the outline needs 3 points at least");
        // An LWO2 polygon stores its vertex count in 10 bits, so a face with more corners could
        // not be written.
        if (outline.size() > 1023)
            in.Error("the outline may have 1,023 points at most");
        // Sums twice the signed area: the unit square 0 0, 1 0, 1 1, 0 1 gives 0 + 1 + 1 + 0 = 2.
        // The sign tells the winding, and either is accepted, hence the absolute value below.
        double area = 0;
        for (size_t i = 0; i < outline.size(); ++i) {
            const auto& p = outline[i];
            const auto& q = outline[(i + 1) % outline.size()];
            area += p[0] * q[1] - q[0] * p[1];
        }
        if (std::fabs(area) < 1e-12)
            in.Error("the outline encloses no area");
        return ModelRecipeShapes::Extrude(outline, depth);
    }
    if (shape == "city") {
        CitySpec spec;
        spec.width = Size(in, "width");
        spec.depth = Size(in, "depth");
        spec.block = Size(in, "block");
        spec.street = in.Real("street", 0, kMaxSize);
        spec.low = Size(in, "lowest height");
        // The lowest height serves as the lower limit, so the range can't be upside down.
        spec.high = in.Real("highest height", spec.low, kMaxSize);
        spec.seed = uint32_t(in.Int("seed", 0, 1 << 30));
        // The piece is optional, but anything after the seed must begin with it. In "city 100 100
        // 20 5 10 40 7 roofs 3 from 2", 7 is the seed, 3 the storey and 2 the first row.
        if (!in.AtEnd()) {
            const std::string piece = in.Word("piece");
            if (piece == "walls")
                spec.piece = CitySpec::Piece::Walls;
            else if (piece == "roofs")
                spec.piece = CitySpec::Piece::Roofs;
            else if (piece == "lamps")
                spec.piece = CitySpec::Piece::Lamps;
            else
                in.Error("the piece of a city is walls, roofs or lamps: " + piece);
        }
        const auto option = [](const std::string& w) { return w == "from" || w == "without"; };
        // The storey has no keyword, so it is recognised by the next word not being an option.
        if (!in.AtEnd() && !option(in.Peek()))
            spec.storey = Size(in, "storey");
        while (!in.AtEnd()) {
            const std::string word = in.Word("city option");
            if (word == "from") {
                spec.fromRow = in.Int("first row", 0, 100000);
            } else if (word == "without") {
                const std::string side = in.Word("side");
                if (side != "+z")
                    in.Error("a city leaves out the walls facing +z only: " + side);
                spec.withoutPlusZ = true;
            } else {
                in.Error("unknown city option \"" + word + "\" (from, without)");
            }
        }
        in.Finish();
        if (spec.width < spec.block || spec.depth < spec.block)
            in.Error("a city is at least one block wide and deep");
        // An estimate of the block count, made before the mesh is built. A 100 by 100 city with
        // blocks of 20 and streets of 5 counts 4 * 4 = 16. Doubles keep the product from
        // overflowing.
        if ((spec.width / (spec.block + spec.street)) * (spec.depth / (spec.block + spec.street)) > 100000)
            in.Error("a city holds at most 100,000 blocks");
        ModelMesh mesh = ModelRecipeShapes::City(spec);
        // AddPart reads the first point to start its bounds, so a mesh without points must not get
        // through.
        if (mesh.points.empty())
            in.Error("the city has no building of this piece");
        return mesh;
    }
    in.Error("unknown shape \"" + shape + "\" (box, wedge, cylinder, sphere, extrude, city)");
}

std::string CheckedName(RecipeLineReader& in, const char* what) {
    std::string name = in.Word(what);
    if (name.size() > 255)
        in.Error(std::string(what) + " longer than 255 bytes");
    return name;
}

// Holds the state of one recipe. Nothing resets it between runs, so each recipe needs a new
// Builder.
class Builder {
public:
    Lwo2Object Run(const std::vector<std::string>& lines) {
        for (size_t i = 0; i < lines.size(); ++i) {
            RecipeLineReader in(lines[i], int(i + 1));
            if (in.Empty())
                continue;
            Statement(in);
        }
        // A block left open is noticed only after the last line, so the message gives the line
        // where it began.
        if (block_ == Block::Surface)
            throw RecipeError{"line " + std::to_string(blockLine_) + ": surface block has no end"};
        if (block_ == Block::Part)
            throw RecipeError{"line " + std::to_string(blockLine_) + ": part block has no end"};
        if (parts_.empty())
            throw RecipeError{"the recipe has no part"};
        return Assemble();
    }

private:
    enum class Block { None, Surface, Part };

    // An open block gets every statement until its "end". The same word can therefore differ by
    // place: "scale" sizes the whole object outside a block and one part inside a part block, and
    // "surface" opens a definition or picks one.
    void Statement(RecipeLineReader& in) {
        const std::string word = in.Word("statement");
        if (block_ == Block::Surface)
            return SurfaceStatement(in, word);
        if (block_ == Block::Part)
            return PartStatement(in, word);
        if (word == "layer")
            return LayerStatement(in);
        if (word == "surface") {
            SurfaceEntry s;
            s.surface.name = CheckedName(in, "surface name");
            in.Finish();
            if (surfaceIndex_.count(s.surface.name))
                in.Error("surface \"" + s.surface.name + "\" is defined twice");
            // The size before the push is the index the new surface will have; the two lines must
            // stay in this order.
            surfaceIndex_[s.surface.name] = surfaces_.size();
            surfaces_.push_back(s);
            Open(Block::Surface, in);
            return;
        }
        if (word == "part") {
            PartEntry p;
            p.name = CheckedName(in, "part name");
            p.line = in.Number();
            if (partIndex_.count(p.name))
                in.Error("part \"" + p.name + "\" is defined twice");
            p.mesh = ReadShape(in);
            // A part ahead of any layer statement opens layer 1 without a name. A later "layer 1"
            // is then refused as a second definition.
            if (layers_.empty())
                AddLayer(1, "", in);
            p.layer = layers_.size() - 1;
            // Registered before its block is read, so the parent check must rule out the part
            // itself.
            partIndex_[p.name] = parts_.size();
            parts_.push_back(p);
            Open(Block::Part, in);
            return;
        }
        if (word == "scale") {
            if (scaled_)
                in.Error("the object is scaled once");
            scaled_ = true;
            // A negative scale is allowed and mirrors the object; AddPart then turns the polygons
            // round.
            objectScale_ = in.Real("scale", -kMaxSize, kMaxSize);
            if (std::fabs(objectScale_) < 1e-9)
                in.Error("a scale of 0 flattens the object");
            in.Finish();
            return;
        }
        in.Error("unknown statement \"" + word + "\" (layer, surface, part, scale)");
    }

    void Open(Block b, const RecipeLineReader& in) {
        block_ = b;
        blockLine_ = in.Number();
    }

    // A recipe numbers layers from 1, as a scene's LoadObjectLayer does; the file numbers them from 0.
    void AddLayer(int number, const std::string& name, const RecipeLineReader& in) {
        // Stored numbers are one lower than the recipe's: layer 3 is held as 2, so 1 is added to
        // compare.
        for (const auto& l : layers_)
            if (l.layer.number + 1 == number)
                in.Error("layer " + std::to_string(number) + " is defined twice");
        LayerEntry l;
        l.layer.number = uint16_t(number - 1);
        l.layer.name = name;
        layers_.push_back(l);
    }

    void LayerStatement(RecipeLineReader& in) {
        const int number = in.Int("layer number", 1, 65535);
        std::string name;
        if (!in.AtEnd()) {
            name = CheckedName(in, "layer name");
            // The name is optional only when nothing follows it. "layer 2 parent 1" would
            // otherwise make a layer called "parent".
            if (name == "parent" || name == "pivot")
                in.Error("the layer name comes before " + name);
        }
        AddLayer(number, name, in);
        Lwo2Layer& l = layers_.back().layer;
        while (!in.AtEnd()) {
            const std::string option = in.Word("layer option");
            if (option == "parent") {
                // Converted to the file's numbering from 0, like the layer's own number.
                l.parent = in.Int("parent layer number", 1, 65535) - 1;
            } else if (option == "pivot") {
                for (int k = 0; k < 3; ++k)
                    l.pivot[size_t(k)] = float(in.Real("pivot", -kMaxSize, kMaxSize));
            } else {
                in.Error("unknown layer option \"" + option + "\" (parent, pivot)");
            }
        }
    }

    // Changes the surface opened last, which stays the last in the list until "end" closes its
    // block.
    void SurfaceStatement(RecipeLineReader& in, const std::string& word) {
        SurfaceEntry& s = surfaces_.back();
        Lwo2Surface& f = s.surface;
        if (word == "end") {
            in.Finish();
            block_ = Block::None;
            return;
        }
        if (word == "colour" || word == "color") {
            const Colour c = ColourValue(in, false);
            f.colour = {c[0], c[1], c[2]};
        } else if (word == "diffuse") {
            f.diffuse = float(in.Real("diffuse", 0, 1));
        } else if (word == "luminosity") {
            f.luminosity = float(in.Real("luminosity", 0, 1));
        } else if (word == "specular") {
            f.specular = float(in.Real("specular", 0, 1));
        } else if (word == "transparency") {
            f.transparency = float(in.Real("transparency", 0, 1));
        } else if (word == "smoothing") {
            // The recipe gives degrees and the surface holds radians: 90 becomes about 1.571.
            f.smoothing = float(in.Real("smoothing angle", 0, 180) * std::numbers::pi / 180);
        } else if (word == "sides") {
            const int sides = in.Int("sides", 1, 2);
            // LWO2 marks a front-only surface with 1 and a double-sided one with 3.
            f.sidedness = sides == 2 ? 3 : 1;
        } else if (word == "texture") {
            std::string file = in.Word("texture file");
            // Done before the path checks, so that a leading backslash is caught by the test for a
            // leading slash.
            std::replace(file.begin(), file.end(), '\\', '/');
            if (file.size() > 255)
                in.Error("texture file name longer than 255 bytes");
            // Any ".." is refused, even within a file name such as "a..b".
            if (file.front() == '/' || file.find(':') != std::string::npos ||
                file.find("..") != std::string::npos)
                in.Error("the texture file must be a path inside the object's folder: " + file);
            s.texture = file;
            // The options may come in any order, as in "y cylindrical uvmap Body"; a repeated one
            // replaces the earlier choice.
            while (!in.AtEnd()) {
                const std::string option = in.Word("texture option");
                if (option == "planar" || option == "cylindrical" || option == "spherical")
                    s.projection = option;
                else if (option == "x" || option == "y" || option == "z")
                    s.axis = option[0] - 'x';
                else if (option == "uvmap")
                    s.uvMap = CheckedName(in, "UV map name");
                else
                    in.Error("unknown texture option \"" + option + "\"");
            }
        } else {
            in.Error("unknown surface statement \"" + word + "\"");
        }
        in.Finish();
    }

    void PartStatement(RecipeLineReader& in, const std::string& word) {
        PartEntry& p = parts_.back();
        if (word == "end") {
            in.Finish();
            block_ = Block::None;
            return;
        }
        if (word == "surface") {
            p.surface = in.Word("surface name");
            if (!surfaceIndex_.count(p.surface))
                in.Error("surface \"" + p.surface + "\" is not defined (define surfaces before the parts)");
        } else if (word == "position") {
            for (auto& v : p.position)
                v = in.Real("position", -kMaxSize, kMaxSize);
        } else if (word == "rotation") {
            for (auto& v : p.rotation)
                v = in.Real("angle", -3600, 3600);
        } else if (word == "scale") {
            p.scale[0] = in.Real("scale", -kMaxSize, kMaxSize);
            // A single value scales all three axes alike; otherwise all three have to be given.
            if (in.AtEnd()) {
                p.scale[1] = p.scale[2] = p.scale[0];
            } else {
                p.scale[1] = in.Real("scale", -kMaxSize, kMaxSize);
                p.scale[2] = in.Real("scale", -kMaxSize, kMaxSize);
            }
            for (double v : p.scale)
                if (std::fabs(v) < 1e-9)
                    in.Error("a scale of 0 flattens the part");
        } else if (word == "parent") {
            const std::string parent = in.Word("parent part");
            auto it = partIndex_.find(parent);
            // The part being read is already in the index as the last entry, so the second test
            // catches a part naming itself. Parents therefore come before their children, which
            // Assemble needs.
            if (it == partIndex_.end() || it->second + 1 == parts_.size())
                in.Error("parent \"" + parent + "\" is not a part defined before this one");
            p.parent = int(it->second);
        } else if (word == "colour" || word == "color") {
            // The number of values decides: "colour 1 0 0 0.5" has an alpha, "colour 1 0 0" has
            // none and gets 1.
            const bool alpha = in.Remaining() == 4;
            p.colour = ColourValue(in, alpha);
            // One part with alpha switches the colour maps of the whole object to four components.
            alpha_ = alpha_ || alpha;
        } else if (word == "gradient") {
            Gradient g;
            g.axis = AxisOf(in);
            // Eight values mean two colours with alpha; both ends must have it or neither.
            const bool alpha = in.Remaining() == 8;
            g.from = ColourValue(in, alpha);
            g.to = ColourValue(in, alpha);
            p.gradient = g;
            alpha_ = alpha_ || alpha;
        } else if (word == "weight") {
            const std::string map = CheckedName(in, "weight map name");
            const float value = in.AtEnd() ? 1.0f : float(in.Real("weight", -kMaxSize, kMaxSize));
            p.weights.push_back({map, value});
        } else {
            in.Error("unknown part statement \"" + word + "\"");
        }
        in.Finish();
    }

    // Adds `value` for `point` to the layer's map of that type and name.
    static void MapValue(Lwo2Layer& l, const std::string& type, const std::string& name, int dimension,
                         uint32_t point, const float* value) {
        // Maps are made on first use and list only the points that were given a value, so parts
        // without colour or weights add nothing to them.
        auto it = std::find_if(l.vmaps.begin(), l.vmaps.end(),
                               [&](const Lwo2VertexMap& m) { return m.type == type && m.name == name; });
        if (it == l.vmaps.end()) {
            Lwo2VertexMap m;
            m.type = type;
            m.name = name;
            m.dimension = dimension;
            l.vmaps.push_back(m);
            // The push may move the maps in memory, so the iterator is taken again.
            it = l.vmaps.end() - 1;
        }
        // The two lists run in step: each point has as many values as the map has dimensions, two
        // for a texture map.
        it->points.push_back(point);
        it->values.insert(it->values.end(), value, value + dimension);
    }

    // Projects a point in the part's own coordinates, with lo and hi as the corners of its
    // bounding box. For a planar z projection of a box from -1 to 1, the corner x = 1, y = 1 gives
    // u = 1 and v = 1 - 1 = 0, so v grows downwards.
    static std::array<float, 2> Uv(const SurfaceEntry& s, const Vec3& p, const Vec3& lo, const Vec3& hi) {
        // A flat part has no extent along one axis; dividing by 1 instead puts its points at 0.
        auto span = [&](int k) {
            return hi[size_t(k)] - lo[size_t(k)] > 1e-12 ? hi[size_t(k)] - lo[size_t(k)] : 1.0;
        };
        auto unit = [&](int k) { return (p[size_t(k)] - lo[size_t(k)]) / span(k); };
        // The two axes across the projection axis: x -> (z, y), y -> (x, z), z -> (x, y).
        const int a = s.axis == 0 ? 2 : 0, b = s.axis == 1 ? 2 : 1;
        if (s.projection == "planar")
            return {float(unit(a)), float(1 - unit(b))};
        Vec3 c;
        for (int k = 0; k < 3; ++k)
            c[size_t(k)] = p[size_t(k)] - (lo[size_t(k)] + hi[size_t(k)]) / 2;
        // The angle is mapped from -pi..pi to 0..1. Around y, a point towards +z gets 0.5 and one
        // towards +x gets 0.25 + 0.5 = 0.75.
        const double around = std::atan2(c[size_t(a)], c[size_t(b)]) / (2 * std::numbers::pi) + 0.5;
        if (s.projection == "cylindrical")
            return {float(around), float(1 - unit(s.axis))};
        const double r = std::sqrt(c[0] * c[0] + c[1] * c[1] + c[2] * c[2]);
        // The angle from the positive end of the axis, 0 there and 1 at the opposite end; the
        // centre has no direction and gets 0.5. The clamp keeps a ratio rounded past 1 from
        // turning acos into NaN.
        const double v =
            r > 1e-12 ? std::acos(std::clamp(c[size_t(s.axis)] / r, -1.0, 1.0)) / std::numbers::pi : 0.5;
        return {float(around), float(v)};
    }

    // Runs once after all lines are read, as the colour type depends on every part. Surfaces are
    // completed before they are copied out, and placements are worked out before any points are.
    Lwo2Object Assemble() {
        Lwo2Object out;
        // Surfaces in definition order; a part without one gets "Default".
        for (auto& p : parts_) {
            if (p.surface.empty()) {
                // A surface the recipe itself calls "Default" is used; otherwise one is made for
                // the first part that needs it.
                if (!surfaceIndex_.count("Default")) {
                    SurfaceEntry s;
                    s.surface.name = "Default";
                    surfaceIndex_["Default"] = surfaces_.size();
                    surfaces_.push_back(s);
                }
                p.surface = "Default";
            }
        }
        std::map<std::string, uint32_t> clips;
        for (auto& s : surfaces_) {
            // Tags follow the order of the surface list, so a surface's index is also the tag its
            // polygons carry.
            out.tags.push_back(s.surface.name);
            if (!s.texture.empty()) {
                // Surfaces with the same texture file share one clip. Clip numbers start at 1.
                auto it = clips.find(s.texture);
                if (it == clips.end()) {
                    const uint32_t index = uint32_t(out.clips.size() + 1);
                    out.clips.push_back({index, s.texture});
                    it = clips.emplace(s.texture, index).first;
                }
                s.surface.texture = Lwo2Texture{it->second, s.uvMap};
            }
        }
        // LWO2 identifiers have four characters, hence the blank after "RGB". AddPart must use the
        // same type for its maps.
        const std::string colourType = alpha_ ? "RGBA" : "RGB ";
        for (auto& p : parts_) {
            if (p.colour || p.gradient) {
                // Colouring one part sets the map on its surface, and so for other parts with that
                // surface.
                Lwo2Surface& f = surfaces_[surfaceIndex_[p.surface]].surface;
                f.vertexColourType = colourType;
                f.vertexColourMap = kColourMap;
            }
        }
        for (const auto& s : surfaces_)
            out.surfaces.push_back(s.surface);

        for (size_t i = 0; i < parts_.size(); ++i) {
            PartEntry& p = parts_[i];
            // The parent's world placement is already final here, because parents have lower
            // indices. Adding it once is enough to include all its ancestors.
            p.world = Local(p.position, p.rotation, p.scale);
            if (p.parent >= 0)
                p.world = p.world.Then(parts_[size_t(p.parent)].world);
            layers_[p.layer].parts.push_back(i);
        }
        // The object's scale comes after every part's own placement; parents are placed before
        // their children, so a part's world placement is scaled once.
        const Placement object = Local({0, 0, 0}, {0, 0, 0}, {objectScale_, objectScale_, objectScale_});
        for (auto& p : parts_)
            p.placed = p.world.Then(object);
        // Pivots belong to the layer and not to a part, so they need the object's scale applied
        // separately.
        for (auto& l : layers_)
            for (auto& v : l.layer.pivot)
                v = float(v * objectScale_);
        for (auto& ls : layers_) {
            Lwo2Layer& l = ls.layer;
            for (size_t index : ls.parts)
                AddPart(l, parts_[index]);
            out.layers.push_back(l);
        }
        return out;
    }

    // Appends one part to its layer: points with their map values first, then the polygons that
    // refer to them.
    void AddPart(Lwo2Layer& l, const PartEntry& p) {
        // The mesh numbers its points from 0, the layer across all its parts. After a part with 8
        // points, point 2 of the next one becomes 10.
        const uint32_t base = uint32_t(l.points.size());
        const SurfaceEntry& s = surfaces_[surfaceIndex_.at(p.surface)];
        // The bounds are taken before placement, so gradients and projected textures turn and move
        // with the part.
        Vec3 lo = p.mesh.points.front(), hi = lo;
        for (const auto& q : p.mesh.points)
            for (size_t k = 0; k < 3; ++k) {
                lo[k] = std::min(lo[k], q[k]);
                hi[k] = std::max(hi[k], q[k]);
            }
        const int dimension = alpha_ ? 4 : 3;
        for (size_t i = 0; i < p.mesh.points.size(); ++i) {
            const Vec3& local = p.mesh.points[i];
            const Vec3 w = p.placed.Apply(local);
            l.points.push_back({float(w[0]), float(w[1]), float(w[2])});
            const uint32_t point = base + uint32_t(i);
            if (p.colour || p.gradient) {
                Colour c{1, 1, 1, 1};
                if (p.colour) {
                    c = *p.colour;
                } else {
                    const size_t k = size_t(p.gradient->axis);
                    // Halfway up, a gradient from 0 to 1 gives 0.5. A part that is flat along the
                    // axis takes the first colour throughout.
                    const double t = hi[k] - lo[k] > 1e-12 ? (local[k] - lo[k]) / (hi[k] - lo[k]) : 0;
                    for (size_t n = 0; n < 4; ++n)
                        c[n] = float(p.gradient->from[n] + (p.gradient->to[n] - p.gradient->from[n]) * t);
                }
                // Without alpha the dimension is 3 and the fourth component is left out.
                MapValue(l, alpha_ ? "RGBA" : "RGB ", kColourMap, dimension, point, c.data());
            }
            if (!s.texture.empty()) {
                // Coordinates that came with the mesh, one pair for each point, go before the
                // surface's projection.
                const auto uv = p.mesh.uvs.empty() ? Uv(s, local, lo, hi) : p.mesh.uvs[i];
                MapValue(l, "TXUV", s.uvMap, 2, point, uv.data());
            }
            for (const auto& [map, value] : p.weights)
                MapValue(l, "WGHT", map, 1, point, &value);
        }
        // Tests the full placement, so two mirrorings, say one of the part and one of the object,
        // cancel out and leave the winding alone.
        const bool mirrored = p.placed.Determinant() < 0;
        const uint16_t tag = uint16_t(surfaceIndex_.at(p.surface));
        for (const auto& polygon : p.mesh.polygons) {
            Lwo2Polygon out;
            out.surfaceTag = tag;
            for (uint32_t i : polygon)
                out.points.push_back(base + i);
            // Mirroring would turn the faces inside out. Reversing all but the first corner, 0 1 2
            // 3 to 0 3 2 1, restores their side and keeps the starting corner.
            if (mirrored)
                std::reverse(out.points.begin() + 1, out.points.end());
            l.polygons.push_back(out);
        }
    }

    std::vector<LayerEntry> layers_;
    std::vector<SurfaceEntry> surfaces_;
    // Maps names to positions in the surface list. Assemble may still add "Default" to both, so
    // they must grow together.
    std::map<std::string, size_t> surfaceIndex_;
    std::vector<PartEntry> parts_;
    std::map<std::string, size_t> partIndex_;
    Block block_ = Block::None;
    int blockLine_ = 0;
    // Final only when the whole recipe is read, so it is used in Assemble and AddPart and not
    // while parsing.
    bool alpha_ = false;
    double objectScale_ = 1;
    bool scaled_ = false;
};

} // namespace

// A new Builder for each call keeps recipes from sharing layers, names or scale. Errors leave as
// exceptions, so an object is returned only for a complete recipe.
Lwo2Object ModelRecipe::Build(const std::vector<std::string>& lines) {
    return Builder().Run(lines);
}
