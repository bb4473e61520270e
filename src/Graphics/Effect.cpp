/*
 * Reads an effect from text, with its parameters, shaders, techniques and passes, and runs the
 * passes as OpenGL programs on a device. Parse links one program for each pass, and BeginPass
 * links leaner variants when they are first wanted. The setters just store values; BeginPass
 * applies the pass states, binds the textures and uploads the parameters. The calls run
 * SetTechnique, Begin, BeginPass and EndPass for each pass, then End, which puts back the device
 * state that Begin saved. Effects share linked programs through gLinked, which gLinkedMutex
 * guards.
 */
#include "Graphics/Effect.h"

#include "Data/TextIds.h"
#include "Data/TextTable.h"
#include "Platform/GlContext.h"
#include "Platform/GlDevice.h"
#include "Platform/GlProgram.h"
#include "Platform/GlStateBlock.h"
#include "Platform/GlTexture.h"

#include <epoxy/gl.h>

#include <cstring>
#include <map>
#include <mutex>
#include <sstream>

namespace {

// 1048576 bytes; Create accepts a source of exactly this size and refuses a longer one.
constexpr size_t kMaxSource = 1u << 20;

// xelToClip turns y over and stretches depth from 0..w to OpenGL's -w..w: z 0 becomes -w and z
// equal to w stays w. The closing line directive makes compile errors count from the first line of
// the effect's own shader.
const char* const kVertexPrelude = R"(#version 330 core
layout(location = 0) in vec4 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec4 aColor;
layout(location = 3) in vec2 aUv;
layout(location = 4) in vec2 aUv2;
vec4 xelToClip(vec4 c) { return vec4(c.x, -c.y, 2.0 * c.z - c.w, c.w); }
#line 1
)";

// The fragment prelude, with the device's alpha test or without it.
const char* const kFragmentPrelude = R"(#version 330 core
out vec4 xelFragColor;
uniform int xelAlphaTest;
uniform int xelAlphaFunc;
uniform float xelAlphaRef;
void xelOutput(vec4 c) {
    c = clamp(c, 0.0, 1.0);
    if (xelAlphaTest != 0) {
        float a = floor(c.a * 255.0 + 0.5);
        int f = xelAlphaFunc;
        bool pass = f == 8 || (f == 2 && a < xelAlphaRef) || (f == 3 && a == xelAlphaRef) ||
                    (f == 4 && a <= xelAlphaRef) || (f == 5 && a > xelAlphaRef) ||
                    (f == 6 && a != xelAlphaRef) || (f == 7 && a >= xelAlphaRef);
        if (!pass) discard;
    }
    xelFragColor = c;
}
)";

// Stands in when no alpha test is needed. It offers the same xelOutput, so a shader body compiles
// against either prelude, but brings no discard, which can keep a driver from testing depth early.
const char* const kPlainFragmentPrelude = R"(#version 330 core
out vec4 xelFragColor;
void xelOutput(vec4 c) {
    xelFragColor = clamp(c, 0.0, 1.0);
}
)";

// A material's texel, sampled or (for a material that takes nothing from its texture) the white
// of alpha 1 that leaves the colour op's result as it is.
const char* const kSampledTexel = R"(vec4 xelMaterialTexel(sampler2D s, vec2 uv) { return texture(s, uv); }
)";

// Has the same signature as the sampling version, so the shader body need not change. The sampler
// may then have no uniform location, which BeginPass allows for.
const char* const kWhiteTexel = R"(vec4 xelMaterialTexel(sampler2D s, vec2 uv) { return vec4(1.0); }
)";

// The colour factor adds a flash and scales the opacity; with no flash and full opacity it is
// left out. Given only to shaders that use it, as it declares the factor's uniform.
const char* const kColorFactor = R"(uniform vec4 xelTFactor;
vec4 xelColorFactor(vec4 c) { return vec4(c.rgb + xelTFactor.rgb, c.a * xelTFactor.a); }
)";

// Declares no xelTFactor. A body that names the uniform itself fails to compile with this piece,
// and ProgramFor then falls back to a fuller variant.
const char* const kNoColorFactor = R"(vec4 xelColorFactor(vec4 c) { return c; }
)";

// Goes in after the helper pieces, whose number of lines varies, so that errors still count from
// the shader's own first line.
const char* const kSourceStart = "#line 1\n";

// Where a pass state goes on the device; sampler states are the first texture's.
enum class StateKind { Render, Stage, Sampler };

// id holds a value of the device enum that kind selects; ApplyState casts it back to that enum,
// and Begin uses it as a bit number in the state mask.
struct StateInfo {
    TextId name;
    StateKind kind;
    uint32_t id;
};

