// Whether the program found a desktop to show its windows on, and what it
// does when that desktop goes away. The window stand-in decides the first
// when the first window is to open; the program's entry reads it at the end
// to tell its caller why it could not run.
#pragma once

namespace platform {

// True once the window stand-in tried to open windows and found no display
// (it has said so on standard error). False headless and before any window.
bool NoDisplayFound();

// The display the program's windows are on went away (the X server ended,
// the desktop session closed, a forwarded display dropped). The window
// stand-in has then forgotten every window without touching the display, and
// calls handler (null: none), which may write files and logs but must not
// draw; when it returns, the process ends with status 1, as it cannot go on
// from where the loss was found. Said on standard error either way.
void SetDisplayLostHandler(void (*handler)());

}  // namespace platform
