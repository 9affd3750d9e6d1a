/*
 * Drives a screen's fade: Update moves the opacity toward 1 or 0 by speed times frame time, and a
 * finished fade-out hides the screen and then either destroys it or pauses it. ScreenShow,
 * ScreenHide and ScreenDestroy set the fade flags and resume or stop the direct children. Stop and
 * Go pause or resume the screen with its movie children, and the activation callbacks set the flag
 * that IsActiveScreen reports.
 */
#include "Tessarin/Scene/ScreenEntity.h"

#include "Tessarin/Scene/MovieEntity.h"
#include "Tessarin/Script/ScriptHost.h"

#include <vector>

namespace Tessarin {

CScreenEntity::CScreenEntity(const std::string& name)
{
    SetName(name);
}

void CScreenEntity::Update(float dt)
{
    // The screen fades its own opacity: a parent's opacity below 1 only
    // darkens what is drawn, it never keeps a fade from reaching its end.
    if (m_fadingIn) {
        // Example: opacity 0.9, speed 1, dt 0.2 gives v 1.1, so the fade ends in this step.
        const float v = m_opacity + m_fadeSpeed * dt;
        SetOpacity(v);
        if (v >= 1.0f)
            m_fadingIn = false;
    }
    if (m_fadingOut) {
        const float v = m_opacity - m_fadeSpeed * dt;
        SetOpacity(v);
        if (v <= 0.0f) {
            m_fadingOut = false;
            m_hidden = true;
            UpdateActive();
            if (m_destroyAfterFade) {
                // Return at once, so nothing of the screen is touched after Destroy.
                Destroy();
                return;
            }
            m_paused = true;
        }
    }
}

void CScreenEntity::StopChildren()
{
    // The list is copied because a child's Stop may change it. The lifeline is held so that a
    // child destroying the screen ends the loop instead of reading freed members.
    const std::vector<EbrelFramework::CEntity*> children = m_children;
    const std::shared_ptr<ScriptLifeline> life = GetScriptLifeline();
    for (EbrelFramework::CEntity* child : children) {
        if (!life->alive)
            return;
        // A child may have left the screen through another child's call.
        if (child->GetParent() == this)
            child->Stop();
    }
}

void CScreenEntity::GoChildren()
{
    const std::vector<EbrelFramework::CEntity*> children = m_children;
    const std::shared_ptr<ScriptLifeline> life = GetScriptLifeline();
    for (EbrelFramework::CEntity* child : children) {
        if (!life->alive)
            return;
        if (child->GetParent() == this)
            child->Go();
    }
}

void CScreenEntity::ScreenShow()
{
    m_fadingIn = true;
    // Clearing the other flag keeps Update from running both fades in one step.
    m_fadingOut = false;
    m_hidden = false;
    UpdateActive();
    m_paused = false;
    GoChildren();
}

void CScreenEntity::ScreenHide()
{
    m_fadingOut = true;
    m_fadingIn = false;
    StopChildren();
}

void CScreenEntity::ScreenDestroy()
{
    m_destroyAfterFade = true;
    m_fadingOut = true;
    m_fadingIn = false;
    StopChildren();
}

void CScreenEntity::ButtonPress(const std::string&) {}

bool CScreenEntity::IsActiveScreen()
{
    return m_activeScreen;
}

void CScreenEntity::Stop()
{
    m_paused = true;
    for (EbrelFramework::CEntity* child : std::vector<EbrelFramework::CEntity*>(m_children))
        if (auto* movie = dynamic_cast<EbrelFramework::CMovieEntity*>(child))
            movie->Stop();
}

void CScreenEntity::Go()
{
    m_paused = false;
    for (EbrelFramework::CEntity* child : std::vector<EbrelFramework::CEntity*>(m_children))
        if (auto* movie = dynamic_cast<EbrelFramework::CMovieEntity*>(child))
            movie->Go();
}

void CScreenEntity::OnScreenActivated()
{
    m_activeScreen = true;
}

void CScreenEntity::OnScreenDeactivated()
{
    m_activeScreen = false;
}

}  // namespace Tessarin
