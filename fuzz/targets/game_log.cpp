// An existing game log ("Log.html") taken over at a start, as the game does:
// the header is written again around what is kept of the earlier starts,
// then rows are added. The file must stay a complete log holding the rows,
// and a row must survive the next start.
#include "Tessarin/System/GameLog.h"
#include "support/FuzzSupport.h"

namespace {

void CheckComplete(const std::string& text, const std::string& row, const char* when) {
    const std::string footer = GameLog::kFooter;
    if (text.compare(0, 6, "<html>") != 0 || text.size() < footer.size() ||
        text.compare(text.size() - footer.size(), footer.size(), footer) != 0)
        fuzz::Fail(std::string("the log is not complete ") + when);
    if (text.find(row) == std::string::npos) fuzz::Fail(std::string("the log lost its row ") + when);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::QuietGameLog();
    GameLog* log = GameLog::GetInstance();
    fuzz::WriteScratch("Log.html", data, size);
    log->WriteHeader();
    log->Info("first row");
    log->Warning("<b>second</b> row");
    CheckComplete(fuzz::ReadWhole(log->GetPath()), "first row", "after a row");
    log->WriteHeader();
    CheckComplete(fuzz::ReadWhole(log->GetPath()), "<b>second</b> row", "after the next start");
    return 0;
}
