/*
 * Turns the bytes of a text mesh file into one list of placed triangles, and such a list into a
 * GlMesh. Read checks a 16-byte header, splits the rest into tokens and lets a recursive parser
 * gather frames and raw meshes; it then transforms each mesh, merges equal corners and joins the
 * material lists. Tokens are views into the input, so the buffer must outlive the parse. Syntax
 * errors travel as exceptions and leave Read as false with a message. CreateMesh is a separate
 * step that checks counts and vertex indices anew before it copies.
 */
#include "Platform/XMeshReader.h"

#include "Platform/GlMeshFormat.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <string_view>
#include <unordered_map>

namespace plat {

namespace {

enum class Tok { Name, Number, String, Guid, Open, Close, Comma, Semicolon, End };

// text is a view, not a copy: strings lose their quotes, identifiers keep their angle brackets,
// punctuation leaves it empty. value and integer carry meaning for Number tokens.
struct Token {
    Tok kind = Tok::End;
    std::string_view text;
    double value = 0.0;
    bool integer = false;
    int line = 0;
};

// Commas, semicolons and braces end a word just as white space does, so 1.0;2.0 gives two numbers
// without a space between them.
bool IsDelimiter(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == ',' || c == ';' || c == '{' || c == '}';
}

// Thrown by Fail at whatever depth the parser has reached and caught in Read, so the parsing
// methods need no error results.
struct ParseError {
    std::string message;
};

[[noreturn]] void Fail(int line, const std::string& what) {
    throw ParseError{"line " + std::to_string(line) + ": " + what};
}

// Each pass of the loop moves i forward by at least one character. The list closes with one End
// token that holds the last line number; the parser needs it to stop and to report where the data
// ran out.
std::vector<Token> Tokenize(std::string_view s) {
    std::vector<Token> out;
    int line = 1;
    size_t i = 0;
    while (i < s.size()) {
        const char c = s[i];
        if (c == '\n') {
            ++line;
            ++i;
            continue;
        }
        if (c == ' ' || c == '\t' || c == '\r') {
            ++i;
            continue;
        }
        // The comment stops before the newline, so the branch above still counts that line.
        if (c == '#' || (c == '/' && i + 1 < s.size() && s[i + 1] == '/')) {
            while (i < s.size() && s[i] != '\n')
                ++i;
            continue;
        }
        Token t;
        t.line = line;
        const size_t start = i;
        switch (c) {
        case '{':
            t.kind = Tok::Open;
            ++i;
            break;
        case '}':
            t.kind = Tok::Close;
            ++i;
            break;
        case ',':
            t.kind = Tok::Comma;
            ++i;
            break;
        case ';':
            t.kind = Tok::Semicolon;
            ++i;
            break;
        case '"': {
            const size_t end = s.find('"', i + 1);
            if (end == std::string_view::npos)
                Fail(line, "unterminated string");
            // i jumps over the whole string afterwards, so line breaks inside it must be counted
            // here.
            for (size_t k = i + 1; k < end; ++k)
                line += s[k] == '\n';
            t.kind = Tok::String;
            t.text = s.substr(i + 1, end - i - 1);
            i = end + 1;
            break;
        }
        case '<': {
            const size_t end = s.find('>', i + 1);
            if (end == std::string_view::npos)
                Fail(line, "unterminated identifier");
            t.kind = Tok::Guid;
            t.text = s.substr(i, end - i + 1);
            i = end + 1;
            break;
        }
        default: {
            // The word has at least one character, since each character that stops this loop is
            // handled before this case is reached.
            size_t end = i;
            while (end < s.size() && !IsDelimiter(s[end]) && s[end] != '"' && s[end] != '<' && s[end] != '#')
                ++end;
            const std::string_view word = s.substr(start, end - start);
            i = end;
            // Numbers may be written with a leading '+', which from_chars does not take.
            const char* first = word.data() + (word.size() > 1 && word[0] == '+' ? 1 : 0);
            const char* last = word.data() + word.size();
            double v = 0.0;
            const auto r = std::from_chars(first, last, v);
            // The number must fill the whole word: 12abc stops short of last and becomes a name.
            // from_chars also takes inf and nan; isfinite makes names of them, so they cannot end
            // up in a coordinate.
            if (r.ec == std::errc() && r.ptr == last && std::isfinite(v)) {
                t.kind = Tok::Number;
                t.value = v;
                // Judged by spelling and not by value: 3 can serve as a count, while 3.0 and 3e0
                // cannot.
                t.integer = word.find_first_of(".eE") == std::string_view::npos;
            } else {
                // Template member declarations ("array Vector v[n];") pass as names too;
                // only object types and names are ever compared.
                t.kind = Tok::Name;
            }
            t.text = word;
            break;
        }
        }
        out.push_back(t);
    }
    Token end;
    end.line = line;
    out.push_back(end);
    return out;
}

using Mat = Matrix;

// parent is an index into the parser's frames, or -1 at the top level.
struct Frame {
    int parent = -1;
    Mat local;
};

// A run within the corner list: a triangle followed by a quad gives {0, 3} and {3, 4}.
struct Face {
    uint32_t first; // into corners
    uint32_t count;
};

// One Mesh object as the file gives it, before placement.
struct RawMesh {
    // Index of the enclosing frame, -1 when there is none.
    int frame = -1;
    int line = 0;
    std::vector<Vec3> positions;
    std::vector<Face> faces;
    std::vector<uint32_t> corners;
    std::vector<Vec3> normals;
    std::vector<uint32_t> normalCorners; // parallel to corners
    // One per position when present, not one per corner.
    std::vector<Vec2> texCoords;
    bool hasMaterials = false;
    std::vector<uint32_t> faceMaterials; // one per face
    std::vector<XMaterial> materials;
};

// pos_ is the single cursor over the tokens. The token list does not change during parsing, so
// references to tokens stay valid while the cursor moves on. A method that reads a body starts
// just behind the opening brace and consumes the closing one.
class Parser {
public:
    explicit Parser(std::vector<Token> tokens) : t_(std::move(tokens)) {}

