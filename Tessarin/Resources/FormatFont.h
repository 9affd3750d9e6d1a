// A bitmap font whose texts carry inline colour tags. A tag changes the colour
// of the characters after it, within the same draw call, and is neither drawn
// nor measured:
//
//   ^0          the font's own colour (alpha included)
//   ^1 .. ^8    red, green, yellow, blue, cyan, magenta, white, black, with
//               the alpha of the current colour
//   ^[color:RGB:r, g, b]   three decimal numbers, or, when they do not read
//               as decimal, three hexadecimal ones; the tag runs to the first
//               ']' after it, and the numbers are added into the current
//               colour's alpha without masking (r * 65536 + g * 256 + b)
//
// A caret before '[' that starts no complete tag (three numbers and a closing
// ']' before the text ends) is an ordinary character; a caret before any
// other byte, or at the end of the text, is dropped alone.
#pragma once

#include "engine2d/tarnFont.h"

#include <cstdint>
#include <string>

class CFormat_tarnFont : public tarnFont {
public:
    // Builds the plain font from the description file (no mipmaps).
    explicit CFormat_tarnFont(const char* filename);

    // Draws the text with its tags applied; align is masked with 3 (0 left,
    // 1 right, 2 centre). Lines are aligned by the width of their visible
    // characters. The font's own colour is left as it was.
    void Render(float x, float y, int align, const char* string) override;
    // The plain width of the text with its tags removed.
    float GetStringWidth(const char* string, bool bMultiline = true) override;
    // The text with every tag removed.
    virtual std::string StripTags(const char* string);
};
