// The OpenGL back end of the Direct3D 8 device: the pixel work of the device
// on the graphics card, through an OpenGL 2.1 context that SDL makes on the
// device's window.
//
// How it keeps the device's rules:
// - the device transforms and snaps every vertex to 1/16 pixel itself, as
//   for the software back end; OpenGL gets the snapped screen positions, so
//   pixel centres, edges and clipping (a scissor rectangle) are the same;
// - images keep Direct3D's row order in OpenGL (row 0 of a surface is row 0
//   of its texture), so uploads and read-backs copy rows as they are, the
//   top-left fill rule falls on the same side of shared edges, and only
//   presenting turns the picture over (drawn straight into the window, the
//   back buffer counts its rows from the top through clip control, which
//   keeps the same edges);
// - both texture stages and the alpha test are one small generated shader
//   per combination of stage operations, rounding to 8 bits where the
//   device rounds (after sampling, after each stage) so that products and
//   sums come out as the software device's. A rounding is left out where it
//   cannot change a pixel: of a colour that is the same at all three corners
//   (already 8-bit), of a point sample (a texel), and of the last stage,
//   whose result the framebuffer rounds to nearest itself. Products and sums
//   of 8-bit values never fall within float error of a half level, so the
//   one rounding left gives the device's result;
// - a triangle that maps texels 1:1 onto pixels, unrotated, with texel
//   centres on pixel centres, samples exactly one texel per pixel, so it is
//   point-sampled whatever the filter (the same pixels, and far cheaper than
//   bilinear filtering on a software OpenGL);
// - the mip level is chosen per triangle as the software device chooses it
//   and handed to the shader, where explicit levels are available;
// - lines are walked by the software device's rule and drawn pixel by pixel;
// - colour surfaces are textures drawn through a framebuffer object: the back
//   buffer, render targets and render-target textures. The back buffer is
//   drawn straight into the window's framebuffer instead where it is shown
//   at its own size, without a depth buffer (no copy when presenting; see
//   Home). A lock reads a surface
//   back when it was drawn since the last lock; an unlock uploads what was
//   written. Managed textures are uploaded on unlock. X8R8G8B8 surfaces are
//   RGBA on the card with alpha one that no draw writes, so a read-back is a
//   plain copy;
// - blending by source alpha and its inverse is switched off where every
//   vertex colour and every texel sampled is opaque (it would replace the
//   target anyway): each texture keeps the opaque rectangle at its top left.
// Left to the card: bilinear weights and blending arithmetic, which round at
// their own precision (within a level or two of the software device).
#include "gl_renderer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "d3d8_device.h"
#include "d3d8_draw.h"
#include "d3d8_objects.h"
#include "gl_api.h"
#include "platform_internal.h"

