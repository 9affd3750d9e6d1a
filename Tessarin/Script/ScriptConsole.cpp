/*
 * Gives the script host the console it prints errors on: the installed provider's console, or a
 * standard-error console when no provider is set or the provider returns null.
 */
#include "Tessarin/Script/ScriptConsole.h"

#include <iostream>

namespace Tessarin {

namespace {

class StandardErrorConsole : public IScriptConsole {
public:
    void Print(const std::string& line) override { std::cerr << line << std::endl; }
    void ShowAndActivate() override {}
};

ScriptConsoleProvider s_provider = nullptr;

}  // namespace

void SetScriptConsoleProvider(ScriptConsoleProvider provider)
{
    s_provider = provider;
}

IScriptConsole* GetScriptConsole()
{
    static StandardErrorConsole standardError;
    IScriptConsole* console = s_provider ? s_provider() : nullptr;
    return console ? console : &standardError;
}

}  // namespace Tessarin
