/*
 * Keeps the localised texts in one of two stores: a map filled from a CSV file, or an engine
 * string table when the file is anything else. Load clears both stores and picks one by the
 * lower-cased extension. SetString, HasString and GetString use the string table when one is set
 * and the map otherwise.
 */
#include "Tessarin/Resources/Localization.h"

#include "Tessarin/Resources/CSVData.h"
#include "Tessarin/Script/ScriptUtils.h"
#include "Tessarin/System/GameLog.h"
#include "engine2d/tarnStringTable.h"

#include <locale>

namespace Tessarin {

namespace {

struct BuiltInText {
    const char* key;
    const char* text;
};

const BuiltInText kBuiltInTexts[] = {
    {"NO_SOUND_CARD", "Sound card not detected. The game will continue without audio."},
    {"WARNING", "Warning!"},
    {"FORCING_FULLSCREEN",
     "Your screen resolution is not supported for windowed game mode.\n"
     "Game will be automatically switched to full screen."},
    {"CANNOT_SWITCH_WINDOWED",
     "The game cannot be switched to windowed mode\n"
     "because your screen resolution is not supported."},
};

}  // namespace

const char* const CLocalization::kMissingPrefix = "$ NO STRING $";

CLocalization* CLocalization::GetInstance()
{
    static CLocalization instance;
    return &instance;
}

CLocalization::CLocalization() {}

CLocalization::~CLocalization() {}

void CLocalization::Load(const std::string& path)
{
    m_map.clear();
    // Dropping the old table matters for a CSV load: while a table is set, SetString writes into
    // it instead of the map.
    m_stringTable.reset();

    std::string extension = ExtractFileExtention(path);
    const std::locale locale;
    for (char& c : extension)
        c = std::tolower(c, locale);

    if (extension == "csv")
        LoadCSV(path);
    else
        m_stringTable = std::make_shared<tarnStringTable>(path.c_str());

    // The built-ins are added after the file, so a text the file gives for one of these keys is
    // kept.
    for (const BuiltInText& builtIn : kBuiltInTexts) {
        if (!HasString(builtIn.key))
            SetString(builtIn.key, builtIn.text);
    }
}

bool CLocalization::LoadCSV(const std::string& path)
{
    CCSVData csv;
    const bool loaded = csv.Load(path);
    if (!loaded)
        GameLog::GetInstance()->Error("Localization: the text file " + GameLog::Escape(path) + " cannot be read.");
    // A file that cannot be read is logged but still looped over: it gives no rows, so nothing is
    // added.
    for (unsigned row = 0; row < csv.GetRowCount(); ++row) {
        const std::string key = csv.GetCell(row, 0);
        if (key.empty() || key[0] == '#')
            continue;
        SetString(key, csv.GetCell(row, 1));
    }
    return loaded;
}

bool CLocalization::SetString(const std::string& key, const std::string& text)
{
    if (m_stringTable)
        m_stringTable->SetString(key.c_str(), text.c_str());
    else
        m_map[key] = text;
    return true;
}

bool CLocalization::HasString(const std::string& key) const
{
    if (m_stringTable)
        return m_stringTable->GetString(key.c_str()) != nullptr;
    return m_map.count(key) != 0;
}

std::string CLocalization::GetString(const std::string& key) const
{
    if (m_stringTable) {
        if (const char* text = m_stringTable->GetString(key.c_str()))
            return text;
    } else {
        auto found = m_map.find(key);
        if (found != m_map.end())
            return found->second;
    }
    // No separator goes between the prefix and the key: a missing key WARNING reads as "$ NO
    // STRING $WARNING".
    return kMissingPrefix + key;
}

}  // namespace Tessarin