namespace platform {
namespace d3d8 {

namespace gl {
OpenGLFault forcedFault = OpenGLFault::None;
bool driverRowInversion = true;
}  // namespace gl

namespace {

// OpenGL contexts of devices not yet destroyed.
int g_contextsOpen = 0;

// The fault a test forced, met once here.
bool Forced(OpenGLFault fault) {
    if (gl::forcedFault != fault) return false;
    gl::forcedFault = OpenGLFault::None;
    return true;
}

// What a draw's vertices carry beyond position and colour (bits): each
// sampling stage's texture coordinates, and the stages' mip levels where a
// shader takes them. Every attribute a vertex carries is work for the vertex
// stage and, as a varying, for every triangle's set-up (done by the
// processor on a software OpenGL), so a draw carries only what it reads.
enum : unsigned { kLayoutTex0 = 1, kLayoutTex1 = 2, kLayoutLod = 4, kLayouts = 8 };

// One vertex, as consecutive 32-bit words: window position (pixel centres
// at half-integers) and depth; the colour as it is kept (D3DCOLOR, read as
// four normalised bytes); then what the layout adds: stage 0's and stage 1's
// texture coordinates, each stage's mip level for the triangle.
int VertexWords(unsigned layout) {
    return 4 + ((layout & kLayoutTex0) ? 2 : 0) + ((layout & kLayoutTex1) ? 2 : 0) +
           ((layout & kLayoutLod) ? 2 : 0);
}

GLenum BlendFactor(DWORD f) {
    switch (f) {
    case D3DBLEND_ZERO: return GL_ZERO;
    case D3DBLEND_ONE: return GL_ONE;
    case D3DBLEND_SRCCOLOR: return GL_SRC_COLOR;
    case D3DBLEND_INVSRCCOLOR: return GL_ONE_MINUS_SRC_COLOR;
    case D3DBLEND_SRCALPHA: return GL_SRC_ALPHA;
    case D3DBLEND_INVSRCALPHA: return GL_ONE_MINUS_SRC_ALPHA;
    case D3DBLEND_DESTALPHA: return GL_DST_ALPHA;
    case D3DBLEND_INVDESTALPHA: return GL_ONE_MINUS_DST_ALPHA;
    case D3DBLEND_DESTCOLOR: return GL_DST_COLOR;
    default: return GL_ONE_MINUS_DST_COLOR;
    }
}

GLenum DepthFunc(DWORD f) {
    switch (f) {
    case D3DCMP_NEVER: return GL_NEVER;
    case D3DCMP_LESS: return GL_LESS;
    case D3DCMP_EQUAL: return GL_EQUAL;
    case D3DCMP_LESSEQUAL: return GL_LEQUAL;
    case D3DCMP_GREATER: return GL_GREATER;
    case D3DCMP_NOTEQUAL: return GL_NOTEQUAL;
    case D3DCMP_GREATEREQUAL: return GL_GEQUAL;
    default: return GL_ALWAYS;
    }
}

// --- Shaders ------------------------------------------------------------------

// Attribute locations, bound by name in every program.
enum : GLuint { kPos, kColor, kTex0, kTex1, kLod, kAttributes };
const char* const kAttributeNames[kAttributes] = {"aPos", "aColor", "aTex0", "aTex1", "aLod"};

// The varyings of a layout, as both shader stages declare them.
std::string Varyings(unsigned layout) {
    std::string src = "varying vec4 vColor;\n";
    if (layout & kLayoutTex0) src += "varying vec2 vTex0;\n";
    if (layout & kLayoutTex1) src += "varying vec2 vTex1;\n";
    if (layout & kLayoutLod) src += "varying vec2 vLod;\n";
    return src;
}

std::string VertexShader(unsigned layout) {
    std::string src = "#version 120\nattribute vec3 aPos;\nattribute vec4 aColor;\n";
    if (layout & kLayoutTex0) src += "attribute vec2 aTex0;\n";
    if (layout & kLayoutTex1) src += "attribute vec2 aTex1;\n";
    if (layout & kLayoutLod) src += "attribute vec2 aLod;\n";
    src += "uniform vec4 uPlace;  // pixels to clip space: scale (xy) and offset (zw)\n";
    src += Varyings(layout);
    src += "void main() {\n"
           "    gl_Position = vec4(aPos.xy * uPlace.xy + uPlace.zw, aPos.z * 2.0 - 1.0, 1.0);\n"
           // The colour's bytes in memory are blue, green, red, alpha.
           "    vColor = aColor.zyxw;\n";
    if (layout & kLayoutTex0) src += "    vTex0 = aTex0;\n";
    if (layout & kLayoutTex1) src += "    vTex1 = aTex1;\n";
    if (layout & kLayoutLod) src += "    vLod = aLod;\n";
    return src + "}\n";
}

// What a fragment shader does, packed into one number.
struct ProgramKey {
    uint64_t bits = 0;
    void Put(uint64_t value, int width, int* at) {
        bits |= (value & ((uint64_t(1) << width) - 1)) << *at;
        *at += width;
    }
};

// What a draw's fragment shader needs to know beyond the state.
struct ShaderFacts {
    bool samples[2] = {false, false};  // the stage reads its texture
    bool lod[2] = {false, false};      // ... at the level the vertices carry
    bool texels[2] = {false, false};   // ... and every sample is one texel (point sampling)
    bool flatDiffuse = false;          // every triangle has one colour at its three corners
    bool alphaTest = false;
    int activeStages = 0;
    unsigned layout = 0;               // what the vertices carry (kLayout...)
};

ProgramKey KeyFor(const DrawState& s, const ShaderFacts& f) {
    ProgramKey k;
    int at = 0;
    k.Put(uint64_t(f.activeStages), 2, &at);
    k.Put(f.layout, 3, &at);
    k.Put(f.flatDiffuse, 1, &at);
    for (int i = 0; i < f.activeStages; ++i) {
        const StageSetup& st = s.stages[i];
        k.Put(f.samples[i], 1, &at);
        k.Put(f.lod[i], 1, &at);
        k.Put(f.texels[i], 1, &at);
        k.Put(st.colorOp, 4, &at);
        k.Put(st.colorArg1 & D3DTA_SELECTMASK, 3, &at);
        k.Put(st.colorArg2 & D3DTA_SELECTMASK, 3, &at);
        k.Put(st.alphaOp, 4, &at);
        k.Put(st.alphaArg1 & D3DTA_SELECTMASK, 3, &at);
        k.Put(st.alphaArg2 & D3DTA_SELECTMASK, 3, &at);
    }
    k.Put(f.alphaTest ? s.alphaFunc : 0, 4, &at);
    return k;
}

std::string ArgText(DWORD arg, int stage) {
    switch (arg & D3DTA_SELECTMASK) {
    case D3DTA_TEXTURE: return stage == 0 ? "t0" : "t1";
    case D3DTA_DIFFUSE: return "diffuse";
    default: return "cur";
    }
}

std::string OpText(DWORD op, const std::string& x, const std::string& y) {
    switch (op) {
    case D3DTOP_SELECTARG2: return y;
    case D3DTOP_MODULATE: return "(" + x + " * " + y + ")";
    case D3DTOP_ADD: return "min(" + x + " + " + y + ", 1.0)";
    default: return x;  // select argument 1
    }
}

// A stage that multiplies the current colour by a texture reading white
// leaves it as it is (the engine's second stage without a mask).
bool IdentityStage(const StageSetup& st, bool samples) {
    auto whiteTimesCurrent = [](DWORD op, DWORD a1, DWORD a2) {
        a1 &= D3DTA_SELECTMASK;
        a2 &= D3DTA_SELECTMASK;
        return op == D3DTOP_MODULATE && ((a1 == D3DTA_TEXTURE && a2 == D3DTA_CURRENT) ||
                                         (a1 == D3DTA_CURRENT && a2 == D3DTA_TEXTURE));
    };
    return !samples && whiteTimesCurrent(st.colorOp, st.colorArg1, st.colorArg2) &&
           (st.alphaOp == D3DTOP_DISABLE || whiteTimesCurrent(st.alphaOp, st.alphaArg1, st.alphaArg2));
}

std::string FragmentShader(const DrawState& s, const ShaderFacts& f) {
    const bool* samples = f.samples;
    const bool* lod = f.lod;
    std::string src = "#version 120\n";
    if (lod[0] || lod[1]) src += "#extension GL_ARB_shader_texture_lod : require\n";
    src += R"(uniform sampler2D uTex0;
uniform sampler2D uTex1;
uniform float uAlphaRef;
// To 8 bits, rounding to nearest, as the device keeps every colour.
vec4 q(vec4 c) { return floor(clamp(c, 0.0, 1.0) * 255.0 + 0.5) * (1.0 / 255.0); }
)";
    src += Varyings(f.layout);
    src += "void main() {\n";
    src += f.flatDiffuse ? "    vec4 diffuse = vColor;\n" : "    vec4 diffuse = q(vColor);\n";
    src += "    vec4 cur = diffuse;\n";
    int last = -1;  // the last stage that changes the colour
    for (int i = 0; i < f.activeStages; ++i)
        if (i == 0 || !IdentityStage(s.stages[i], samples[i])) last = i;
    for (int i = 0; i <= last; ++i) {
        const StageSetup& st = s.stages[i];
        if (i > 0 && IdentityStage(st, samples[i])) continue;
        const std::string t = i == 0 ? "t0" : "t1";
        const std::string coords = i == 0 ? "vTex0" : "vTex1";
        const std::string level = i == 0 ? "vLod.x" : "vLod.y";
        const std::string sampler = i == 0 ? "uTex0" : "uTex1";
        if (samples[i]) {
            const std::string sample = lod[i] ? "texture2DLod(" + sampler + ", " + coords + ", " + level + ")"
                                              : "texture2D(" + sampler + ", " + coords + ")";
            src += "    vec4 " + t + " = " + (f.texels[i] ? sample : "q(" + sample + ")") + ";\n";
        } else {
            src += "    vec4 " + t + " = vec4(1.0);\n";
        }
        const std::string rgb = OpText(st.colorOp, ArgText(st.colorArg1, i) + ".rgb",
                                       ArgText(st.colorArg2, i) + ".rgb");
        // A stage whose alpha is off passes the current alpha on.
        const std::string alpha =
            st.alphaOp == D3DTOP_DISABLE
                ? std::string("cur.a")
                : OpText(st.alphaOp, ArgText(st.alphaArg1, i) + ".a", ArgText(st.alphaArg2, i) + ".a");
        if (i == last)
            src += "    cur = vec4(" + rgb + ", " + alpha + ");\n";
        else
            src += "    cur = q(vec4(" + rgb + ", " + alpha + "));\n";
    }
    if (f.alphaTest) {
        static const char* const kCompare[] = {"", "false", "a < r", "a == r", "a <= r",
                                               "a > r", "a != r", "a >= r", "true"};
        src += "    float a = floor(cur.a * 255.0 + 0.5), r = uAlphaRef;\n";
        src += std::string("    if (!(") + kCompare[s.alphaFunc] + ")) discard;\n";
    }
    src += "    gl_FragColor = cur;\n}\n";
    return src;
}

// --- Objects on the card ------------------------------------------------------

// Where the back buffer's picture is kept between draws. Shown at its own
// size, the back buffer is drawn straight into the window's framebuffer (no
// copy when it is presented); scaled, with a depth buffer, or when the window
// does not keep 8 bits a channel, it is drawn into its texture, which
// presenting copies into the window. After a present straight from the
// window its framebuffer holds nothing certain, and the CPU copy (always up
// to date by then) is the picture until it is drawn on again.
enum class Home { Texture, Window, Cpu };

// A colour or depth surface the device draws into.
struct GlTarget {
    GLuint texture = 0;       // colour: the texture drawn into
    bool ownsTexture = false; // false: level 0 of a render-target texture
    // An X8R8G8B8 surface of its own, kept as RGBA with alpha one (never
    // written): read back and shown without a conversion.
    bool opaqueAlpha = false;
    GLuint renderbuffer = 0;  // depth
    Home home = Home::Texture;  // the back buffer: where its picture is
    bool drawn = false;       // drawn since the CPU copy was brought up to date
};

// A texture as the stages sample it.
struct GlTexture {
    GLuint name = 0;
    GLint minFilter = -1, magFilter = -1, wrapS = -1, wrapT = -1;
    // Texels [0, opaqueW) x [0, opaqueH) of level 0 have alpha 255 (an
    // image sits at the top left of its texture, the padding is clear).
    int opaqueW = 0, opaqueH = 0;
};

// Every pixel of r in the level has alpha 255.
bool OpaqueIn(const Image& img, const RECT& r) {
    for (LONG y = r.top; y < r.bottom; ++y) {
        const uint32_t* row = img.Argb() + size_t(y) * size_t(img.width);
        for (LONG x = r.left; x < r.right; ++x)
            if ((row[x] >> 24) != 0xff) return false;
    }
    return true;
}

// The opaque rectangle at the top left of a level: as wide as the opaque
// start of its first row, as high as the rows that are opaque that far.
void FindOpaqueRect(const Image& img, GlTexture* t) {
    const uint32_t* argb = img.Argb();
    int w = 0;
    while (w < img.width && (argb[w] >> 24) == 0xff) ++w;
    int h = w > 0 ? 1 : 0;
    while (h > 0 && h < img.height && OpaqueIn(img, RECT{0, h, w, h + 1})) ++h;
    t->opaqueW = w;
    t->opaqueH = h;
}

class OpenGLRenderer final : public Renderer {
public:
    OpenGLRenderer(HWND hwnd, SDL_Window* window, SDL_GLContext context, const gl::Api& api, bool explicitLod)
        : hwnd_(hwnd), window_(window), context_(context), gl_(api), explicitLod_(explicitLod) {
        ++g_contextsOpen;
    }
    ~OpenGLRenderer() override;

