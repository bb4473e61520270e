/*
 * Turns the lines of a scene recipe into an LwsScene. Builder goes through them in order:
 * Statement handles the scene-wide words and those that add an item, and passes the rest to
 * ItemStatement, which changes the item added last. The order of statements therefore matters,
 * except for parents: their names wait in pending_ until the last line is read, so an item may
 * name one that comes later. scene_.items and pending_ share their indices, and handles_ maps a
 * handle to such an index. A bad line throws RecipeError and no scene is returned.
 */
#include "SceneRecipe.h"

#include "RecipeLineReader.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <numbers>

namespace {

constexpr double kMaxValue = 1e6;
constexpr double kMaxTime = 3600;
// Channel angles are written in degrees and kept in radians: 90 becomes about 1.5708.
constexpr double kRadians = std::numbers::pi / 180;

// A name's place here is its index in an item's channels: 0 to 2 position, 3 to 5 rotation, 6 to 8
// scale. IsAngle and the calls of Constant rely on this order.
const char* const kChannels[9] = {"x", "y", "z", "h", "p", "b", "sx", "sy", "sz"};
// The index of a name is the number stored in a channel's pre and post, so reordering the table
// changes the scenes built.
const char* const kBehaviours[6] = {"reset", "constant", "repeat", "oscillate", "offset", "linear"};

bool IsAngle(int channel) {
    return channel >= 3 && channel <= 5;
}

// The caller has already taken the word, which lets the behaviour statement test for "all" first.
int ChannelOf(RecipeLineReader& in, const std::string& word) {
    for (int c = 0; c < 9; ++c)
        if (word == kChannels[c])
            return c;
    in.Error("unknown channel \"" + word + "\" (x y z h p b sx sy sz)");
}

int BehaviourOf(RecipeLineReader& in) {
    const std::string word = in.Word("behaviour");
    for (int b = 0; b < 6; ++b)
        if (word == kBehaviours[b])
            return b;
    in.Error("unknown behaviour \"" + word + "\" (reset constant repeat oscillate offset linear)");
}

// A name is one word of the line, so it holds no blank and is never empty. RelativePath relies on
// that when it looks at the first character, and ResolveParents when it takes an empty parent as
// none given.
std::string Name(RecipeLineReader& in, const char* what) {
    const std::string name = in.Word(what);
    if (name.size() > 255)
        in.Error(std::string(what) + " longer than 255 bytes");
    if (name.find_first_of("\"{}") != std::string::npos)
        in.Error(std::string(what) + " may not hold quotes or braces");
    return name;
}

// A path under the scene's folder, "/" separated.
std::string RelativePath(RecipeLineReader& in, const char* what) {
    std::string path = Name(in, what);
    // Backslashes are turned first so that the test for a leading "/" sees them too: "\maps\a"
    // becomes "/maps/a" and is refused. The ":" test refuses drive letters such as "C:/a".
    std::replace(path.begin(), path.end(), '\\', '/');
    if (path.front() == '/' || path.find(':') != std::string::npos)
        in.Error(std::string(what) + " must be relative to the scene's folder: " + path);
    return path;
}

std::array<double, 3> Triple(RecipeLineReader& in, const char* what, double lo, double hi) {
    std::array<double, 3> v;
    for (auto& x : v)
        x = in.Real(what, lo, hi);
    return v;
}

// Keeps at most one key for a time: a key with exactly the same time is replaced in its place, and
// a new time goes to the end. Keys therefore stay in the order of the recipe and are not sorted
// here.
void SetKey(LwsEnvelope& envelope, const LwsKey& key) {
    auto it = std::find_if(envelope.keys.begin(), envelope.keys.end(),
                           [&](const LwsKey& k) { return k.time == key.time; });
    if (it != envelope.keys.end())
        *it = key;
    else
        envelope.keys.push_back(key);
}

class Builder {
public:
    LwsScene Run(const std::vector<std::string>& lines) {
        for (size_t i = 0; i < lines.size(); ++i) {
            RecipeLineReader in(lines[i], int(i + 1));
            if (in.Empty())
                continue;
            Statement(in);
            // Leftover words are caught here for all statements, so the branches need not check
            // for them.
            in.Finish();
        }
        ResolveParents();
        return scene_;
    }

private:
    // The parent named for the item at the same index, with the line to report if no item has that
    // handle. An empty name means the item had no parent statement.
    struct Pending {
        std::string parent;
        int line = 0;
    };

