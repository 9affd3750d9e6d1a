#include "Tessarin/Scene/Animation.h"

#include "Tessarin/Core/Conversions.h"
#include "Tessarin/Resources/EngineRef.h"
#include "Tessarin/Script/ScriptHost.h"
#include "Tessarin/System/GameLog.h"

#include <cctype>
#include <cmath>

namespace Tessarin {

CAnimation::CAnimation(const TextureHandle& texture, int frames, float fps, float x, float y, float w,
                       float h)
    : tarnAnimation(texture.Get(), frames, fps == 0.0f ? 1.0f : fps, x, y, w, h),
      CScriptTracked("animation"),
      m_texture(texture)
{
    // The engine refuses a rate of 0 with a log line; here it only means
    // that the picture stands still, which reads back as 0 frames a second.
    if (fps == 0.0f)
        fSpeed = 0.0f;
}

CAnimation::CAnimation(const CAnimation& other)
    : tarnAnimation(other), CScriptTracked("animation"), m_texture(other.m_texture)
{
}

int TextureImageWidth(HTEXTURE texture)
{
    CEngineRef tarn;
    return tarn && texture ? tarn->Texture_GetWidth(texture, true) : 0;
}

int TextureImageHeight(HTEXTURE texture)
{
    CEngineRef tarn;
    return tarn && texture ? tarn->Texture_GetHeight(texture, true) : 0;
}

namespace {

// A still animation over the whole image the handle holds; null when there
// is no image to show.
CAnimation* WholeTextureAnimation(const CAnimation::TextureHandle& texture, const std::string& what)
{
    const HTEXTURE tex = texture.Get();
    const int w = TextureImageWidth(tex);
    const int h = TextureImageHeight(tex);
    if (w <= 0 || h <= 0) {
        GameLog::GetInstance()->Warning(what + ": no texture loaded, no animation made.");
        return nullptr;
    }
    CAnimation* animation =
        new CAnimation(texture, 1, 0.0f, 0.0f, 0.0f, static_cast<float>(w), static_cast<float>(h));
    animation->SetHotSpot(w * 0.5f, h * 0.5f);
    return animation;
}

}  // namespace

CAnimation* CreateAnimationByTextureName(const std::string& name)
{
    CAnimation::TextureHandle texture;
    CResourceManager::GetInstance()->GetTexture(texture, name, false);
    return WholeTextureAnimation(texture, "CreateAnimationByTextureName(\"" + name + "\")");
}

CAnimation* CloneAnimation(const CAnimation* source)
{
    if (!source) {
        GameLog::GetInstance()->Warning("CloneAnimation: no animation given.");
        return nullptr;
    }
    return WholeTextureAnimation(source->GetTextureHandle(), "CloneAnimation");
}

bool ParseColorString(const std::string& text, uint32_t* color)
{
    const size_t n = text.size();
    if (n >= 2 && text[0] == '0' && text[1] == 'x') {
        const size_t digits = n - 2;
        bool hex = digits >= 1 && digits <= 8;
        for (size_t i = 2; hex && i < n; ++i)
            hex = std::isxdigit(static_cast<unsigned char>(text[i])) != 0;
        if (hex) {
            *color = HexToUInt(text.c_str() + 2);
            return true;
        }
    } else {
        size_t at = 0;
        while (at < n && (text[at] == ' ' || (text[at] >= '\t' && text[at] <= '\r')))
            ++at;
        uint64_t value = 0;
        size_t digits = 0;
        for (; at < n && text[at] >= '0' && text[at] <= '9' && value <= 0xFFFFFFFFull; ++at, ++digits)
            value = value * 10 + static_cast<unsigned>(text[at] - '0');
        if (digits > 0 && value <= 0xFFFFFFFFull) {
            *color = static_cast<uint32_t>(value);
            return true;
        }
    }
    GameLog::GetInstance()->Warning("Colour text \"" + text + "\" is not a colour; ignored.");
    return false;
}

void SetSpriteColor(tarnSprite* sprite, const std::string& text)
{
    uint32_t color = 0;
    if (sprite && ParseColorString(text, &color))
        sprite->SetColor(color, -1);
}

std::string GetSpriteColorStr(const tarnSprite* sprite)
{
    return UIntToHex8(sprite ? sprite->GetColor(0) : 0);
}

}  // namespace Tessarin

// --- script classes -----------------------------------------------------------------------