    bool Init();
    const char* Name() const override { return "opengl"; }
    void Clear(Surface* color, Surface* depth, const RECT& r, DWORD flags, D3DCOLOR argb,
               uint16_t depthValue) override;
    void Draw(const DrawState& state, D3DPRIMITIVETYPE type, UINT count,
              const std::vector<RasterVertex>& v, const uint32_t* idx, UINT indexBase,
              const uint8_t* raw, UINT stride) override;
    bool Present(HWND window, Surface* backBuffer, bool vsync) override;
    void BeforeLock(Surface* surface) override;
    void AfterWrite(Surface* surface, const RECT& rect) override;
    void Forget(Surface* surface) override;
    void Forget(Texture* texture) override;
    const char* Failure() const override { return failure_.empty() ? nullptr : failure_.c_str(); }
    void Rescue() override;

private:
    bool Presented();
    bool ReadBackFailed();
    void Fail(const std::string& why) {
        if (failure_.empty()) failure_ = why;
    }
    void Current();
    GlTarget& Target(Surface* surface);
    GlTexture& TextureOf(const Texture* texture);
    void UploadLevel(const Texture* texture, int level, const RECT& rect);
    bool BindFramebuffer(Surface* color, Surface* depth, bool replacesAll = false);
    bool IsBackBuffer(const Surface* surface) const;
    bool ShownUnscaled(HWND window, const Image& img, int* ow, int* oh);
    void MoveBackBuffer(Surface* back, Home to);
    void CopyBetween(Surface* back, bool toWindow, const RECT& r);
    int ScissorY(const RECT& r, int height) const;
    void InWindow(bool window);
    GLuint Program(const DrawState& s, const ShaderFacts& facts);
    void BindStage(int unit, const StageSetup& stage, bool point);
    GLuint VertexShaderFor(unsigned layout);
    void SetAttributes();
    void Prepare(const std::vector<RasterVertex>& v);
    void Emit(const RasterVertex& v, const float lod[2], uint32_t color);
    void EmitTriangle(const DrawState& s, const std::vector<RasterVertex>& v, UINT ia, UINT ib, UINT ic,
                      const ShaderFacts& facts);
    void EmitPixel(const RasterVertex& m);
    void AddToRun(unsigned texelStages, GLsizei vertexCount);
    bool OpaqueResult(const DrawState& s, const ShaderFacts& facts);
    bool SamplesOpaque(const StageSetup& stage, int i);

    HWND hwnd_;
    SDL_Window* window_;
    SDL_GLContext context_;
    gl::Api gl_;
    bool explicitLod_;
    GLuint fbo_ = 0, readFbo_ = 0, vbo_ = 0;
    GLuint vertexShaders_[kLayouts] = {};  // made when first needed
    unsigned enabledAttributes_ = 0;       // bit per attribute location
    GLuint boundColor_ = ~0u, boundDepth_ = ~0u;
    std::unordered_map<const Surface*, GlTarget> targets_;
    std::unordered_map<const Texture*, GlTexture> textures_;
    std::unordered_map<uint64_t, GLuint> programs_;
    // Each program's uniforms and the values last given to them (uploaded
    // again only when they change).
    struct Uniforms {
        GLint place, alphaRef;
        float placed[4] = {0, 0, 0, 0};
        float alphaRefValue = -1;
    };
    std::unordered_map<GLuint, Uniforms> uniforms_;
    // 32-bit words that are written before they are read, grown without
    // being cleared.
    struct Words {
        std::unique_ptr<uint32_t[]> data;
        size_t size = 0, capacity = 0;
        uint32_t* Append(size_t n) {
            if (size + n > capacity) {
                capacity = std::max(size + n, capacity * 2);
                std::unique_ptr<uint32_t[]> grown(new uint32_t[capacity]);
                if (size) std::memcpy(grown.get(), data.get(), size * 4);
                data = std::move(grown);
            }
            uint32_t* at = data.get() + size;
            size += n;
            return at;
        }
    };
    // The draw's vertices, three a triangle, in words of layout_ (stride_
    // words each); and each of the device's vertices as it is sent
    // (prepared_, in the same words; the mip levels are the triangle's).
    unsigned layout_ = 0;
    size_t stride_ = 4;
    Words vertices_, prepared_;
    const std::vector<RasterVertex>* drawn_ = nullptr;  // the device's vertices of the draw
    bool choosesLevel_[2] = {false, false};  // per stage: the level depends on the triangle
    // Consecutive triangles of a draw with the same stages sampling single
    // texels, drawn with one call each (in order).
    struct Run {
        GLint first;
        GLsizei count;
        unsigned texelStages;  // bit i: stage i is point-sampled
    };
    std::vector<Run> runs_;
    bool flatDiffuse_ = true;  // every triangle emitted so far is one colour
    bool opaqueDiffuse_ = true;  // ... and every corner's alpha is 255
    // Per stage: every triangle of the draw samples texel centres only.
    bool texelsOnly_[2] = {true, true};
    int swapInterval_ = -1;
    // The window's own framebuffer keeps 8 bits a channel: the back buffer
    // may be drawn there.
    bool windowExact_ = false;
    bool inWindow_ = false;          // the bound colour target is the window
    bool clipFromTop_ = false;       // clip control counts rows from the top
    bool packInvert_ = false;        // read-backs can turn rows over themselves
    std::vector<uint8_t> rows_;      // a read-back, before its rows are turned over
    std::string failure_;            // why the renderer cannot go on
    std::vector<GLuint> runPrograms_;  // each run's program, while a draw is made
};

OpenGLRenderer::~OpenGLRenderer() {
    Current();
    for (auto& t : targets_) {
        if (t.second.ownsTexture) gl_.glDeleteTextures(1, &t.second.texture);
        if (t.second.renderbuffer) gl_.glDeleteRenderbuffers(1, &t.second.renderbuffer);
    }
    for (auto& t : textures_) gl_.glDeleteTextures(1, &t.second.name);
    for (auto& p : programs_) gl_.glDeleteProgram(p.second);
    for (GLuint shader : vertexShaders_)
        if (shader) gl_.glDeleteShader(shader);
    if (vbo_) gl_.glDeleteBuffers(1, &vbo_);
    if (fbo_) gl_.glDeleteFramebuffers(1, &fbo_);
    if (readFbo_) gl_.glDeleteFramebuffers(1, &readFbo_);
    SDL_GL_DeleteContext(context_);
    --g_contextsOpen;
}

void OpenGLRenderer::Current() {
    if (SDL_GL_GetCurrentContext() != context_) SDL_GL_MakeCurrent(window_, context_);
}

bool OpenGLRenderer::Init() {
    Current();
    gl_.glGenFramebuffers(1, &fbo_);
    gl_.glGenFramebuffers(1, &readFbo_);
    gl_.glGenBuffers(1, &vbo_);
    if (!VertexShaderFor(kLayoutTex0)) return false;
    gl_.glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    gl_.glPixelStorei(GL_PACK_ALIGNMENT, 4);
    gl_.glDisable(GL_CULL_FACE);
    gl_.glDisable(GL_DITHER);
    GLint bits[3] = {0, 0, 0};
    gl_.glGetIntegerv(GL_RED_BITS, &bits[0]);
    gl_.glGetIntegerv(GL_GREEN_BITS, &bits[1]);
    gl_.glGetIntegerv(GL_BLUE_BITS, &bits[2]);
    // Drawing into the window needs its rows counted from the top (clip
    // control), so that edges through pixel centres fall as in a texture.
    windowExact_ = bits[0] == 8 && bits[1] == 8 && bits[2] == 8 && gl_.glClipControl;
    packInvert_ = gl::driverRowInversion && gl_.Has("GL_MESA_pack_invert");
    return gl_.glGetError() == GL_NO_ERROR;
}

GlTarget& OpenGLRenderer::Target(Surface* surface) {
    GlTarget& t = targets_[surface];
    if (t.texture || t.renderbuffer) return t;
    const Image& img = surface->image();
    if (IsDepthFormat(img.format)) {
        gl_.glGenRenderbuffers(1, &t.renderbuffer);
        gl_.glBindRenderbuffer(GL_RENDERBUFFER, t.renderbuffer);
        gl_.glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT16, img.width, img.height);
        return t;
    }
    if (surface->container()) {
        // Level 0 of a render-target texture: draw into the texture itself.
        t.texture = TextureOf(surface->container()).name;
        return t;
    }
    t.ownsTexture = true;
    gl_.glGenTextures(1, &t.texture);
    gl_.glBindTexture(GL_TEXTURE_2D, t.texture);
    gl_.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    gl_.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    gl_.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    // X8R8G8B8 keeps alpha one on the card (the CPU copy holds 255 there,
    // and draws and clears leave it), so destination alpha reads one.
    t.opaqueAlpha = img.format == D3DFMT_X8R8G8B8;
    gl_.glPixelStorei(GL_UNPACK_ROW_LENGTH, img.pitch / 4);
    gl_.glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, img.width, img.height, 0, GL_BGRA, GL_UNSIGNED_BYTE,
                     img.Bits());
    gl_.glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    return t;
}

