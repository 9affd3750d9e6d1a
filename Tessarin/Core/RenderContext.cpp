/*
 * Implements the context's lifetime and its owned state stack: creation replaces any current
 * context, the destructor frees every pushed state, and an empty stack falls back to a rectangle
 * recomputed from the engine's screen size.
 */
#include "Tessarin/Core/RenderContext.h"

#include "engine2d/TARN_Impl.h"

namespace Tessarin {

CRenderContext::~CRenderContext()
{
    for (CRenderState* state : m_states)
        delete state;
    m_states.clear();
    // Deleting a context that is not the current one leaves the current pointer untouched.
    if (s_instance == this)
        s_instance = nullptr;
}

CRenderContext* CRenderContext::CreateInstance()
{
    DestroyInstance();
    s_instance = new CRenderContext;
    return s_instance;
}

void CRenderContext::DestroyInstance()
{
    delete s_instance;
    s_instance = nullptr;
}

void CRenderContext::NextFrame()
{
    // From 1000 the increment gives 1001, which wraps back to 1, so 0 never recurs.
    if (++m_frame > 1000)
        m_frame = 1;
}

void CRenderContext::PushState()
{
    m_states.push_back(new CRenderState);
}

void CRenderContext::PopState()
{
    if (m_states.empty())
        return;
    delete m_states.back();
    m_states.pop_back();
}

const CRenderContext::CRenderState& CRenderContext::GetTopState()
{
    if (!m_states.empty())
        return *m_states.back();
    // Recomputed on every call into m_screen.
    float width = 0.0f, height = 0.0f;
    if (TARN_Impl* tarn = TARN_Impl::_Interface_Get()) {
        width = float(tarn->System_GetStateInt(TARN_SCREENWIDTH));
        height = float(tarn->System_GetStateInt(TARN_SCREENHEIGHT));
    }
    m_screen.Set(0.0f, 0.0f, width, height);
    return m_screen;
}

void CRenderContext::SetTopRect(float x, float y, float width, float height)
{
    if (!m_states.empty())
        m_states.back()->Set(x, y, width, height);
}

}  // namespace Tessarin
