// The resource descriptors a resource script declares: one record per named
// resource with its parameters and, once created, its handle. Get creates the
// resource on first request; Free destroys it and leaves the declaration.
#pragma once

#include <cstdint>
#include <string>

#include "engine2d/TARN.h"

class tarnResourceManager;
class RScriptParser;

// Resource kinds, the manager's list numbers.
enum {
    RES_SCRIPT = 0,
    RES_RESOURCE = 1,
    RES_TEXTURE = 2,
    RES_EFFECT = 3,
    RES_MUSIC = 4,
    RES_STREAM = 5,
    RES_TARGET = 6,
    RES_SPRITE = 7,
    RES_ANIMATION = 8,
    RES_FONT = 9,
    RES_PARTICLE = 10,
    RES_DISTORT = 11,
    RES_STRTABLE = 12,
    RESTYPES = 13,
};

class ResDesc {
public:
    ResDesc();
    ResDesc(const ResDesc& base);
    ResDesc& operator=(const ResDesc&) = delete;
    virtual ~ResDesc();

    // The resource, created first when it does not exist yet (0 on failure).
    virtual uintptr_t Get(tarnResourceManager* rm) = 0;
    // Destroys the resource; the descriptor stays.
    virtual void Free() = 0;

    std::string name;
    int resgroup;
    uintptr_t handle;
    ResDesc* next;

protected:
    static TARN* tarn;
};

// An included script, recorded so that it is read once per load.
class RScript : public ResDesc {
public:
    uintptr_t Get(tarnResourceManager*) override { return 0; }
    void Free() override {}

    // Reads the named script into the manager's lists. sp is the including
    // script's parser (null at the top level), through which problems with the
    // named script are reported.
    static void Parse(tarnResourceManager* rm, RScriptParser* sp, const char* name);
};

class RResource : public ResDesc {
public:
    uintptr_t Get(tarnResourceManager* rm) override;
    void Free() override;
    std::string filename;
};

class RTexture : public ResDesc {
public:
    RTexture() : mipmap(false) {}
    uintptr_t Get(tarnResourceManager* rm) override;
    void Free() override;
    std::string filename;
    bool mipmap;
};

class REffect : public ResDesc {
public:
    uintptr_t Get(tarnResourceManager* rm) override;
    void Free() override;
    std::string filename;
};

class RMusic : public ResDesc {
public:
    RMusic() : amplify(50) {}
    uintptr_t Get(tarnResourceManager* rm) override;
    void Free() override;
    std::string filename;
    int amplify;
};

class RStream : public ResDesc {
public:
    uintptr_t Get(tarnResourceManager* rm) override;
    void Free() override;
    std::string filename;
};

class RTarget : public ResDesc {
public:
    RTarget() : width(256), height(256), zbuffer(false) {}
    uintptr_t Get(tarnResourceManager* rm) override;
    void Free() override;
    int width;
    int height;
    bool zbuffer;
};

class RSprite : public ResDesc {
public:
    RSprite();
    uintptr_t Get(tarnResourceManager* rm) override;
    void Free() override;
    std::string texname;
    float tx, ty, w, h;
    float hotx, hoty;
    int blend;
    uint32_t color;
    float z;
    bool bXFlip, bYFlip;
};

class RAnimation : public RSprite {
public:
    RAnimation() : frames(1), fps(12.0f), mode(4) {}
    uintptr_t Get(tarnResourceManager* rm) override;
    void Free() override;
    int frames;
    float fps;
    int mode;
};

class RFont : public ResDesc {
public:
    RFont();
    uintptr_t Get(tarnResourceManager* rm) override;
    void Free() override;
    std::string filename;
    bool mipmap;
    int blend;
    uint32_t color;
    float z;
    float scale;
    float proportion;
    float tracking;
    float spacing;
    float rotation;
};

class RParticle : public ResDesc {
public:
    uintptr_t Get(tarnResourceManager* rm) override;
    void Free() override;
    std::string filename;
    std::string spritename;
};

class RDistort : public ResDesc {
public:
    RDistort();
    uintptr_t Get(tarnResourceManager* rm) override;
    void Free() override;
    std::string texname;
    float tx, ty, w, h;
    int cols, rows;
    int blend;
    uint32_t color;
    float z;
};

class RStringTable : public ResDesc {
public:
    uintptr_t Get(tarnResourceManager* rm) override;
    void Free() override;
    std::string filename;
};