GlTexture& OpenGLRenderer::TextureOf(const Texture* texture) {
    GlTexture& t = textures_[texture];
    if (t.name) return t;
    gl_.glGenTextures(1, &t.name);
    gl_.glBindTexture(GL_TEXTURE_2D, t.name);
    const bool target = (texture->usage() & D3DUSAGE_RENDERTARGET) != 0;
    // What the card draws into a render-target texture is not known here;
    // only its X8R8G8B8 form is opaque for sure.
    if (!target)
        FindOpaqueRect(texture->levelImage(0), &t);
    else if (texture->levelImage(0).format == D3DFMT_X8R8G8B8)
        t.opaqueW = texture->levelImage(0).width, t.opaqueH = texture->levelImage(0).height;
    for (int i = 0; i < texture->levelCount(); ++i) {
        const Image& img = texture->levelImage(i);
        const GLenum internal = target && img.format == D3DFMT_X8R8G8B8 ? GL_RGB8 : GL_RGBA8;
        gl_.glTexImage2D(GL_TEXTURE_2D, i, internal, img.width, img.height, 0, GL_BGRA,
                         GL_UNSIGNED_BYTE, img.Argb());
    }
    gl_.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, texture->levelCount() - 1);
    return t;
}

void OpenGLRenderer::UploadLevel(const Texture* texture, int level, const RECT& r) {
    const Image& img = texture->levelImage(level);
    GlTexture& t = TextureOf(texture);
    // Written inside the opaque rectangle: find it again if it shrank.
    const RECT in{r.left, r.top, std::min(r.right, LONG(t.opaqueW)), std::min(r.bottom, LONG(t.opaqueH))};
    if (level == 0 && in.left < in.right && in.top < in.bottom && !OpaqueIn(img, in)) FindOpaqueRect(img, &t);
    gl_.glBindTexture(GL_TEXTURE_2D, t.name);
    gl_.glPixelStorei(GL_UNPACK_ROW_LENGTH, img.width);
    gl_.glTexSubImage2D(GL_TEXTURE_2D, level, r.left, r.top, r.right - r.left, r.bottom - r.top,
                        GL_BGRA, GL_UNSIGNED_BYTE,
                        img.Argb() + size_t(r.top) * size_t(img.width) + size_t(r.left));
    gl_.glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
}

bool OpenGLRenderer::IsBackBuffer(const Surface* surface) const {
    return surface && surface->device()->backBuffer() == surface;
}

// The picture fills the window at its own size (ow x oh: the window's).
bool OpenGLRenderer::ShownUnscaled(HWND window, const Image& img, int* ow, int* oh) {
    SDL_GL_GetDrawableSize(window_, ow, oh);
    int x = 0, y = 0, w = *ow, h = *oh;
    platform::PictureRect(window, img.width, img.height, *ow, *oh, &x, &y, &w, &h);
    return x == 0 && y == 0 && w == *ow && h == *oh && w == img.width && h == img.height;
}

// Copies r of the back buffer between its texture and the window (rows
// turned over: row 0 is the top of the window). Leaves the device's
// framebuffer bound.
void OpenGLRenderer::CopyBetween(Surface* back, bool toWindow, const RECT& r) {
    const int height = back->image().height;
    gl_.glBindFramebuffer(toWindow ? GL_READ_FRAMEBUFFER : GL_DRAW_FRAMEBUFFER, readFbo_);
    gl_.glFramebufferTexture2D(toWindow ? GL_READ_FRAMEBUFFER : GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0,
                               GL_TEXTURE_2D, Target(back).texture, 0);
    gl_.glBindFramebuffer(toWindow ? GL_DRAW_FRAMEBUFFER : GL_READ_FRAMEBUFFER, 0);
    gl_.glDisable(GL_SCISSOR_TEST);
    gl_.glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    const GLint x0 = r.left, x1 = r.right, ty0 = r.top, ty1 = r.bottom;
    const GLint wy0 = height - r.top, wy1 = height - r.bottom;
    if (toWindow)
        gl_.glBlitFramebuffer(x0, ty0, x1, ty1, x0, wy0, x1, wy1, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    else
        gl_.glBlitFramebuffer(x0, wy0, x1, wy1, x0, ty0, x1, ty1, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    gl_.glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
    inWindow_ = false;
}

// Brings the back buffer's picture to where it is to be drawn or shown.
void OpenGLRenderer::MoveBackBuffer(Surface* back, Home to) {
    Home& home = Target(back).home;
    if (home == to) return;
    const Image& img = back->image();
    const RECT all{0, 0, img.width, img.height};
    if (home == Home::Cpu) {
        // The CPU copy into the texture, and from there into the window.
        gl_.glBindTexture(GL_TEXTURE_2D, Target(back).texture);
        gl_.glPixelStorei(GL_UNPACK_ROW_LENGTH, img.pitch / 4);
        gl_.glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, img.width, img.height, GL_BGRA, GL_UNSIGNED_BYTE,
                            img.Bits());
        gl_.glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
        if (to == Home::Window) CopyBetween(back, true, all);
    } else if (to != Home::Cpu) {
        CopyBetween(back, to == Home::Window, all);
    }
    home = to;
}

// Draws go to the window (row 0 at its top: the same triangles cover the
// same pixels as in a texture, whose row 0 is at the bottom of clip space)
// or to a texture.
void OpenGLRenderer::InWindow(bool window) {
    if (window != clipFromTop_) {
        gl_.glClipControl(window ? GL_UPPER_LEFT : GL_LOWER_LEFT, GL_NEGATIVE_ONE_TO_ONE);
        clipFromTop_ = window;
    }
    inWindow_ = window;
}

// The bottom of the scissor box of rows [r.top, r.bottom) of the bound target.
int OpenGLRenderer::ScissorY(const RECT& r, int height) const {
    return inWindow_ ? height - int(r.bottom) : int(r.top);
}

// replacesAll: what is drawn covers the whole colour surface, so where its
// picture was does not matter.
bool OpenGLRenderer::BindFramebuffer(Surface* color, Surface* depth, bool replacesAll) {
    if (IsBackBuffer(color)) {
        int ow = 0, oh = 0;
        const bool window = windowExact_ && !depth && ShownUnscaled(hwnd_, color->image(), &ow, &oh);
        const Home to = window ? Home::Window : Home::Texture;
        if (replacesAll) Target(color).home = to;
        MoveBackBuffer(color, to);
        if (window) {
            gl_.glBindFramebuffer(GL_FRAMEBUFFER, 0);
            InWindow(true);
            return true;
        }
    }
    InWindow(false);
    gl_.glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
    const GLuint c = color ? Target(color).texture : 0;
    const GLuint d = depth ? Target(depth).renderbuffer : 0;
    if (c != boundColor_) {
        gl_.glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, c, 0);
        boundColor_ = c;
    }
    if (d != boundDepth_) {
        gl_.glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, d);
        boundDepth_ = d;
    }
    GLenum status = gl_.glCheckFramebufferStatus(GL_FRAMEBUFFER);
    if (Forced(OpenGLFault::IncompleteFramebuffer)) status = GL_FRAMEBUFFER_UNSUPPORTED;
    if (status == GL_FRAMEBUFFER_COMPLETE) return true;
    char why[96];
    std::snprintf(why, sizeof(why), "OpenGL device: a framebuffer object is not complete (status 0x%04x)",
                  unsigned(status));
    Fail(why);
    return false;
}

void OpenGLRenderer::Clear(Surface* color, Surface* depth, const RECT& r, DWORD flags,
                           D3DCOLOR argb, uint16_t depthValue) {
    Current();
    if (!(flags & D3DCLEAR_ZBUFFER)) depth = nullptr;
    const Surface* sized = color ? color : depth;
    if (!sized) return;
    const Image& img = sized->image();
    const bool replacesAll = color && (flags & D3DCLEAR_TARGET) && r.left == 0 && r.top == 0 &&
                             r.right == img.width && r.bottom == img.height;
    if (!BindFramebuffer(color, depth, replacesAll)) return;
    gl_.glEnable(GL_SCISSOR_TEST);
    gl_.glScissor(r.left, ScissorY(r, img.height), r.right - r.left, r.bottom - r.top);
    GLbitfield bits = 0;
    if (flags & D3DCLEAR_TARGET) {
        gl_.glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        const float alpha = Target(color).opaqueAlpha ? 1.0f : float(argb >> 24) / 255.0f;
        gl_.glClearColor(float((argb >> 16) & 0xff) / 255.0f, float((argb >> 8) & 0xff) / 255.0f,
                         float(argb & 0xff) / 255.0f, alpha);
        bits |= GL_COLOR_BUFFER_BIT;
        Target(color).drawn = true;
    }
    if (depth) {
        gl_.glDepthMask(GL_TRUE);
        gl_.glClearDepth(double(depthValue) / 65535.0);
        bits |= GL_DEPTH_BUFFER_BIT;
        Target(depth).drawn = true;
    }
    gl_.glClear(bits);
}