    // Loose separators and braced groups between objects are passed over. Top-level objects start
    // with no frame and at depth 1.
    void File() {
        while (Peek().kind != Tok::End) {
            const Token& k = Peek();
            if (k.kind == Tok::Comma || k.kind == Tok::Semicolon) {
                ++pos_;
                continue;
            }
            if (k.kind == Tok::Open) {
                SkipReference();
                continue;
            }
            if (k.kind != Tok::Name)
                Fail(k.line, "expected an object");
            Object(-1, 1);
        }
    }

    std::vector<RawMesh> meshes;
    std::vector<Frame> frames;

private:
    const Token& Peek() const { return t_[pos_]; }
    // The cursor stays on the End token, so reading on after the data yields End again instead of
    // running off the list.
    const Token& Next() {
        const Token& k = t_[pos_];
        if (k.kind != Tok::End)
            ++pos_;
        return k;
    }
    // Tokens left before the end: no count may ask for more values than that.
    size_t Remaining() const { return t_.size() - 1 - pos_; }

    // A run of commas and semicolons of whatever length counts as one gap, so "1;2;;" and "1,2,"
    // read alike. The number readers call this first, which lets them ignore how lists and nested
    // arrays are closed.
    void SkipSeparators() {
        while (Peek().kind == Tok::Comma || Peek().kind == Tok::Semicolon)
            ++pos_;
    }

    double Number(const char* what) {
        SkipSeparators();
        const Token& k = Next();
        if (k.kind != Tok::Number)
            Fail(k.line, std::string("expected ") + what);
        return k.value;
    }

    float Float(const char* what) {
        const double v = Number(what);
        // Tested while still a double, because narrowing a value beyond float's range, such as
        // 1e39, is undefined. The number has been consumed by now, so its line is found one token
        // back.
        if (std::fabs(v) > std::numeric_limits<float>::max())
            Fail(t_[pos_ - 1].line, std::string(what) + " out of range");
        return static_cast<float>(v);
    }

    uint32_t Count(const char* what) {
        SkipSeparators();
        const Token& k = Next();
        // A double holds every 32-bit integer exactly, so neither the comparison nor the cast
        // below loses anything.
        if (k.kind != Tok::Number || !k.integer || k.value < 0.0 || k.value > 4294967295.0)
            Fail(k.line, std::string("expected ") + what);
        return static_cast<uint32_t>(k.value);
    }

    // A count of items of `tokensEach` tokens at least: bounded by what is left.
    uint32_t CountOf(const char* what, uint64_t tokensEach) {
        const int line = Peek().line;
        const uint32_t n = Count(what);
        // The product is taken in 64 bits because it can exceed 32. With 10 tokens left, a vertex
        // count of 4 needs 12 and fails here, before storage is sized by it.
        if (static_cast<uint64_t>(n) * tokensEach > Remaining())
            Fail(line, std::string(what) + " larger than the data that follows");
        return n;
    }