namespace {

using Tessarin::CAnimation;

void ScriptSetAnimationColor(tarnAnimation& animation, const std::string& text)
{
    Tessarin::SetSpriteColor(&animation, text);
}

std::string ScriptGetColorStr(const tarnAnimation& animation)
{
    return Tessarin::GetSpriteColorStr(&animation);
}

// Vertex colours 0 to 3; any other index is refused with a log line.
uint32_t ScriptGetColor(const tarnSprite& sprite, int index)
{
    if (index < 0 || index > 3) {
        GameLog::GetInstance()->Warning("GetColor: vertex " + ToString(index) + " is not one of 0 to 3.");
        return 0;
    }
    return sprite.GetColor(index);
}

// A strip needs at least one frame: frame selection takes the frame number
// modulo the count.
void ScriptSetFrames(tarnAnimation& animation, int frames)
{
    if (frames < 1) {
        GameLog::GetInstance()->Warning("SetFrames: " + ToString(frames) + " frames refused.");
        return;
    }
    animation.SetFrames(frames);
}

float ScriptGetHotX(const tarnAnimation& animation)
{
    return animation.hotX;
}

float ScriptGetHotY(const tarnAnimation& animation)
{
    return animation.hotY;
}

// Moves the rectangle's origin by the offset, wrapped into the image, so a
// one-frame animation over a whole texture drawn with wrapping addressing
// scrolls endlessly. The current frame is not shown again.
// A new animation handed to a script belongs to the script value: every
// taker of an animation from a script copies it, so an animation left with
// nobody would otherwise stay alive for the rest of the run.
luabind::object ScriptOwnedAnimation(Tessarin::CAnimation* animation)
{
    lua_State* L = ScriptHost::GetInstance()->GetState();
    if (!animation)
        return luabind::object();
    luabind::detail::make_instance(L, Tessarin::ScriptRef<Tessarin::CAnimation>(animation));
    luabind::object value(luabind::from_stack(L, -1));
    lua_pop(L, 1);
    return value;
}

luabind::object ScriptCreateAnimationByTextureName(const std::string& name)
{
    return ScriptOwnedAnimation(Tessarin::CreateAnimationByTextureName(name));
}

luabind::object ScriptCloneAnimation(const Tessarin::CAnimation* source)
{
    return ScriptOwnedAnimation(Tessarin::CloneAnimation(source));
}

void ScriptChangeTextureRect(tarnAnimation& animation, float dx, float dy)
{
    const float w = static_cast<float>(Tessarin::TextureImageWidth(animation.GetTexture()));
    const float h = static_cast<float>(Tessarin::TextureImageHeight(animation.GetTexture()));
    if (!(w > 0.0f) || !(h > 0.0f)) {
        GameLog::GetInstance()->Warning("ChangeTextureRect: the animation has no loaded texture.");
        return;
    }
    float x, y, width, height;
    animation.GetTextureRect(&x, &y, &width, &height);
    const float nx = (x + dx) - std::floor((x + dx) / w) * w;
    const float ny = (y + dy) - std::floor((y + dy) / h) * h;
    animation.tarnSprite::SetTextureRect(nx, ny, width, height);
}

void ScriptSetFlip(tarnSprite& sprite, bool x, bool y, bool hotSpot)
{
    sprite.SetFlip(x, y, hotSpot);
}

// Animations and sprites belong to their owners (an entity, an element, a
// game object, a screen, the resource-script manager): every one a script
// receives is borrowed, never owned by the script. A "CAnimation" value is
// tracked (Tessarin/Script/ScriptTracked.h): used after its owner deleted the
// animation it raises a script error. Engine animations and sprites that an
// entity owns go through that entity's binding on a lifeline it keeps for
// them; the resource-script manager's live for the whole run and go plain.
// "spr" carries the comparison and printing of tracked values for all three
// classes.
// "CreateAnimationByTextureName" and "CloneAnimation" hand a new animation
// to the script value that receives it (ScriptRef ownership): every taker
// of an animation from a script (a game object, an entity) keeps a copy, so
// the animation goes with the last script value holding it.
bool RegisterAnimationBindings()
{
    lua_State* L = ScriptHost::GetInstance()->GetState();
    luabind::module(L)[
        luabind::class_<tarnSprite>("spr")
            .def("SetFlip", &ScriptSetFlip)
            .def("GetColor", &ScriptGetColor)
            .def("__eq", &Tessarin::TrackedEquals)
            .def("__tostring", &Tessarin::TrackedToString),
        luabind::class_<tarnAnimation, tarnSprite>("Animation")
            .def("Play", &tarnAnimation::Play)
            .def("Stop", &tarnAnimation::Stop)
            .def("Resume", &tarnAnimation::Resume)
            .def("IsPlaying", &tarnAnimation::IsPlaying)
            .def("GetFrame", &tarnAnimation::GetFrame)
            .def("SetFrame", &tarnAnimation::SetFrame)
            .def("GetFrames", &tarnAnimation::GetFrames)
            .def("SetFrames", &ScriptSetFrames)
            .def("Rewind", &tarnAnimation::Rewind)
            .def("SetMode", &tarnAnimation::SetMode)
            .def("GetMode", &tarnAnimation::GetMode)
            .def("SetHotSpot", &tarnSprite::SetHotSpot)
            .def("SetBlendMode", &tarnSprite::SetBlendMode)
            .def("GetWidth", &tarnSprite::GetWidth)
            .def("GetHeight", &tarnSprite::GetHeight)
            .def("GetSpeed", &tarnAnimation::GetSpeed)
            .def("SetSpeed", &tarnAnimation::SetSpeed)
            .def("GetHotX", &ScriptGetHotX)
            .def("GetHotY", &ScriptGetHotY)
            .def("SetColor", &ScriptSetAnimationColor)
            .def("GetColorStr", &ScriptGetColorStr)
            .def("GetColor", &ScriptGetColor)
            .def("ChangeTextureRect", &ScriptChangeTextureRect)
            .def("SetTextureRect", &tarnAnimation::SetTextureRect),
        luabind::class_<CAnimation, tarnAnimation>("CAnimation"),
        luabind::def("CreateAnimationByTextureName", &ScriptCreateAnimationByTextureName),
        luabind::def("SetSpriteColor", &Tessarin::SetSpriteColor),
        luabind::def("GetSpriteColorStr", &Tessarin::GetSpriteColorStr),
        luabind::def("CloneAnimation", &ScriptCloneAnimation)
    ];
    return true;
}

const bool s_animationBindingsRegistered = RegisterBinding(BindingOrder::Animation, &RegisterAnimationBindings);

}  // namespace
