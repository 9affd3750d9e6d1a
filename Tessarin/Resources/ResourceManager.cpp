#include "Tessarin/Resources/ResourceManager.h"

#include "Tessarin/Resources/EngineRef.h"
#include "Tessarin/Resources/FormatFont.h"
#include "Tessarin/Resources/TextureLoad.h"
#include "Tessarin/Script/ScriptUtils.h"
#include "engine2d/tarnFont.h"

namespace Tessarin {

namespace {

const char kSystemFontName[] = "SystemFont";

}  // namespace

CResourceManager* CResourceManager::GetInstance()
{
    // Never destroyed: handles kept by objects that outlive everything else
    // may still be given back at process exit.
    static CResourceManager* instance = new CResourceManager;
    return instance;
}

CResourceManager::CResourceManager()
{
    HTEXTURE image = 0;
    {
        CEngineRef tarn;
        if (tarn)
            image = tarn->Texture_Load(reinterpret_cast<const char*>(tarnSystemFontImage),
                                       tarnSystemFontImageSize, false);
    }
    FontHolder* holder = new FontHolder(new tarnFont(image));
    holder->AddRef();  // the cache's own count, never given back
    m_fonts[kSystemFontName] = holder;
}

CResourceManager::~CResourceManager()
{
    {
        std::lock_guard<std::mutex> lock(m_textureLock);
        CEngineRef tarn;
        for (auto& entry : m_textures) {
            if (!entry.second.holder)
                continue;
            if (tarn)
                tarn->Texture_Free(entry.second.holder->GetValue());
            delete entry.second.holder;
        }
        m_textures.clear();
    }
    for (auto& entry : m_fonts) {
        if (!entry.second)
            continue;
        delete entry.second->GetValue();
        delete entry.second;
    }
    m_fonts.clear();
}

CResourceManager::TextureHandle& CResourceManager::GetTexture(TextureHandle& texture,
                                                              const std::string& name, bool keep)
{
    TextureHolder* holder;
    {
        std::lock_guard<std::mutex> lock(m_textureLock);
        TextureEntry& entry = m_textures[ToLowerCopy(name)];
        if (!entry.holder) {
            // The key serves the lookup only: the file is opened by the name
            // as given, whose letter case a case-sensitive file system needs.
            entry.holder = new TextureHolder(LoadTextureByName(name));
            if (keep) {
                entry.holder->AddRef();
                entry.kept = true;
            }
        }
        holder = entry.holder;
        holder->AddRef();  // the caller's handle's count
    }
    // The handle is set after the table is unlocked: giving back what it held
    // before may free a texture, which takes the table lock again.
    texture.Adopt(holder, this, &CResourceManager::ReleaseTexture);
    return texture;
}

CResourceManager::FontHandle& CResourceManager::GetFont(FontHandle& font, const std::string& name,
                                                        bool keep, bool formatted)
{
    FontHolder*& holder = m_fonts[name];
    if (!holder) {
        if (!IsFileExists(name, std::nothrow)) {
            font.Release();
            return font;
        }
        tarnFont* made = formatted ? new CFormat_tarnFont(name.c_str()) : new tarnFont(name.c_str());
        holder = new FontHolder(made);
        if (keep)
            holder->AddRef();
    }
    FontHolder* held = holder;
    held->AddRef();
    font.Adopt(held, this, &CResourceManager::ReleaseFont);
    return font;
}

void CResourceManager::UnloadTexture(const std::string& name)
{
    std::lock_guard<std::mutex> lock(m_textureLock);
    auto entry = m_textures.find(ToLowerCopy(name));
    if (entry == m_textures.end() || !entry->second.holder || !entry->second.kept)
        return;
    entry->second.kept = false;
    if (entry->second.holder->Release() == 0)
        RemoveTexture(entry);
}

void CResourceManager::ReleaseTexture(TextureHolder* holder)
{
    std::lock_guard<std::mutex> lock(m_textureLock);
    if (holder->Release() != 0)
        return;
    for (auto entry = m_textures.begin(); entry != m_textures.end(); ++entry) {
        if (entry->second.holder == holder) {
            RemoveTexture(entry);
            return;
        }
    }
    // A holder no longer in the table still holds its texture.
    CEngineRef tarn;
    if (tarn)
        tarn->Texture_Free(holder->GetValue());
    delete holder;
}

void CResourceManager::ReleaseFont(FontHolder* holder)
{
    // Fonts stay cached at count zero; the next request counts them up again.
    holder->Release();
}

void CResourceManager::RemoveTexture(std::unordered_map<std::string, TextureEntry>::iterator entry)
{
    TextureHolder* holder = entry->second.holder;
    m_textures.erase(entry);
    CEngineRef tarn;
    if (tarn)
        tarn->Texture_Free(holder->GetValue());
    delete holder;
}

}  // namespace Tessarin