// The vertex shader of a layout, compiled when first asked for; 0 (with
// the failure noted) where it does not compile.
GLuint OpenGLRenderer::VertexShaderFor(unsigned layout) {
    GLuint& shader = vertexShaders_[layout];
    if (shader) return shader;
    const std::string source = VertexShader(layout);
    const char* text = source.c_str();
    shader = gl_.glCreateShader(GL_VERTEX_SHADER);
    gl_.glShaderSource(shader, 1, &text, nullptr);
    gl_.glCompileShader(shader);
    GLint ok = 0;
    gl_.glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (ok) return shader;
    char log[512] = {};
    gl_.glGetShaderInfoLog(shader, sizeof(log) - 1, nullptr, log);
    Fail(std::string("OpenGL device: a vertex shader did not compile: ") + log);
    gl_.glDeleteShader(shader);
    shader = 0;
    return 0;
}

GLuint OpenGLRenderer::Program(const DrawState& s, const ShaderFacts& facts) {
    const ProgramKey key = KeyFor(s, facts);
    auto found = programs_.find(key.bits);
    if (found != programs_.end()) return found->second;
    const GLuint vertexShader = VertexShaderFor(facts.layout);
    if (!vertexShader) return 0;
    const std::string source = FragmentShader(s, facts);
    const char* text = source.c_str();
    GLuint fs = gl_.glCreateShader(GL_FRAGMENT_SHADER);
    gl_.glShaderSource(fs, 1, &text, nullptr);
    gl_.glCompileShader(fs);
    GLuint program = gl_.glCreateProgram();
    gl_.glAttachShader(program, vertexShader);
    gl_.glAttachShader(program, fs);
    for (GLuint a = 0; a < kAttributes; ++a) gl_.glBindAttribLocation(program, a, kAttributeNames[a]);
    gl_.glLinkProgram(program);
    gl_.glDeleteShader(fs);
    GLint ok = 0;
    gl_.glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (Forced(OpenGLFault::ShaderLink)) ok = 0;
    if (!ok) {
        char log[512] = {};
        gl_.glGetProgramInfoLog(program, sizeof(log) - 1, nullptr, log);
        Fail(std::string("OpenGL device: a shader did not link: ") + log);
        gl_.glDeleteProgram(program);
        return 0;
    }
    gl_.glUseProgram(program);
    gl_.glUniform1i(gl_.glGetUniformLocation(program, "uTex0"), 0);
    gl_.glUniform1i(gl_.glGetUniformLocation(program, "uTex1"), 1);
    uniforms_[program] = Uniforms{gl_.glGetUniformLocation(program, "uPlace"),
                                  gl_.glGetUniformLocation(program, "uAlphaRef")};
    programs_[key.bits] = program;
    return program;
}

// point: sample the nearest texel whatever the stage's filters (the
// triangles sample texel centres only).
void OpenGLRenderer::BindStage(int unit, const StageSetup& stage, bool point) {
    const Texture* tex = stage.texture;
    // The unit first: making the texture binds it where it is made.
    gl_.glActiveTexture(GLenum(GL_TEXTURE0 + unit));
    GlTexture& t = TextureOf(tex);
    gl_.glBindTexture(GL_TEXTURE_2D, t.name);
    const bool mip = stage.mipFilter == D3DTEXF_POINT && tex->levelCount() > 1;
    const bool minLinear = stage.minFilter == D3DTEXF_LINEAR && !point;
    const GLint minFilter = mip ? (minLinear ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST)
                                : (minLinear ? GL_LINEAR : GL_NEAREST);
    const GLint magFilter = stage.magFilter == D3DTEXF_LINEAR && !point ? GL_LINEAR : GL_NEAREST;
    const GLint wrapS = stage.addressU == D3DTADDRESS_CLAMP ? GL_CLAMP_TO_EDGE : GL_REPEAT;
    const GLint wrapT = stage.addressV == D3DTADDRESS_CLAMP ? GL_CLAMP_TO_EDGE : GL_REPEAT;
    if (t.minFilter != minFilter) gl_.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, t.minFilter = minFilter);
    if (t.magFilter != magFilter) gl_.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, t.magFilter = magFilter);
    if (t.wrapS != wrapS) gl_.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, t.wrapS = wrapS);
    if (t.wrapT != wrapT) gl_.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, t.wrapT = wrapT);
}

// Points the attributes of the current layout into the vertex buffer, and
// switches off the arrays it does not carry.
void OpenGLRenderer::SetAttributes() {
    const GLsizei stride = GLsizei(stride_ * 4);
    size_t at = 0;
    unsigned enabled = 0;
    auto put = [&](GLuint location, GLint size, GLenum type, GLboolean normalised, size_t bytes) {
        gl_.glVertexAttribPointer(location, size, type, normalised, stride, reinterpret_cast<void*>(at));
        at += bytes;
        enabled |= 1u << location;
    };
    put(kPos, 3, GL_FLOAT, GL_FALSE, 12);
    put(kColor, 4, GL_UNSIGNED_BYTE, GL_TRUE, 4);
    if (layout_ & kLayoutTex0) put(kTex0, 2, GL_FLOAT, GL_FALSE, 8);
    if (layout_ & kLayoutTex1) put(kTex1, 2, GL_FLOAT, GL_FALSE, 8);
    if (layout_ & kLayoutLod) put(kLod, 2, GL_FLOAT, GL_FALSE, 8);
    for (GLuint a = 0; a < kAttributes; ++a) {
        const unsigned bit = 1u << a;
        if ((enabled & bit) && !(enabledAttributes_ & bit)) gl_.glEnableVertexAttribArray(a);
        if (!(enabled & bit) && (enabledAttributes_ & bit)) gl_.glDisableVertexAttribArray(a);
    }
    enabledAttributes_ = enabled;
}

namespace {
// The words of vertex v in colour c for a layout (the mip levels left out).
size_t VertexWordsOf(const RasterVertex& v, uint32_t c, unsigned layout, uint32_t* out) {
    // Word by word (a copy of a whole array of them would wait on each word
    // written just before).
    size_t k = 0;
    auto put = [&](double value) {
        const float f = float(value);
        std::memcpy(out + k++, &f, 4);
    };
    put(double(v.X) / 16.0 + 0.5);
    put(double(v.Y) / 16.0 + 0.5);
    put(v.z);
    out[k++] = c;
    if (layout & kLayoutTex0) {
        put(v.tc[0][0]);
        put(v.tc[0][1]);
    }
    if (layout & kLayoutTex1) {
        put(v.tc[1][0]);
        put(v.tc[1][1]);
    }
    return k;
}
}  // namespace

// Each of the device's vertices in the draw's words, once (triangles share
// them: the engine's quads are two triangles over four vertices).
void OpenGLRenderer::Prepare(const std::vector<RasterVertex>& v) {
    prepared_.size = 0;
    uint32_t* out = prepared_.Append(v.size() * stride_);
    for (const RasterVertex& r : v) {
        VertexWordsOf(r, r.diffuse, layout_, out);
        out += stride_;
    }
}

// Appends the draw's vertex for corner v in colour c.
void OpenGLRenderer::Emit(const RasterVertex& v, const float lod[2], uint32_t c) {
    if ((c >> 24) != 0xff) opaqueDiffuse_ = false;
    uint32_t* out = vertices_.Append(stride_);
    const size_t k = VertexWordsOf(v, c, layout_, out);
    if (layout_ & kLayoutLod) std::memcpy(out + k, lod, 8);
}

