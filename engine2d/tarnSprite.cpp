/*
 * Draws one textured quad cut from a pixel rectangle of a texture, placed by a hot spot, with
 * flips, per-vertex colour and depth, and an optional mask texture. Texture coordinates are kept
 * normalized in the quad's vertices, as pixels divided by the texture size, and a flip is stored
 * as swapped vertex coordinates plus a flag; so SetTextureRect rewrites the coordinates and
 * reapplies the flips, and SetTexture rescales them. Each render method writes screen positions
 * into the four vertices, places the mask offset when a mask is set, and hands the quad to the
 * engine.
 */
#include "engine2d/tarnSprite.h"

#include <cmath>
#include <utility>

// Shared by all sprites; every constructor takes a reference and the destructor releases it.
TARN* tarnSprite::tarn = nullptr;

// The mask scales start at 1, not 0, because the render methods divide the mask offset by them.
// The blend fields are left as they are.
void ClearQuad(tarnQuad* quad)
{
    for (tarnVertex& v : quad->v) {
        v.x = v.y = v.z = 0.0f;
        v.col = 0;
        v.tx = v.ty = 0.0f;
        v.tx2 = v.ty2 = 0.0f;
    }
    quad->tex = 0;
    quad->tex2 = 0;
    quad->tex2OffsetX = quad->tex2OffsetY = 0.0f;
    quad->tex2ScaleX = quad->tex2ScaleY = 1.0f;
}

tarnSprite::tarnSprite(HTEXTURE texture, float texx, float texy, float w, float h)
{
    quad.blend = 0;
    quad.blend2 = 0;
    ClearQuad(&quad);
    tarn = tarnCreate(TARN_VERSION);

    tx = texx;
    ty = texy;
    width = w;
    height = h;
    // With no texture the size is taken as 1, so the rectangle's numbers go into the vertices
    // unchanged.
    if (texture && tarn) {
        tex_width = static_cast<float>(tarn->Texture_GetWidth(texture));
        tex_height = static_cast<float>(tarn->Texture_GetHeight(texture));
    } else {
        tex_width = 1.0f;
        tex_height = 1.0f;
    }

    hotX = 0.0f;
    hotY = 0.0f;
    bXFlip = false;
    bYFlip = false;
    bHSFlip = false;
    // Read only once a mask texture is set, which sets them all.
    maskOriginX = maskOriginY = 0.0f;
    maskOffsetX = maskOffsetY = 0.0f;
    maskScaleX = maskScaleY = 1.0f;

    quad.tex = texture;
    quad.blend = TARN_BLEND_DEFAULT;
    for (tarnVertex& v : quad.v) {
        v.z = 0.5f;
        v.col = 0xFFFFFFFF;
    }
    // Needs tex_width and tex_height, which are set above.
    WriteTexCoords(texx, texy, w, h);
}

tarnSprite::tarnSprite(const tarnSprite& spr)
    : hotX(spr.hotX),
      hotY(spr.hotY),
      quad(spr.quad),
      tx(spr.tx),
      ty(spr.ty),
      width(spr.width),
      height(spr.height),
      tex_width(spr.tex_width),
      tex_height(spr.tex_height),
      bXFlip(spr.bXFlip),
      bYFlip(spr.bYFlip),
      bHSFlip(spr.bHSFlip),
      maskOriginX(spr.maskOriginX),
      maskOriginY(spr.maskOriginY),
      maskOffsetX(spr.maskOffsetX),
      maskOffsetY(spr.maskOffsetY),
      maskScaleX(spr.maskScaleX),
      maskScaleY(spr.maskScaleY)
{
    // The copy takes its own reference so that each destructor's Release is balanced.
    tarn = tarnCreate(TARN_VERSION);
}

tarnSprite::~tarnSprite()
{
    if (tarn) tarn->Release();
}

