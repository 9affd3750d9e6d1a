/*
 * Holds one singly linked list of descriptors per resource kind and answers lookups with a linear
 * search by name. The typed getters ask a found descriptor for its object. For the file-backed
 * kinds, a name that is not found is loaded as a file instead, and a new descriptor is registered
 * so that later lookups find it. LoadScript fills the lists through RScript::Parse and then
 * discards the script records that the parse keeps to spot repeats. RemoveAll, Purge and Precache
 * each walk every list.
 */
#include "engine2d/tarnResourceManager.h"

#include "engine2d/tarnAnimation.h"
#include "engine2d/tarnDistortionMesh.h"
#include "engine2d/tarnFont.h"
#include "engine2d/tarnParticleSystem.h"
#include "engine2d/tarnSprite.h"
#include "engine2d/tarnStringTable.h"

// Shared engine pointer; each constructor sets it and the destructor releases it.
TARN* tarnResourceManager::tarn = nullptr;

ResDesc* FindResourceDescriptor(tarnResourceManager* rm, int kind, const char* name)
{
    // An out-of-range kind or a null name finds nothing, rather than indexing past the lists.
    if (kind < 0 || kind >= RESTYPES || !name) return nullptr;
    for (ResDesc* rc = rm->res[kind]; rc; rc = rc->next)
        if (rc->name == name) return rc;
    return nullptr;
}

void AddResourceDescriptor(tarnResourceManager* rm, int kind, ResDesc* resource)
{
    // Constant time; the search above then meets newer descriptors first.
    resource->next = rm->res[kind];
    rm->res[kind] = resource;
}

tarnResourceManager::tarnResourceManager(const char* scriptname)
{
    tarn = tarnCreate(TARN_VERSION);
    // The lists must be empty before LoadScript, whose duplicate checks search them.
    for (ResDesc*& list : res) list = nullptr;
    scriptProblems = 0;
    LoadScript(scriptname);
}

tarnResourceManager::~tarnResourceManager()
{
    // RemoveAll frees the resources through their descriptors while the engine is still held.
    RemoveAll();
    tarn->Release();
}

void tarnResourceManager::ChangeScript(const char* scriptname)
{
    // Emptying first keeps the old names from being reported as redefinitions by the new script.
    RemoveAll();
    LoadScript(scriptname);
}

void tarnResourceManager::LoadScript(const char* scriptname)
{
    if (!scriptname) return;
    scriptProblems = 0;
    // A null parser marks a top-level load, whose problem count ends up in scriptProblems.
    RScript::Parse(this, nullptr, scriptname);

    // The records of the scripts read serve only this load.
    while (ResDesc* rc = res[RES_SCRIPT]) {
        res[RES_SCRIPT] = rc->next;
        // Free releases what the descriptor made, and then the descriptor itself is deleted.
        rc->Free();
        delete rc;
    }
}

void tarnResourceManager::RemoveAll()
{
    for (ResDesc*& list : res) {
        while (ResDesc* rc = list) {
            // Each descriptor is unlinked before it is deleted, so the list head stays valid
            // throughout.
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
            // A failure returns at once; resources created before it stay.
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

namespace {

// A declared descriptor of the kind is asked for its resource. Otherwise the
// name is taken as a file name and loaded at once; what loads is registered
// under that name and group, so later requests find it.
template <class Desc, class Loader>
uintptr_t GetOrLoad(tarnResourceManager* rm, int kind, const char* name, int resgroup, Loader load)
{
    // A found descriptor wins, whether it was declared or registered here earlier; the resgroup
    // argument applies only to a new registration.
    if (ResDesc* rc = FindResourceDescriptor(rm, kind, name)) return rc->Get(rm);
    if (!name) return 0;
    uintptr_t handle = load(name);
    // A failed load registers nothing, so the next request tries the file again.
    if (handle) {
        Desc* rc = new Desc;  // with the kind's defaults: no mipmaps, the script's amplification
        rc->handle = handle;
        rc->resgroup = resgroup;
        rc->name = name;
        rc->filename = name;
        AddResourceDescriptor(rm, kind, rc);
    }
    return handle;
}

}  // namespace

void* tarnResourceManager::GetResource(const char* name, int resgroup)
{
    return reinterpret_cast<void*>(GetOrLoad<RResource>(this, RES_RESOURCE, name, resgroup, [](const char* file) {
        return reinterpret_cast<uintptr_t>(tarn->Resource_Load(file));
    }));
}

HTEXTURE tarnResourceManager::GetTexture(const char* name, int resgroup)
{
    return static_cast<HTEXTURE>(GetOrLoad<RTexture>(this, RES_TEXTURE, name, resgroup, [](const char* file) {
        return static_cast<uintptr_t>(tarn->Texture_Load(file));
    }));
}

HEFFECT tarnResourceManager::GetEffect(const char* name, int resgroup)
{
    return static_cast<HEFFECT>(GetOrLoad<REffect>(this, RES_EFFECT, name, resgroup, [](const char* file) {
        return static_cast<uintptr_t>(tarn->Effect_Load(file));
    }));
}

HMUSIC tarnResourceManager::GetMusic(const char* name, int resgroup)
{
    return static_cast<HMUSIC>(GetOrLoad<RMusic>(this, RES_MUSIC, name, resgroup, [](const char* file) {
        return static_cast<uintptr_t>(tarn->Music_Load(file));
    }));
}

HSTREAM tarnResourceManager::GetStream(const char* name, int resgroup)
{
    return static_cast<HSTREAM>(GetOrLoad<RStream>(this, RES_STREAM, name, resgroup, [](const char* file) {
        return static_cast<uintptr_t>(tarn->Stream_Load(file));
    }));
}

tarnStringTable* tarnResourceManager::GetStringTable(const char* name, int resgroup)
{
    // A table is made even from a missing file (it is empty then).
    return reinterpret_cast<tarnStringTable*>(
        GetOrLoad<RStringTable>(this, RES_STRTABLE, name, resgroup, [](const char* file) {
            return reinterpret_cast<uintptr_t>(new tarnStringTable(file));
        }));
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
