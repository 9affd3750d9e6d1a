#include "Tessarin/Core/Engine.h"

#include "engine2d/TARN_Impl.h"

#include <gtest/gtest.h>

#include <memory>

using EbrelFramework::CEngine;

TEST(CEngineTest, DefaultsAndSlots) {
    EXPECT_EQ(nullptr, CEngine::GetInstance());
    CEngine engine;
    EXPECT_EQ(&engine, CEngine::GetInstance());
    EXPECT_EQ(0, engine.GetIconResource());
    EXPECT_EQ("app.ini", engine.GetSettingsFile());
    EXPECT_EQ("app.log", engine.GetLogFile());
    EXPECT_EQ("", engine.GetResourceScript());
    EXPECT_EQ("Cursor", engine.GetCursor());
    EXPECT_EQ("Quelvane Application", engine.GetTitle());
    EXPECT_EQ("", engine.GetVersion());
    EXPECT_EQ("", engine.GetSaveFolder());
    EXPECT_FALSE(engine.IsQuit());
    EXPECT_TRUE(engine.IsEngineCursor());
    EXPECT_NE(nullptr, engine.GetTarn());
    EXPECT_EQ(300.0f, engine.GetFrameRate());
    EXPECT_EQ(800.0f, engine.GetWidth());
    EXPECT_EQ(600.0f, engine.GetHeight());
    EXPECT_EQ(0.0f, engine.GetMouseX());
    EXPECT_EQ(0.0f, engine.GetMouseY());
    EXPECT_EQ(1.0f, engine.GetTimeScale());
    EXPECT_EQ(0xFF000000u, engine.GetClearColor());
    EXPECT_EQ(nullptr, engine.GetResourceManager());
    EXPECT_EQ(nullptr, engine.GetEntityManager());
    EXPECT_EQ(nullptr, engine.GetAudioManager());

    EXPECT_FALSE(engine.Update(0.1f));
    EXPECT_FALSE(engine.Render());
    EXPECT_FALSE(engine.GfxRestored());
    EXPECT_FALSE(engine.FocusLost());
    EXPECT_FALSE(engine.FocusGain());
    EXPECT_TRUE(engine.Exit());

    engine.SetCursor("Hand");
    EXPECT_EQ("Hand", engine.GetCursor());
    engine.SetSaveFolder("C:\\Save\\");
    std::string folder = engine.GetSaveFolder();
    folder += "changed";
    EXPECT_EQ("C:\\Save\\", engine.GetSaveFolder());
}

TEST(CEngineTest, SecondEngineSharesTheInterfaceAndDestructionClearsTheInstance) {
    struct Derived : CEngine {
        bool Exit() override { return false; }
    };
    std::unique_ptr<CEngine> first(new Derived);
    std::unique_ptr<CEngine> second(new CEngine);
    EXPECT_EQ(second.get(), CEngine::GetInstance());
    EXPECT_EQ(first->GetTarn(), second->GetTarn());
    EXPECT_EQ(first->GetTarn(), TARN_Impl::_Interface_Get());
    EXPECT_FALSE(first->Exit());

    // Each holds its own count: the interface lives until both are gone.
    second.reset();
    EXPECT_EQ(nullptr, CEngine::GetInstance());
    EXPECT_EQ(first->GetTarn(), TARN_Impl::_Interface_Get());
    // Deleting through the base runs the derived destructor chain.
    first.reset();
    EXPECT_EQ(nullptr, TARN_Impl::_Interface_Get());
}