// Vertex 0 is top left, 1 top right, 2 bottom right, 3 bottom left. For example, x 32, y 0, w 32,
// h 64 on a 128 by 64 texture gives u 0.25 to 0.5 and v 0 to 1. The coordinates come out
// unflipped.
void tarnSprite::WriteTexCoords(float x, float y, float w, float h)
{
    float u1 = x / tex_width;
    float v1 = y / tex_height;
    float u2 = (x + w) / tex_width;
    float v2 = (y + h) / tex_height;
    quad.v[0].tx = u1; quad.v[0].ty = v1;
    quad.v[1].tx = u2; quad.v[1].ty = v1;
    quad.v[2].tx = u2; quad.v[2].ty = v2;
    quad.v[3].tx = u1; quad.v[3].ty = v2;
}

// Turns a pixel offset from the mask origin into mask texture units; for example, ox 64 with
// origin 0 on a 256 pixel wide mask gives 0.25.
void tarnSprite::PlaceMask(float ox, float oy)
{
    float w2 = static_cast<float>(tarn->Texture_GetWidth(quad.tex2));
    float h2 = static_cast<float>(tarn->Texture_GetHeight(quad.tex2));
    quad.tex2OffsetX = (ox - maskOriginX) / w2;
    quad.tex2OffsetY = (oy - maskOriginY) / h2;
}

void tarnSprite::Render(float x, float y)
{
    // The hot spot lands on (x, y): with hot spot 16 and width 32, x 100 spans 84 to 116.
    float x1 = x - hotX;
    float y1 = y - hotY;
    float x2 = x + width - hotX;
    float y2 = y + height - hotY;

    quad.v[0].x = x1; quad.v[0].y = y1;
    quad.v[1].x = x2; quad.v[1].y = y1;
    quad.v[2].x = x2; quad.v[2].y = y2;
    quad.v[3].x = x1; quad.v[3].y = y2;

    if (quad.tex2) PlaceMask(maskOffsetX / quad.tex2ScaleX, maskOffsetY / quad.tex2ScaleY);
    tarn->Gfx_RenderQuad(&quad);
}

void tarnSprite::RenderEx(float x, float y, float rot, float hscale, float vscale)
{
    // A vscale of 0 means scale both ways by hscale.
    if (vscale == 0.0f) vscale = hscale;

    // Corners relative to the hot spot, scaled, then rotated about (x, y) below; c and s keep
    // their defaults when rot is 0.
    float tx1 = -hotX * hscale;
    float ty1 = -hotY * vscale;
    float tx2 = (width - hotX) * hscale;
    float ty2 = (height - hotY) * vscale;

    float c = 1.0f, s = 0.0f;
    if (rot != 0.0f) {
        c = std::cos(rot);
        s = std::sin(rot);
        quad.v[0].x = tx1 * c - ty1 * s + x; quad.v[0].y = tx1 * s + ty1 * c + y;
        quad.v[1].x = tx2 * c - ty1 * s + x; quad.v[1].y = tx2 * s + ty1 * c + y;
        quad.v[2].x = tx2 * c - ty2 * s + x; quad.v[2].y = tx2 * s + ty2 * c + y;
        quad.v[3].x = tx1 * c - ty2 * s + x; quad.v[3].y = tx1 * s + ty2 * c + y;
    } else {
        quad.v[0].x = tx1 + x; quad.v[0].y = ty1 + y;
        quad.v[1].x = tx2 + x; quad.v[1].y = ty1 + y;
        quad.v[2].x = tx2 + x; quad.v[2].y = ty2 + y;
        quad.v[3].x = tx1 + x; quad.v[3].y = ty2 + y;
    }

    if (quad.tex2) {
        PlaceMask(maskOffsetX / quad.tex2ScaleX, maskOffsetY / quad.tex2ScaleY);
        // The mask offset is turned by the same angle, so the mask moves with the rotated sprite.
        if (rot != 0.0f) {
            float ox = quad.tex2OffsetX;
            float oy = quad.tex2OffsetY;
            quad.tex2OffsetX = ox * c - oy * s;
            quad.tex2OffsetY = ox * s + oy * c;
        }
    }
    tarn->Gfx_RenderQuad(&quad);
}

