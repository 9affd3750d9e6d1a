// Helpers of the composition tests: a started engine with a render context,
// animations on small textures, and frames drawn over a cleared back buffer.
#pragma once

#include "Tessarin/Core/RenderContext.h"
#include "Tessarin/Scene/Animation.h"
#include "Tessarin/Scene/AnimationEffectorEx.h"
#include "Tessarin/Scene/CompositionElement.h"
#include "tests/Tessarin/Scene/SceneTestSupport.h"

#include <functional>

namespace scenetest {

class CompositionTest : public SceneTest {
protected:
    void SetUp() override
    {
        SceneTest::SetUp();
        Tessarin::CRenderContext::CreateInstance();
        // An opaque white 8 x 8 tile, and a strip of ten 4 x 4 frames whose
        // frame k has blue k.
        tile = File("tile.tga", MakeTga(8, 8, [](int, int) { return 0xFFFFFFFFu; }));
        strip = File("strip.tga", MakeTga(40, 4, [](int x, int) { return 0xFF000000u | unsigned(x / 4); }));
    }
    void TearDown() override
    {
        Tessarin::CRenderContext::DestroyInstance();
        SceneTest::TearDown();
    }

    Tessarin::CAnimation* Animation(const std::string& file, int frames, float w, float h)
    {
        Tessarin::CAnimation::TextureHandle texture;
        Tessarin::CResourceManager::GetInstance()->GetTexture(texture, file, false);
        return new Tessarin::CAnimation(texture, frames, 10.0f, 0.0f, 0.0f, w, h);
    }
    Tessarin::CAnimation* Tile() { return Animation(tile, 1, 8.0f, 8.0f); }
    Tessarin::CAnimation* Strip() { return Animation(strip, 10, 4.0f, 4.0f); }

    // One render frame: the render context advances, the back buffer is
    // cleared to black and the function draws.
    void Frame(const std::function<void()>& draw)
    {
        Tessarin::CRenderContext::GetInstance()->NextFrame();
        ASSERT_TRUE(tarn->Gfx_BeginScene());
        tarn->Gfx_Clear(0xFF000000);
        draw();
        tarn->Gfx_EndScene();
    }
    int FrameNumber() const { return Tessarin::CRenderContext::GetInstance()->GetFrame(); }

    std::string tile, strip;
};

}  // namespace scenetest
