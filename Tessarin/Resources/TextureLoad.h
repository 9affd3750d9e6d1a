// Texture files by name. A name whose file does not exist is looked up under
// other image extensions in the same folder; a colour image found as
// "stem.rgb.jpg" takes its alpha from the red channel of "stem.alpha.jpg".
// A texture found nowhere is 0, with diagnostic rows in the game log that list
// the folder the name was looked up in.
#pragma once

#include "engine2d/TARN.h"

#include <string>

// TextureLoad with no alpha name: the resource cache's way to load a texture.
HTEXTURE LoadTextureByName(const std::string& name);

// Loads the texture of that file name, or of the alternate found for it; 0
// when there is none or it cannot be decoded. A non-empty alpha name names
// the alpha image of an "rgb.jpg" file instead of the derived one.
HTEXTURE TextureLoad(const std::string& path, const std::string& alphaName);

// Tries folder/stem.EXT for EXT in "png", "jpg", "rgb.jpg", "dds", "bmp",
// "dib", "jpeg", "tga"; the last one that exists wins. False when none does.
bool FindTextureFile(const std::string& folder, const std::string& stem, std::string& path,
                     std::string& extension);

// Copies the red channel of the alpha texture into the alpha channel of the
// colour texture, the alpha image stretched over the colour image by nearest
// sampling (both at their surface sizes).
void ApplyAlphaTexture(HTEXTURE color, HTEXTURE alpha);
