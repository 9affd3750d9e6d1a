// How the game log's system report describes the operating system, apart
// from asking the system, so that every branch can be checked.
#pragma once

#include <windows.h>

#include <string>

// The "OS: " text for a version record: extended tells whether the record
// came in its extended form (product type and suite mask valid). Windows
// platforms are named by product, edition, service pack and build; this
// program's own Linux platform by its kernel's name and release.
std::string FormatOSText(const OSVERSIONINFOEXA& info, bool extended);