// A parsed StateAssignment stores an index into this table. To support another state, add a row
// here; Parse, Begin and ApplyState all work from it.
const StateInfo kStates[] = {
    {txt::EffectStateCullMode, StateKind::Render, static_cast<uint32_t>(plat::GlRenderState::CullMode)},
    {txt::EffectStateZEnable, StateKind::Render, static_cast<uint32_t>(plat::GlRenderState::ZEnable)},
    {txt::EffectStateZWriteEnable, StateKind::Render,
     static_cast<uint32_t>(plat::GlRenderState::ZWriteEnable)},
    {txt::EffectStateZFunc, StateKind::Render, static_cast<uint32_t>(plat::GlRenderState::ZFunc)},
    {txt::EffectStateSrcBlend, StateKind::Render, static_cast<uint32_t>(plat::GlRenderState::SrcBlend)},
    {txt::EffectStateDestBlend, StateKind::Render, static_cast<uint32_t>(plat::GlRenderState::DestBlend)},
    {txt::EffectStateBlendOp, StateKind::Render, static_cast<uint32_t>(plat::GlRenderState::BlendOp)},
    {txt::EffectStateAlphaBlendEnable, StateKind::Render,
     static_cast<uint32_t>(plat::GlRenderState::AlphaBlendEnable)},
    {txt::EffectStateAlphaTestEnable, StateKind::Render,
     static_cast<uint32_t>(plat::GlRenderState::AlphaTestEnable)},
    {txt::EffectStateAlphaFunc, StateKind::Render, static_cast<uint32_t>(plat::GlRenderState::AlphaFunc)},
    {txt::EffectStateAlphaRef, StateKind::Render, static_cast<uint32_t>(plat::GlRenderState::AlphaRef)},
    {txt::EffectStateColorOp, StateKind::Stage, static_cast<uint32_t>(plat::GlStageState::ColorOp)},
    {txt::EffectStateAlphaOp, StateKind::Stage, static_cast<uint32_t>(plat::GlStageState::AlphaOp)},
    {txt::EffectStateMipFilter, StateKind::Sampler, static_cast<uint32_t>(plat::GlSamplerState::MipFilter)},
};

// Carriage returns are stripped as well, so a source with Windows line ends parses the same. A
// blank line comes back empty.
std::string Trim(const std::string& s) {
    size_t b = s.find_first_not_of(" \t\r");
    if (b == std::string::npos)
        return std::string();
    size_t e = s.find_last_not_of(" \t\r");
    return s.substr(b, e - b + 1);
}

bool Is(const std::string& word, TextId id) {
    return word == Txt(id);
}

} // namespace

// Owns one linked program, which is deleted when the last pass using it lets go. The context is
// held weakly and made current first, since the last user may let go while another context is
// current. If the context is gone there is nothing left to delete.
struct Effect::Linked {
    Linked(unsigned program, std::weak_ptr<plat::GlContext> owner)
        : name(program), context(std::move(owner)) {}
    ~Linked() {
        if (auto ctx = context.lock()) {
            ctx->MakeCurrent();
            glDeleteProgram(name);
        }
    }
    // A copy would delete the same program name twice.
    Linked(const Linked&) = delete;
    Linked& operator=(const Linked&) = delete;

    unsigned name;
    std::weak_ptr<plat::GlContext> context;
};

namespace {

// A linked program holds about a megabyte of the driver's memory, and the same effect file may be
// loaded under several names. Programs are found by their shaders, the alpha test and the
// parameter names: every parameter's uniform is set at each pass, so an effect with the same
// parameters leaves nothing behind that another would read.
std::mutex gLinkedMutex;
// Weak pointers, so the cache itself keeps no program alive; the passes do that.
std::map<std::string, std::weak_ptr<const Effect::Linked>> gLinked;

} // namespace

// Returns null on failure, with the reason in errors if the caller gave a string. A source that
// does not parse gives no half-built effect.
Effect* Effect::Create(plat::GlDevice* device, const void* data, size_t size, std::string* errors) {
    if (device == nullptr || data == nullptr || size == 0 || size > kMaxSource) {
        if (errors != nullptr)
            *errors = "no source";
        return nullptr;
    }
    auto* fx = new Effect(device);
    // Parse writes through its error pointer without a check, so it gets a local string even when
    // the caller passed null.
    std::string err;
    if (!fx->Parse(std::string(static_cast<const char*>(data), size), &err)) {
        if (errors != nullptr)
            *errors = err;
        // The object is reference counted, so it is given up through Release rather than deleted.
        fx->Release();
        return nullptr;
    }
    return fx;
}

Effect::Effect(plat::GlDevice* device) : device_(device), context_(device->GetContext()) {}

// An effect destroyed between Begin and End still restores the device state. With the context gone
// the device is left alone.
Effect::~Effect() {
    auto ctx = context_.lock();
    if (!ctx)
        return;
    if (begun_)
        End();
    // The passes' programs go with their last user.
}

