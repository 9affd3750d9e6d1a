// Delayed script calls: a global script function called, or a script text
// run, after a delay on a screen's timer (by default the current screen's),
// or a script text run on the game manager's global script timer, which
// belongs to no screen. Each call is a one-shot action of its timer: it runs
// in the first update of that timer that starts with its delay used up, is
// removed after it ran (also when it raised an error, which the script host
// reports), and goes with the timer when the timer's owner is deleted. A
// call scheduled for a screen never runs once that screen was destroyed,
// even while it still fades out.
#pragma once

#include <string>

namespace Tessarin {
class Timer;
}

// Script function "Timer": the global function of that name, after the delay,
// on the given timer or, for null, the current screen's. Without a timer and
// without a current screen it raises std::runtime_error (a script error when
// a script called it).
void DelayScriptFunctionCall(const std::string& function, float delay, Tessarin::Timer* timer);
// Script function "TimerDoString": the same for a script text.
void DelayScriptDoString(const std::string& text, float delay, Tessarin::Timer* timer);
// Script function "GTimerDoString": a script text on the global script timer.
void DelayGlobalScriptDoString(const std::string& text, float delay);