    void Expect(Tok kind, const char* what) {
        SkipSeparators();
        const Token& k = Next();
        if (k.kind != kind)
            Fail(k.line, std::string("expected ") + what);
    }

    // The next object of a body, references to others skipped; null once the body's '}' is
    // consumed.
    const Token* NextMember(const char* expected) {
        for (;;) {
            SkipSeparators();
            const Token& k = Peek();
            if (k.kind == Tok::Close) {
                ++pos_;
                return nullptr;
            }
            if (k.kind == Tok::Open) {
                SkipReference();
                continue;
            }
            if (k.kind != Tok::Name)
                Fail(k.line, expected);
            // The name is left unconsumed: Object reads it again as the type, and a caller that
            // handles the member itself must step past it first.
            return &k;
        }
    }

    // The optional name and identifier after a type name or inside a reference; the name.
    std::string NameAndIdentifier() {
        std::string name;
        if (Peek().kind == Tok::Name)
            name = std::string(Next().text);
        if (Peek().kind == Tok::Guid)
            ++pos_;
        return name;
    }

    // After the type name: optional name and identifier, then '{'.
    std::string Header() {
        const std::string name = NameAndIdentifier();
        const Token& k = Next();
        if (k.kind != Tok::Open)
            Fail(k.line, "expected '{'");
        return name;
    }

    // Skips to the brace closing an object whose '{' was just read.
    void SkipBody() {
        // A counter instead of recursion, so skipped objects may nest deeply without using stack.
        // A string is a single token, so braces inside it do not count.
        int depth = 1;
        while (depth > 0) {
            const Token& k = Next();
            if (k.kind == Tok::End)
                Fail(k.line, "missing '}'");
            depth += k.kind == Tok::Open ? 1 : k.kind == Tok::Close ? -1 : 0;
        }
    }

    void SkipReference() {
        ++pos_; // '{'
        SkipBody();
    }

    // A reference "{ Name }" (its '{' is next); the name, or empty for an identifier only.
    std::string Reference() {
        const Token& open = Next();
        const std::string name = NameAndIdentifier();
        const Token& k = Next();
        if (k.kind != Tok::Close)
            Fail(open.line, "malformed reference");
        return name;
    }

    // Reads one object from its type name to its closing brace, handing the body to the method for
    // that type. frame is the enclosing frame or -1. This method and the body methods call each
    // other, and the depth limit bounds the stack they use.
    void Object(int frame, int depth) {
        const Token& type = Next();
        if (depth > XMeshReader::kMaxDepth)
            Fail(type.line, "objects nested too deeply");
        // A template body declares members rather than holding objects, so it is passed over
        // whole.
        if (type.text == "template") {
            if (Next().kind != Tok::Name)
                Fail(type.line, "template without a name");
            Header();
            SkipBody();
            return;
        }
        const std::string name = Header();
        if (type.text == "Frame")
            FrameBody(frame, depth);
        else if (type.text == "Mesh")
            MeshBody(frame, depth, type.line);
        else if (type.text == "Material")
            named_[name] = MaterialBody(name, depth);
        else
            SkipBody();
    }

    void FrameBody(int parent, int depth) {
        frames.push_back(Frame{parent, Mat{}});
        // An index and not a reference: nested frames append to the same vector and may move its
        // elements. Appending before the children are read also gives each parent a lower index
        // than its children.
        const int self = static_cast<int>(frames.size() - 1);
        while (const Token* member = NextMember("expected an object in a frame")) {
            const Token& k = *member;
            if (k.text == "FrameTransformMatrix") {
                ++pos_;
                Header();
                Mat m;
                // Sixteen values, row by row: the value at i = 7 goes to row 1, column 3.
                for (int i = 0; i < 16; ++i)
                    m.m[i / 4][i % 4] = Float("a matrix value");
                Expect(Tok::Close, "'}' after the matrix");
                frames[self].local = m;
                continue;
            }
            Object(self, depth + 1);
        }
    }