// Works in two steps: the text is read to its end first, then the passes are linked, so a mistake
// in the text is found before any OpenGL call. Names must be defined above the lines that use
// them. On failure the members stay partly filled, and Create drops the object.
bool Effect::Parse(const std::string& source, std::string* errors) {
    std::istringstream in(source);
    std::string raw;
    int lineNo = 0;
    bool header = false;
    // A pass copies the text at its vertex or fragment line, so a shader defined again under the
    // same name affects just the lines that follow it.
    std::map<std::string, std::string> shaders;
    struct PassSource {
        std::string vertex, fragment;
        std::vector<StateAssignment> states;
    };
    // Runs parallel to techniques_: both grow together at a technique statement, and the linking
    // loop uses one index for both.
    std::vector<std::vector<PassSource>> passSources;
    // Puts the current line number in front, as in "12: unknown state", and returns false so that
    // callers can return its result directly.
    auto fail = [&](const std::string& what) {
        *errors = std::to_string(lineNo) + ": " + what;
        return false;
    };
    auto paramIndex = [&](const std::string& name) {
        for (size_t i = 0; i < params_.size(); ++i)
            if (params_[i].name == name)
                return static_cast<int>(i);
        return -1;
    };
    while (std::getline(in, raw)) {
        ++lineNo;
        std::string line = Trim(raw);
        // A line starting with # is a comment here but not inside a shader body, which the inner
        // loop reads; directives in shaders therefore survive.
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream words(line);
        std::string key;
        words >> key;
        // The first statement must be the header with version 1, and nothing is accepted before
        // it.
        if (!header) {
            int version = 0;
            if (!Is(key, txt::EffectKeyEffect) || !(words >> version) || version != 1)
                return fail("not an effect source");
            header = true;
            continue;
        }
        if (Is(key, txt::EffectKeyParam)) {
            std::string type;
            Param p;
            if (!(words >> type >> p.name))
                return fail("param needs a type and a name");
            // Names must be unique, as paramIndex and Find stop at the first match.
            if (paramIndex(p.name) >= 0)
                return fail("parameter defined twice");
            // How many default values the type takes. It stays 0 for a texture, which therefore
            // cannot have a default.
            size_t count = 0;
            if (Is(type, txt::EffectTypeBool)) {
                p.type = EffectParamType::Bool;
                count = 1;
            } else if (Is(type, txt::EffectTypeInt)) {
                p.type = EffectParamType::Int;
                count = 1;
            } else if (Is(type, txt::EffectTypeFloat)) {
                p.type = EffectParamType::Float;
                count = 1;
            } else if (Is(type, txt::EffectTypeVector)) {
                p.type = EffectParamType::Vector;
                count = 4;
            } else if (Is(type, txt::EffectTypeMatrix)) {
                p.type = EffectParamType::Matrix;
                count = 16;
                // Elements 0, 5, 10 and 15 are the diagonal, so a matrix without a default starts
                // as the identity.
                p.values[0] = p.values[5] = p.values[10] = p.values[15] = 1.0f;
            } else if (Is(type, txt::EffectTypeTexture)) {
                p.type = EffectParamType::Texture;
            } else {
                return fail("unknown parameter type");
            }
            std::string eq;
            if (words >> eq) {
                if (eq != "=" || count == 0)
                    return fail("bad default value");
                // A default has to be complete: a vector given three numbers is refused rather
                // than filled up with zeros.
                for (size_t i = 0; i < count; ++i) {
                    std::string v;
                    if (!(words >> v))
                        return fail("too few default values");
                    char* end = nullptr;
                    if (p.type == EffectParamType::Bool &&
                        (Is(v, txt::EffectTrue) || Is(v, txt::EffectFalse))) {
                        p.ivalue = Is(v, txt::EffectTrue) ? 1 : 0;
                    } else if (p.type == EffectParamType::Int || p.type == EffectParamType::Bool) {
                        // Base 0 also takes hexadecimal and octal: 0x10 reads as 16 and 010 as 8.
                        long long n = std::strtoll(v.c_str(), &end, 0);
                        if (end == v.c_str() || *end != '\0')
                            return fail("bad number");
                        // Keeps the low 32 bits, so a packed value such as 0xFFFFFFFF is accepted
                        // and stored as -1.
                        p.ivalue = static_cast<int32_t>(static_cast<uint32_t>(n));
                    } else {
                        p.values[i] = std::strtof(v.c_str(), &end);
                        if (end == v.c_str() || *end != '\0')
                            return fail("bad number");
                    }
                }
            }
            params_.push_back(std::move(p));
        } else if (Is(key, txt::EffectKeyAnnotate)) {
            std::string owner;
            std::string name;
            if (!(words >> owner >> name))
                return fail("annotate needs an owner and a name");
            std::string rest;
            std::getline(words, rest);
            rest = Trim(rest);
            // Needs two quote characters, so an empty value in quotes is allowed while a single
            // quote mark is not.
            if (rest.size() < 2 || rest.front() != '"' || rest.back() != '"')
                return fail("annotation value must be quoted");
            std::string value = rest.substr(1, rest.size() - 2);
            int pi = paramIndex(owner);
            if (pi >= 0) {
                params_[static_cast<size_t>(pi)].annotations[name] = value;
                continue;
            }
            bool found = false;
            for (Technique& t : techniques_)
                if (t.name == owner) {
                    t.annotations[name] = value;
                    found = true;
                }
            if (!found)
                return fail("annotation of an unknown owner");
        } else if (Is(key, txt::EffectKeyShader)) {
            std::string name;
            std::string tag;
            // rfind from position 0 tests whether the word begins with the marker; what follows
            // the marker is the end tag.
            if (!(words >> name >> tag) || tag.rfind(Txt(txt::EffectHeredoc), 0) != 0)
                return fail("shader needs a name and <<TAG");
            tag = tag.substr(std::strlen(Txt(txt::EffectHeredoc)));
            if (tag.empty())
                return fail("empty shader end tag");
            std::string body;
            bool closed = false;
            // Takes the lines straight from the source, with indentation and blank lines kept, so
            // that line numbers in shader errors match the body. lineNo counts along to keep later
            // messages right.
            while (std::getline(in, raw)) {
                ++lineNo;
                if (Trim(raw) == tag) {
                    closed = true;
                    break;
                }
                body += raw;
                body += '\n';
            }
            if (!closed)
                return fail("shader without its end tag");
            shaders[name] = body;
        } else if (Is(key, txt::EffectKeyTechnique)) {
            Technique t;
            if (!(words >> t.name))
                return fail("technique needs a name");
            if (HasTechnique(t.name))
                return fail("technique defined twice");
            techniques_.push_back(std::move(t));
            // Keeps passSources in step with techniques_; without it a pass would land under the
            // technique before.
            passSources.emplace_back();
        } else if (Is(key, txt::EffectKeyPass)) {
            if (techniques_.empty())
                return fail("pass outside a technique");
            passSources.back().emplace_back();
        } else if (Is(key, txt::EffectKeyVertex) || Is(key, txt::EffectKeyFragment)) {
            if (passSources.empty() || passSources.back().empty())
                return fail("shader outside a pass");
            std::string name;
            if (!(words >> name) || shaders.count(name) == 0)
                return fail("unknown shader");
            (Is(key, txt::EffectKeyVertex) ? passSources.back().back().vertex
                                           : passSources.back().back().fragment) = shaders[name];
        } else if (Is(key, txt::EffectKeyState)) {
            if (passSources.empty() || passSources.back().empty())
                return fail("state outside a pass");
            std::string name;
            std::string value;
            if (!(words >> name >> value))
                return fail("state needs a name and a value");
            StateAssignment a;
            a.state = -1;
            for (size_t i = 0; i < sizeof(kStates) / sizeof(kStates[0]); ++i)
                if (Is(name, kStates[i].name))
                    a.state = static_cast<int>(i);
            if (a.state < 0)
                return fail("unknown state");
            char* end = nullptr;
            unsigned long n = std::strtoul(value.c_str(), &end, 0);
            // A value that reads fully as a number is taken as one; otherwise it must name a
            // parameter defined above.
            if (end != value.c_str() && *end == '\0') {
                a.value = static_cast<uint32_t>(n);
            } else {
                a.param = paramIndex(value);
                if (a.param < 0)
                    return fail("state from an unknown parameter");
                // Device states are 32-bit integers and ApplyState reads ivalue, which the other
                // parameter types do not fill.
                EffectParamType t = params_[static_cast<size_t>(a.param)].type;
                if (t != EffectParamType::Int && t != EffectParamType::Bool)
                    return fail("state from a parameter that is no int or bool");
                a.fromParam = true;
            }
            passSources.back().back().states.push_back(a);
        } else {
            return fail("unknown statement");
        }
    }
    if (!header)
        return fail("empty source");

    // Linking makes OpenGL calls, which act on whatever context is current.
    device_->GetContext()->MakeCurrent();
    for (size_t t = 0; t < techniques_.size(); ++t) {
        // The annotation counts by its presence; its value is not looked at.
        techniques_[t].materialAlpha =
            techniques_[t].annotations.count(Txt(txt::EffectAnnotationMaterialAlpha)) != 0;
        for (PassSource& ps : passSources[t]) {
            Pass pass;
            pass.states = ps.states;
            if (ps.vertex.empty() || ps.fragment.empty())
                return fail("pass without a vertex and a fragment shader");
            pass.vertexSource = std::move(ps.vertex);
            pass.fragmentSource = std::move(ps.fragment);
            // These are plain text searches, so a mention in a shader comment counts too. That
            // errs on the side of keeping the texel, the factor or the discard.
            pass.readsMaterialTexel =
                pass.fragmentSource.find(Txt(txt::EffectMaterialTexel)) != std::string::npos;
            pass.discards = pass.fragmentSource.find(Txt(txt::EffectDiscard)) != std::string::npos;
            pass.readsColorFactor =
                pass.fragmentSource.find(Txt(txt::EffectColorFactor)) != std::string::npos;
            // Linking the full variant now makes a broken shader fail the load. It is also the
            // program that ProgramFor falls back to in the end, so each pass must have it.
            if (!Link(pass, kTested, pass.programs[kTested], errors))
                return false;
            techniques_[t].passes.push_back(std::move(pass));
        }
    }
    // Remembers where the colour factor is, so that NeutralColorFactor need not search by name at
    // every pass.
    for (size_t i = 0; i < params_.size(); ++i)
        if (params_[i].type == EffectParamType::Vector && params_[i].name == Txt(txt::EffectColorFactorParam))
            colorFactor_ = static_cast<int>(i);
    // An effect starts with its first technique selected.
    if (!techniques_.empty())
        SetTechnique(techniques_.front().name);
    return true;
}

