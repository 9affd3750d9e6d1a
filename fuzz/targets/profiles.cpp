// The profile list and a player's state file, read by the game manager as
// the game starts. The input is the list, a zero byte, and the state file
// that every player the list names gets. Whatever loads must come back the
// same once saved: the same players in the same order, the same current
// player, a clean load result, and the same files when saved again. Bad
// input never crashes and never writes outside the save folder.
#include "src/Base/GameManager/GameManager.h"

#include "Tessarin/Core/Engine.h"
#include "Tessarin/Saving/XMLDocument.h"
#include "support/FuzzSupport.h"

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The engine object, only for its save folder.
class SaveFolderEngine : public EbrelFramework::CEngine {
public:
    explicit SaveFolderEngine(const std::string& folder) { m_saveFolder = folder; }
};

struct Loaded {
    std::vector<std::string> names;
    std::string current;
    std::string result;
};

Loaded Load(CGameManager& manager)
{
    manager.SetUsersFile("data\\users.xml");
    manager.LoadPlayers();
    Loaded loaded;
    for (const Tessarin::SPlayer* player : manager.GetPlayers())
        loaded.names.push_back(player->name);
    if (manager.GetCurrPlayer())
        loaded.current = manager.GetCurrPlayer()->name;
    loaded.result = manager.last_players_load_result_;
    return loaded;
}

// Every file of the save folder's "data" folder by name, with its bytes.
std::vector<std::pair<std::string, std::string>> Files(const fs::path& folder)
{
    std::vector<std::pair<std::string, std::string>> files;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        files.emplace_back(it->path().filename().string(), fuzz::ReadWhole(it->path().string()));
    std::sort(files.begin(), files.end());
    return files;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::Engine();
    fuzz::QuietGameLog();
    const fs::path save = fs::path(fuzz::ScratchFolder()) / "save";
    static SaveFolderEngine* engine = new SaveFolderEngine(save.string() + "/");
    (void)engine;
    fs::remove_all(save);
    fs::create_directories(save / "data");

    const std::string input(reinterpret_cast<const char*>(data), size);
    const size_t split = input.find('\0');
    const std::string list = input.substr(0, split);
    const std::string state = split == std::string::npos ? std::string() : input.substr(split + 1);
    fuzz::WriteScratch("save/data/users.xml", list);

    // The state file under the names the list gives that can be file names.
    Tessarin::XMLDocument parsed("");
    const std::string listPath = (save / "data" / "users.xml").string();
    if (parsed.Load(listPath)) {
        int written = 0;
        for (const auto& profiles : parsed.GetRoot()->Elements()) {
            for (const auto& player : profiles->Elements()) {
                const auto name = player->FindAttribute("Name");
                if (name && written < 8 && CGameManager::IsValidPlayerName(name->value)) {
                    fuzz::WriteScratch("save/data/" + name->value + "_state.xml", state);
                    ++written;
                }
            }
        }
    }

    std::vector<std::pair<std::string, std::string>> saved;
    Loaded first;
    {
        CGameManager manager;
        first = Load(manager);
        if (!manager.SavePlayers())
            fuzz::Fail("the players that loaded cannot be saved");
        saved = Files(save / "data");
    }
    CGameManager manager;
    const Loaded second = Load(manager);
    if (!second.result.empty())
        fuzz::Fail("saved players load as \"" + second.result + "\"");
    if (second.names != first.names)
        fuzz::Fail("saved players load back as another list");
    if (second.current != first.current)
        fuzz::Fail("the current player \"" + first.current + "\" loads back as \"" + second.current + "\"");
    if (!manager.SavePlayers())
        fuzz::Fail("the players that loaded back cannot be saved");
    if (Files(save / "data") != saved)
        fuzz::Fail("players saved twice give other files");
    return 0;
}