    void MeshBody(int frame, int depth, int line) {
        // Kept local until the body is complete, because a Mesh nested in this one appends to
        // meshes through Object. Such an inner mesh therefore comes before the outer one in the
        // list.
        RawMesh mesh;
        mesh.frame = frame;
        mesh.line = line;
        const uint32_t nv = CountOf("vertex count", 3);
        mesh.positions.resize(nv);
        for (Vec3& p : mesh.positions) {
            p.x = Float("a vertex coordinate");
            p.y = Float("a vertex coordinate");
            p.z = Float("a vertex coordinate");
        }
        // A face takes at least four tokens: its corner count and three indices.
        const uint32_t nf = CountOf("face count", 4);
        mesh.faces.reserve(nf);
        for (uint32_t f = 0; f < nf; ++f) {
            const int faceLine = Peek().line;
            const uint32_t n = CountOf("corner count", 1);
            if (n < 3)
                Fail(faceLine, "a face needs three corners");
            // Pushed before its corners are read, so the current size of the corner list is the
            // index of its first one.
            mesh.faces.push_back(Face{static_cast<uint32_t>(mesh.corners.size()), n});
            for (uint32_t k = 0; k < n; ++k) {
                const uint32_t v = Count("a vertex index");
                if (v >= nv)
                    Fail(t_[pos_ - 1].line, "vertex index out of range");
                mesh.corners.push_back(v);
            }
        }
        while (const Token* member = NextMember("expected an object in a mesh")) {
            const Token& k = *member;
            // The three members handled here bypass Object and its depth check, so the limit is
            // applied at this point too.
            if (depth + 1 > XMeshReader::kMaxDepth)
                Fail(k.line, "objects nested too deeply");
            if (k.text == "MeshNormals") {
                ++pos_;
                Header();
                Normals(mesh);
            } else if (k.text == "MeshTextureCoords") {
                ++pos_;
                Header();
                TexCoords(mesh);
            } else if (k.text == "MeshMaterialList") {
                ++pos_;
                Header();
                MaterialList(mesh, depth + 1);
            } else {
                Object(frame, depth + 1);
            }
        }
        meshes.push_back(std::move(mesh));
    }

    // Normals have indices of their own, but their face list must have the same shape as the
    // mesh's. That keeps normalCorners in step with corners: entry c of each describes the same
    // corner.
    void Normals(RawMesh& mesh) {
        const int line = Peek().line;
        const uint32_t nn = CountOf("normal count", 3);
        mesh.normals.resize(nn);
        for (Vec3& n : mesh.normals) {
            n.x = Float("a normal coordinate");
            n.y = Float("a normal coordinate");
            n.z = Float("a normal coordinate");
        }
        const uint32_t nf = CountOf("normal face count", 4);
        if (nf != mesh.faces.size())
            Fail(line, "normal faces do not match the mesh faces");
        // A second block of normals in the same mesh replaces the first.
        mesh.normalCorners.clear();
        mesh.normalCorners.reserve(mesh.corners.size());
        for (const Face& f : mesh.faces) {
            const int faceLine = Peek().line;
            if (Count("a corner count") != f.count)
                Fail(faceLine, "normal face corners do not match the mesh face");
            for (uint32_t k = 0; k < f.count; ++k) {
                const uint32_t n = Count("a normal index");
                if (n >= nn)
                    Fail(t_[pos_ - 1].line, "normal index out of range");
                mesh.normalCorners.push_back(n);
            }
        }
        Expect(Tok::Close, "'}' after the normals");
    }

    // Texture coordinates carry no indices: entry i belongs to vertex i of the mesh, which is why
    // the counts must agree.
    void TexCoords(RawMesh& mesh) {
        const int line = Peek().line;
        const uint32_t n = CountOf("texture coordinate count", 2);
        if (n != mesh.positions.size())
            Fail(line, "texture coordinates do not match the vertices");
        mesh.texCoords.resize(n);
        for (Vec2& t : mesh.texCoords) {
            t.x = Float("a texture coordinate");
            t.y = Float("a texture coordinate");
        }
        Expect(Tok::Close, "'}' after the texture coordinates");
    }