// Finds a program already linked for this context or compiles one, then looks up the uniform
// locations. False leaves out as it was.
bool Effect::Link(const Pass& pass, unsigned variant, Program& out, std::string* errors) {
    const std::shared_ptr<plat::GlContext> ctx = context_.lock();
    if (!ctx)
        return false;
    // The key is the variant digit, the parameter names and both sources, parted by zero bytes so
    // that the names ab and c do not read like a and bc.
    std::string key(1, static_cast<char>('0' + variant));
    for (const Param& p : params_)
        key.append(p.name).push_back('\0');
    key.append(pass.vertexSource).push_back('\0');
    key.append(pass.fragmentSource);
    std::shared_ptr<const Linked> linked;
    {
        // Held for the lookup and again for the insert but not while compiling. The destructor of
        // Linked does not take this mutex, so a program whose last reference ends inside the lock
        // does not block on it.
        std::lock_guard<std::mutex> lock(gLinkedMutex);
        // Programs of a context that has gone are no use to another made at the same address.
        for (auto it = gLinked.begin(); it != gLinked.end();) {
            const auto held = it->second.lock();
            if (!held || held->context.expired())
                it = gLinked.erase(it);
            else
                ++it;
        }
        auto found = gLinked.find(key);
        if (found != gLinked.end()) {
            auto held = found->second.lock();
            // The context is not part of the key, so a program of another context is turned down
            // here; the one linked below then takes over its entry.
            if (held && held->context.lock() == ctx)
                linked = std::move(held);
        }
    }
    if (!linked) {
        const unsigned vs =
            plat::CompileGlShader(GL_VERTEX_SHADER, {kVertexPrelude, pass.vertexSource.c_str()}, errors);
        // The pieces are joined in this order: version and xelOutput, the texel helper, the factor
        // helper if the shader mentions it, the line directive, then the effect's own source. The
        // version line must come first in GLSL.
        const unsigned fs =
            vs != 0 ? plat::CompileGlShader(
                          GL_FRAGMENT_SHADER,
                          {(variant & kNoAlphaTest) != 0 ? kPlainFragmentPrelude : kFragmentPrelude,
                           (variant & kNoTexel) != 0 ? kWhiteTexel : kSampledTexel,
                           !pass.readsColorFactor       ? ""
                           : (variant & kNoFactor) != 0 ? kNoColorFactor
                                                        : kColorFactor,
                           kSourceStart, pass.fragmentSource.c_str()},
                          errors)
                    : 0;
        const unsigned name = plat::LinkGlProgram(vs, fs, errors);
        if (name == 0)
            return false;
        linked = std::make_shared<const Linked>(name, ctx);
        std::lock_guard<std::mutex> lock(gLinkedMutex);
        gLinked[key] = linked;
    }
    const unsigned program = linked->name;
    out.linked = std::move(linked);
    out.name = program;
    out.uniforms.clear();
    // One location for each parameter in the order of params_, with -1 for a parameter the program
    // does not use. BeginPass indexes both lists with the same number.
    for (const Param& p : params_)
        out.uniforms.push_back(glGetUniformLocation(program, p.name.c_str()));
    // The plain prelude does not declare these uniforms, so they are normally -1 in the variants
    // without the test.
    out.alphaTest = glGetUniformLocation(program, Txt(txt::EffectUniformAlphaTest));
    out.alphaFunc = glGetUniformLocation(program, Txt(txt::EffectUniformAlphaFunc));
    out.alphaRef = glGetUniformLocation(program, Txt(txt::EffectUniformAlphaRef));
    return true;
}