namespace {
// Triangle (a, b, c) maps the stage's level-0 texels 1:1 onto pixels,
// unrotated, with every pixel centre on a texel centre: texel coordinate
// minus pixel coordinate is the same whole number plus one half at all three
// corners (and so everywhere between them). Within 1/4096 texel, far inside
// the 1/256 texel to which the device rounds sample positions.
bool SamplesTexelCentres(const StageSetup& stage, int i, const RasterVertex& a,
                         const RasterVertex& b, const RasterVertex& c) {
    const Image& base = stage.texture->levelImage(0);
    const RasterVertex* corners[3] = {&a, &b, &c};
    const double size[2] = {double(base.width), double(base.height)};
    double d[3][2];
    for (int k = 0; k < 3; ++k) {
        const double pixel[2] = {double(corners[k]->X) / 16.0, double(corners[k]->Y) / 16.0};
        for (int axis = 0; axis < 2; ++axis) d[k][axis] = corners[k]->tc[i][axis] * size[axis] - pixel[axis] - 0.5;
    }
    // Most triangles are told apart by the corners' differences alone (no
    // rounding needed): the test below implies these within 2/4096.
    for (int k = 1; k < 3; ++k)
        for (int axis = 0; axis < 2; ++axis)
            if (!(std::fabs(d[k][axis] - d[0][axis]) <= 3.0 / 4096)) return false;
    for (int axis = 0; axis < 2; ++axis) {
        const double offset = std::nearbyint(d[0][axis]);
        if (!(std::fabs(offset) < 1e9)) return false;
        for (int k = 0; k < 3; ++k)
            if (!(std::fabs(d[k][axis] - offset) <= 1.0 / 4096)) return false;
    }
    return true;
}
}  // namespace

// Every sample the stage takes in this draw has alpha 255: level 0 only, and
// the texture coordinates of every triangle inside the opaque rectangle
// (half a texel inside it where the filter reaches the neighbours, which may
// wrap round to the padding).
bool OpenGLRenderer::SamplesOpaque(const StageSetup& st, int i) {
    if (st.mipFilter == D3DTEXF_POINT && st.texture->levelCount() > 1) return false;
    const GlTexture& t = TextureOf(st.texture);
    if (t.opaqueW == 0 || t.opaqueH == 0) return false;
    // The span of the texture coordinates: over all the device's vertices
    // of the draw (what its triangles and lines reach lies within them).
    double lo[2] = {1e300, 1e300}, hi[2] = {-1e300, -1e300};
    for (const RasterVertex& r : *drawn_)
        for (int axis = 0; axis < 2; ++axis) {
            const double c = r.tc[i][axis];
            if (!std::isfinite(c)) return false;  // nothing known: not inside any rectangle
            lo[axis] = std::min(lo[axis], c);
            hi[axis] = std::max(hi[axis], c);
        }
    const Image& base = st.texture->levelImage(0);
    const bool filtered = !texelsOnly_[i] && (st.magFilter == D3DTEXF_LINEAR || st.minFilter == D3DTEXF_LINEAR);
    const double margin = filtered ? 0.5 : 0.0;
    return lo[0] * base.width >= margin && lo[1] * base.height >= margin && hi[0] * base.width <= t.opaqueW - margin &&
           hi[1] * base.height <= t.opaqueH - margin;
}

// Every pixel of the draw leaves the stages with alpha 255, so that blending
// by source alpha and its inverse is plain replacement.
bool OpenGLRenderer::OpaqueResult(const DrawState& s, const ShaderFacts& f) {
    bool current = opaqueDiffuse_;
    for (int i = 0; i < f.activeStages; ++i) {
        const StageSetup& st = s.stages[i];
        auto opaque = [&](DWORD arg) {
            switch (arg & D3DTA_SELECTMASK) {
            case D3DTA_TEXTURE: return !f.samples[i] || SamplesOpaque(st, i);
            case D3DTA_DIFFUSE: return opaqueDiffuse_;
            case D3DTA_CURRENT: return current;
            default: return false;
            }
        };
        switch (st.alphaOp) {
        case D3DTOP_DISABLE: break;
        case D3DTOP_SELECTARG1: current = opaque(st.alphaArg1); break;
        case D3DTOP_SELECTARG2: current = opaque(st.alphaArg2); break;
        case D3DTOP_MODULATE: current = opaque(st.alphaArg1) && opaque(st.alphaArg2); break;
        case D3DTOP_ADD: current = opaque(st.alphaArg1) || opaque(st.alphaArg2); break;
        default: return false;
        }
    }
    return current;
}

void OpenGLRenderer::AddToRun(unsigned texelStages, GLsizei vertexCount) {
    const GLint made = GLint(vertices_.size / stride_);
    if (runs_.empty() || runs_.back().texelStages != texelStages)
        runs_.push_back(Run{made - vertexCount, 0, texelStages});
    runs_.back().count += vertexCount;
}

void OpenGLRenderer::EmitTriangle(const DrawState& s, const std::vector<RasterVertex>& v, UINT ia, UINT ib,
                                  UINT ic, const ShaderFacts& f) {
    const RasterVertex &a = v[ia], &b = v[ib], &c = v[ic];
    if (a.culled || b.culled || c.culled) return;
    const int64_t area = (b.X - a.X) * (c.Y - a.Y) - (c.X - a.X) * (b.Y - a.Y);
    if (area == 0) return;
    // Positive area is clockwise on screen (y grows downwards).
    if (s.cullMode == D3DCULL_CW && area > 0) return;
    if (s.cullMode == D3DCULL_CCW && area < 0) return;
    if ((a.z < 0 && b.z < 0 && c.z < 0) || (a.z > 1 && b.z > 1 && c.z > 1)) return;
    float lod[2] = {0, 0};
    unsigned texelStages = 0;
    for (int i = 0; i < f.activeStages; ++i) {
        if (!f.samples[i]) continue;
        // Level 0 where the stage has no levels to choose between and one
        // filter for both ways (nothing in the triangle's scale matters).
        const LevelChoice choice =
            choosesLevel_[i] ? ChooseLevel(s.stages[i], i, a, b, c) : LevelChoice{0, false};
        // A level of exactly 0 would count as magnified; a hair above it
        // keeps the minification filter that the device chose.
        lod[i] = choice.level == 0 && choice.minify ? 1.0f / 1024.0f : float(choice.level);
        if (choice.level == 0 && SamplesTexelCentres(s.stages[i], i, a, b, c))
            texelStages |= 1u << i;
        else
            texelsOnly_[i] = false;
    }
    const bool flat = s.flatShade;
    if (!flat && (a.diffuse != b.diffuse || a.diffuse != c.diffuse)) flatDiffuse_ = false;
    const uint32_t alphas = flat ? a.diffuse : a.diffuse & b.diffuse & c.diffuse;
    if ((alphas >> 24) != 0xff) opaqueDiffuse_ = false;
    // The prepared corners; flat shading takes the first corner's colour.
    uint32_t* out = vertices_.Append(3 * stride_);
    const size_t lodAt = stride_ - 2;
    for (UINT k : {ia, ib, ic}) {
        std::memcpy(out, prepared_.data.get() + size_t(k) * stride_, stride_ * 4);
        if (flat) out[3] = a.diffuse;
        if (layout_ & kLayoutLod) std::memcpy(out + lodAt, lod, 8);
        out += stride_;
    }
    AddToRun(texelStages, 3);
}

// One pixel of a line, as a square covering exactly that pixel's centre.
void OpenGLRenderer::EmitPixel(const RasterVertex& m) {
    float lod[2] = {0, 0};
    RasterVertex corners[4] = {m, m, m, m};
    const int64_t dx[4] = {-8, 8, 8, -8}, dy[4] = {-8, -8, 8, 8};
    for (int k = 0; k < 4; ++k) {
        corners[k].X += dx[k];
        corners[k].Y += dy[k];
    }
    for (int k : {0, 1, 2, 2, 3, 0}) Emit(corners[k], lod, m.diffuse);
    for (int i = 0; i < 2; ++i) texelsOnly_[i] = false;
    AddToRun(0, 6);
}