    void MaterialList(RawMesh& mesh, int depth) {
        const int line = Peek().line;
        const uint32_t nm = CountOf("material count", 1);
        const uint32_t ni = CountOf("material index count", 1);
        // An empty index list passes just for a mesh without faces, since the padding below needs
        // a last element to repeat. For five faces, the list 0, 2 becomes 0, 2, 2, 2, 2.
        if (ni > mesh.faces.size() || (ni == 0 && !mesh.faces.empty()))
            Fail(line, "material indices do not match the faces");
        mesh.faceMaterials.clear();
        mesh.faceMaterials.reserve(mesh.faces.size());
        for (uint32_t i = 0; i < ni; ++i) {
            const uint32_t m = Count("a material index");
            if (m >= nm)
                Fail(t_[pos_ - 1].line, "material index out of range");
            mesh.faceMaterials.push_back(m);
        }
        // A shorter list stands for its last index repeated.
        while (mesh.faceMaterials.size() < mesh.faces.size())
            mesh.faceMaterials.push_back(mesh.faceMaterials.back());
        mesh.materials.clear();
        for (;;) {
            SkipSeparators();
            const Token& k = Peek();
            if (k.kind == Tok::Close) {
                ++pos_;
                break;
            }
            if (k.kind == Tok::Open) {
                // Looked up at once, so a named material must stand earlier in the file than a
                // list that refers to it.
                const std::string ref = Reference();
                const auto it = named_.find(ref);
                if (it == named_.end())
                    Fail(k.line, "unknown material '" + ref + "'");
                mesh.materials.push_back(it->second);
                continue;
            }
            if (k.kind != Tok::Name)
                Fail(k.line, "expected a material");
            if (k.text == "Material") {
                ++pos_;
                if (depth + 1 > XMeshReader::kMaxDepth)
                    Fail(k.line, "objects nested too deeply");
                const std::string name = Header();
                XMaterial m = MaterialBody(name, depth + 1);
                // An inline material is also stored by name, so later lists can refer to it.
                if (!name.empty())
                    named_[name] = m;
                mesh.materials.push_back(std::move(m));
            } else {
                Object(mesh.frame, depth + 1);
            }
        }
        // The face indices were checked against nm before the materials were read. This equality
        // is what makes them valid indices into mesh.materials.
        if (mesh.materials.size() != nm)
            Fail(line, "material count does not match the materials given");
        mesh.hasMaterials = true;
    }

    // Eleven numbers come first in fixed order: four diffuse, the power, three specular, three
    // emissive. Optional members follow up to the closing brace; if several give a texture file,
    // the last one stays.
    XMaterial MaterialBody(const std::string& name, int depth) {
        XMaterial m;
        m.name = name;
        for (float& c : m.diffuse)
            c = Float("a colour value");
        m.power = Float("the specular power");
        for (float& c : m.specular)
            c = Float("a colour value");
        for (float& c : m.emissive)
            c = Float("a colour value");
        while (const Token* member = NextMember("expected an object in a material")) {
            const Token& k = *member;
            if (k.text == "TextureFilename" || k.text == "TextureFileName") {
                ++pos_;
                Header();
                SkipSeparators();
                const Token& s = Next();
                if (s.kind != Tok::String)
                    Fail(s.line, "expected a texture file name");
                m.textureFile = std::string(s.text);
                Expect(Tok::Close, "'}' after the texture file name");
                continue;
            }
            // A material has no place in the frame hierarchy, so objects nested in it get no
            // frame.
            Object(-1, depth + 1);
        }
        return m;
    }

