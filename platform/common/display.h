// Whether the program found a desktop to show its windows on. The window
// stand-in decides it when the first window is to open; the program's entry
// reads it at the end to tell its caller why it could not run.
#pragma once

namespace platform {

// True once the window stand-in tried to open windows and found no display
// (it has said so on standard error). False headless and before any window.
bool NoDisplayFound();

}  // namespace platform
