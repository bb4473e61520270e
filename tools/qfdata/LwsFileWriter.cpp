/*
 * Builds the whole scene text in memory and hands it out only when every check has passed. Write
 * walks the items once in list order, since a bone belongs to the object before it, and adds each
 * item's own lines, its motion block, then pivot, parent and path settings. The first failed check
 * throws a WriteError, which Write turns into an empty string and a message, so half a scene is
 * never returned. WriteFile touches the disk only after that.
 */
#include "LwsFileWriter.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <fstream>

namespace {

// Thrown by the checks and by the envelope writer, and caught in Write, so it doesn't reach the
// callers of LwsFileWriter.
struct WriteError {
    std::string message;
};

// Scene lines are read into 1,024-byte buffers and names into 256-byte fields.
constexpr size_t kMaxText = 255;

// Twelve significant digits hide the rounding noise of doubles: 0.1 + 0.2 comes out as 0.3.
// Negative zero compares equal to 0 and so takes the early return.
std::string Number(double v) {
    if (v == 0)
        return "0"; // no "-0"
    char text[40];
    std::snprintf(text, sizeof text, "%.12g", v);
    return text;
}

std::string Numbers(const std::array<double, 3>& v) {
    return Number(v[0]) + " " + Number(v[1]) + " " + Number(v[2]);
}

// Names and paths are read back as whole tokens or as the rest of a line.
void CheckText(const std::string& text, const char* what) {
    if (text.empty())
        throw WriteError{std::string(what) + " is empty"};
    if (text.size() > kMaxText)
        throw WriteError{std::string(what) + " longer than 255 bytes: " + text.substr(0, 40) + "..."};
    // The unsigned type matters: isspace and iscntrl are undefined for negative values, which
    // bytes above 127 would give where char is signed.
    for (unsigned char c : text)
        if (std::isspace(c) || std::iscntrl(c) || c == '"' || c == '{' || c == '}')
            throw WriteError{std::string(what) + " may not hold blanks, quotes or braces: " + text};
}

void CheckFinite(double v, const char* what) {
    if (!std::isfinite(v))
        throw WriteError{std::string(what) + " is not a finite number"};
}

// Collects the output line by line. Take moves the text out, so it is called once, at the end.
class SceneText {
public:
    void Line(const std::string& text) { out_ += text + "\n"; }
    void Blank() { out_ += "\n"; }
    std::string Take() { return std::move(out_); }

    void Envelope(const LwsEnvelope& envelope, double fallback) {
        // Works on a copy, so the caller's scene keeps its own key order and its empty channels.
        std::vector<LwsKey> keys = envelope.keys;
        if (keys.empty()) {
            LwsKey k;
            k.value = fallback;
            keys.push_back(k);
        }
        // The stable sort keeps keys with the same time in the order the scene lists them.
        std::stable_sort(keys.begin(), keys.end(),
                         [](const LwsKey& a, const LwsKey& b) { return a.time < b.time; });
        if (envelope.pre < 0 || envelope.pre > 5 || envelope.post < 0 || envelope.post > 5)
            throw WriteError{"envelope behaviours run from 0 to 5"};
        Line("{ Envelope");
        Line(std::to_string(keys.size()));
        for (const LwsKey& k : keys) {
            CheckFinite(k.time, "key time");
            CheckFinite(k.value, "key value");
            if (k.shape < 0 || k.shape > 5)
                throw WriteError{"key shapes run from 0 to 5"};
            // The value comes before the time. An empty scale channel, for example, becomes "Key 1
            // 0 0 0 0 0 0 0 0": value 1, time 0, shape 0 and six parameters.
            std::string line =
                "Key " + Number(k.value) + " " + Number(k.time) + " " + std::to_string(k.shape);
            for (double p : k.params) {
                CheckFinite(p, "key parameter");
                line += ' ';
                line += Number(p);
            }
            Line(line);
        }
        Line("Behaviors " + std::to_string(envelope.pre) + " " + std::to_string(envelope.post));
        Line("}");
    }

    // Writes the nine channels in index order, which gives each its meaning. A channel without
    // keys still gets an envelope, holding its default, so the count of 9 holds.
    void Motion(const char* keyword, const LwsItem& item) {
        Line(keyword);
        Line("NumChannels 9");
        for (int c = 0; c < 9; ++c) {
            Line("Channel " + std::to_string(c));
            Envelope(item.channels[size_t(c)], LwsFileWriter::ChannelDefault(c));
        }
    }

private:
    std::string out_;
};

std::string Hex(unsigned v) {
    char text[16];
    std::snprintf(text, sizeof text, "%08X", v);
    return text;
}

} // namespace