// Returns the leanest program that links. If the variant without test, texel and factor fails, the
// one without just the test is tried, and then kTested. Each retry drops bits or goes to kTested,
// so the recursion ends.
const Effect::Program& Effect::ProgramFor(Pass& pass, unsigned variant) {
    // A shader that does not mention the texel or the factor would give the same result either
    // way, so the bit is cleared rather than linking a second program.
    if (!pass.readsMaterialTexel)
        variant &= ~static_cast<unsigned>(kNoTexel);
    if (!pass.readsColorFactor)
        variant &= ~static_cast<unsigned>(kNoFactor);
    Program& program = pass.programs[variant];
    if (variant != kTested && !pass.tried[variant]) {
        // Set before linking, so a variant that fails is not compiled again at every pass.
        pass.tried[variant] = true;
        // No error text is wanted, as a fuller variant takes over. The empty Program has name 0,
        // which the check below reads as failed.
        if (!Link(pass, variant, program, nullptr))
            program = Program{};
    }
    if (program.name != 0 || variant == kTested)
        return program;
    // Without it the sample is taken and the factor applied after all, and at last the tested
    // program serves, its test switched off by its uniform.
    const unsigned leftOut = variant & (kNoTexel | kNoFactor);
    return ProgramFor(pass, leftOut != 0 ? variant & ~leftOut : kTested);
}

