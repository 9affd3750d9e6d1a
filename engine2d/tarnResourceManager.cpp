#include "engine2d/tarnResourceManager.h"

#include <cstring>

#include "engine2d/tarnAnimation.h"
#include "engine2d/tarnDistortionMesh.h"
#include "engine2d/tarnFont.h"
#include "engine2d/tarnParticleSystem.h"
#include "engine2d/tarnSprite.h"
#include "engine2d/tarnStringTable.h"

TARN* tarnResourceManager::tarn = nullptr;

ResDesc* FindResourceDescriptor(tarnResourceManager* rm, int kind, const char* name)
{
    if (kind < 0 || kind >= RESTYPES || !name) return nullptr;
    // Names are recorded cut to the record's field; a longer name asked for
    // is compared in that same form.
    char recorded[MAXRESCHARS];
    CopyResName(recorded, name);
    for (ResDesc* rc = rm->res[kind]; rc; rc = rc->next)
        if (std::strcmp(recorded, rc->name) == 0) return rc;
    return nullptr;
}

void AddResourceDescriptor(tarnResourceManager* rm, int kind, ResDesc* resource)
{
    resource->next = rm->res[kind];
    rm->res[kind] = resource;
}

tarnResourceManager::tarnResourceManager(const char* scriptname)
{
    tarn = tarnCreate(TARN_VERSION);
    for (ResDesc*& list : res) list = nullptr;
    LoadScript(scriptname);
}

tarnResourceManager::~tarnResourceManager()
{
    RemoveAll();
    tarn->Release();
}

void tarnResourceManager::ChangeScript(const char* scriptname)
{
    RemoveAll();
    LoadScript(scriptname);
}

void tarnResourceManager::LoadScript(const char* scriptname)
{
    if (!scriptname) return;
    RScript::Parse(this, nullptr, scriptname);

    // The records of the scripts read serve only this load.
    while (ResDesc* rc = res[RES_SCRIPT]) {
        res[RES_SCRIPT] = rc->next;
        rc->Free();
        delete rc;
    }
}

void tarnResourceManager::RemoveAll()
{
    for (ResDesc*& list : res) {
        while (ResDesc* rc = list) {
            list = rc->next;
            rc->Free();
            delete rc;
        }
    }
}

bool tarnResourceManager::Precache()
{
    for (ResDesc* list : res) {
        for (ResDesc* rc = list; rc; rc = rc->next) {
            if (rc->resgroup == 1 && !rc->Get(this)) return false;
        }
    }
    return true;
}

void tarnResourceManager::Purge()
{
    for (ResDesc* list : res)
        for (ResDesc* rc = list; rc; rc = rc->next) rc->Free();
}

void* tarnResourceManager::GetResource(const char* name, int resgroup)
{
    if (ResDesc* rc = FindResourceDescriptor(this, RES_RESOURCE, name))
        return reinterpret_cast<void*>(rc->Get(this));
    if (!name) return nullptr;
    void* data = tarn->Resource_Load(name);
    if (data) {
        RResource* rc = new RResource;
        rc->handle = reinterpret_cast<uintptr_t>(data);
        rc->resgroup = resgroup;
        CopyResName(rc->name, name);
        CopyResName(rc->filename, name);
        AddResourceDescriptor(this, RES_RESOURCE, rc);
    }
    return data;
}

HTEXTURE tarnResourceManager::GetTexture(const char* name, int resgroup)
{
    if (ResDesc* rc = FindResourceDescriptor(this, RES_TEXTURE, name))
        return static_cast<HTEXTURE>(rc->Get(this));
    if (!name) return 0;
    HTEXTURE tex = tarn->Texture_Load(name);
    if (tex) {
        RTexture* rc = new RTexture;
        rc->handle = tex;
        rc->resgroup = resgroup;
        rc->mipmap = false;
        CopyResName(rc->name, name);
        CopyResName(rc->filename, name);
        AddResourceDescriptor(this, RES_TEXTURE, rc);
    }
    return tex;
}