// Counts positions instead of storing them, so the result depends on the present item order. For
// object, bone, bone, object, bone, item 2 gives 40010000 (second bone of object 0) and item 4
// gives 40000001 (first bone of object 1).
unsigned LwsFileWriter::ItemReference(const LwsScene& scene, size_t item) {
    const LwsItem& it = scene.items[item];
    unsigned index = 0, bone = 0;
    if (it.kind == LwsItemKind::Bone) {
        // The bones that directly follow an object are its bones.
        size_t owner = item;
        // Steps back over the run of bones; owner ends on the first of them, so the object is the
        // item just before it.
        while (owner > 0 && scene.items[owner - 1].kind == LwsItemKind::Bone)
            --owner;
        if (owner == 0 || scene.items[owner - 1].kind != LwsItemKind::Object)
            return 0;
        bone = unsigned(item - owner);
        // Stops short of owner - 1, the owning object itself, so index is the number of objects
        // before it.
        for (size_t i = 0; i + 1 < owner; ++i)
            index += scene.items[i].kind == LwsItemKind::Object;
    } else {
        for (size_t i = 0; i < item; ++i)
            index += scene.items[i].kind == it.kind;
    }
    return unsigned(it.kind) << 28 | (bone & 0xFFF) << 16 | (index & 0xFFFF);
}

