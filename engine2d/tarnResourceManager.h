// Keeps the descriptors a resource script declares and creates each resource
// on its first request, so that everyone asking for a name gets the same
// object. Objects handed out belong to the manager: Purge and RemoveAll destroy
// them.
#pragma once

#include "engine2d/TARN.h"
#include "engine2d/tarnResources.h"

class tarnSprite;
class tarnAnimation;
class tarnFont;
class tarnParticleSystem;
class tarnDistortionMesh;
class tarnStringTable;

class tarnResourceManager {
public:
    explicit tarnResourceManager(const char* scriptname = nullptr);
    ~tarnResourceManager();

    // Forgets everything and loads another script.
    void ChangeScript(const char* scriptname = nullptr);
    // Reads a script's declarations; afterwards the records of the scripts read
    // are dropped, so the same script can be loaded again later.
    void LoadScript(const char* scriptname);
    // Frees and deletes every descriptor.
    void RemoveAll();
    // Creates every resource of group 1, in kind order and list order, up to
    // the first that fails; true when all were created.
    bool Precache();
    // Frees every resource; the declarations stay.
    void Purge();

    // How many messages reading the last script logged (its includes
    // counted, a script that could not be found is one): 0 when it was read
    // cleanly.
    int GetScriptProblems() const { return scriptProblems; }
    void NoteScriptProblems(int count) { scriptProblems += count; }

    // Declared names, or else file names loaded at once and registered under
    // that name; 0 when neither works.
    void* GetResource(const char* name, int resgroup = 0);
    HTEXTURE GetTexture(const char* name, int resgroup = 0);
    HEFFECT GetEffect(const char* name, int resgroup = 0);
    HMUSIC GetMusic(const char* name, int resgroup = 0);
    HSTREAM GetStream(const char* name, int resgroup = 0);
    // A declared table, or else a new one from the file of that name.
    tarnStringTable* GetStringTable(const char* name, int resgroup = 0);

    // Declared names only.
    HTARGET GetTarget(const char* name);
    tarnSprite* GetSprite(const char* name);
    tarnAnimation* GetAnimation(const char* name);
    tarnFont* GetFont(const char* name);
    tarnParticleSystem* GetParticleSystem(const char* name);
    tarnDistortionMesh* GetDistortionMesh(const char* name);

    // One list per resource kind, newest first.
    ResDesc* res[RESTYPES];

private:
    tarnResourceManager(const tarnResourceManager&) = delete;
    tarnResourceManager& operator=(const tarnResourceManager&) = delete;

    int scriptProblems;

    static TARN* tarn;
};

// The first descriptor of that kind whose name is exactly the given one, or null.
ResDesc* FindResourceDescriptor(tarnResourceManager* rm, int kind, const char* name);
// Puts a descriptor at the front of its kind's list; the manager owns it.
void AddResourceDescriptor(tarnResourceManager* rm, int kind, ResDesc* resource);