    void Statement(RecipeLineReader& in) {
        const std::string word = in.Word("statement");
        if (word == "frames") {
            scene_.firstFrame = in.Int("first frame", -1000000, 1000000);
            // The first frame is the lower bound, so "frames 10 5" is refused while "frames 10 10"
            // passes.
            scene_.lastFrame = in.Int("last frame", scene_.firstFrame, 1000000);
            if (!in.AtEnd())
                scene_.framesPerSecond = in.Real("frames per second", 1, 1000);
        } else if (word == "ambient") {
            scene_.ambientColour = Triple(in, "colour component", 0, 1);
            scene_.ambientIntensity = in.Real("intensity", 0, 100);
        } else if (word == "backdrop") {
            scene_.backdrop = Triple(in, "colour component", 0, 1);
        } else if (word == "fog") {
            LwsFog fog;
            fog.type = in.Int("fog type", 0, 3);
            fog.minDistance = in.Real("fog start", 0, kMaxValue);
            fog.maxDistance = in.Real("fog end", fog.minDistance, kMaxValue);
            fog.colour = Triple(in, "colour component", 0, 1);
            scene_.fog = fog;
        } else if (word == "background") {
            scene_.backgroundImage = RelativePath(in, "background image");
        } else if (word == "object") {
            LwsItem item;
            item.kind = LwsItemKind::Object;
            const std::string handle = Name(in, "object handle");
            item.file = RelativePath(in, "object file");
            if (!in.AtEnd())
                item.layer = in.Int("layer", 1, 65535);
            Add(in, handle, item);
        } else if (word == "null" || word == "light" || word == "camera" || word == "bone") {
            LwsItem item;
            // A null is an object item with a name and no file set, so bones may follow it as they
            // follow a loaded object.
            item.kind = word == "null"    ? LwsItemKind::Object
                        : word == "light" ? LwsItemKind::Light
                        : word == "bone"  ? LwsItemKind::Bone
                                          : LwsItemKind::Camera;
            item.name = Name(in, "item name");
            // Bones must form an unbroken run behind their object, because ResolveParents walks
            // back over that run to find the owner. A light in between ends the run. The test also
            // keeps a bone from being the first item.
            if (item.kind == LwsItemKind::Bone &&
                (scene_.items.empty() || (scene_.items.back().kind != LwsItemKind::Object &&
                                          scene_.items.back().kind != LwsItemKind::Bone)))
                in.Error("bone \"" + item.name + "\" must follow its object or that object's bones");
            // A second word is the item's handle, so that several items may share a displayed name.
            const std::string handle = in.AtEnd() ? item.name : Name(in, "item handle");
            Add(in, handle, item);
        } else {
            ItemStatement(in, word);
        }
    }

    void Add(RecipeLineReader& in, const std::string& handle, const LwsItem& item) {
        // Handles must be unique because parent statements look items up by them; displayed names
        // may repeat.
        if (handles_.count(handle))
            in.Error("\"" + handle + "\" names two items");
        if (scene_.items.size() >= 0xFFFF)
            in.Error("too many items");
        // The size before push_back is the index the new item gets.
        handles_[handle] = scene_.items.size();
        scene_.items.push_back(item);
        // Each item gets an entry, even without a parent, so that pending_ keeps the same length
        // and order as scene_.items and back() belongs to the current item.
        pending_.push_back({});
    }

    LwsItem& Current(RecipeLineReader& in, const std::string& word) {
        if (scene_.items.empty())
            in.Error("\"" + word + "\" before any item (or unknown statement)");
        return scene_.items.back();
    }

    // Sets three neighbouring channels, starting at first, with a key at LwsKey's default time.
    // Through SetKey a second "position" replaces the first one's keys, while keys at other times
    // stay.
    void Constant(LwsItem& item, int first, const std::array<double, 3>& v) {
        for (int k = 0; k < 3; ++k) {
            LwsKey key;
            key.value = IsAngle(first + k) ? v[size_t(k)] * kRadians : v[size_t(k)];
            SetKey(item.channels[size_t(first + k)], key);
        }
    }

