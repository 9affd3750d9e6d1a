// Saved game state files: read as the saving code's XML document and as a
// player's game state. What reads must survive being saved and read again
// unchanged: the same tree, the same states, and the same text when saved a
// second time.
#include "Tessarin/Saving/GameState.h"
#include "Tessarin/Saving/XMLDocument.h"
#include "support/FuzzSupport.h"

using Tessarin::CGameState;
using Tessarin::XMLDocument;

namespace {

std::string Text(const CGameState& state) {
    auto root = std::make_shared<XMLDocument::XMLElement>("GameState");
    state.WriteToElement(root);
    return root->GetString("");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Engine();
    const std::string path = fuzz::WriteScratch("state.xml", data, size);
    const std::string saved = fuzz::ScratchFolder() + "/saved.xml";
    const std::string savedAgain = fuzz::ScratchFolder() + "/saved_again.xml";

    XMLDocument doc("");
    if (doc.Load(path)) {
        const std::string tree = doc.GetRoot()->GetString("");
        if (!doc.Save(saved)) fuzz::Fail("a document that reads cannot be saved");
        XMLDocument again("");
        if (!again.Load(saved))
            fuzz::Fail("a saved document does not read back, error " + std::to_string(again.GetErrorId()));
        if (again.GetRoot()->GetString("") != tree)
            fuzz::Fail("a saved document reads back changed:\n" + tree + "\n----\n" + again.GetRoot()->GetString(""));
        if (!again.Save(savedAgain) || fuzz::ReadWhole(savedAgain) != fuzz::ReadWhole(saved))
            fuzz::Fail("a document saved twice gives two texts");
    }

    CGameState state(path, false);
    if (!state.Save(saved)) fuzz::Fail("a game state cannot be saved");
    CGameState reread(saved, false);
    if (Text(reread) != Text(state))
        fuzz::Fail("a saved game state reads back changed:\n" + Text(state) + "\n----\n" + Text(reread));
    return 0;
}
