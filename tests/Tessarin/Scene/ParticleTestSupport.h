// A particle file for the scene tests: a steady emitter shooting particles
// straight along its direction at one speed.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>

namespace scenetest {

inline std::string MakeParticleFile(int emission, float lifetime, float direction, float speed)
{
    std::string d(128, '\0');
    auto f32 = [&](int at, float v) { std::memcpy(&d[at], &v, 4); };
    auto i32 = [&](int at, int32_t v) { std::memcpy(&d[at], &v, 4); };
    i32(4, emission);
    f32(8, lifetime);
    f32(12, 5.0f);  // particle life
    f32(16, 5.0f);
    f32(20, direction);
    f32(32, speed);
    f32(36, speed);
    f32(64, 1.0f);  // size
    f32(68, 1.0f);
    for (int c = 0; c < 4; ++c) {  // opaque white throughout
        f32(88 + 4 * c, 1.0f);
        f32(104 + 4 * c, 1.0f);
    }
    return d;
}

}  // namespace scenetest
