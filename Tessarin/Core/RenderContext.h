// The render context: the process-wide frame counter that drawn objects
// compare with their stamps to recompute cached values at most once a frame,
// and a stack of clip-rectangle states. The application creates it at
// start-up, advances it once per frame and deletes it at shutdown.
#pragma once

#include <cstddef>
#include <deque>

namespace Tessarin {

class CRenderContext {
public:
    class CRenderState {
    public:
        CRenderState() : x(0.0f), y(0.0f), width(0.0f), height(0.0f) {}
        virtual ~CRenderState() {}
        void Set(float x_, float y_, float width_, float height_) {
            x = x_;
            y = y_;
            width = width_;
            height = height_;
        }
        float x, y, width, height;  // the clip rectangle
    };

    CRenderContext() : m_frame(0) {}
    virtual ~CRenderContext();

    // The current render context; null before CreateInstance and after
    // DestroyInstance.
    static CRenderContext* GetInstance() { return s_instance; }
    // Makes a new, empty context the current one (deleting an older one).
    static CRenderContext* CreateInstance();
    static void DestroyInstance();

    // Counts frames 1 to 1000 and then from 1 again; 0 before the first
    // frame, so a stamp of 0 never matches a running frame.
    void NextFrame();
    int GetFrame() const { return m_frame; }

    // A new state with the rectangle (0, 0, 0, 0) on top.
    void PushState();
    // Removes the top state; an empty stack stays empty.
    void PopState();
    // The top state. With an empty stack it reads as the whole screen: the
    // engine's screen size, or (0, 0, 0, 0) without an engine.
    const CRenderState& GetTopState();
    // Copies the rectangle into the top state; nothing with an empty stack.
    void SetTopRect(float x, float y, float width, float height);
    size_t GetStateCount() const { return m_states.size(); }

private:
    CRenderContext(const CRenderContext&) = delete;
    CRenderContext& operator=(const CRenderContext&) = delete;

    int m_frame;
    std::deque<CRenderState*> m_states;  // owned; the back is the top
    CRenderState m_screen;               // what an empty stack reads as

    static inline CRenderContext* s_instance = nullptr;
};

}  // namespace Tessarin