    void ItemStatement(RecipeLineReader& in, const std::string& word) {
        static const char* const kKnown[] = {"parent",    "position",  "rotation", "scale", "key",
                                             "behaviour", "pivot",     "align",    "rest",  "weightmap",
                                             "colour",    "intensity", "type",     "zoom"};
        // A new item statement needs its word in kKnown as well as a branch below; without the
        // entry the line is refused here as unknown. Testing this before Current gives a misspelt
        // word that message even when there is no item yet.
        if (std::find_if(std::begin(kKnown), std::end(kKnown), [&](const char* k) { return word == k; }) ==
            std::end(kKnown))
            in.Error("unknown statement \"" + word + "\"");
        LwsItem& item = Current(in, word);
        if (word == "parent") {
            // Only the name is stored, since its item may not exist yet. A second parent statement
            // for the same item replaces the first.
            pending_.back() = {Name(in, "parent"), in.Number()};
        } else if (word == "position") {
            Constant(item, 0, Triple(in, "position", -kMaxValue, kMaxValue));
        } else if (word == "rotation") {
            Constant(item, 3, Triple(in, "angle", -36000, 36000));
        } else if (word == "scale") {
            std::array<double, 3> s;
            // One number serves all three axes: "scale 2" gives 2, 2, 2. Once a second number is
            // given, the third is required.
            s[0] = in.Real("scale", -kMaxValue, kMaxValue);
            s[1] = s[2] = s[0];
            if (!in.AtEnd()) {
                s[1] = in.Real("scale", -kMaxValue, kMaxValue);
                s[2] = in.Real("scale", -kMaxValue, kMaxValue);
            }
            Constant(item, 6, s);
        } else if (word == "key") {
            Key(in, item);
        } else if (word == "behaviour") {
            const std::string which = in.Word("channel");
            // The first behaviour is pre and the second post: "behaviour x repeat constant" stores
            // pre 2 and post 1 on channel 0. The channel word is looked up only afterwards, with
            // -1 standing for all nine.
            const int pre = BehaviourOf(in), post = BehaviourOf(in);
            const int only = which == "all" ? -1 : ChannelOf(in, which);
            for (int c = 0; c < 9; ++c)
                if (only < 0 || c == only) {
                    item.channels[size_t(c)].pre = pre;
                    item.channels[size_t(c)].post = post;
                }
        } else if (word == "pivot") {
            item.pivot = Triple(in, "pivot", -kMaxValue, kMaxValue);
        } else if (word == "align") {
            item.alignToPath = true;
            // The default look-ahead is one frame at the rate known at this line: after "frames 0
            // 100 25" it is 1 / 25 = 0.04.
            item.lookAhead = in.AtEnd() ? 1.0 / scene_.framesPerSecond : in.Real("look-ahead", 0, kMaxTime);
        } else if (word == "rest" || word == "weightmap") {
            if (item.kind != LwsItemKind::Bone)
                in.Error("\"" + word + "\" belongs to a bone");
            if (word == "rest") {
                item.restPosition = Triple(in, "rest position", -kMaxValue, kMaxValue);
                // The rest angles are stored as written, unlike the rotation channels, which go
                // through kRadians.
                item.restDirection = Triple(in, "rest angle", -360, 360);
                item.restLength = in.Real("rest length", 0, kMaxValue);
            } else {
                item.weightMap = Name(in, "weight map");
            }
        } else if (word == "colour" || word == "intensity" || word == "type") {
            if (item.kind != LwsItemKind::Light)
                in.Error("\"" + word + "\" belongs to a light");
            if (word == "colour") {
                item.lightColour = Triple(in, "colour component", 0, 1);
            } else if (word == "intensity") {
                item.lightIntensity = in.Real("intensity", 0, 100);
            } else {
                const std::string type = in.Word("light type");
                if (type == "distant")
                    item.lightType = 0;
                else if (type == "point")
                    item.lightType = 1;
                else if (type == "spot")
                    item.lightType = 2;
                else
                    in.Error("unknown light type \"" + type + "\" (distant, point, spot)");
            }
        } else if (word == "zoom") {
            if (item.kind != LwsItemKind::Camera)
                in.Error("\"zoom\" belongs to a camera");
            item.zoomFactor = in.Real("zoom factor", 0.01, 1000);
        }
    }