void OpenGLRenderer::Draw(const DrawState& s, D3DPRIMITIVETYPE type, UINT count,
                          const std::vector<RasterVertex>& v, const uint32_t* idx, UINT indexBase,
                          const uint8_t*, UINT) {
    Current();
    ShaderFacts f;
    for (int i = 0; i < 2; ++i) {
        const StageSetup& st = s.stages[i];
        if (st.colorOp == D3DTOP_DISABLE) break;
        f.activeStages = i + 1;
        f.samples[i] = StageSamples(st) && st.texture && st.texture->levelCount() > 0;
    }
    // What the vertices carry: texture coordinates where a stage samples;
    // mip levels where a stage has several to choose between or a filter
    // for each way, and the context takes explicit levels.
    f.layout = 0;
    for (int i = 0; i < 2; ++i) {
        const StageSetup& st = s.stages[i];
        choosesLevel_[i] = f.samples[i] && ((st.mipFilter == D3DTEXF_POINT && st.texture->levelCount() > 1) ||
                                            (st.minFilter == D3DTEXF_LINEAR) != (st.magFilter == D3DTEXF_LINEAR));
        if (f.samples[i]) f.layout |= i == 0 ? kLayoutTex0 : kLayoutTex1;
        if (choosesLevel_[i] && explicitLod_) f.layout |= kLayoutLod;
    }
    layout_ = f.layout;
    stride_ = VertexWords(layout_);

    vertices_.size = 0;
    drawn_ = &v;
    runs_.clear();
    flatDiffuse_ = true;
    opaqueDiffuse_ = true;
    for (int i = 0; i < 2; ++i) texelsOnly_[i] = true;
    auto index = [&](UINT i) -> UINT { return idx ? idx[i] - indexBase : i; };
    auto at = [&](UINT i) -> const RasterVertex& { return v[index(i)]; };
    if (type == D3DPT_TRIANGLELIST || type == D3DPT_TRIANGLESTRIP || type == D3DPT_TRIANGLEFAN) Prepare(v);
    switch (type) {
    case D3DPT_TRIANGLELIST:
        for (UINT t = 0; t < count; ++t) EmitTriangle(s, v, index(3 * t), index(3 * t + 1), index(3 * t + 2), f);
        break;
    case D3DPT_TRIANGLESTRIP:
        for (UINT t = 0; t < count; ++t) {
            if (t & 1)
                EmitTriangle(s, v, index(t + 1), index(t), index(t + 2), f);
            else
                EmitTriangle(s, v, index(t), index(t + 1), index(t + 2), f);
        }
        break;
    case D3DPT_TRIANGLEFAN:
        for (UINT t = 0; t < count; ++t) EmitTriangle(s, v, index(0), index(t + 1), index(t + 2), f);
        break;
    case D3DPT_LINELIST:
    case D3DPT_LINESTRIP:
        for (UINT l = 0; l < count; ++l) {
            const RasterVertex& a = type == D3DPT_LINELIST ? at(2 * l) : at(l);
            const RasterVertex& b = type == D3DPT_LINELIST ? at(2 * l + 1) : at(l + 1);
            WalkLine(a, b, s.lastPixel, s.clipX0, s.clipY0, s.clipX1, s.clipY1,
                     [&](const RasterVertex& m) { EmitPixel(m); });
        }
        break;
    default:
        return;
    }
    if (vertices_.size == 0) return;
    if (!BindFramebuffer(s.colorSurface, s.zEnable ? s.depthSurface : nullptr)) return;

    const Image& target = *s.color;
    gl_.glViewport(0, 0, target.width, target.height);
    gl_.glEnable(GL_SCISSOR_TEST);
    gl_.glScissor(s.clipX0, ScissorY(RECT{s.clipX0, s.clipY0, s.clipX1, s.clipY1}, target.height),
                  s.clipX1 - s.clipX0, s.clipY1 - s.clipY0);
    gl_.glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, Target(s.colorSurface).opaqueAlpha ? GL_FALSE : GL_TRUE);
    if (s.zEnable && s.depth) {
        gl_.glEnable(GL_DEPTH_TEST);
        gl_.glDepthFunc(DepthFunc(s.zFunc));
        gl_.glDepthMask(s.zWrite ? GL_TRUE : GL_FALSE);
        Target(s.depthSurface).drawn = true;
    } else {
        gl_.glDisable(GL_DEPTH_TEST);
    }
    if (s.blend && !(s.srcBlend == D3DBLEND_SRCALPHA && s.destBlend == D3DBLEND_INVSRCALPHA &&
                     OpaqueResult(s, f))) {
        gl_.glEnable(GL_BLEND);
        gl_.glBlendFunc(BlendFactor(s.srcBlend), BlendFactor(s.destBlend));
    } else {
        gl_.glDisable(GL_BLEND);
    }

    // Dropping only alpha 0 changes nothing when such pixels leave the target
    // as it is anyway and no depth is written (as the software device reasons).
    const bool keepsTarget = s.blend && s.srcBlend == D3DBLEND_SRCALPHA &&
                             (s.destBlend == D3DBLEND_INVSRCALPHA || s.destBlend == D3DBLEND_ONE);
    f.alphaTest = s.alphaTest && s.alphaFunc != D3DCMP_ALWAYS;
    if (f.alphaTest && keepsTarget && !(s.zEnable && s.depth && s.zWrite) &&
        ((s.alphaFunc == D3DCMP_GREATEREQUAL && s.alphaRef <= 1) ||
         (s.alphaFunc == D3DCMP_GREATER && s.alphaRef == 0) ||
         (s.alphaFunc == D3DCMP_NOTEQUAL && s.alphaRef == 0)))
        f.alphaTest = false;
    f.flatDiffuse = flatDiffuse_;
    // A stage whose filters are both point samples single texels everywhere.
    bool pointFiltered[2] = {false, false};
    for (int i = 0; i < f.activeStages; ++i) {
        const StageSetup& st = s.stages[i];
        pointFiltered[i] = st.magFilter != D3DTEXF_LINEAR && st.minFilter != D3DTEXF_LINEAR;
    }

    gl_.glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    gl_.glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(vertices_.size * 4), vertices_.data.get(), GL_STREAM_DRAW);
    SetAttributes();
    // Every run's program first: where one cannot be made, nothing is drawn.
    runPrograms_.clear();
    for (const Run& run : runs_) {
        for (int i = 0; i < f.activeStages; ++i) {
            const StageSetup& st = s.stages[i];
            const bool point = (run.texelStages >> i & 1) != 0;
            f.texels[i] = pointFiltered[i] || point;
            // The level the device chose for each triangle, wherever the
            // context takes explicit levels and the level changes anything
            // (several levels, or two filters it chooses between): exact, and
            // (Mesa's software OpenGL at least) far cheaper than the card's
            // own per-pixel choice.
            const bool levels = st.mipFilter == D3DTEXF_POINT && st.texture && st.texture->levelCount() > 1;
            const bool filters = !point && (st.minFilter == D3DTEXF_LINEAR) != (st.magFilter == D3DTEXF_LINEAR);
            f.lod[i] = explicitLod_ && f.samples[i] && (levels || filters);
        }
        const GLuint program = Program(s, f);
        if (!program) return;
        runPrograms_.push_back(program);
    }
    for (size_t r = 0; r < runs_.size(); ++r) {
        const Run& run = runs_[r];
        const GLuint program = runPrograms_[r];
        gl_.glUseProgram(program);
        Uniforms& u = uniforms_[program];
        const float place[4] = {2.0f / float(target.width), 2.0f / float(target.height), -1.0f, -1.0f};
        if (std::memcmp(place, u.placed, sizeof(place)) != 0) {
            gl_.glUniform4f(u.place, place[0], place[1], place[2], place[3]);
            std::memcpy(u.placed, place, sizeof(place));
        }
        const float alphaRef = float(s.alphaRef & 0xff);
        if (alphaRef != u.alphaRefValue) gl_.glUniform1f(u.alphaRef, u.alphaRefValue = alphaRef);
        for (int i = 0; i < f.activeStages; ++i)
            if (f.samples[i]) BindStage(i, s.stages[i], (run.texelStages >> i & 1) != 0);
        gl_.glActiveTexture(GL_TEXTURE0);
        gl_.glDrawArrays(GL_TRIANGLES, run.first, run.count);
    }
    Target(s.colorSurface).drawn = true;
}

bool OpenGLRenderer::Present(HWND window, Surface* backBuffer, bool vsync) {
    Current();
    if (Forced(OpenGLFault::Present)) {
        Fail("OpenGL device: presenting failed");
        return false;
    }
    // Errors of earlier calls are not this one's.
    for (int i = 0; i < 8 && gl_.glGetError() != GL_NO_ERROR; ++i) {
    }
    const Image& img = backBuffer->image();
    const int interval = vsync ? 1 : 0;
    if (interval != swapInterval_) {
        SDL_GL_SetSwapInterval(interval);
        swapInterval_ = interval;
    }
    int ow = 0, oh = 0;
    GlTarget& back = Target(backBuffer);
    if (back.home == Home::Window && ShownUnscaled(window, img, &ow, &oh)) {
        // Drawn in the window at its own size: shown as it is. What the
        // window's framebuffer holds after the swap is not certain, so the
        // picture must be kept elsewhere first: the CPU copy where a lock
        // brought it up to date (as the engine's end of scene does), else
        // the texture.
        if (back.drawn)
            MoveBackBuffer(backBuffer, Home::Texture);
        else
            back.home = Home::Cpu;
        SDL_GL_SwapWindow(window_);
        gl_.glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
        inWindow_ = false;
        return Presented();
    }
    MoveBackBuffer(backBuffer, Home::Texture);
    SDL_GL_GetDrawableSize(window_, &ow, &oh);
    int x = 0, y = 0, w = ow, h = oh;
    platform::PictureRect(window, img.width, img.height, ow, oh, &x, &y, &w, &h);
    gl_.glBindFramebuffer(GL_READ_FRAMEBUFFER, readFbo_);
    gl_.glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D,
                               Target(backBuffer).texture, 0);
    gl_.glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    const GLenum status = gl_.glCheckFramebufferStatus(GL_READ_FRAMEBUFFER);
    if (status != GL_FRAMEBUFFER_COMPLETE) {
        char why[96];
        std::snprintf(why, sizeof(why), "OpenGL device: presenting failed (framebuffer status 0x%04x)",
                      unsigned(status));
        Fail(why);
        gl_.glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
        inWindow_ = false;
        return false;
    }
    gl_.glDisable(GL_SCISSOR_TEST);
    gl_.glViewport(0, 0, ow, oh);
    gl_.glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    // Black bars only where the picture leaves part of the window uncovered.
    if (x > 0 || y > 0 || x + w < ow || y + h < oh) {
        gl_.glClearColor(0, 0, 0, 1);
        gl_.glClear(GL_COLOR_BUFFER_BIT);
    }
    // Row 0 of the picture is its top: turned over into the window. At its
    // own size it is copied pixel for pixel; scaled, it is filtered.
    const bool scaled = w != img.width || h != img.height;
    gl_.glBlitFramebuffer(0, 0, img.width, img.height, x, oh - y, x + w, oh - (y + h),
                          GL_COLOR_BUFFER_BIT, scaled ? GL_LINEAR : GL_NEAREST);
    SDL_GL_SwapWindow(window_);
    gl_.glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
    inWindow_ = false;
    return Presented();
}

