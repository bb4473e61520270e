#pragma once
// A compiled effect: named parameters, techniques of passes, each pass a GLSL
// program with render states that may take their values from parameters.
//
// Source format (text, one statement per line, '#' starts a comment line):
//   effect 1
//   param <bool|int|float|float4|float4x4|texture> <name> [= <values>]
//   annotate <parameter or technique> <annotation> "<string>"
//   shader <name> <<<TAG>           GLSL body lines up to a line holding TAG
//   technique <name>
//   pass
//   vertex <shader>  /  fragment <shader>
//   state <state name> <number | parameter name>
// Vertex shaders get the attributes aPos, aNormal, aColor, aUv, aUv2 (the second coordinate pair) and
// xelToClip() (turns a row-vector clip position into the target's
// convention); fragment shaders end with xelOutput(colour), which applies
// the device's alpha test, and may read a material's texel through xelMaterialTexel(sampler, uv)
// (see SetPlainMaterial) and apply the colour factor parameter xelTFactor through
// xelColorFactor(colour) (declaring no uniform of that name themselves): programs made for a
// factor of no flash and full opacity leave it out. Matrices are row-vector matrices: `m * v`.

#include "Graphics/RefCounted.h"
#include "Platform/GfxMath.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace plat {
class GlContext;
class GlDevice;
class GlStateBlock;
class GlTexture;
} // namespace plat

enum class EffectParamType { Bool, Int, Float, Vector, Matrix, Texture };

class Effect : public RefCounted {
public:
    // Null with a message in *errors when the source does not parse or compile.
    static Effect* Create(plat::GlDevice* device, const void* data, size_t size, std::string* errors);

    int GetParameterCount() const { return static_cast<int>(params_.size()); }
    const std::string& GetParameterName(int index) const { return params_[static_cast<size_t>(index)].name; }
    EffectParamType GetParameterType(int index) const { return params_[static_cast<size_t>(index)].type; }
    // The string annotation of a parameter or technique, or null.
    const char* GetAnnotation(const std::string& owner, const std::string& name) const;
    bool HasTechnique(const std::string& name) const;
    bool SetTechnique(const std::string& name);
    const std::string& GetTechnique() const { return technique_; }

    bool SetInt(const std::string& name, int value);
    bool SetBool(const std::string& name, bool value);
    bool SetFloat(const std::string& name, float value);
    bool SetVector(const std::string& name, const plat::Vec4& value);
    bool GetVector(const std::string& name, plat::Vec4* value) const;
    bool SetMatrixTranspose(const std::string& name, const plat::Matrix& value);
    bool SetTexture(const std::string& name, std::shared_ptr<plat::GlTexture> texture);
    bool GetInt(const std::string& name, int* value) const;

    // Says that the material drawn next gives every pixel alpha 1 (texture, vertex colours and
    // colour factor): a technique annotated as taking its alpha from the material then draws it
    // without blending or alpha test, for the same picture. End forgets it.
    void SetOpaqueMaterial(bool opaque) { opaqueMaterial_ = opaque; }
    // Says that the material drawn next takes nothing from its texture: its colour op ignores the
    // texel's colour and every texel's alpha is 1. xelMaterialTexel then gives opaque white without
    // sampling, which a software rasteriser would do on every pixel for nothing. End forgets it.
    void SetPlainMaterial(bool plain) { plainMaterial_ = plain; }

    // Begin saves every device state the technique's passes change and End
    // puts it back.
    bool Begin(unsigned* passes, unsigned flags);
    bool BeginPass(unsigned pass);
    bool EndPass();
    bool End();
    // Whether the open pass's program may leave a pixel it covers undrawn (an alpha test or a
    // discard of its own).
    bool PassMayDiscard() const { return passMayDiscard_; }
    void OnLostDevice() {}
    void OnResetDevice() {}

    // A linked GL program, shared by every pass of every effect with the same shaders and
    // parameters; deleted with its last user.
    struct Linked;

private:
    struct Param {
        std::string name;
        EffectParamType type = EffectParamType::Float;
        float values[16] = {};
        int32_t ivalue = 0; // int and bool parameters
        std::shared_ptr<plat::GlTexture> texture;
        std::map<std::string, std::string> annotations;
    };
    struct StateAssignment {
        int state = 0; // index into the state table of the source format
        bool fromParam = false;
        uint32_t value = 0;
        int param = -1;
    };
    struct Program {
        std::shared_ptr<const Linked> linked;
        unsigned name = 0;
        std::vector<int> uniforms; // location per parameter
        int alphaTest = -1;
        int alphaFunc = -1;
        int alphaRef = -1;
    };
    // What a pass's program leaves out: the device's alpha test (a discard in a shader keeps a
    // rasteriser from testing depth before shading, even when it never runs), the material's
    // texture sample and a colour factor that changes nothing.
    enum Variant : unsigned { kTested = 0, kNoAlphaTest = 1, kNoTexel = 2, kNoFactor = 4, kVariantCount = 8 };
    struct Pass {
        // Indexed by Variant. The tested program is made with the pass, the others when first
        // needed; `tried` once that was tried (a name of 0 if it failed).
        Program programs[kVariantCount];
        bool tried[kVariantCount] = {};
        // Whether the fragment shader reads a material texel, so that a variant without the
        // sample differs from the program with it.
        bool readsMaterialTexel = false;
        bool readsColorFactor = false;
        bool discards = false;
        std::string vertexSource;
        std::string fragmentSource;
        std::vector<StateAssignment> states;
    };
    struct Technique {
        std::string name;
        std::vector<Pass> passes;
        std::map<std::string, std::string> annotations;
        bool materialAlpha = false;
    };

    explicit Effect(plat::GlDevice* device);
    ~Effect() override;
    bool Parse(const std::string& source, std::string* errors);
    Param* Find(const std::string& name, EffectParamType type);
    const Param* Find(const std::string& name, EffectParamType type) const;
    void ApplyState(const StateAssignment& s);
    bool Link(const Pass& pass, unsigned variant, Program& out, std::string* errors);
    const Program& ProgramFor(Pass& pass, unsigned variant);
    bool NeutralColorFactor() const;

    plat::GlDevice* device_;
    std::weak_ptr<plat::GlContext> context_;
    std::vector<Param> params_;
    std::vector<Technique> techniques_;
    std::string technique_;
    int current_ = -1;
    bool begun_ = false;
    int passOpen_ = -1;
    std::shared_ptr<plat::GlStateBlock> saved_;
    unsigned savedProgram_ = 0;
    bool opaqueMaterial_ = false;
    bool plainMaterial_ = false;
    int colorFactor_ = -1; // the colour factor parameter, if the effect has one
    uint32_t blendAtBegin_ = 0;
    bool passMayDiscard_ = true;
};