void tarnSprite::RenderStretch(float x1, float y1, float x2, float y2)
{
    quad.v[0].x = x1; quad.v[0].y = y1;
    quad.v[1].x = x2; quad.v[1].y = y1;
    quad.v[2].x = x2; quad.v[2].y = y2;
    quad.v[3].x = x1; quad.v[3].y = y2;

    if (quad.tex2) {
        // Texture pixels per screen pixel of the stretched rectangle; a rectangle
        // of no width or height has no such ratio and places the mask at its origin.
        float w = static_cast<float>(tarn->Texture_GetWidth(quad.tex));
        float h = static_cast<float>(tarn->Texture_GetHeight(quad.tex));
        // For example, a 128 pixel wide texture with coordinates spanning 0.25 (32 pixels)
        // stretched over 64 screen pixels gives kx 0.5, so a mask offset of 10 places the mask 5
        // texture pixels over.
        float kx = (x2 != x1) ? w * (quad.v[1].tx - quad.v[0].tx) / (x2 - x1) : 0.0f;
        float ky = (y2 != y1) ? h * (quad.v[2].ty - quad.v[1].ty) / (y2 - y1) : 0.0f;
        PlaceMask(kx * maskOffsetX, ky * maskOffsetY);
    }
    tarn->Gfx_RenderQuad(&quad);
}

void tarnSprite::Render4V(float x0, float y0, float x1, float y1, float x2, float y2, float x3,
                          float y3)
{
    quad.v[0].x = x0; quad.v[0].y = y0;
    quad.v[1].x = x1; quad.v[1].y = y1;
    quad.v[2].x = x2; quad.v[2].y = y2;
    quad.v[3].x = x3; quad.v[3].y = y3;

    if (quad.tex2) PlaceMask(maskOffsetX, maskOffsetY);
    tarn->Gfx_RenderQuad(&quad);
}

tarnRect* tarnSprite::GetBoundingBoxEx(float x, float y, float rot, float hscale, float vscale,
                                       tarnRect* rect) const
{
    // The corners are those RenderEx computes, and the rectangle grows to hold each one; vscale is
    // used as given.
    rect->Clear();

    float tx1 = -hotX * hscale;
    float ty1 = -hotY * vscale;
    float tx2 = (width - hotX) * hscale;
    float ty2 = (height - hotY) * vscale;

    if (rot != 0.0f) {
        float c = std::cos(rot);
        float s = std::sin(rot);
        rect->Encapsulate(tx1 * c - ty1 * s + x, tx1 * s + ty1 * c + y);
        rect->Encapsulate(tx2 * c - ty1 * s + x, tx2 * s + ty1 * c + y);
        rect->Encapsulate(tx2 * c - ty2 * s + x, tx2 * s + ty2 * c + y);
        rect->Encapsulate(tx1 * c - ty2 * s + x, tx1 * s + ty2 * c + y);
    } else {
        rect->Encapsulate(tx1 + x, ty1 + y);
        rect->Encapsulate(tx2 + x, ty1 + y);
        rect->Encapsulate(tx2 + x, ty2 + y);
        rect->Encapsulate(tx1 + x, ty2 + y);
    }
    return rect;
}

void tarnSprite::SetTexture(HTEXTURE texture)
{
    // A null texture counts as size 1.
    quad.tex = texture;

    float tw = 1.0f, th = 1.0f;
    if (texture) {
        tw = static_cast<float>(tarn->Texture_GetWidth(texture));
        th = static_cast<float>(tarn->Texture_GetHeight(texture));
    }
    // For example, u 0.25 on a 128 pixel texture is pixel 32, which becomes 0.125 on a 256 pixel
    // texture.
    if (tw != tex_width || th != tex_height) {
        // Keep the same pixel rectangle on the new surface. The corners are read
        // back from vertices 0 and 2 as they stand, so flipped coordinates stay
        // flipped and agree with the flags.
        float x1 = quad.v[0].tx * tex_width;
        float y1 = quad.v[0].ty * tex_height;
        float x2 = quad.v[2].tx * tex_width;
        float y2 = quad.v[2].ty * tex_height;
        tex_width = tw;
        tex_height = th;
        x1 /= tw; y1 /= th;
        x2 /= tw; y2 /= th;
        quad.v[0].tx = x1; quad.v[0].ty = y1;
        quad.v[1].tx = x2; quad.v[1].ty = y1;
        quad.v[2].tx = x2; quad.v[2].ty = y2;
        quad.v[3].tx = x1; quad.v[3].ty = y2;
    }
}

