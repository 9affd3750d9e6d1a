// Direct3D 8 entry point (first cut: the software device is not available yet,
// so creation reports failure as Direct3D does without a usable runtime).
#include "d3d8.h"

IDirect3D8* WINAPI Direct3DCreate8(UINT) { return nullptr; }
