// A bitmap font: glyphs cut from one font image, described by a "[TARNFONT]"
// text that names the image and gives, for each byte code, the glyph's
// rectangle and the spacing before and after it. Draws aligned, formatted and
// word-wrapped texts and measures them.
#pragma once

#include <string>

#include "engine2d/TARN.h"
#include "engine2d/tarnSprite.h"

// Horizontal alignment (mask 3) and vertical alignment (mask 12, printfb only).
#define TARNTEXT_LEFT 0
#define TARNTEXT_RIGHT 1
#define TARNTEXT_CENTER 2
#define TARNTEXT_HORZMASK 0x03
#define TARNTEXT_TOP 0
#define TARNTEXT_BOTTOM 4
#define TARNTEXT_MIDDLE 8
#define TARNTEXT_VERTMASK 0x0C

class tarnFont {
public:
    // Reads the description from a file through the engine's resource loader.
    tarnFont(const char* filename, bool bMipmap = false);
    // Reads a description held in memory; the name serves the log message and
    // the image's folder. A texture given here is used instead of any "Bitmap"
    // line, and the font owns it from now on.
    tarnFont(const char* name, const char* description, HTEXTURE tex, bool bMipmap = false);
    // The built-in font "SystemFont" over its image, which the font then owns.
    explicit tarnFont(HTEXTURE tex);
    virtual ~tarnFont();

    virtual void Render(float x, float y, int align, const char* string);
    virtual float GetStringWidth(const char* string, bool bMultiline = true);
    // The measuring body: Render aligns with it whatever an override of
    // GetStringWidth does.
    float CalcStringWidth(const char* string, bool bMultiline = true);

    void printf(float x, float y, int align, const char* format, ...)
        __attribute__((format(printf, 5, 6)));
    void printfb(float x, float y, float w, float h, int align, const char* format, ...)
        __attribute__((format(printf, 7, 8)));

    void SetColor(uint32_t col);
    void SetZ(float z);
    void SetBlendMode(int blend);
    void SetScale(float scale) { fScale = scale; }
    void SetProportion(float prop) { fProportion = prop; }
    void SetRotation(float rot) { fRot = rot; }
    void SetTracking(float tracking) { fTracking = tracking; }
    void SetSpacing(float spacing) { fSpacing = spacing; }

    float GetScale() const { return fScale; }
    float GetProportion() const { return fProportion; }
    float GetRotation() const { return fRot; }
    float GetTracking() const { return fTracking; }
    float GetSpacing() const { return fSpacing; }
    float GetHeight() const { return fHeight; }

    // The formatting buffer shared by printf and printfb of every font.
    static constexpr int FormatBufferSize = 2048;

    // Read directly by the formatted font and the scene's text entities.
    HTEXTURE hTexture;
    tarnSprite* letters[256];
    float pre[256];
    float post[256];
    float fHeight;
    float fScale;
    float fProportion;
    float fRot;
    float fTracking;
    float fSpacing;
    uint32_t dwCol;
    float fZ;
    int nBlend;

protected:
    // The shared body of the constructors: initial values, then the parse of
    // the description (which the font reads from the file when it is null).
    void Construct(const char* filename, const char* description, HTEXTURE tex, bool bMipmap);
    // The glyph that draws a byte code: its own, else that of '?', else null.
    tarnSprite* GlyphFor(unsigned char chr, unsigned char* used) const;
    // Reads the description. What keeps the font from being whole (its
    // picture, lines that cannot be read, no characters at all, a zero byte
    // before fileEnd, the end of a description read from a file) is returned
    // as text, empty when nothing is wrong; the constructor reports it for a
    // file.
    std::string ParseDescription(const char* filename, const char* text, bool bMipmap,
                                 const char* fileEnd = nullptr);

    static TARN* tarn;
    static char buffer[FormatBufferSize];

private:
    tarnFont(const tarnFont&) = delete;
    tarnFont& operator=(const tarnFont&) = delete;
};

// The description of the built-in font "SystemFont" (no "Bitmap" line) and the
// PNG file image of its glyphs.
extern const char tarnSystemFontDescription[];
extern const unsigned char tarnSystemFontImage[];
extern const unsigned int tarnSystemFontImageSize;
