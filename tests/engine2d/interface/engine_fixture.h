// A headless engine for one test: created fresh, released to zero afterwards.
#pragma once

#include <cstdio>
#include <string>

#include <gtest/gtest.h>

#include "engine2d/TARN_Impl.h"
#include "clock.h"
#include "headless.h"

class EngineTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::headless::Enable();
        engine = static_cast<TARN_Impl*>(tarnCreate(TARN_VERSION));
        ASSERT_NE(engine, nullptr);
    }
    void TearDown() override {
        while (nTarnRef > 0) pTarn->Release();
        engine = nullptr;
    }

    TARN_Impl* engine = nullptr;
};