// Compares exactly: red, green and blue 0 with alpha 1 leave the colour unchanged. An effect
// without the parameter answers false, so no variant without the factor is asked for.
bool Effect::NeutralColorFactor() const {
    if (colorFactor_ < 0)
        return false;
    const float* f = params_[static_cast<size_t>(colorFactor_)].values;
    return f[0] == 0.0f && f[1] == 0.0f && f[2] == 0.0f && f[3] == 1.0f;
}

// Null means the owner or the note is unknown, which differs from a note with an empty value. The
// pointer refers to text inside the effect and must not outlive it.
const char* Effect::GetAnnotation(const std::string& owner, const std::string& name) const {
    const std::map<std::string, std::string>* notes = nullptr;
    for (const Param& p : params_)
        if (p.name == owner)
            notes = &p.annotations;
    for (const Technique& t : techniques_)
        if (t.name == owner)
            notes = &t.annotations;
    if (notes == nullptr)
        return nullptr;
    auto it = notes->find(name);
    return it == notes->end() ? nullptr : it->second.c_str();
}

bool Effect::HasTechnique(const std::string& name) const {
    for (const Technique& t : techniques_)
        if (t.name == name)
            return true;
    return false;
}

// An unknown name leaves the current technique selected. Do not switch between Begin and End:
// BeginPass follows the current technique, while the saved state covers the one that was current
// at Begin.
bool Effect::SetTechnique(const std::string& name) {
    for (size_t i = 0; i < techniques_.size(); ++i)
        if (techniques_[i].name == name) {
            current_ = static_cast<int>(i);
            technique_ = name;
            return true;
        }
    return false;
}

// A name that exists with another type gives null, so a setter of the wrong type returns false and
// changes nothing. What the setters store reaches the program at the next BeginPass; a pass
// already open does not see it.
Effect::Param* Effect::Find(const std::string& name, EffectParamType type) {
    for (Param& p : params_)
        if (p.name == name)
            return p.type == type ? &p : nullptr;
    return nullptr;
}

const Effect::Param* Effect::Find(const std::string& name, EffectParamType type) const {
    // The cast does no harm, as the other overload only searches and the result is const again on
    // return.
    return const_cast<Effect*>(this)->Find(name, type);
}

bool Effect::SetInt(const std::string& name, int value) {
    Param* p = Find(name, EffectParamType::Int);
    if (p == nullptr)
        return false;
    p->ivalue = value;
    return true;
}

bool Effect::GetInt(const std::string& name, int* value) const {
    const Param* p = Find(name, EffectParamType::Int);
    if (p == nullptr || value == nullptr)
        return false;
    *value = p->ivalue;
    return true;
}

bool Effect::SetBool(const std::string& name, bool value) {
    Param* p = Find(name, EffectParamType::Bool);
    if (p == nullptr)
        return false;
    p->ivalue = value ? 1 : 0;
    return true;
}

bool Effect::SetFloat(const std::string& name, float value) {
    Param* p = Find(name, EffectParamType::Float);
    if (p == nullptr)
        return false;
    p->values[0] = value;
    return true;
}

