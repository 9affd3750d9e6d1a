// AVX2 versions of the hottest span loops, chosen at run time on processors
// that have AVX2. They compute exactly what the SSE2 and scalar loops do,
// eight pixels at a time; each returns how many pixels it handled (whole
// groups of eight), the caller finishes the rest.
#pragma once

#include <cstdint>

namespace platform {
namespace d3d8 {

bool HaveAvx2();
int BlendAlphaAvx2(const uint32_t* src, int n, uint32_t force, bool additive, uint32_t* dst);
int SampleRunAvx2(const uint32_t* r0, const uint32_t* r1, uint32_t fu, uint32_t fv, int n,
                  uint32_t* out);
int ModulateConstAvx2(const uint32_t* x, uint32_t c, int n, uint32_t* out);
int ModulateAvx2(const uint32_t* x, const uint32_t* y, int n, uint32_t* out);

}  // namespace d3d8
}  // namespace platform