void tarnSprite::SetTextureRect(float x, float y, float w, float h)
{
    tx = x;
    ty = y;
    width = w;
    height = h;
    // WriteTexCoords writes unflipped coordinates, so the stored flips must be applied again.
    WriteTexCoords(x, y, w, h);
    ReapplyFlips();
}

void tarnSprite::ReapplyFlips()
{
    // The flags are cleared to match the unflipped coordinates, so SetFlip swaps again for each
    // flag that was set; with the flags cleared, its hot-spot steps change nothing.
    bool bX = bXFlip, bY = bYFlip, bHS = bHSFlip;
    bXFlip = false;
    bYFlip = false;
    SetFlip(bX, bY, bHS);
}

void tarnSprite::SwapHorizontal()
{
    // Both u and v move, so this also holds when a vertical flip is already in place.
    std::swap(quad.v[0].tx, quad.v[1].tx); std::swap(quad.v[0].ty, quad.v[1].ty);
    std::swap(quad.v[3].tx, quad.v[2].tx); std::swap(quad.v[3].ty, quad.v[2].ty);
}

void tarnSprite::SwapVertical()
{
    std::swap(quad.v[0].tx, quad.v[3].tx); std::swap(quad.v[0].ty, quad.v[3].ty);
    std::swap(quad.v[1].tx, quad.v[2].tx); std::swap(quad.v[1].ty, quad.v[2].ty);
}

void tarnSprite::SetFlip(bool bX, bool bY, bool bHotSpot)
{
    // The hot spot follows the flips only while the hot-spot flag is set: undo
    // the mirroring for the flips in place, then redo it under the new flag.
    if (bHSFlip && bXFlip) hotX = width - hotX;
    if (bHSFlip && bYFlip) hotY = height - hotY;

    bHSFlip = bHotSpot;

    if (bHSFlip && bXFlip) hotX = width - hotX;
    if (bHSFlip && bYFlip) hotY = height - hotY;

    // Coordinates swap only when a flag changes, so repeating the same flip changes nothing. For
    // example, with the X flip already set, width 32 and hotX 4, turning the hot-spot flag on
    // gives hotX 28.
    if (bX != bXFlip) {
        SwapHorizontal();
        bXFlip = !bXFlip;
    }
    if (bY != bYFlip) {
        SwapVertical();
        bYFlip = !bYFlip;
    }
}

void tarnSprite::SetColor(uint32_t col, int i)
{
    // An index of -1 sets all four vertices; any other index outside 0 to 3 is ignored.
    if (i == -1) {
        for (tarnVertex& v : quad.v) v.col = col;
    } else if (i >= 0 && i < 4) {
        quad.v[i].col = col;
    }
}

uint32_t tarnSprite::GetColor(int i) const
{
    // An index outside 0 to 3 gives 0.
    return (i >= 0 && i < 4) ? quad.v[i].col : 0;
}

void tarnSprite::SetZ(float z)
{
    for (tarnVertex& v : quad.v) v.z = z;
}

// Resets the mask placement. The mask coordinates are normalized by the mask's own size, 1 for a
// null texture, and are not swapped by flips, which move only the main coordinates.
void tarnSprite::SetMaskTexture(HTEXTURE texture, float x, float y, float w, float h)
{
    quad.tex2 = texture;
    quad.blend2 = TARN_BLEND_DEFAULT;
    maskOriginX = maskOriginY = 0.0f;
    maskOffsetX = maskOffsetY = 0.0f;
    maskScaleX = maskScaleY = 1.0f;

    float w2 = 1.0f, h2 = 1.0f;
    if (texture) {
        w2 = static_cast<float>(tarn->Texture_GetWidth(texture));
        h2 = static_cast<float>(tarn->Texture_GetHeight(texture));
    }
    quad.v[0].tx2 = x / w2;       quad.v[0].ty2 = y / h2;
    quad.v[1].tx2 = (x + w) / w2; quad.v[1].ty2 = y / h2;
    quad.v[2].tx2 = (x + w) / w2; quad.v[2].ty2 = (y + h) / h2;
    quad.v[3].tx2 = x / w2;       quad.v[3].ty2 = (y + h) / h2;
}