bool Effect::SetVector(const std::string& name, const plat::Vec4& v) {
    Param* p = Find(name, EffectParamType::Vector);
    if (p == nullptr)
        return false;
    p->values[0] = v.x;
    p->values[1] = v.y;
    p->values[2] = v.z;
    p->values[3] = v.w;
    return true;
}

bool Effect::GetVector(const std::string& name, plat::Vec4* v) const {
    const Param* p = Find(name, EffectParamType::Vector);
    if (p == nullptr || v == nullptr)
        return false;
    *v = plat::Vec4{p->values[0], p->values[1], p->values[2], p->values[3]};
    return true;
}

// Copies the 16 floats row by row. BeginPass uploads them without transposing, and OpenGL reads
// them as columns, so the shader sees the transposed matrix: the translation in row 3 becomes its
// last column, as matrix times vector needs.
bool Effect::SetMatrixTranspose(const std::string& name, const plat::Matrix& m) {
    Param* p = Find(name, EffectParamType::Matrix);
    if (p == nullptr)
        return false;
    std::memcpy(p->values, &m.m[0][0], sizeof(p->values));
    return true;
}

bool Effect::SetTexture(const std::string& name, std::shared_ptr<plat::GlTexture> texture) {
    Param* p = Find(name, EffectParamType::Texture);
    if (p == nullptr)
        return false;
    // The effect holds a share of the texture until another is set in its place or the effect
    // goes.
    p->texture = std::move(texture);
    return true;
}

// Saves the states that the technique's passes may change, so that End can restore them. Refused
// while already begun or without a technique; passes is then left unwritten, so the caller should
// set it to 0 beforehand.
bool Effect::Begin(unsigned* passes, unsigned flags) {
    (void)flags;
    if (begun_ || current_ < 0)
        return false;
    const Technique& t = techniques_[static_cast<size_t>(current_)];
    // Collects the states of all passes in one mask, as a single block is saved for the whole
    // technique. Stage and sampler states go to slot 0, where ApplyState sets them.
    plat::GlDeviceStateMask mask;
    for (const Pass& p : t.passes)
        for (const StateAssignment& s : p.states) {
            const StateInfo& info = kStates[s.state];
            if (info.kind == StateKind::Stage)
                mask.stage[0].set(info.id);
            else if (info.kind == StateKind::Sampler)
                mask.sampler[0].set(info.id);
            else
                mask.render.set(info.id);
        }
    // BeginPass binds a texture for each texture parameter, so the bindings are saved as well.
    mask.textures.set();
    // An opaque material's draws switch blending off.
    if (t.materialAlpha)
        mask.render.set(static_cast<uint32_t>(plat::GlRenderState::AlphaBlendEnable));
    if (plat::GlFailed(device_->CreateStateBlock(mask, &saved_)))
        return false;
    // Reached only when the block was made, so an End after a failed Begin has nothing to undo and
    // returns false.
    savedProgram_ = device_->GetProgramOverride();
    blendAtBegin_ = device_->GetRenderState(plat::GlRenderState::AlphaBlendEnable);
    begun_ = true;
    if (passes != nullptr)
        *passes = static_cast<unsigned>(t.passes.size());
    return true;
}

// A state tied to a parameter is read at this moment, so a SetInt or SetBool made before BeginPass
// takes effect.
void Effect::ApplyState(const StateAssignment& s) {
    uint32_t v = s.value;
    if (s.fromParam)
        v = static_cast<uint32_t>(params_[static_cast<size_t>(s.param)].ivalue);
    const StateInfo& info = kStates[s.state];
    if (info.kind == StateKind::Stage)
        device_->SetTextureStageState(0, static_cast<plat::GlStageState>(info.id), v);
    else if (info.kind == StateKind::Sampler)
        device_->SetSamplerState(0, static_cast<plat::GlSamplerState>(info.id), v);
    else
        device_->SetRenderState(static_cast<plat::GlRenderState>(info.id), v);
}

