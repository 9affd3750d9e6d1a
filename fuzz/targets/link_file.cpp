// Link files: the application opens the web address on a file's first line.
// Only an http or https address without blanks or control characters may
// reach the browser, as one argument and never through a shell.
#include <cctype>

#include "Tessarin/Core/Application.h"
#include "headless.h"
#include "support/FuzzSupport.h"

namespace {

bool StartsWithNoCase(const std::string& text, const char* prefix) {
    for (size_t i = 0; prefix[i]; ++i)
        if (i >= text.size() || std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::QuietGameLog();
    static Tessarin::CApplication app;
    platform::headless::Reset();
    const std::string path = fuzz::WriteScratch("link.txt", data, size);
    app.OpenUrlFromFile(path);

    const auto& launches = platform::headless::Launches();
    if (launches.empty()) return 0;
    if (launches.size() != 1) fuzz::Fail("one link file opened more than one address");
    const std::vector<std::string>& argv = launches[0].argv;
    if (argv.size() != 2 || argv[0] != "xdg-open") fuzz::Fail("a link was opened other than as one browser argument");
    const std::string& link = argv[1];
    if (!StartsWithNoCase(link, "http://") && !StartsWithNoCase(link, "https://"))
        fuzz::Fail("a link that is not http or https was opened");
    for (unsigned char c : link)
        if (c <= 0x20 || c == 0x7F) fuzz::Fail("a link with a blank or a control character was opened");
    // The first line only: nothing after the first line feed.
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const std::string first = bytes.substr(0, bytes.find('\n'));
    if (first.find("://") == std::string::npos) fuzz::Fail("an address not on the first line was opened");
    return 0;
}