std::string LwsFileWriter::Write(const LwsScene& scene, std::string& error) {
    try {
        // Infinity would pass the test for being above 0, so finiteness is checked on its own.
        CheckFinite(scene.framesPerSecond, "frames per second");
        if (!(scene.framesPerSecond > 0))
            throw WriteError{"frames per second must be above 0"};
        SceneText t;
        t.Line("LWSC");
        t.Line("3");
        t.Blank();
        t.Line("FirstFrame " + std::to_string(scene.firstFrame));
        t.Line("LastFrame " + std::to_string(scene.lastFrame));
        t.Line("FrameStep 1");
        t.Line("PreviewFirstFrame " + std::to_string(scene.firstFrame));
        t.Line("PreviewLastFrame " + std::to_string(scene.lastFrame));
        t.Line("PreviewFrameStep 1");
        t.Line("CurrentFrame " + std::to_string(scene.firstFrame));
        t.Line("FramesPerSecond " + Number(scene.framesPerSecond));
        t.Blank();
        t.Line("AmbientColor " + Numbers(scene.ambientColour));
        t.Line("AmbientIntensity " + Number(scene.ambientIntensity));

        // ItemReference keeps 16 bits for the index; a longer list could make two items share one
        // reference.
        if (scene.items.size() > 0xFFFF)
            throw WriteError{"more than 65,535 items"};
        int bonesOfObject = 0;
        for (size_t i = 0; i < scene.items.size(); ++i) {
            const LwsItem& item = scene.items[i];
            t.Blank();
            switch (item.kind) {
            case LwsItemKind::Object:
                bonesOfObject = 0;
                if (item.file.empty()) {
                    CheckText(item.name, "null object name");
                    t.Line("AddNullObject " + item.name);
                } else {
                    CheckText(item.file, "object file");
                    if (item.layer < 1 || item.layer > 65535)
                        throw WriteError{"object layer numbers run from 1 to 65535"};
                    t.Line("LoadObjectLayer " + std::to_string(item.layer) + " " + item.file);
                }
                t.Motion("ObjectMotion", item);
                break;
            case LwsItemKind::Bone:
                // Each bone is checked against its neighbour only. As the bone before it passed
                // the same test, the chain leads back to an object.
                if (i == 0 || (scene.items[i - 1].kind != LwsItemKind::Object &&
                               scene.items[i - 1].kind != LwsItemKind::Bone))
                    throw WriteError{"bone \"" + item.name + "\" does not follow an object or its bones"};
                // Bone numbers have 12 bits in an item reference. The count starts again at each
                // item that is not a bone.
                if (++bonesOfObject > 0xFFF)
                    throw WriteError{"more than 4,095 bones on one object"};
                CheckText(item.name, "bone name");
                t.Line("AddBone");
                t.Line("BoneName " + item.name);
                t.Line("BoneActive 1");
                t.Line("BoneRestPosition " + Numbers(item.restPosition));
                t.Line("BoneRestDirection " + Numbers(item.restDirection));
                t.Line("BoneRestLength " + Number(item.restLength));
                if (!item.weightMap.empty()) {
                    CheckText(item.weightMap, "weight map name");
                    t.Line("BoneWeightMapName " + item.weightMap);
                    t.Line("BoneWeightMapOnly 1");
                }
                t.Motion("BoneMotion", item);
                break;
            case LwsItemKind::Light:
                bonesOfObject = 0;
                CheckText(item.name, "light name");
                t.Line("AddLight");
                t.Line("LightName " + item.name);
                t.Motion("LightMotion", item);
                t.Line("LightColor " + Numbers(item.lightColour));
                t.Line("LightIntensity " + Number(item.lightIntensity));
                t.Line("LightType " + std::to_string(item.lightType));
                break;
            case LwsItemKind::Camera:
                bonesOfObject = 0;
                CheckText(item.name, "camera name");
                t.Line("AddCamera");
                t.Line("CameraName " + item.name);
                t.Motion("CameraMotion", item);
                t.Line("ZoomFactor " + Number(item.zoomFactor));
                t.Line("FrameSize 640 480");
                break;
            }
            if (item.pivot != std::array<double, 3>{0, 0, 0})
                t.Line("PivotPosition " + Numbers(item.pivot));
            if (item.pivotRotation != std::array<double, 3>{0, 0, 0})
                t.Line("PivotRotation " + Numbers(item.pivotRotation));
            // The parent may stand before or after the item in the list, because its reference is
            // counted from the scene and not from what has been written.
            if (item.parent >= 0) {
                if (size_t(item.parent) >= scene.items.size() || size_t(item.parent) == i)
                    throw WriteError{"item " + std::to_string(i + 1) + " has a parent out of range"};
                const unsigned ref = ItemReference(scene, size_t(item.parent));
                // Zero means a bone with no object in front of it. Such a bone can stand later in
                // the list, where its own check has not yet run.
                if (ref == 0)
                    throw WriteError{"item " + std::to_string(i + 1) + " has a parent that cannot be named"};
                t.Line("ParentItem " + Hex(ref));
            }
            if (item.alignToPath) {
                t.Line("HController 2");
                t.Line("PController 2");
                t.Line("PathAlignLookAhead " + Number(item.lookAhead));
            }
        }

        t.Blank();
        if (scene.backdrop) {
            t.Line("SolidBackdrop 1");
            t.Line("BackdropColor " + Numbers(*scene.backdrop));
        }
        if (scene.fog) {
            t.Line("FogType " + std::to_string(scene.fog->type));
            t.Line("FogMinDistance " + Number(scene.fog->minDistance));
            t.Line("FogMaxDistance " + Number(scene.fog->maxDistance));
            t.Line("FogMinAmount 0");
            t.Line("FogMaxAmount 1");
            t.Line("FogColor " + Numbers(scene.fog->colour));
            t.Line("BackdropFog 1");
        }
        if (!scene.backgroundImage.empty()) {
            // The name is written between quotes below, so a quote inside it would end it early.
            CheckText(scene.backgroundImage, "background image");
            t.Line("BGImage");
            t.Line("{ Clip");
            t.Line("{ Still");
            t.Line("\"" + scene.backgroundImage + "\"");
            t.Line("}");
            t.Line("}");
        }
        // Clears a message left from an earlier call. A successful text begins with "LWSC", so
        // empty text marks failure without doubt.
        error.clear();
        return t.Take();
    } catch (const WriteError& e) {
        error = e.message;
        return {};
    }
}

bool LwsFileWriter::WriteFile(const LwsScene& scene, const std::string& path, std::string& error) {
    // Runs before the file is opened, because opening truncates: a scene that is refused leaves an
    // existing file as it was.
    const std::string text = Write(scene, error);
    if (text.empty())
        return false;
    // Binary mode keeps the line ends as single "\n" bytes on Windows too.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    // Closing flushes the buffer, so a full disk shows up in the stream state tested next.
    out.close();
    if (!out) {
        error = "cannot write " + path;
        return false;
    }
    return true;
}
