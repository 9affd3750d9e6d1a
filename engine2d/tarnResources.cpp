/*
 * Creates and releases the resource behind each descriptor kind a resource script declares. Every
 * Get here is lazy: while handle is 0 it creates the resource, either through the engine interface
 * or by constructing an engine object, stores the handle or object pointer as a uintptr_t, and
 * returns it; later calls return the stored value. Every Free releases what handle holds and
 * resets it to 0, so a later Get creates the resource again. Sprites, animations and distortion
 * meshes fetch their texture from the manager by name within their own group, and particle systems
 * obtain their sprite through that sprite's descriptor.
 */
#include "engine2d/tarnResources.h"

#include "engine2d/tarnAnimation.h"
#include "engine2d/tarnDistortionMesh.h"
#include "engine2d/tarnFailure.h"
#include "engine2d/tarnFont.h"
#include "engine2d/tarnParticleSystem.h"
#include "engine2d/tarnResourceManager.h"
#include "engine2d/tarnSprite.h"
#include "engine2d/tarnStringTable.h"

// Shared by all descriptors; each constructor takes one reference through tarnCreate and the
// destructor releases it.
TARN* ResDesc::tarn = nullptr;

ResDesc::ResDesc() : resgroup(0), handle(0), next(nullptr)
{
    tarn = tarnCreate(TARN_VERSION);
}

// Everything but the name, the handle and the list link comes from the base.
ResDesc::ResDesc(const ResDesc& base) : resgroup(base.resgroup), handle(0), next(nullptr)
{
    // Takes its own reference, as the default constructor does, so the destructor's Release stays
    // balanced for copies too.
    tarn = tarnCreate(TARN_VERSION);
}

ResDesc::~ResDesc()
{
    tarn->Release();
}

RSprite::RSprite()
    : tx(0.0f), ty(0.0f), w(0.0f), h(0.0f), hotx(0.0f), hoty(0.0f), blend(TARN_BLEND_DEFAULT),
      color(0xFFFFFFFF), z(0.5f), bXFlip(false), bYFlip(false)
{
}

RFont::RFont()
    : mipmap(false), blend(TARN_BLEND_DEFAULT), color(0xFFFFFFFF), z(0.5f), scale(1.0f),
      proportion(1.0f), tracking(0.0f), spacing(1.0f), rotation(0.0f)
{
}

RDistort::RDistort()
    : tx(0.0f), ty(0.0f), w(0.0f), h(0.0f), cols(2), rows(2), blend(TARN_BLEND_DEFAULT),
      color(0xFFFFFFFF), z(0.5f)
{
}

// Raw files

uintptr_t RResource::Get(tarnResourceManager*)
{
    // A failed load leaves handle at 0, so the next Get tries to load again.
    if (!handle) handle = reinterpret_cast<uintptr_t>(tarn->Resource_Load(filename.c_str()));
    return handle;
}

void RResource::Free()
{
    // Handle 0 means nothing was loaded, and nothing is freed.
    if (handle) tarn->Resource_Free(reinterpret_cast<void*>(handle));
    handle = 0;
}

// Textures

uintptr_t RTexture::Get(tarnResourceManager*)
{
    if (!handle) handle = tarn->Texture_Load(filename.c_str(), 0, mipmap);
    return handle;
}

void RTexture::Free()
{
    if (handle) tarn->Texture_Free(static_cast<HTEXTURE>(handle));
    handle = 0;
}

// Sounds, music and streams

uintptr_t REffect::Get(tarnResourceManager*)
{
    if (!handle) handle = tarn->Effect_Load(filename.c_str());
    return handle;
}

void REffect::Free()
{
    if (handle) tarn->Effect_Free(static_cast<HEFFECT>(handle));
    handle = 0;
}

uintptr_t RMusic::Get(tarnResourceManager*)
{
    if (!handle) {
        handle = tarn->Music_Load(filename.c_str());
        // Amplification is applied once, only to a module that loaded; amplify starts at 50 unless
        // the script sets it.
        if (handle) tarn->Music_SetAmplification(static_cast<HMUSIC>(handle), amplify);
    }
    return handle;
}

void RMusic::Free()
{
    if (handle) tarn->Music_Free(static_cast<HMUSIC>(handle));
    handle = 0;
}

uintptr_t RStream::Get(tarnResourceManager*)
{
    if (!handle) handle = tarn->Stream_Load(filename.c_str());
    return handle;
}

void RStream::Free()
{
    if (handle) tarn->Stream_Free(static_cast<HSTREAM>(handle));
    handle = 0;
}

// Render targets

uintptr_t RTarget::Get(tarnResourceManager*)
{
    // The target size starts at 256 by 256 unless the script gives one.
    if (!handle) handle = tarn->Target_Create(width, height, zbuffer);
    return handle;
}