// Refused outside Begin and End or while another pass is open. The order matters: the states go
// first, since the choice of program depends on the blending and alpha test they leave on the
// device.
bool Effect::BeginPass(unsigned index) {
    if (!begun_ || passOpen_ >= 0)
        return false;
    const Technique& t = techniques_[static_cast<size_t>(current_)];
    if (index >= t.passes.size())
        return false;
    Pass& pass = techniques_[static_cast<size_t>(current_)].passes[index];
    // The blending an earlier opaque material's pass switched off comes back unless a state sets it.
    if (t.materialAlpha)
        device_->SetRenderState(plat::GlRenderState::AlphaBlendEnable, blendAtBegin_);
    // Comes after the blending is put back, so a pass that sets blending itself has the last word.
    for (const StateAssignment& s : pass.states)
        ApplyState(s);
    // Reads from the device rather than from the pass, so states set outside the effect count too.
    const auto rs = [this](plat::GlRenderState state) { return device_->GetRenderState(state); };
    const bool opaque = opaqueMaterial_ && t.materialAlpha;
    if (opaque &&
        plat::GlBlendKeepsOpaqueSource(rs(plat::GlRenderState::SrcBlend), rs(plat::GlRenderState::DestBlend),
                                       rs(plat::GlRenderState::BlendOp)))
        device_->SetRenderState(plat::GlRenderState::AlphaBlendEnable, 0);
    // An opaque material can do without the test when GlAlphaTestPassesOpaque accepts the function
    // and the reference, of which the low byte alone counts.
    const bool alphaTest =
        rs(plat::GlRenderState::AlphaTestEnable) != 0 &&
        !(opaque && plat::GlAlphaTestPassesOpaque(rs(plat::GlRenderState::AlphaFunc),
                                                  rs(plat::GlRenderState::AlphaRef) & 0xFF));
    // Needed ahead of ProgramFor, which may link a new variant, and of the uniform calls below.
    device_->GetContext()->MakeCurrent();
    // The factor is left out only along with the sample: every program holds about a megabyte of
    // the driver's memory, and a textured draw gains little without the factor.
    const Program& program =
        ProgramFor(pass, (alphaTest ? 0u : static_cast<unsigned>(kNoAlphaTest)) |
                             (plainMaterial_ ? static_cast<unsigned>(kNoTexel) : 0u) |
                             (plainMaterial_ && NeutralColorFactor() ? static_cast<unsigned>(kNoFactor) : 0u));
    glUseProgram(program.name);
    // Texture units are given out in the order the texture parameters are declared, so the first
    // gets unit 0, the one the pass's sampler states apply to. A texture the program does not
    // sample still takes its unit, which keeps the numbering the same for every variant.
    int unit = 0;
    for (size_t i = 0; i < params_.size(); ++i) {
        const Param& p = params_[i];
        int loc = program.uniforms[i];
        if (p.type == EffectParamType::Texture) {
            // Textures beyond the device's sampler count are not bound, though they are still
            // counted.
            if (unit < static_cast<int>(plat::kGlSamplerCount)) {
                device_->SetTexture(static_cast<uint32_t>(unit), p.texture);
                if (loc >= 0)
                    glUniform1i(loc, unit);
            }
            ++unit;
            continue;
        }
        // The program does not use this parameter, which is no error.
        if (loc < 0)
            continue;
        switch (p.type) {
        case EffectParamType::Bool:
        case EffectParamType::Int:
            glUniform1i(loc, p.ivalue);
            break;
        case EffectParamType::Float:
            glUniform1f(loc, p.values[0]);
            break;
        case EffectParamType::Vector:
            glUniform4fv(loc, 1, p.values);
            break;
        case EffectParamType::Matrix:
            // GL_FALSE takes the floats as columns, on which SetMatrixTranspose depends.
            glUniformMatrix4fv(loc, 1, GL_FALSE, p.values);
            break;
        default:
            break;
        }
    }
    // When the tested program serves as a fallback, the 0 sent here is what turns its test off.
    if (program.alphaTest >= 0)
        glUniform1i(program.alphaTest, alphaTest ? 1 : 0);
    if (program.alphaFunc >= 0)
        glUniform1i(program.alphaFunc, static_cast<GLint>(rs(plat::GlRenderState::AlphaFunc)));
    // Sent as 0..255 because the prelude scales alpha to the same range: 0.5 becomes floor(128.0)
    // = 128 and is compared with the reference as a whole number.
    if (program.alphaRef >= 0)
        glUniform1f(program.alphaRef, static_cast<float>(rs(plat::GlRenderState::AlphaRef) & 0xFF));
    device_->SetProgramOverride(program.name);
    // True if pixels can be dropped, by the alpha test or by a discard in the shader's own text.
    passMayDiscard_ = alphaTest || pass.discards;
    passOpen_ = static_cast<int>(index);
    return true;
}

// Just marks the pass as closed. Its states and program stay on the device until the next
// BeginPass or End.
bool Effect::EndPass() {
    if (passOpen_ < 0)
        return false;
    passOpen_ = -1;
    return true;
}

// Also closes a pass left open, so it can be called alone after a failure in the middle of a pass.
bool Effect::End() {
    if (!begun_)
        return false;
    passOpen_ = -1;
    device_->SetProgramOverride(savedProgram_);
    if (saved_)
        saved_->Apply();
    saved_.reset();
    begun_ = false;
    // Both material flags last until End and have to be set again for the next use.
    opaqueMaterial_ = false;
    plainMaterial_ = false;
    return true;
}