HEFFECT tarnResourceManager::GetEffect(const char* name, int resgroup)
{
    if (ResDesc* rc = FindResourceDescriptor(this, RES_EFFECT, name))
        return static_cast<HEFFECT>(rc->Get(this));
    if (!name) return 0;
    HEFFECT eff = tarn->Effect_Load(name);
    if (eff) {
        REffect* rc = new REffect;
        rc->handle = eff;
        rc->resgroup = resgroup;
        CopyResName(rc->name, name);
        CopyResName(rc->filename, name);
        AddResourceDescriptor(this, RES_EFFECT, rc);
    }
    return eff;
}

HMUSIC tarnResourceManager::GetMusic(const char* name, int resgroup)
{
    if (ResDesc* rc = FindResourceDescriptor(this, RES_MUSIC, name))
        return static_cast<HMUSIC>(rc->Get(this));
    if (!name) return 0;
    HMUSIC mus = tarn->Music_Load(name);
    if (mus) {
        // Registered with the script's default amplification.
        RMusic* rc = new RMusic;
        rc->handle = mus;
        rc->resgroup = resgroup;
        CopyResName(rc->name, name);
        CopyResName(rc->filename, name);
        AddResourceDescriptor(this, RES_MUSIC, rc);
    }
    return mus;
}

HSTREAM tarnResourceManager::GetStream(const char* name, int resgroup)
{
    if (ResDesc* rc = FindResourceDescriptor(this, RES_STREAM, name))
        return static_cast<HSTREAM>(rc->Get(this));
    if (!name) return 0;
    HSTREAM stream = tarn->Stream_Load(name);
    if (stream) {
        RStream* rc = new RStream;
        rc->handle = stream;
        rc->resgroup = resgroup;
        CopyResName(rc->name, name);
        CopyResName(rc->filename, name);
        AddResourceDescriptor(this, RES_STREAM, rc);
    }
    return stream;
}

tarnStringTable* tarnResourceManager::GetStringTable(const char* name, int resgroup)
{
    if (ResDesc* rc = FindResourceDescriptor(this, RES_STRTABLE, name))
        return reinterpret_cast<tarnStringTable*>(rc->Get(this));
    if (!name) return nullptr;
    tarnStringTable* table = new tarnStringTable(name);
    RStringTable* rc = new RStringTable;
    rc->handle = reinterpret_cast<uintptr_t>(table);
    rc->resgroup = resgroup;
    CopyResName(rc->name, name);
    CopyResName(rc->filename, name);
    AddResourceDescriptor(this, RES_STRTABLE, rc);
    return table;
}

HTARGET tarnResourceManager::GetTarget(const char* name)
{
    ResDesc* rc = FindResourceDescriptor(this, RES_TARGET, name);
    return rc ? static_cast<HTARGET>(rc->Get(this)) : 0;
}

tarnSprite* tarnResourceManager::GetSprite(const char* name)
{
    ResDesc* rc = FindResourceDescriptor(this, RES_SPRITE, name);
    return rc ? reinterpret_cast<tarnSprite*>(rc->Get(this)) : nullptr;
}

tarnAnimation* tarnResourceManager::GetAnimation(const char* name)
{
    ResDesc* rc = FindResourceDescriptor(this, RES_ANIMATION, name);
    return rc ? reinterpret_cast<tarnAnimation*>(rc->Get(this)) : nullptr;
}

tarnFont* tarnResourceManager::GetFont(const char* name)
{
    ResDesc* rc = FindResourceDescriptor(this, RES_FONT, name);
    return rc ? reinterpret_cast<tarnFont*>(rc->Get(this)) : nullptr;
}

tarnParticleSystem* tarnResourceManager::GetParticleSystem(const char* name)
{
    ResDesc* rc = FindResourceDescriptor(this, RES_PARTICLE, name);
    return rc ? reinterpret_cast<tarnParticleSystem*>(rc->Get(this)) : nullptr;
}

tarnDistortionMesh* tarnResourceManager::GetDistortionMesh(const char* name)
{
    ResDesc* rc = FindResourceDescriptor(this, RES_DISTORT, name);
    return rc ? reinterpret_cast<tarnDistortionMesh*>(rc->Get(this)) : nullptr;
}