    void Key(RecipeLineReader& in, LwsItem& item) {
        const int channel = ChannelOf(in, in.Word("channel"));
        // Applies to whatever is measured in the channel's value, so tangents and value offsets
        // are converted along with the key's value. Times are never scaled. The range limits hold
        // for the numbers as written, before the conversion.
        const double unit = IsAngle(channel) ? kRadians : 1.0;
        LwsKey key;
        key.time = in.Real("time", -kMaxTime, kMaxTime);
        key.value = in.Real("value", -kMaxValue, kMaxValue) * unit;
        // A key without a shape is tcb, but the word is needed before any tcb numbers: in "key x 0
        // 5 0.5" the 0.5 would be taken as the shape and refused.
        const std::string shape = in.AtEnd() ? "tcb" : in.Word("shape");
        if (shape == "tcb") {
            key.shape = 0;
            // The three numbers may stop early; those left out keep LwsKey's defaults.
            for (int k = 0; k < 3 && !in.AtEnd(); ++k)
                key.params[size_t(k)] = in.Real("tension, continuity or bias", -1, 1);
        } else if (shape == "hermite" || shape == "bezier") {
            key.shape = shape == "hermite" ? 1 : 2;
            key.params[0] = in.Real("incoming tangent", -kMaxValue, kMaxValue) * unit;
            key.params[1] = in.Real("outgoing tangent", -kMaxValue, kMaxValue) * unit;
        } else if (shape == "linear") {
            key.shape = 3;
        } else if (shape == "step") {
            key.shape = 4;
        } else if (shape == "bez2") {
            key.shape = 5;
            // The four numbers alternate between time and value, so only the second and fourth
            // take the unit.
            key.params[0] = in.Real("incoming time offset", -kMaxTime, kMaxTime);
            key.params[1] = in.Real("incoming value offset", -kMaxValue, kMaxValue) * unit;
            key.params[2] = in.Real("outgoing time offset", -kMaxTime, kMaxTime);
            key.params[3] = in.Real("outgoing value offset", -kMaxValue, kMaxValue) * unit;
        } else {
            in.Error("unknown key shape \"" + shape + "\" (tcb hermite bezier linear step bez2)");
        }
        SetKey(item.channels[size_t(channel)], key);
    }

    // Runs once, after the last line, when every handle is known. The first pass turns names into
    // indices; the second follows the chains and so needs all the indices in place.
    void ResolveParents() {
        for (size_t i = 0; i < scene_.items.size(); ++i) {
            const Pending& p = pending_[i];
            if (p.parent.empty()) {
                // A bone without a parent bone hangs from its object.
                if (scene_.items[i].kind == LwsItemKind::Bone) {
                    // Walks back to the start of the bone run. With an object at 0 and bones at 1
                    // and 2, owner for bone 2 goes from 2 to 1 and stops, as item 0 is no bone,
                    // and the parent becomes 0. Statement's placement test keeps owner - 1 from
                    // going below zero.
                    size_t owner = i;
                    while (scene_.items[owner - 1].kind == LwsItemKind::Bone)
                        --owner;
                    scene_.items[i].parent = int(owner - 1);
                }
                continue;
            }
            auto it = handles_.find(p.parent);
            if (it == handles_.end())
                throw RecipeError{"line " + std::to_string(p.line) + ": no item is named \"" + p.parent +
                                  "\""};
            scene_.items[i].parent = int(it->second);
        }
        // A parent chain must end: the engine walks it to the scene root.
        for (size_t i = 0; i < scene_.items.size(); ++i) {
            int at = int(i);
            for (size_t steps = 0; at >= 0; ++steps) {
                // A chain without a loop visits each item at most once, so more steps than items
                // proves a loop. With two items that are each other's parent, steps reaches 3 and
                // this throws. A negative parent ends the chain.
                if (steps > scene_.items.size())
                    throw RecipeError{"line " + std::to_string(pending_[i].line) + ": parents form a loop"};
                at = scene_.items[size_t(at)].parent;
            }
        }
    }

    LwsScene scene_;
    std::map<std::string, size_t> handles_;
    std::vector<Pending> pending_;
};

} // namespace

// A new Builder for each call keeps one recipe's items, handles and parents out of the next.
LwsScene SceneRecipe::Build(const std::vector<std::string>& lines) {
    return Builder().Run(lines);
}
