// The textured rectangle nearly everything on screen is drawn with: glyphs,
// animation frames, particles and the scene's sprites. It keeps a quad ready for
// the engine and recomputes its corners on every draw from a position, a hot
// spot and an optional rotation and scale. A second ("mask") texture can be
// drawn through the quad's second stage, placed by a mask rectangle and offset.
#pragma once

#include "engine2d/TARN.h"
#include "engine2d/tarnRect.h"

// Zeroes the four vertices, both textures and the second-texture offset, and
// sets the second-texture scale to 1; the blend mode and second blend word stay.
void ClearQuad(tarnQuad* quad);

class tarnSprite {
public:
    tarnSprite(HTEXTURE tex, float x, float y, float w, float h);
    tarnSprite(const tarnSprite& spr);
    tarnSprite& operator=(const tarnSprite& spr) = default;
    ~tarnSprite();

    void Render(float x, float y);
    // A vscale of exactly 0 uses hscale for both axes.
    void RenderEx(float x, float y, float rot, float hscale = 1.0f, float vscale = 0.0f);
    void RenderStretch(float x1, float y1, float x2, float y2);
    void Render4V(float x0, float y0, float x1, float y1, float x2, float y2, float x3, float y3);

    void SetTexture(HTEXTURE tex);
    void SetTextureRect(float x, float y, float w, float h);
    // -1 sets all four vertices, 0 to 3 one of them; other indexes are ignored.
    void SetColor(uint32_t col, int i = -1);
    void SetZ(float z);
    void SetBlendMode(int blend) { quad.blend = blend; }
    void SetHotSpot(float x, float y) { hotX = x; hotY = y; }
    void SetFlip(bool bX, bool bY, bool bHotSpot = false);

    HTEXTURE GetTexture() const { return quad.tex; }
    void GetTextureRect(float* x, float* y, float* w, float* h) const
    {
        *x = tx; *y = ty; *w = width; *h = height;
    }
    // The colour of one vertex; 0 for an index outside 0 to 3.
    uint32_t GetColor(int i = 0) const;
    float GetWidth() const { return width; }
    float GetHeight() const { return height; }
    // The surface size recorded when the texture was set, by which the
    // texture coordinates are normalised.
    float GetTexWidth() const { return tex_width; }
    float GetTexHeight() const { return tex_height; }
    void GetFlip(bool* bX, bool* bY, bool* bHotSpot) const
    {
        *bX = bXFlip; *bY = bYFlip; *bHotSpot = bHSFlip;
    }
    // The quad as it was last drawn or prepared: corners, texture coordinates
    // (flips applied), colours and textures.
    const tarnQuad& GetQuad() const { return quad; }

    tarnRect* GetBoundingBoxEx(float x, float y, float rot, float hscale, float vscale,
                               tarnRect* rect) const;

    void SetMaskTexture(HTEXTURE tex, float x, float y, float w, float h);
    void SetMaskOffset(float x, float y) { maskOffsetX = x; maskOffsetY = y; }
    void GetMaskOffset(float* x, float* y) const { *x = maskOffsetX; *y = maskOffsetY; }

    // The hot spot is read directly by the scene classes.
    float hotX, hotY;

protected:
    // Swaps the stage-0 texture coordinates for a horizontal or vertical flip.
    void SwapHorizontal();
    void SwapVertical();
    // Writes the stage-0 coordinates of a pixel rectangle in the standard pattern.
    void WriteTexCoords(float x, float y, float w, float h);
    // Applies the flags' flips to freshly written coordinates; the hot spot
    // stays where it is.
    void ReapplyFlips();
    // Sets the second-texture offset of a draw from the mask offset as that draw
    // scales it, less the mask origin, in fractions of the mask surface.
    void PlaceMask(float ox, float oy);

    static TARN* tarn;

    tarnQuad quad;
    float tx, ty, width, height;
    float tex_width, tex_height;
    bool bXFlip, bYFlip, bHSFlip;
    float maskOriginX, maskOriginY;
    float maskOffsetX, maskOffsetY;
    float maskScaleX, maskScaleY;
};
