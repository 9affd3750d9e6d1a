/*
 * Loads textures from files by name. A missing file falls back to other extensions in the same
 * folder, and a miss is reported to the game log with a folder listing. TextureLoad checks the
 * name and asks FindTextureFile for an alternate when the file is absent. It then loads through
 * the engine interface. For an "rgb.jpg" colour image it also loads a second image, has
 * ApplyAlphaTexture copy one channel of it into the colour texture's alpha, and frees that image
 * again.
 */
#include "Tessarin/Resources/TextureLoad.h"

#include "Tessarin/Resources/EngineRef.h"
#include "Tessarin/Script/ScriptUtils.h"
#include "Tessarin/System/GameLog.h"

#include <windows.h>

namespace {

// Order matters: FindTextureFile keeps the last match, so when both a "png" and a "tga" of one
// stem exist, the "tga" is chosen.
const char* const kAlternateExtensions[] = {"png", "jpg", "rgb.jpg", "dds", "bmp", "dib", "jpeg", "tga"};

// Names come from scripts and from the disk: they are made safe for the row.
std::string Quoted(const std::string& text)
{
    return "\"" + GameLog::Escape(text) + "\"";
}

// The rows that tell why a texture was not found, then the folder's listing.
void ReportMissingTexture(const std::string& path, const std::string& ext,
                          const std::string& stem, const std::string& folder)
{
    GameLog* log = GameLog::GetInstance();
    log->Error("TextureLoad: Specified wrong texture file name " + Quoted(path) + " \n" +
               "fileExists: false\n" +
               "fileExt:\t " + Quoted(ext) + "\n" +
               "fileName:\t " + Quoted(stem) + "\n" +
               "filePath:\t " + Quoted(folder) + "\n");

    // A bare file name was looked up in the current folder, so that is the
    // folder listed, never the root.
    const std::string pattern = folder.empty() ? std::string("*") : folder + "\\*";
    WIN32_FIND_DATAA entry;
    HANDLE search = FindFirstFileA(pattern.c_str(), &entry);
    if (search == INVALID_HANDLE_VALUE) {
        log->Error("FindFirstFile failed. ErrorCode : " + std::to_string(GetLastError()) + "\n");
        return;
    }
    log->Info("Folder contents :\n");
    // The first entry comes from FindFirstFileA, so it is logged before FindNextFileA runs. Each
    // name is escaped like the other rows.
    do {
        log->Info(GameLog::Escape(entry.cFileName));
    } while (FindNextFileA(search, &entry));
    FindClose(search);
}

}  // namespace

HTEXTURE LoadTextureByName(const std::string& name)
{
    return TextureLoad(name, std::string());
}

bool FindTextureFile(const std::string& folder, const std::string& stem, std::string& path,
                     std::string& extension)
{
    bool found = false;
    for (const char* candidateExt : kAlternateExtensions) {
        // The folder is joined with a forward slash, whatever separator the name used.
        const std::string candidate = folder + "/" + stem + "." + candidateExt;
        if (IsFileExists(candidate, std::nothrow)) {
            path = candidate;
            extension = candidateExt;
            found = true;
        }
    }
    return found;
}

HTEXTURE TextureLoad(const std::string& path, const std::string& alphaName)
{
    const bool exists = IsFileExists(path, std::nothrow);
    const std::string ext = ExtractFileExtention(path);
    const std::string stem = ExtractFileName(path);
    const std::string folder = ExtractFilePath(path);
    std::string loadPath = path;
    std::string loadExt = ext;

    bool found = exists;
    // Alternates are sought only when both stem and folder are non-empty, so a missing bare file
    // name goes straight to the report.
    if (!exists && !stem.empty() && !folder.empty())
        found = FindTextureFile(folder, stem, loadPath, loadExt);
    if (!found) {
        ReportMissingTexture(path, ext, stem, folder);
        return 0;
    }

    Tessarin::CEngineRef tarn;
    // A missing engine interface gives 0 without a log row, unlike a missing file.
    if (!tarn)
        return 0;
    const HTEXTURE texture = tarn->Texture_Load(loadPath.c_str(), 0, false);
    // This tests the extension of the file actually found, so a request for a missing "x.png" that
    // falls back to "x.rgb.jpg" also gets the alpha step. It runs only when the colour load
    // succeeded.
    if (texture && loadExt == "rgb.jpg") {
        const std::string alphaPath =
            alphaName.empty() ? folder + "/" + stem + ".alpha.jpg" : alphaName;
        if (IsFileExists(alphaPath, std::nothrow)) {
            const HTEXTURE alpha = tarn->Texture_Load(alphaPath.c_str(), 0, false);
            ApplyAlphaTexture(texture, alpha);
            // The alpha texture serves only the copy and is freed at once; the returned colour
            // texture is the caller's.
            tarn->Texture_Free(alpha);
        }
    }
    return texture;
}

void ApplyAlphaTexture(HTEXTURE color, HTEXTURE alpha)
{
    Tessarin::CEngineRef tarn;
    if (!tarn || !color || !alpha)
        return;
    const int w1 = tarn->Texture_GetWidth(color, false);
    const int h1 = tarn->Texture_GetHeight(color, false);
    const int w2 = tarn->Texture_GetWidth(alpha, false);
    const int h2 = tarn->Texture_GetHeight(alpha, false);
    // A missing texture or a non-positive size on either image leaves the colour texture
    // untouched.
    if (w1 <= 0 || h1 <= 0 || w2 <= 0 || h2 <= 0)
        return;

    uint32_t* target = tarn->Texture_Lock(color, false, 0, 0, 0, 0);
    const uint32_t* source = tarn->Texture_Lock(alpha, true, 0, 0, 0, 0);
    if (target && source) {
        // The sampling steps are single-precision sums, as the colour image
        // is walked; a source index is kept inside the alpha image even
        // where the rounding of the sums would reach its edge.
        float v = 0.0f;
        for (int y = 0; y < h1; ++y) {
            // With a 4-row colour image and a 2-row alpha image, v steps through 0, 0.25, 0.5 and
            // 0.75, giving source rows 0, 0, 1 and 1.
            int sy = static_cast<int>(v * h2);
            if (sy >= h2)
                sy = h2 - 1;
            float u = 0.0f;
            for (int x = 0; x < w1; ++x) {
                int sx = static_cast<int>(u * w2);
                if (sx >= w2)
                    sx = w2 - 1;
                // Bits 16 to 23 of the alpha texel, the red channel per the header, become the top
                // byte; the colour's low 24 bits are kept.
                const uint32_t a = (source[size_t(sy) * w2 + sx] >> 16) & 0xFF;
                uint32_t& pixel = target[size_t(y) * w1 + x];
                pixel = (pixel & 0x00FFFFFFu) | (a << 24);
                u += 1.0f / w1;
            }
            v += 1.0f / h1;
        }
    }
    // Each surface is unlocked only if its own lock succeeded.
    if (target)
        tarn->Texture_Unlock(color);
    if (source)
        tarn->Texture_Unlock(alpha);
}
