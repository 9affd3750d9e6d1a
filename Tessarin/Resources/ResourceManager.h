// The process-wide cache of textures and bitmap fonts loaded from files, and
// the counted handles through which everyone else holds them.
//
// A texture is cached under its name in native form and lower case, so that
// spellings differing only in letter case or separators share it, and is
// loaded from the name as first given. It is freed when its last handle goes,
// unless the request that loaded it asked the cache to keep it; then it stays
// until UnloadTexture gives that keep reference back. Fonts are cached under
// the name exactly as written and stay for the life of the process. The
// built-in font "SystemFont" needs no file.
//
// Threads: the texture table is guarded by the cache's texture lock and each
// handle by a lock of its own; no operation ever holds both, so handles may be
// copied, assigned, read and destroyed on any thread. Every other operation
// (loading, the font table) belongs to the main thread.
#pragma once

#include "Tessarin/Core/RefCounter.h"
#include "engine2d/TARN.h"

#include <mutex>
#include <string>
#include <unordered_map>

class tarnFont;

namespace Tessarin {

// A counted cached value: an engine texture handle or a font. A count that
// falls to zero deletes nothing by itself; the handle and the cache decide.
// Deleting a holder neither frees its texture nor deletes its font.
template <class T>
class CValueHolder : public CRefCounter {
public:
    explicit CValueHolder(const T& value) : m_value(value) {}
    const T& GetValue() const { return m_value; }

private:
    T m_value;
};

// A counted handle to a holder. While it holds a holder it holds exactly one
// count of it; the owner's release operation gives that count back (and frees
// what the last count kept), and a handle without an owner deletes its
// holder at count zero.
template <class T, class Owner>
class CValueHolderPointer {
public:
    typedef CValueHolder<T> Holder;
    typedef void (Owner::*ReleaseOperation)(Holder* holder);

    // An empty handle: Get gives 0 or null.
    CValueHolderPointer() {}
    // Takes one count of the holder.
    CValueHolderPointer(Holder* holder, Owner* owner, ReleaseOperation release)
        : m_link{holder, owner, release}
    {
        if (holder)
            holder->AddRef();
    }
    CValueHolderPointer(const CValueHolderPointer& other) : m_link(other.Share()) {}
    CValueHolderPointer& operator=(const CValueHolderPointer& other)
    {
        if (this != &other) {
            const Link shared = other.Share();
            Adopt(shared.holder, shared.owner, shared.release);
        }
        return *this;
    }
    virtual ~CValueHolderPointer() { Release(); }

    // Gives the held count back and leaves the handle empty.
    void Release() { Adopt(nullptr, nullptr, nullptr); }

    // The held texture handle or font; 0 or null for an empty handle.
    T Get() const
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_link.holder ? m_link.holder->GetValue() : T();
    }
    bool IsEmpty() const
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_link.holder == nullptr;
    }

    // Makes the handle hold a holder whose count for it the caller has
    // already taken, giving back what it held before. The old count is given
    // back after the handle's lock is released, so the owner's release
    // operation never runs under it.
    void Adopt(Holder* holder, Owner* owner, ReleaseOperation release)
    {
        Link old;
        {
            std::lock_guard<std::mutex> lock(m_lock);
            old = m_link;
            m_link = Link{holder, owner, release};
        }
        if (!old.holder)
            return;
        if (old.owner && old.release)
            (old.owner->*old.release)(old.holder);
        else if (old.holder->Release() == 0)
            delete old.holder;
    }

private:
    struct Link {
        Holder* holder = nullptr;
        Owner* owner = nullptr;
        ReleaseOperation release = nullptr;
    };

    // The handle's holder with one more count, taken under its lock, so that
    // the holder cannot go away meanwhile.
    Link Share() const
    {
        std::lock_guard<std::mutex> lock(m_lock);
        if (m_link.holder)
            m_link.holder->AddRef();
        return m_link;
    }

    Link m_link;
    mutable std::mutex m_lock;
};

class CResourceManager {
public:
    typedef CValueHolder<HTEXTURE> TextureHolder;
    typedef CValueHolder<tarnFont*> FontHolder;
    typedef CValueHolderPointer<HTEXTURE, CResourceManager> TextureHandle;
    typedef CValueHolderPointer<tarnFont*, CResourceManager> FontHandle;

    // The single cache, created on the first call, which must come after the
    // engine interface has started (the built-in font is loaded then). It is
    // never destroyed.
    static CResourceManager* GetInstance();

    // A cache of its own, with the built-in font; the process uses the one
    // GetInstance gives.
    CResourceManager();
    // Frees every cached texture and deletes every font. No handle on this
    // cache may outlive it.
    ~CResourceManager();

    // Makes the handle hold the texture of that file, loading it on the
    // first request (a texture that cannot be loaded is cached as 0 until
    // its last handle goes). Keep, on the request that loads it, makes the
    // cache keep the texture until UnloadTexture; on a later request it is
    // ignored. Returns the handle.
    TextureHandle& GetTexture(TextureHandle& texture, const std::string& name, bool keep);

    // Makes the handle hold the font of that file, made on the first request:
    // formatted (colour tags) or plain as that request asked; later requests
    // get that font whatever they ask. A font file that does not exist gives
    // an empty handle. Fonts are never unloaded. Returns the handle.
    FontHandle& GetFont(FontHandle& font, const std::string& name, bool keep, bool formatted);

    // Gives back the keep reference of that texture, freeing it when no
    // handle holds it. A texture the cache does not keep is left alone.
    void UnloadTexture(const std::string& name);

    // The release operations of the handles: each gives back one count. The
    // last count of a texture removes it from the table and frees it; the
    // count and the removal change together under the texture lock, so a
    // request cannot pick up a texture that is being freed.
    void ReleaseTexture(TextureHolder* holder);
    void ReleaseFont(FontHolder* holder);

private:
    CResourceManager(const CResourceManager&) = delete;
    CResourceManager& operator=(const CResourceManager&) = delete;

    struct TextureEntry {
        TextureHolder* holder = nullptr;
        bool kept = false;  // the cache holds one count of it (the keep reference)
    };

    // Frees and forgets one texture entry; the texture lock is held.
    void RemoveTexture(std::unordered_map<std::string, TextureEntry>::iterator entry);

    std::unordered_map<std::string, TextureEntry> m_textures;
    std::unordered_map<std::string, FontHolder*> m_fonts;
    std::mutex m_textureLock;
};

}  // namespace Tessarin
