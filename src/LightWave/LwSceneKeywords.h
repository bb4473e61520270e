// The keyword-table engine both scene grammars share: each line is a keyword and its value, and a
// rule names the record the value goes into and how it is stored. The keywords both grammars store
// alike are one shared table; a grammar brings its own table and handling for the rest.
#pragma once

#include "Data/TextTable.h"
#include "LightWave/LwScene.h"

#include <cstddef>
#include <cstdint>

class LwSceneKeywords {
public:
    // What a keyword's value is stored into.
    enum class Target : uint8_t {
        Scene,
        Item,
        ObjectItem,
        BoneItem,
        LightItem,
        CameraItem,
        Object,
        Bone,
        Light,
        Camera,
        Fog,
        Backdrop,
        Compositing,
        ImageProcessing,
        GlobalLighting,
    };

    enum class Store : uint8_t {
        Int,         // int32 field
        Real,        // double field
        RealEnv,     // double field, or "(envelope)" into the envelope slot
        DegEnv,      // degrees into a double field, or an envelope read as the grammar reads degrees
        Reals3,      // three doubles
        Degrees3,    // three doubles from degrees
        LimitsDeg,   // two doubles from degrees
        Floats3,     // three floats
        Floats3Env,  // three floats, or three chained envelopes
        Colour,      // three integers 0-255 into three floats
        NotFlag,     // 1 when the integer is 0, else 0
        Hex,         // int32 item reference
        Text,        // 256-byte text field
        BoneFalloff, // the falloff type given to the bones added after it
        AddBone,     // a new bone item (AddItem)
        AddLight,    // a new light item (AddItem)
        Own,         // the first of a grammar's own acts
    };

    static constexpr size_t kNone = size_t(-1);

    struct Rule {
        TextId key;
        Target target;
        Store act;
        size_t field = kNone;
        size_t envelope = kNone;
        bool updatesFov = false;
    };

    explicit LwSceneKeywords(LwScene* scene) : s(scene) {}

    // Reads the remaining lines, each by the grammar's own rule for its keyword, else the shared
    // rule; a line no rule names is passed over.
    void ReadLines(const Rule* own, size_t ownCount);

    LwScene* s;
    LwSceneItem* item = nullptr;
    LwSceneItem* objectItem = nullptr;
    LwSceneItem* boneItem = nullptr;
    LwSceneItem* lightItem = nullptr;
    LwSceneItem* cameraItem = nullptr;
    int32_t boneFalloff = 3;

protected:
    ~LwSceneKeywords() = default;

    // A new bone, light or camera becomes the current item and the current one of its kind (a bone
    // takes the current falloff type); a failed allocation is the scene's error.
    void AddItem(int32_t kind);
    // An added object (null when its allocation failed) becomes the current item and object.
    void TakeObject(LwSceneItem* added);
    // The two visibility values of a show line to the item.
    void ShowItem(LwSceneItem* target, char* value);
    // The clip into the clip slot at `field` of the record, freeing the one it replaces.
    static void PutClip(char* base, size_t field, LwSceneClip* clip);

    // A grammar's own keyword that needs no current record (it makes one, say); false for one
    // that does, which ApplyOwn then gets with its record.
    virtual bool ApplyCommand(const Rule& r, char* value) = 0;
    virtual void ApplyOwn(const Rule& r, char* base, char* value) = 0;
    // One envelope block of the grammar after a value "(envelope)"; null when it cannot be read.
    virtual LwSceneEnvelope* ReadEnvelope(bool degrees) = 0;

private:
    // The record a target names now; null while there is none.
    char* Base(Target t) const;
    void Numbers(char* value, int n, double* out) const;
    // `count` envelope blocks chained in order, up to the first that cannot be read.
    LwSceneEnvelope* ReadEnvelopes(int count, bool degrees);
    static void ReplaceEnvelopes(char* base, size_t field, LwSceneEnvelope* list);
    void Apply(const Rule& r, char* value);
    void StoreValue(const Rule& r, char* base, char* value);
};

bool lw_scene_keyword_is(const char* text, TextId id);
// The value text compared without trailing blanks.
bool lw_scene_value_is(const char* rest, TextId id);
// The next non-empty line into a buffer of kLwSceneLine bytes; false at the end of the file.
bool lw_scene_next_line(LwScene* s, char* line);
void lw_scene_append_envelope(LwSceneEnvelope** list, LwSceneEnvelope* e);
// Index of the first of the three values or channels of a parameter kind, or -1.
int lw_scene_param_first(int32_t kind);
