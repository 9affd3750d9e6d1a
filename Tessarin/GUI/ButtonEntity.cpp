#include "Tessarin/GUI/ButtonEntity.h"

#include "Tessarin/Core/Engine.h"
#include "Tessarin/GUI/ButtonListener.h"
#include "Tessarin/Entities/EntityManager.h"
#include "Tessarin/Scene/HitTest.h"
#include "Tessarin/Scene/SceneDrawing.h"
#include "Tessarin/Scene/TextEntity.h"
#include "Tessarin/Script/ScriptHost.h"
#include "Tessarin/System/GameLog.h"
#include "engine2d/TARN_Impl.h"
#include "engine2d/tarnResourceManager.h"
#include "engine2d/tarnSprite.h"
#include "engine2d/tarnVector.h"

namespace Tessarin {

namespace {

TARN_Impl* Engine()
{
    EbrelFramework::CEngine* engine = EbrelFramework::CEngine::GetInstance();
    return engine ? engine->GetTarn() : nullptr;
}

tarnSprite* DeclaredSprite(const std::string& name)
{
    EbrelFramework::CEngine* engine = EbrelFramework::CEngine::GetInstance();
    tarnResourceManager* resources = engine ? engine->GetResourceManager() : nullptr;
    return resources ? resources->GetSprite(name.c_str()) : nullptr;
}

std::shared_ptr<tarnSprite> CopyOf(const tarnSprite* sprite)
{
    return sprite ? std::make_shared<tarnSprite>(*sprite) : nullptr;
}

// The caption is a text entity the button draws through; the button's own
// hit test stands for it. Left in the controls' arbitration with its empty
// rectangle, it would cover the button's centre point and take the clicks
// there, since it lies one step above the button.
class CCaption : public CTextEntity {
public:
    CCaption() : CTextEntity(std::string()) {}
    bool HitTest(float, float) override { return false; }
};

}  // namespace

CButtonEntity::CButtonEntity(const std::string& up, const std::string& over, const std::string& down,
                             const std::string& name, EbrelFramework::CButtonListener* listener)
{
    SetName(name);
    if (!up.empty())
        SetSpriteUp(up);
    if (!over.empty())
        SetSpriteOver(over);
    if (!down.empty())
        SetSpriteDown(down);
    Construct(name, listener);
}

CButtonEntity::CButtonEntity(const tarnSprite* up, const tarnSprite* over, const tarnSprite* down,
                             const std::string& name, EbrelFramework::CButtonListener* listener)
    : m_upSprite(CopyOf(up)), m_overSprite(CopyOf(over)), m_downSprite(CopyOf(down))
{
    SetName(name);
    if (!up || !over || !down)
        GameLog::GetInstance()->Warning("Button \"" + name +
                                        "\": made without all three sprites; it draws nothing until they are set.");
    Construct(name, listener);
}

void CButtonEntity::Construct(const std::string& name, EbrelFramework::CButtonListener* listener)
{
    m_listener = listener;
    if (CScriptTracked* tracked = dynamic_cast<CScriptTracked*>(listener))
        m_listenerLife = tracked->GetScriptLifeline();
    m_caption = new CCaption();
    SetName(name);
    SetXY(0.0f, 0.0f);
    OnPositionChanged();
    SetZ(1.0f);
    m_caption->AttachTo(this);
    m_caption->SetXY(0.0f, 0.0f);
    m_caption->SetZ(1.0f);
    EbrelFramework::CEngine* engine = EbrelFramework::CEngine::GetInstance();
    if (EntityManager* manager = engine ? engine->GetEntityManager() : nullptr)
        manager->AddEntity(this);
    else
        GameLog::GetInstance()->Warning("Button \"" + name + "\": there is no entity manager to take it.");
}

CButtonEntity::~CButtonEntity()
{
    // The caption leaves the render list before it goes.
    m_caption->SetVisible(false);
    delete m_caption;
}

EbrelFramework::CButtonListener* CButtonEntity::Listener() const
{
    if (m_listenerLife && !m_listenerLife->alive)
        return nullptr;
    return m_listener;
}

bool CButtonEntity::SetSpriteByName(std::shared_ptr<tarnSprite>& slot, const std::string& name)
{
    tarnSprite* sprite = DeclaredSprite(name);
    if (!sprite) {
        GameLog::GetInstance()->Warning("Button \"" + GetName() + "\": no sprite \"" + name + "\" is declared.");
        return false;
    }
    SetSprite(slot, sprite);
    return true;
}

// The current sprite points into the slot's copy: emptying or replacing the
// slot forgets it.
void CButtonEntity::SetSprite(std::shared_ptr<tarnSprite>& slot, const tarnSprite* sprite)
{
    if (m_current == slot.get())
        m_current = nullptr;
    // Script values of the copy that goes end with it.
    (&slot == &m_upSprite ? m_upLife : &slot == &m_overSprite ? m_overLife : m_downLife).Cut();
    slot = CopyOf(sprite);
}

bool CButtonEntity::SetSpriteUp(const std::string& name) { return SetSpriteByName(m_upSprite, name); }
bool CButtonEntity::SetSpriteOver(const std::string& name) { return SetSpriteByName(m_overSprite, name); }
bool CButtonEntity::SetSpriteDown(const std::string& name) { return SetSpriteByName(m_downSprite, name); }
void CButtonEntity::SetSpriteUp(const tarnSprite* sprite) { SetSprite(m_upSprite, sprite); }
void CButtonEntity::SetSpriteOver(const tarnSprite* sprite) { SetSprite(m_overSprite, sprite); }
void CButtonEntity::SetSpriteDown(const tarnSprite* sprite) { SetSprite(m_downSprite, sprite); }

void CButtonEntity::SetTitle(const std::string& text)
{
    m_caption->SetText(text);
}

std::string CButtonEntity::GetTitle() const
{
    return m_caption->GetText();
}

void CButtonEntity::Update(float dt)
{
    if (m_disableIfHidden && !IsVisible())
        return;
    CGUIControl::Update(dt);
}

void CButtonEntity::Render()
{
    if (!m_upSprite || !m_overSprite || !m_downSprite)
        return;
    float scale = 1.0f;
    tarnSprite* sprite = m_upSprite.get();
    if (m_pressed || !m_enabled) {
        sprite = m_downSprite.get();
    } else if (m_mouseOver) {
        sprite = m_overSprite.get();
        scale = m_mouseOverScale;
    }
    m_current = sprite;

    const uint32_t saved = sprite->GetColor(0);
    const uint32_t rgb = m_enabled ? 0xFFFFFFu : 0xA5A5A5u;
    sprite->SetColor(FadeColor((saved & 0xFF000000u) | rgb, GetScrOpacity()), -1);
    sprite->RenderEx(GetScrX(), GetScrY(), GetScrAngle(), GetScrScaleX() * scale, GetScrScaleY() * scale);
    sprite->SetColor(saved, -1);
}

bool CButtonEntity::PixelHit(const tarnSprite& sprite, float x, float y) const
{
    const float sx = GetScrScaleX();
    const float sy = GetScrScaleY();
    if (sx == 0.0f || sy == 0.0f)
        return false;   // a button scaled to nothing has no pixels
    tarnVector d(x - GetScrX(), y - GetScrY());
    d.Rotate(-GetScrAngle());
    if (!sprite.GetTexture()) {
        // No picture (its file is missing or damaged): the button is drawn
        // as a plain rectangle, and a press anywhere on it counts, so that
        // the player can still use it.
        const float px = d.x / sx + sprite.hotX;
        const float py = d.y / sy + sprite.hotY;
        return px >= 0.0f && px < sprite.GetWidth() && py >= 0.0f && py < sprite.GetHeight();
    }
    return HitTestSpritePixel(sprite, d.x / sx, d.y / sy);
}

bool CButtonEntity::HitTest(float x, float y)
{
    if (!IsVisible() || GetOpacity() < 0.001f)
        return false;
    const tarnSprite* pixels = m_overSprite ? m_overSprite.get() : m_current;
    if (pixels && !m_rectAndTexture && !m_rectOnly)
        return PixelHit(*pixels, x, y);
    const bool inRect = CGUIControl::HitTest(x, y);
    if (!pixels || inRect)
        return inRect;
    if (m_rectOnly)
        return false;
    return PixelHit(*pixels, x, y);
}

// Every handler below may run scripts, and a script may end this button:
// after each call the button checks that it still exists.
void CButtonEntity::OnMouseOver(bool over)
{
    if (IsPaused())
        return;
    const std::shared_ptr<ScriptLifeline> life = GetScriptLifeline();
    if (over != m_mouseOver) {
        const std::string& handler = over ? m_enterHandler : m_leaveHandler;
        if (!handler.empty()) {
            ScriptHost::GetInstance()->CallFunction(handler);
            if (!life->alive)
                return;
        }
    }
    m_mouseOver = over;
    if (EbrelFramework::CButtonListener* listener = Listener()) {
        if (over)
            listener->ButtonMouseEnter(GetName());
        else
            listener->ButtonMouseLeave(GetName());
        if (!life->alive)
            return;
    }
    m_caption->OnMouseOver(over);
}

void CButtonEntity::OnPress(bool down)
{
    if (IsPaused())
        return;
    const std::shared_ptr<ScriptLifeline> life = GetScriptLifeline();
    m_pressed = down;
    EbrelFramework::CButtonListener* listener = Listener();
    if (down) {
        if (listener)
            listener->ButtonPressed(GetName());
        return;
    }
    if (listener) {
        listener->ButtonReleased(GetName());
        if (!life->alive)
            return;
    }
    if (m_leftPressed && m_over)
        DoAction();
}

void CButtonEntity::Stop()
{
    OnMouseOver(false);
    CEntity::Stop();
}

void CButtonEntity::Go()
{
    CEntity::Go();
    const std::shared_ptr<ScriptLifeline> life = GetScriptLifeline();
    if (TARN_Impl* tarn = Engine()) {
        float x = 0.0f, y = 0.0f;
        tarn->Input_GetMousePos(&x, &y);
        if (HitTest(x, y)) {
            OnMouseOver(true);
            if (!life->alive)
                return;
        }
    }
    m_pressed = false;
}

namespace {

// Refuses the sprites a button could not draw with, so that the creation
// functions give nil instead of a button without pictures.
bool AllDeclared(const std::string& up, const std::string& over, const std::string& down, const std::string& name)
{
    for (const std::string* sprite : {&up, &over, &down}) {
        if (!DeclaredSprite(*sprite)) {
            GameLog::GetInstance()->Warning("CreateButton(\"" + name + "\"): no sprite \"" + *sprite +
                                            "\" is declared; no button made.");
            return false;
        }
    }
    return true;
}

bool HasManager()
{
    EbrelFramework::CEngine* engine = EbrelFramework::CEngine::GetInstance();
    if (engine && engine->GetEntityManager())
        return true;
    GameLog::GetInstance()->Warning("CreateButton: there is no entity manager to take the button; none made.");
    return false;
}

}  // namespace

CButtonEntity* CreateButton(const std::string& up, const std::string& over, const std::string& down,
                            const std::string& name, EbrelFramework::CButtonListener* listener)
{
    if (!AllDeclared(up, over, down, name) || !HasManager())
        return nullptr;
    return new CButtonEntity(up, over, down, name, listener);
}

CButtonEntity* CreateButton(const tarnSprite* up, const tarnSprite* over, const tarnSprite* down,
                            const std::string& name, EbrelFramework::CButtonListener* listener)
{
    if (!up || !over || !down) {
        GameLog::GetInstance()->Warning("CreateButton(\"" + name + "\"): a sprite is missing; no button made.");
        return nullptr;
    }
    if (!HasManager())
        return nullptr;
    return new CButtonEntity(up, over, down, name, listener);
}

// --- script classes -----------------------------------------------------------------------

namespace {

bool ScriptSetSpriteUpByName(CButtonEntity& button, const std::string& name) { return button.SetSpriteUp(name); }
bool ScriptSetSpriteOverByName(CButtonEntity& button, const std::string& name) { return button.SetSpriteOver(name); }
bool ScriptSetSpriteDownByName(CButtonEntity& button, const std::string& name) { return button.SetSpriteDown(name); }
void ScriptSetSpriteUp(CButtonEntity& button, const tarnSprite* sprite) { button.SetSpriteUp(sprite); }
void ScriptSetSpriteOver(CButtonEntity& button, const tarnSprite* sprite) { button.SetSpriteOver(sprite); }
void ScriptSetSpriteDown(CButtonEntity& button, const tarnSprite* sprite) { button.SetSpriteDown(sprite); }

// The object form names a method but the button calls the global function of
// that name, as the name form does.
void ScriptOnEnter(CButtonEntity& button, const std::string& function) { button.SetEventHandlerOnEnter(function); }
void ScriptOnEnterOf(CButtonEntity& button, const std::string& function, const luabind::object&)
{
    button.SetEventHandlerOnEnter(function);
}
void ScriptOnLeave(CButtonEntity& button, const std::string& function) { button.SetEventHandlerOnLeave(function); }
void ScriptOnLeaveOf(CButtonEntity& button, const std::string& function, const luabind::object&)
{
    button.SetEventHandlerOnLeave(function);
}

CButtonEntity* ScriptCreateButtonByNames(const std::string& up, const std::string& over, const std::string& down,
                                         const std::string& name, EbrelFramework::CButtonListener* listener)
{
    return CreateButton(up, over, down, name, listener);
}

CButtonEntity* ScriptCreateButton(const tarnSprite* up, const tarnSprite* over, const tarnSprite* down,
                                  const std::string& name, EbrelFramework::CButtonListener* listener)
{
    return CreateButton(up, over, down, name, listener);
}

// The button's sprite copies as borrowed values on their lifelines.
luabind::object ScriptGetSpriteUp(CButtonEntity& button)
{
    return BorrowedObject(ScriptHost::GetInstance()->GetState(), button.GetSpriteUp(),
                          button.GetSpriteUpLifeline());
}

luabind::object ScriptGetSpriteOver(CButtonEntity& button)
{
    return BorrowedObject(ScriptHost::GetInstance()->GetState(), button.GetSpriteOver(),
                          button.GetSpriteOverLifeline());
}

luabind::object ScriptGetSpriteDown(CButtonEntity& button)
{
    return BorrowedObject(ScriptHost::GetInstance()->GetState(), button.GetSpriteDown(),
                          button.GetSpriteDownLifeline());
}

}  // namespace

// Ownership: a button belongs to the entity manager from its constructor on.
// "CButtonEntity" binds its two script constructors with ScriptRef as the
// held type, so the new button's script value finds it already the
// manager's and only borrows it: collecting the value deletes nothing, and a
// value of a button the manager deleted is a script error (Tessarin/Script/
// ScriptTracked.h). "CreateButton" returns borrowed buttons the same way,
// or nil. "GetCaption" lends the button's caption and "GetSpriteUp",
// "GetSpriteOver" and "GetSpriteDown" its sprite copies: the button owns
// them, and a sprite's value lives on a lifeline the button cuts when it
// replaces that copy or is deleted (use after that is a script error). The
// sprite setters copy the script's sprite; the listener is not
// owned.
bool CButtonEntity::RegisterBindings()
{
    lua_State* L = ScriptHost::GetInstance()->GetState();
    typedef EbrelFramework::CButtonListener Listener;
    luabind::module(L)[
        luabind::class_<CButtonEntity, CGUIControl, ScriptRef<CButtonEntity>>("CButtonEntity")
            .def(luabind::constructor<const std::string&, const std::string&, const std::string&, const std::string&,
                                      Listener*>())
            .def(luabind::constructor<const tarnSprite*, const tarnSprite*, const tarnSprite*, const std::string&,
                                      Listener*>())
            .def("GetCaption", &CButtonEntity::GetCaption)
            .def("GetName", &CButtonEntity::GetName)
            .def("SetMouseOverScale", &CButtonEntity::SetMouseOverScale)
            .def("SetTitle", &CButtonEntity::SetTitle)
            .def("GetTitle", &CButtonEntity::GetTitle)
            .def("SetSpriteUp", &ScriptSetSpriteUpByName)
            .def("SetSpriteUp", &ScriptSetSpriteUp)
            .def("SetSpriteOver", &ScriptSetSpriteOverByName)
            .def("SetSpriteOver", &ScriptSetSpriteOver)
            .def("SetSpriteDown", &ScriptSetSpriteDownByName)
            .def("SetSpriteDown", &ScriptSetSpriteDown)
            .def("SetPressed", &CButtonEntity::SetPressed)
            .def("GetSpriteUp", &ScriptGetSpriteUp)
            .def("GetSpriteOver", &ScriptGetSpriteOver)
            .def("GetSpriteDown", &ScriptGetSpriteDown)
            .def("UseRectAndTextureTestpoint", &CButtonEntity::UseRectAndTextureTestpoint)
            .def("UseRectTestpointOnly", &CButtonEntity::UseRectTestpointOnly)
            .def("DisableIfHidden", &CButtonEntity::DisableIfHidden)
            .def("IsMouseOver", &CButtonEntity::IsMouseOver)
            .def("SetEventHandlerOnEnter", &ScriptOnEnter)
            .def("SetEventHandlerOnEnter", &ScriptOnEnterOf)
            .def("SetEventHandlerOnLeave", &ScriptOnLeave)
            .def("SetEventHandlerOnLeave", &ScriptOnLeaveOf),
        luabind::def("CreateButton", &ScriptCreateButtonByNames),
        luabind::def("CreateButton", &ScriptCreateButton)
    ];
    return true;
}

namespace {
const bool s_buttonBindingsRegistered = RegisterBinding(BindingOrder::ButtonEntity, &CButtonEntity::RegisterBindings);
}

}  // namespace Tessarin