    std::vector<Token> t_;
    size_t pos_ = 0;
    // Named materials met so far. A later one of the same name replaces the entry; meshes hold
    // copies, so those already read keep the earlier values.
    std::unordered_map<std::string, XMaterial> named_;
};

// Each parent's matrix is the second operand, so the mesh's own frame comes first and the root
// last: for frame 2 inside frame 0, local 2 is followed by local 0. With frame -1 the loop does
// not run.
Mat WorldOf(const std::vector<Frame>& frames, int frame) {
    Mat m;
    // Frames only point at earlier frames, so the walk ends.
    for (int f = frame; f >= 0; f = frames[f].parent)
        m = mat_multiply(m, frames[f].local);
    return m;
}

// error must not be null here; Read passes a scratch string when its caller gave none.
bool CheckHeader(std::string_view s, std::string* error) {
    // "xof " major minor, format, float size: 16 bytes.
    if (s.size() < 16 || s.substr(0, 4) != "xof ") {
        *error = "not a DirectX file";
        return false;
    }
    const std::string_view version = s.substr(4, 4), format = s.substr(8, 4), floats = s.substr(12, 4);
    if (version != "0302" && version != "0303") {
        *error = "unsupported version " + std::string(version);
        return false;
    }
    if (format != "txt ") {
        *error = "only the text form is read";
        return false;
    }
    // Either size is accepted and then makes no difference: the numbers are text, parsed as
    // doubles and stored as floats.
    if (floats != "0032" && floats != "0064") {
        *error = "bad float size";
        return false;
    }
    return true;
}

} // namespace

bool XMeshReader::Read(const void* data, std::size_t size, XMeshData* out, std::string* error) {
    std::string scratch;
    std::string* err = error != nullptr ? error : &scratch;
    if (out == nullptr || (data == nullptr && size > 0)) {
        *err = "no data";
        return false;
    }
    const std::string_view s(static_cast<const char*>(data), size);
    if (!CheckHeader(s, err))
        return false;

    // Declared outside the try block so that its meshes and frames are still there afterwards.
    // Without tokens it lacks the End token the parser depends on, so File may run only after the
    // assignment below.
    Parser parser({});
    try {
        // The 16 bytes dropped here contain no line break, so counting from 1 still matches the
        // lines of the file.
        parser = Parser(Tokenize(s.substr(16)));
        parser.File();
    } catch (const ParseError& e) {
        *err = e.message;
        return false;
    } catch (const std::bad_alloc&) {
        *err = "out of memory";
        return false;
    }

    // Settled over all meshes before output begins, because the vertex arrays must stay parallel:
    // once one mesh has normals, the vertices of the others need an entry as well.
    bool anyNormals = false, anyTex = false, anyMaterials = false, anyWithout = false;
    for (const RawMesh& m : parser.meshes) {
        anyNormals |= !m.normals.empty();
        anyTex |= !m.texCoords.empty();
        anyMaterials |= m.hasMaterials;
        anyWithout |= !m.hasMaterials;
    }
    // Filled aside and moved to *out at the very end, so the failures below leave the caller's
    // data as it was.
    XMeshData result;
    uint32_t defaultMaterial = 0;
    // The lists are joined in mesh order. With lists of 2 and 3 materials the second starts at
    // index 2, so its local index 1 becomes 3, and a default material added below gets index 5.
    for (const RawMesh& m : parser.meshes)
        for (const XMaterial& mat : m.materials)
            result.materials.push_back(mat);
    if (anyMaterials && anyWithout) {
        defaultMaterial = static_cast<uint32_t>(result.materials.size());
        result.materials.push_back(XMaterial{});
    }

    uint32_t materialBase = 0;
    for (const RawMesh& m : parser.meshes) {
        const Mat world = WorldOf(parser.frames, m.frame);
        // The inverse transpose keeps normals perpendicular to their surfaces when a frame scales
        // its axes unequally, where the world matrix itself would tilt them.
        Mat normalMatrix;
        if (mat_inverse(world, normalMatrix))
            normalMatrix = mat_transpose(normalMatrix);
        // A negative determinant means the transform mirrors, which reverses the winding of each
        // triangle. A scale of -1 on one axis is such a case; swapping two corners below restores
        // the front side.
        const bool mirrored = mat_determinant(world) < 0.0f;
        const bool ownNormals = !m.normals.empty();

        // One vertex per distinct (position, normal) pair of the corners.
        std::unordered_map<uint64_t, uint32_t> vertexOf;
        std::vector<uint32_t> corner(m.corners.size());
        for (size_t c = 0; c < m.corners.size(); ++c) {
            const uint32_t p = m.corners[c];
            const uint32_t n = ownNormals ? m.normalCorners[c] : 0;
            // Position 2 with normal 1 gives 0x200000001. A cube with 8 positions and 6 face
            // normals ends up with 24 vertices, as each position meets three normals. Positions
            // that no corner uses produce no vertex.
            const uint64_t key = (static_cast<uint64_t>(p) << 32) | n;
            // The size is taken before the new position is appended, so it is the index that
            // vertex will get. It counts the vertices of earlier meshes too, while the map is
            // fresh for each mesh, so vertices are not shared between meshes.
            const auto [it, added] = vertexOf.emplace(key, static_cast<uint32_t>(result.positions.size()));
            if (added) {
                // Keeps the vertex indices within 32 bits.
                if (result.positions.size() >= 0xFFFFFFFEu) {
                    *err = "too many vertices";
                    return false;
                }
                result.positions.push_back(vec3_transform_coord(m.positions[p], world));
                if (anyNormals) {
                    Vec3 v{};
                    if (ownNormals) {
                        v = vec3_transform_normal(m.normals[n], normalMatrix);
                        // A zero normal stays zero, since it has no length to divide by.
                        if (vec3_length_sq(v) > 0.0f)
                            v = vec3_normalize(v);
                    }
                    result.normals.push_back(v);
                }
                // Looked up by position alone, so the coordinate need not be part of the key.
                if (anyTex)
                    result.texCoords.push_back(m.texCoords.empty() ? Vec2{} : m.texCoords[p]);
            }
            corner[c] = it->second;
        }
        for (size_t f = 0; f < m.faces.size(); ++f) {
            const Face& face = m.faces[f];
            const uint32_t attr = m.hasMaterials ? materialBase + m.faceMaterials[f] : defaultMaterial;
            // Each triangle joins the first corner to two neighbouring ones: a quad 0, 1, 2, 3
            // gives 0, 1, 2 and 0, 2, 3. A face of n corners yields n - 2 triangles, each with the
            // face's material.
            for (uint32_t k = 1; k + 1 < face.count; ++k) {
                const uint32_t a = corner[face.first], b = corner[face.first + k],
                               c = corner[face.first + k + 1];
                if (mirrored)
                    result.indices.insert(result.indices.end(), {a, c, b});
                else
                    result.indices.insert(result.indices.end(), {a, b, c});
                result.attributes.push_back(attr);
            }
        }
        // Advances by the same amounts in the same order as the joined list above, so both must go
        // through the meshes alike.
        materialBase += static_cast<uint32_t>(m.materials.size());
    }
    if (result.attributes.empty()) {
        *err = "no triangles";
        return false;
    }
    *out = std::move(result);
    return true;
}

// The data may come from elsewhere than Read, so the array sizes and vertex indices are verified
// first. Attributes are copied without being compared to the material list. *out is assigned only
// on success.
GlResult XMeshReader::CreateMesh(const XMeshData& data, std::unique_ptr<GlMesh>* out) {
    const size_t nv = data.positions.size(), nf = data.attributes.size();
    if (out == nullptr || nv == 0 || nf == 0 || data.indices.size() != 3 * nf ||
        (!data.normals.empty() && data.normals.size() != nv) ||
        (!data.texCoords.empty() && data.texCoords.size() != nv) || nv > 0xFFFFFFFFu || nf > 0xFFFFFFFFu)
        return kGlInvalidCall;
    // A bad index is refused before the mesh is created.
    for (uint32_t i : data.indices)
        if (i >= nv)
            return kGlInvalidCall;
    // The format lists just the arrays that are present, and the layout derived from it gives the
    // stride and offsets used for the copy.
    uint32_t fvf = kGlFvfXyz;
    if (!data.normals.empty())
        fvf |= kGlFvfNormal;
    if (!data.texCoords.empty())
        fvf |= kGlFvfTex1;
    GlVertexLayout layout;
    GlMeshVertexLayout(fvf, &layout);
    std::unique_ptr<GlMesh> m;
    const GlResult r =
        GlMesh::Create(static_cast<uint32_t>(nf), static_cast<uint32_t>(nv), fvf, layout.stride, &m);
    if (GlFailed(r))
        return r;
    auto* v = static_cast<uint8_t*>(m->LockVertexBuffer());
    for (size_t i = 0; i < nv; ++i) {
        uint8_t* d = v + i * layout.stride;
        // The position goes at the start of the vertex. The copies take 12 bytes for three floats
        // and 8 for two, so Vec3 and Vec2 must stay tightly packed floats. A negative offset marks
        // a part the format does not have.
        std::memcpy(d, &data.positions[i], 12);
        if (layout.normal >= 0)
            std::memcpy(d + layout.normal, &data.normals[i], 12);
        if (layout.texCoord >= 0)
            std::memcpy(d + layout.texCoord, &data.texCoords[i], 8);
    }
    for (size_t f = 0; f < nf; ++f) {
        GlSetMeshFace(m.get(), static_cast<uint32_t>(f), data.indices[3 * f], data.indices[3 * f + 1],
                      data.indices[3 * f + 2]);
        m->LockAttributeBuffer()[f] = data.attributes[f];
    }
    // Comes after the loop because it groups the faces by the attributes written there; the face
    // order may then differ from that of data.
    m->SortByAttribute();
    *out = std::move(m);
    return kGlOk;
}

} // namespace plat