void RTarget::Free()
{
    if (handle) tarn->Target_Free(static_cast<HTARGET>(handle));
    handle = 0;
}

// Sprites and animations

uintptr_t RSprite::Get(tarnResourceManager* rm)
{
    if (!handle) {
        // If the manager finds no texture, the sprite gets texture 0, and its constructor then
        // divides the rectangle by a texture size of 1.
        tarnSprite* spr = new tarnSprite(rm->GetTexture(texname.c_str(), resgroup), tx, ty, w, h);
        spr->SetColor(color);
        spr->SetZ(z);
        spr->SetBlendMode(blend);
        spr->SetHotSpot(hotx, hoty);
        spr->SetFlip(bXFlip, bYFlip);
        handle = reinterpret_cast<uintptr_t>(spr);
    }
    return handle;
}

void RSprite::Free()
{
    // Deleting a null pointer does nothing, so Free before any Get only resets handle.
    delete reinterpret_cast<tarnSprite*>(handle);
    handle = 0;
}

uintptr_t RAnimation::Get(tarnResourceManager* rm)
{
    if (!handle) {
        tarnAnimation* anim =
            new tarnAnimation(rm->GetTexture(texname.c_str(), resgroup), frames, fps, tx, ty, w, h);
        anim->SetColor(color);
        anim->SetZ(z);
        anim->SetBlendMode(blend);
        anim->SetHotSpot(hotx, hoty);
        anim->SetFlip(bXFlip, bYFlip);
        anim->SetMode(mode);
        handle = reinterpret_cast<uintptr_t>(anim);
    }
    return handle;
}

void RAnimation::Free()
{
    delete reinterpret_cast<tarnAnimation*>(handle);
    handle = 0;
}

// Fonts

uintptr_t RFont::Get(tarnResourceManager*)
{
    if (!handle) {
        tarnFont* font = new tarnFont(filename.c_str(), mipmap);
        font->SetColor(color);
        font->SetZ(z);
        font->SetBlendMode(blend);
        font->SetScale(scale);
        font->SetProportion(proportion);
        font->SetTracking(tracking);
        font->SetSpacing(spacing);
        font->SetRotation(rotation);
        handle = reinterpret_cast<uintptr_t>(font);
    }
    return handle;
}

void RFont::Free()
{
    delete reinterpret_cast<tarnFont*>(handle);
    handle = 0;
}

// Particle systems

uintptr_t RParticle::Get(tarnResourceManager* rm)
{
    if (!handle) {
        // The sprite is looked up by name among the sprite descriptors and created through its own
        // Get, so the particle system receives that descriptor's sprite object; an unknown name
        // passes a null sprite.
        ResDesc* sprite = FindResourceDescriptor(rm, RES_SPRITE, spritename.c_str());
        tarnSprite* spr = sprite ? reinterpret_cast<tarnSprite*>(sprite->Get(rm)) : nullptr;
        handle = reinterpret_cast<uintptr_t>(new tarnParticleSystem(filename.c_str(), spr));
    }
    return handle;
}

void RParticle::Free()
{
    delete reinterpret_cast<tarnParticleSystem*>(handle);
    handle = 0;
}

// Distortion meshes

uintptr_t RDistort::Get(tarnResourceManager* rm)
{
    if (!handle) {
        // Fewer than two vertices a side make no cell to draw and divide by
        // zero; too many would be an enormous vertex grid.
        if (cols < 2 || rows < 2 || cols > tarnDistortionMesh::MaxSize ||
            rows > tarnDistortionMesh::MaxSize) {
            tarn->System_Log("Distortion %s: mesh of %d x %d vertices refused (2 to %d a side)",
                             tarnPrintable(name).c_str(), cols, rows, tarnDistortionMesh::MaxSize);
            // Nothing is stored, so each later Get logs again and returns 0; for example, cols 1
            // and rows 4 is refused on every call.
            return 0;
        }
        tarnDistortionMesh* mesh = new tarnDistortionMesh(cols, rows);
        mesh->SetTexture(rm->GetTexture(texname.c_str(), resgroup));
        // The texture rectangle is in texture pixels, as for sprites.
        mesh->SetTextureRect(tx, ty, w, h);
        mesh->SetBlendMode(blend);
        mesh->Clear(color, z);
        handle = reinterpret_cast<uintptr_t>(mesh);
    }
    return handle;
}

void RDistort::Free()
{
    delete reinterpret_cast<tarnDistortionMesh*>(handle);
    handle = 0;
}

// String tables

uintptr_t RStringTable::Get(tarnResourceManager*)
{
    if (!handle) handle = reinterpret_cast<uintptr_t>(new tarnStringTable(filename.c_str()));
    return handle;
}

void RStringTable::Free()
{
    delete reinterpret_cast<tarnStringTable*>(handle);
    handle = 0;
}
