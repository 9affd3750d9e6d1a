-- The developer console's side in the scripts: every entered line runs as
-- Lua. An expression shows its value ("1 + 2" prints 3); a statement runs
-- ("ShowCredits()"). A line that fails is reported like any script error:
-- on the console and in Log.html.

function RegisterConsoleCommands()
    for _, name in ipairs({ "print", "GM", "APP", "play_field", "ShowMainMenu", "ShowCredits",
                            "ShowOptions", "ShowProfiles", "StartLevel" }) do
        Console:RegisterCommand(name)
    end
end

-- print writes to the console.
function print(...)
    local parts = {}
    for i = 1, select("#", ...) do
        parts[i] = tostring(select(i, ...))
    end
    Console:Log(table.concat(parts, "    "))
end

function ProcessConsoleCommand(console, command)
    local chunk = loadstring("return " .. command, "=console")
    if not chunk then
        local message
        chunk, message = loadstring(command, "=console")
        if not chunk then
            error(message, 0)
        end
    end
    local result = chunk()
    if result == nil then
        return ""
    end
    return tostring(result)
end
