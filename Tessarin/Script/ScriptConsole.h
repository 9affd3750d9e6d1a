// The narrow road from the script host to the developer console: script
// errors are printed on the console and make it visible. The console installs
// a provider when it is built into the program; until one is installed, or
// while the provider has no console to give, the lines go to standard error.
//
// A console hooks itself in with
//
//   static Tessarin::IScriptConsole* ProvideConsole()
//   { return the console, creating it on first use; }
//   ... Tessarin::SetScriptConsoleProvider(&ProvideConsole);
#pragma once

#include <string>

namespace Tessarin {

class IScriptConsole {
public:
    // Prints one output line.
    virtual void Print(const std::string& line) = 0;
    // Sets the visible flag and activates the console (clears its paused
    // flag and empties its input line).
    virtual void ShowAndActivate() = 0;

protected:
    ~IScriptConsole() {}
};

typedef IScriptConsole* (*ScriptConsoleProvider)();

// Null removes the provider.
void SetScriptConsoleProvider(ScriptConsoleProvider provider);

// The console of the installed provider, or the standard-error stand-in;
// never null.
IScriptConsole* GetScriptConsole();

}  // namespace Tessarin