// Whether presenting went through: no error from the copy and the swap.
bool OpenGLRenderer::Presented() {
    const GLenum error = gl_.glGetError();
    if (error == GL_NO_ERROR) return true;
    char why[64];
    std::snprintf(why, sizeof(why), "OpenGL device: presenting failed (error 0x%04x)", unsigned(error));
    Fail(why);
    return false;
}

void OpenGLRenderer::Rescue() {
    std::vector<Surface*> drawn;
    for (auto& t : targets_)
        if (t.second.drawn) drawn.push_back(const_cast<Surface*>(t.first));
    for (Surface* surface : drawn) BeforeLock(surface);
}

void OpenGLRenderer::BeforeLock(Surface* surface) {
    auto found = targets_.find(surface);
    if (found == targets_.end() || !found->second.drawn) return;
    Current();
    // Errors of earlier calls are not this one's.
    for (int i = 0; i < 8 && gl_.glGetError() != GL_NO_ERROR; ++i) {
    }
    GlTarget& t = found->second;
    Image& img = surface->image();
    if (t.home == Home::Window) {
        // The window's rows run bottom up: read turned over where the
        // context can, else read and then turned over.
        gl_.glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
        if (packInvert_) {
            gl_.glPixelStorei(GL_PACK_INVERT_MESA, GL_TRUE);
            gl_.glPixelStorei(GL_PACK_ROW_LENGTH, img.pitch / 4);
            gl_.glReadPixels(0, 0, img.width, img.height, GL_BGRA, GL_UNSIGNED_BYTE, img.Bits());
            gl_.glPixelStorei(GL_PACK_ROW_LENGTH, 0);
            gl_.glPixelStorei(GL_PACK_INVERT_MESA, GL_FALSE);
        } else {
            const size_t row = size_t(img.width) * 4;
            rows_.resize(row * size_t(img.height));
            gl_.glReadPixels(0, 0, img.width, img.height, GL_BGRA, GL_UNSIGNED_BYTE, rows_.data());
            for (int y = 0; y < img.height; ++y)
                std::memcpy(img.Row(y), rows_.data() + row * size_t(img.height - 1 - y), row);
        }
        gl_.glBindFramebuffer(GL_FRAMEBUFFER, inWindow_ ? 0 : fbo_);
        t.drawn = ReadBackFailed();
        return;
    }
    gl_.glBindFramebuffer(GL_READ_FRAMEBUFFER, readFbo_);
    if (t.renderbuffer) {
        gl_.glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
        gl_.glFramebufferRenderbuffer(GL_READ_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, t.renderbuffer);
        gl_.glPixelStorei(GL_PACK_ROW_LENGTH, img.pitch / 2);
        gl_.glReadPixels(0, 0, img.width, img.height, GL_DEPTH_COMPONENT, GL_UNSIGNED_SHORT, img.Bits());
        gl_.glFramebufferRenderbuffer(GL_READ_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, 0);
    } else {
        gl_.glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, t.texture, 0);
        gl_.glPixelStorei(GL_PACK_ROW_LENGTH, img.pitch / 4);
        gl_.glReadPixels(0, 0, img.width, img.height, GL_BGRA, GL_UNSIGNED_BYTE, img.Bits());
    }
    gl_.glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    gl_.glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
    inWindow_ = false;
    t.drawn = ReadBackFailed();
}

// Whether the read-back just made failed: the CPU copy is then not the
// surface's picture, and the renderer cannot go on.
bool OpenGLRenderer::ReadBackFailed() {
    GLenum error = gl_.glGetError();
    if (Forced(OpenGLFault::ReadBack)) error = GL_INVALID_OPERATION;
    if (error == GL_NO_ERROR) return false;
    char why[80];
    std::snprintf(why, sizeof(why), "OpenGL device: reading a surface back failed (error 0x%04x)",
                  unsigned(error));
    Fail(why);
    return true;
}

void OpenGLRenderer::AfterWrite(Surface* surface, const RECT& r) {
    Current();
    if (Texture* tex = surface->container()) {
        if (textures_.count(tex) == 0) return;  // uploaded whole when first used
        for (int i = 0; i < tex->levelCount(); ++i)
            if (tex->level(i) == surface) UploadLevel(tex, i, r);
        return;
    }
    auto found = targets_.find(surface);
    if (found == targets_.end() || !found->second.ownsTexture) return;
    // The CPU copy is the back buffer's picture already.
    if (found->second.home == Home::Cpu) return;
    const Image& img = surface->image();
    gl_.glBindTexture(GL_TEXTURE_2D, found->second.texture);
    gl_.glPixelStorei(GL_UNPACK_ROW_LENGTH, img.pitch / 4);
    gl_.glTexSubImage2D(GL_TEXTURE_2D, 0, r.left, r.top, r.right - r.left, r.bottom - r.top, GL_BGRA,
                        GL_UNSIGNED_BYTE, img.Row(int(r.top)) + size_t(r.left) * 4);
    gl_.glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    // Drawn in the window: the written rows go on there through the texture.
    if (found->second.home == Home::Window) CopyBetween(surface, true, r);
}

void OpenGLRenderer::Forget(Surface* surface) {
    auto found = targets_.find(surface);
    if (found == targets_.end()) return;
    Current();
    GlTarget& t = found->second;
    if (t.ownsTexture) gl_.glDeleteTextures(1, &t.texture);
    if (t.renderbuffer) gl_.glDeleteRenderbuffers(1, &t.renderbuffer);
    if (t.texture == boundColor_ || t.renderbuffer == boundDepth_) boundColor_ = boundDepth_ = ~0u;
    targets_.erase(found);
}

void OpenGLRenderer::Forget(Texture* texture) {
    for (int i = 0; i < texture->levelCount(); ++i) Forget(texture->level(i));
    auto found = textures_.find(texture);
    if (found == textures_.end()) return;
    Current();
    if (found->second.name == boundColor_) boundColor_ = boundDepth_ = ~0u;
    gl_.glDeleteTextures(1, &found->second.name);
    textures_.erase(found);
}

}  // namespace

std::unique_ptr<Renderer> CreateOpenGLRenderer(HWND hwnd) {
    SDL_Window* window = static_cast<SDL_Window*>(platform::NativeWindow(hwnd));
    if (!window || !(SDL_GetWindowFlags(window) & SDL_WINDOW_OPENGL)) return nullptr;
    const OpenGLInfo& info = platform::ProbeOpenGL();
    if (!info.available) return nullptr;
    gl::SetContextAttributes();
    SDL_GLContext context = SDL_GL_CreateContext(window);
    if (!context) return nullptr;
    gl::Api api;
    std::string why;
    if (!api.Load(&why)) {
        SDL_GL_DeleteContext(context);
        return nullptr;
    }
    auto renderer = std::make_unique<OpenGLRenderer>(hwnd, window, context, api,
                                                     api.Has("GL_ARB_shader_texture_lod"));
    if (!renderer->Init()) return nullptr;
    return renderer;
}

}  // namespace d3d8

int OpenGLContextsOpen() { return d3d8::g_contextsOpen; }

}  // namespace platform
