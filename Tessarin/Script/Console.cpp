#include "Tessarin/Script/Console.h"

#include "Tessarin/Core/Application.h"
#include "Tessarin/Core/Conversions.h"
#include "Tessarin/Core/Engine.h"
#include "Tessarin/Resources/ResourceManager.h"
#include "Tessarin/Script/BindingRegistry.h"
#include "Tessarin/Script/ScriptHost.h"
#include "Tessarin/Script/ScriptUtils.h"
#include "Tessarin/System/GameLog.h"
#include "engine2d/TARN_Impl.h"
#include "engine2d/tarnFont.h"
#include "platform/common/paths.h"
#include "platform/common/safe_file.h"

#include <windows.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <exception>
#include <fstream>
#include <limits>
#include <sstream>

namespace Tessarin {

namespace {

const char kConsoleName[] = "app_console";
const char kHistoryFile[] = "ConsoleHistory.txt";
const char kFontName[] = "SystemFont";
const unsigned kInitialHeight = 100;

std::string Trimmed(const std::string& text)
{
    size_t begin = 0;
    size_t end = text.size();
    while (begin < end && std::isspace(static_cast<unsigned char>(text[begin])))
        ++begin;
    while (end > begin && std::isspace(static_cast<unsigned char>(text[end - 1])))
        --end;
    return text.substr(begin, end - begin);
}

// One line up to its line feed; a carriage return before the feed belongs
// to the line end (files written in text mode end their lines with both).
bool ReadLine(std::istream& in, std::string& line)
{
    if (!std::getline(in, line))
        return false;
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return true;
}

}  // namespace

// ---------------------------------------------------------------- the one console

CConsole* CConsole::GetInstance()
{
    if (!s_instance) {
        // Stored before anything that may run a script: an error raised by
        // "RegisterConsoleCommands" is printed on this console instead of
        // making another one.
        CConsole* console = new CConsole(kConsoleName);
        s_instance = console;
        console->SetZOrder(1000);
        console->SetPaused(true);
        console->SetVisible(false);
        ScriptHost* host = ScriptHost::GetInstance();
        // A state opened again after the script host was closed no longer
        // knows the class: the scripts then find no "Console", and the
        // console itself still works.
        try {
            host->SetGlobal("Console", console);
        } catch (const std::exception&) {
        }
        host->CallFunction("RegisterConsoleCommands");
    }
    // The application's element tree holds the console: it updates and draws
    // it, and destroys it (writing the history) at shutdown. A console made
    // before the application existed joins the tree at a later call.
    if (!s_instance->GetParentNode())
        if (CApplication* app = CApplication::GetInstance())
            app->AddChild(s_instance);
    if (TARN_Impl* tarn = TARN_Impl::_Interface_Get())
        tarn->Input_SetKeyboardTaker(&CConsole::TakesKeyboard);
    return s_instance;
}

CConsole::CConsole(const std::string& name)
    : m_blocked(false), m_historyCursor(0), m_height(kInitialHeight)
{
    SetName(name);
    EbrelFramework::CEngine* engine = EbrelFramework::CEngine::GetInstance();
    m_historyPath = engine ? engine->GetSavePath(kHistoryFile) : std::string(kHistoryFile);
    LoadHistory();
}

CConsole::~CConsole()
{
    SaveHistory();
    if (s_instance == this)
        s_instance = nullptr;
}

void CConsole::Print(const std::string& line)
{
    m_output.push_front(line);
    if (m_output.size() > kMaxOutputLines)
        m_output.pop_back();
}

void PrintToConsole(const std::string& line)
{
    CConsole::GetInstance()->Print(line);
}

void CConsole::ShowConsole()
{
    SetVisible(true);
    Activate();
}

void CConsole::Activate()
{
    if (!IsVisible() || IsPaused()) {
        // Opening: what is queued came in this frame, whose screens have
        // had the keyboard so far; the console takes what comes after.
        if (TARN_Impl* tarn = TARN_Impl::_Interface_Get())
            while (tarn->Input_GetEvent(nullptr)) {
            }
    }
    SetPaused(false);
    m_input.clear();
}

bool CConsole::TakesKeyboard()
{
    return s_instance && s_instance->IsVisible() && !s_instance->IsPaused();
}

// ---------------------------------------------------------------- input

void CConsole::Update(float)
{
    TARN_Impl* tarn = TARN_Impl::_Interface_Get();
    if (!tarn)
        return;
    tarnInputEvent event;
    while (tarn->Input_GetEvent(&event)) {
        if (event.type != TARNINPUT_KEYDOWN)
            continue;
        if (!HandleKey(event))
            HandleChar(event.chr);
    }
}

bool CConsole::HandleKey(const tarnInputEvent& event)
{
    const bool ctrl = (event.flags & TARNINPUT_CTRL) != 0;
    switch (event.key) {
        case VK_TAB:
            Autocomplete();
            return true;
        case VK_UP:
            if (ctrl) {
                // The height is a pixel count: it stops at 0.
                const float height = float(m_height) - FontHeight();
                m_height = height > 0.0f ? unsigned(height) : 0u;
            } else if (m_historyCursor > 0) {
                --m_historyCursor;
                m_input = m_history[m_historyCursor];
            }
            return true;
        case VK_DOWN:
            if (ctrl) {
                m_height = unsigned(float(m_height) + FontHeight());
            } else {
                ++m_historyCursor;
                if (m_historyCursor >= m_history.size()) {
                    m_historyCursor = unsigned(m_history.size());
                    m_input.clear();
                } else {
                    m_input = m_history[m_historyCursor];
                }
            }
            return true;
        case 'V':
            if (!ctrl)
                return false;
            Paste();
            return true;
        case VK_OEM_3:
            // The key that shows and hides the console never types.
            return true;
        default:
            return false;
    }
}

void CConsole::Paste()
{
    TARN_Impl* tarn = TARN_Impl::_Interface_Get();
    HWND window = tarn ? tarn->System_GetStateHwnd(TARN_HWND) : nullptr;
    if (!IsClipboardFormatAvailable(CF_TEXT) || !OpenClipboard(window))
        return;
    if (HGLOBAL data = static_cast<HGLOBAL>(GetClipboardData(CF_TEXT))) {
        if (const char* text = static_cast<const char*>(GlobalLock(data))) {
            m_input += text;
            GlobalUnlock(data);
        }
    }
    CloseClipboard();
}

void CConsole::HandleChar(int chr)
{
    if (chr == 8) {
        if (!m_input.empty())
            m_input.pop_back();
        m_typed = m_input;
    } else if (chr == 13) {
        const std::string command = Trimmed(m_input);
        ProcessCommand(command);
        m_input.clear();
        m_typed.clear();
    } else if (chr >= 32 && chr <= 125) {
        m_input += char(chr);
        m_typed = m_input;
    }
}

void CConsole::Autocomplete()
{
    if (m_input.empty())
        return;
    std::vector<std::string> matches;
    for (const std::string& command : m_commands)
        if (command.compare(0, m_typed.size(), m_typed) == 0)
            matches.push_back(command);

    if (!matches.empty()) {
        const std::string word = ExplodeString(" ", m_input).front();
        // The match after the word already there (after the last, the
        // first), else the first: Tab again cycles, as typed stays.
        auto match = std::find(matches.begin(), matches.end(), word);
        if (match != matches.end())
            ++match;
        m_input = (match == matches.end() ? matches.front() : *match) + " ";
        return;
    }

    ScriptHost* host = ScriptHost::GetInstance();
    lua_State* L = host->GetState();
    if (!L)
        return;
    // A raw read: a metamethod on the globals table never runs here, outside
    // a protected call.
    luabind::object completion = luabind::rawget(luabind::globals(L), "GetAutocompletion");
    if (luabind::type(completion) == LUA_TFUNCTION) {
        const std::string typed = m_typed;
        const std::string input = m_input;
        m_input = host->CallFunctionWithResult("GetAutocompletion", this, typed, input);
    }
}

// ---------------------------------------------------------------- commands

bool CConsole::ProcessCommand(const std::string& command)
{
    if (m_blocked) {
        if (command != "y")
            return false;
        m_blocked = false;
        return true;
    }
    if (command.empty())
        return false;
    if (m_history.empty() || m_history.back() != command)
        m_history.push_back(command);
    m_historyCursor = unsigned(m_history.size());

    const std::string result =
        ScriptHost::GetInstance()->CallFunctionWithResult("ProcessConsoleCommand", this, command);
    if (!result.empty())
        Print(result);
    return true;
}

void CConsole::RegisterCommand(const std::string& name)
{
    if (std::find(m_commands.begin(), m_commands.end(), name) == m_commands.end())
        m_commands.push_back(name);
}

void CConsole::ClearHistory()
{
    m_historyCursor = 0;
    m_history.clear();
}

bool CConsole::RunFile(const std::string& path)
{
    std::ifstream in(platform::ResolvePath(path), std::ios::binary);
    if (!in) {
        Print(std::string("Error: ") + std::strerror(errno) + "\n");
        return false;
    }
    std::string line;
    while (ReadLine(in, line))
        if (!line.empty() && line[0] != ';')
            ProcessCommand(line);
    return true;
}

// ---------------------------------------------------------------- blocking a script

void CConsole::BlockExecution()
{
    // A wait inside a wait would need two answers and lose the frame
    // function of the first: the script is already stopped.
    if (m_blocked)
        return;
    lua_State* L = ScriptHost::GetInstance()->GetState();
    std::string source = "?";
    int line = -1;
    lua_Debug info;
    if (lua_getstack(L, 1, &info) && lua_getinfo(L, "Sln", &info)) {
        if (info.source)
            source = info.source;
        line = info.currentline;
    }
    Print("Script execution blocked at " + source + " line: " + ToString(line) + ". Continue?");
    m_blocked = true;
    SetVisible(true);
    Activate();

    TARN_Impl* tarn = TARN_Impl::_Interface_Get();
    if (!tarn) {
        m_blocked = false;
        return;
    }
    s_savedFrameFunc = tarn->System_GetStateFunc(TARN_FRAMEFUNC);
    tarn->System_SetStateFunc(TARN_FRAMEFUNC, &CConsole::BlockFrame);
    // The nested loop pumps the window's messages and runs BlockFrame every
    // frame; the engine's render function goes on drawing the screen. It
    // ends on the frame that took the answer and leaves that frame's input,
    // as a loop does whose callback only asked to stop, for a frame to come:
    // the answer is the console's alone, so the input goes here.
    if (tarn->System_Start())
        tarn->_ClearQueue();
    // The loop also ends without an answer (the window went, the loop could
    // not start): the frame function goes back all the same.
    if (tarn->System_GetStateFunc(TARN_FRAMEFUNC) == &CConsole::BlockFrame) {
        tarn->System_SetStateFunc(TARN_FRAMEFUNC, s_savedFrameFunc);
        s_savedFrameFunc = nullptr;
    }
    m_blocked = false;
}

bool CConsole::BlockFrame()
{
    TARN_Impl* tarn = TARN_Impl::_Interface_Get();
    CConsole* console = s_instance;
    if (console && tarn)
        console->Update(tarn->Timer_GetDelta());
    EbrelFramework::CEngine* engine = EbrelFramework::CEngine::GetInstance();
    const bool quitting = engine && engine->IsQuit();
    if (console && console->m_blocked && !quitting)
        return false;
    // Answered, or the program is ending: the script goes on, and the
    // program's own frames come back.
    if (tarn)
        tarn->System_SetStateFunc(TARN_FRAMEFUNC, s_savedFrameFunc);
    s_savedFrameFunc = nullptr;
    return true;
}

// ---------------------------------------------------------------- drawing

float CConsole::FontHeight()
{
    if (!TARN_Impl::_Interface_Get())
        return 0.0f;
    CResourceManager::FontHandle font;
    CResourceManager::GetInstance()->GetFont(font, kFontName, true, false);
    tarnFont* f = font.Get();
    return f ? f->GetHeight() : 0.0f;
}

void CConsole::Render(int)
{
    if (!TARN_Impl::_Interface_Get())
        return;
    CResourceManager::FontHandle handle;
    CResourceManager::GetInstance()->GetFont(handle, kFontName, true, false);
    tarnFont* font = handle.Get();
    const float h = font ? font->GetHeight() : 0.0f;

    // The panel ignores the element's position.
    DrawFilledBox(Box{0.0f, 0.0f, 1024.0f, float(m_height) + h});
    if (!font)
        return;

    const float scale = font->GetScale();
    const uint32_t color = font->dwCol;
    font->SetScale(0.7f);
    font->SetColor(0xFF00CC00);
    int i = 1;
    for (const std::string& line : m_output) {
        font->printf(m_x + 10.0f, m_y + float(m_height) - h * 0.7f * float(i), TARNTEXT_LEFT, "%s",
                     line.c_str());
        ++i;
    }
    font->SetColor(0xFFFFFFFF);
    font->SetScale(0.9f);
    font->printf(m_x + 10.0f, m_y + float(m_height), TARNTEXT_LEFT, "> %s_", m_input.c_str());
    font->SetScale(scale);
    font->SetColor(color);
}

// ---------------------------------------------------------------- history file

void CConsole::ReadHistory(std::istream& in, unsigned& cursor, std::vector<std::string>& history)
{
    cursor = 0;
    history.clear();
    // An unsigned decimal number after optional white space, as the file's
    // writer puts it; a sign or too many digits still read as a number, and
    // the cursor is brought within the entries below.
    int c = in.get();
    while (c != EOF && std::isspace(c))
        c = in.get();
    bool negative = false;
    if (c == '+' || c == '-') {
        negative = c == '-';
        c = in.get();
    }
    if (c == EOF || !std::isdigit(c))
        return;
    unsigned long long value = 0;
    for (; c != EOF && std::isdigit(c); c = in.get())
        value = std::min<unsigned long long>(value * 10 + unsigned(c - '0'),
                                             std::numeric_limits<unsigned>::max());
    // The one character after the number ends its line: a line feed, or a
    // carriage return and line feed.
    if (c == '\r' && in.peek() == '\n')
        in.get();

    std::string line;
    while (ReadLine(in, line))
        history.push_back(line);
    cursor = negative ? unsigned(history.size())
                      : unsigned(std::min<unsigned long long>(value, history.size()));
}

void CConsole::LoadHistory()
{
    // Read without waiting: a named pipe in the file's place reads as none.
    std::string bytes;
    if (platform::ReadRegularFile(platform::ResolvePath(m_historyPath), bytes) != 0)
        return;
    std::istringstream in(bytes);
    ReadHistory(in, m_historyCursor, m_history);
}

void CConsole::SaveHistory() const
{
    // Text-file line ends, as the program's other text files have.
    std::string text = std::to_string(m_historyCursor) + "\r\n";
    for (const std::string& entry : m_history)
        text += entry + "\r\n";
    // Written whole through a temporary file, which never waits: a named
    // pipe in the file's place is replaced, as it is read as no history.
    // One that cannot be written (a full disk, a link to what is no file)
    // is said in the game log.
    const int error = platform::ReplaceFileContents(platform::ResolvePath(m_historyPath), text);
    if (error != 0)
        GameLog::GetInstance()->Warning("The console history \"" +
                                        GameLog::Escape(platform::ToPosixPath(m_historyPath)) +
                                        "\" cannot be written (" + std::strerror(error) +
                                        "): the lines typed this session are not kept.");
}

}  // namespace Tessarin

// ---------------------------------------------------------------- script binding

using Tessarin::CConsole;

namespace {

bool ConsoleIsVisible(const CConsole& console)
{
    return console.IsVisible();
}

}  // namespace

// No constructor: scripts reach the one console through the global
// "Console", which holds it as a plain pointer; the element tree owns it.
bool RegisterConsoleBindings()
{
    luabind::module(ScriptHost::GetInstance()->GetState())[
        luabind::class_<CConsole>("Console")
            .def("Log", &CConsole::Log)
            .def("BlockExecution", &CConsole::BlockExecution)
            .def("RegisterCommand", &CConsole::RegisterCommand)
            .def("RunFile", &CConsole::RunFile)
            .def("ClearHistory", &CConsole::ClearHistory)
            .def("IsVisible", &ConsoleIsVisible)
            .def("SetHeight", &CConsole::SetHeight)
    ];
    return true;
}

static const bool s_consoleBindingsRegistered = RegisterBinding(BindingOrder::Console, &RegisterConsoleBindings);
