// Ini values, the log file, resource paths, loading through ZIP packs and the
// disk, and file enumeration, on temporary folders.
#include <algorithm>
#include <clocale>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <minizip/zip.h>
#include <zlib.h>

#include "engine2d/interface/engine_fixture.h"
#include "engine2d/tarnFailure.h"
#include "paths.h"

namespace fs = std::filesystem;

// Under AddressSanitizer this program refuses any single allocation above
// 256 MB and stops there, so a loader that allocates what a hostile file
// declares fails its test instead of quietly taking the memory.
extern "C" const char* __asan_default_options() { return "max_allocation_size_mb=256"; }

namespace {

std::string ReadFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void WriteFile(const fs::path& p, const std::string& text) {
    fs::create_directories(p.parent_path());
    std::ofstream out(p, std::ios::binary);
    out << text;
}

struct Entry {
    std::string name;
    std::string data;
    bool stored;  // no compression, so tests can find the bytes in the file
};

// Traditional PKWARE encryption, for writing password packs. (The packaged
// minizip writer's own encryption is not usable on 64-bit builds.)
class ZipEncrypter {
public:
    explicit ZipEncrypter(const char* password) : crc_(get_crc_table()) {
        keys_[0] = 305419896u;
        keys_[1] = 591751049u;
        keys_[2] = 878082192u;
        for (const char* p = password; *p; p++) Update(uint8_t(*p));
    }
    uint8_t Encode(uint8_t c) {
        uint32_t t = (keys_[2] & 0xFFFF) | 2;
        uint8_t out = c ^ uint8_t(((t * (t ^ 1)) >> 8) & 0xFF);
        Update(c);
        return out;
    }

private:
    void Update(uint8_t c) {
        keys_[0] = uint32_t(crc_[(keys_[0] ^ c) & 0xFF]) ^ (keys_[0] >> 8);
        keys_[1] = (keys_[1] + (keys_[0] & 0xFF)) * 134775813u + 1;
        keys_[2] = uint32_t(crc_[(keys_[2] ^ (keys_[1] >> 24)) & 0xFF]) ^ (keys_[2] >> 8);
    }
    const z_crc_t* crc_;
    uint32_t keys_[3];
};

std::string RawDeflate(const std::string& data) {
    z_stream zs;
    std::memset(&zs, 0, sizeof(zs));
    deflateInit2(&zs, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    std::string out(deflateBound(&zs, uLong(data.size())), '\0');
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    zs.avail_in = uInt(data.size());
    zs.next_out = reinterpret_cast<Bytef*>(&out[0]);
    zs.avail_out = uInt(out.size());
    deflate(&zs, Z_FINISH);
    out.resize(zs.total_out);
    deflateEnd(&zs);
    return out;
}

// Writes a ZIP archive with minizip; with a password the entries are
// encrypted here and handed to minizip raw.
void WriteZip(const fs::path& p, const std::vector<Entry>& entries, const char* password = nullptr) {
    zipFile zf = zipOpen(p.c_str(), APPEND_STATUS_CREATE);
    ASSERT_NE(zf, nullptr);
    for (const Entry& e : entries) {
        zip_fileinfo zi;
        std::memset(&zi, 0, sizeof(zi));
        uLong crc = crc32(0L, reinterpret_cast<const Bytef*>(e.data.data()), uInt(e.data.size()));
        int method = e.stored ? 0 : Z_DEFLATED;
        if (!password) {
            ASSERT_EQ(zipOpenNewFileInZip(zf, e.name.c_str(), &zi, nullptr, 0, nullptr, 0, nullptr, method,
                                          e.stored ? 0 : Z_DEFAULT_COMPRESSION),
                      ZIP_OK);
            ASSERT_EQ(zipWriteInFileInZip(zf, e.data.data(), unsigned(e.data.size())), ZIP_OK);
            ASSERT_EQ(zipCloseFileInZip(zf), ZIP_OK);
            continue;
        }
        std::string body = e.stored ? e.data : RawDeflate(e.data);
        std::string sealed = "0123456789A";
        sealed += char(crc >> 24);  // the password check byte
        sealed += body;
        ZipEncrypter enc(password);
        for (char& c : sealed) c = char(enc.Encode(uint8_t(c)));
        ASSERT_EQ(zipOpenNewFileInZip4(zf, e.name.c_str(), &zi, nullptr, 0, nullptr, 0, nullptr, method,
                                       Z_DEFAULT_COMPRESSION, 1, -MAX_WBITS, DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY,
                                       nullptr, 0, 0, 1 /* encrypted */),
                  ZIP_OK);
        ASSERT_EQ(zipWriteInFileInZip(zf, sealed.data(), unsigned(sealed.size())), ZIP_OK);
        ASSERT_EQ(zipCloseFileInZipRaw(zf, uLong(e.data.size()), crc), ZIP_OK);
    }
    ASSERT_EQ(zipClose(zf, nullptr), ZIP_OK);
}

class FilesTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        dir = fs::temp_directory_path() /
              ("tarn_files_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override {
        EngineTest::TearDown();
        fs::remove_all(dir);
    }

    std::string Path(const std::string& rel) const { return (dir / rel).string(); }

    std::string Load(const std::string& name, bool* ok = nullptr) {
        uint32_t size = 0xDEAD;
        void* data = engine->Resource_Load(name.c_str(), &size);
        if (ok) *ok = data != nullptr;
        if (!data) {
            EXPECT_EQ(size, 0xDEADu) << "the size is left alone on failure";
            return "<fail>";
        }
        std::string text(static_cast<char*>(data), size);
        engine->Resource_Free(data);
        return text;
    }

    fs::path dir;
};

}  // namespace

TEST_F(FilesTest, MakePathJoinsTheProgramFolderAndUsesBackslashes) {
    std::string folder = engine->Resource_MakePath(nullptr);
    ASSERT_FALSE(folder.empty());
    EXPECT_EQ(folder.back(), '\\');
    EXPECT_EQ(folder.find('/'), std::string::npos);

    struct Case {
        const char* name;
        std::string want;
    } cases[] = {
        {"data/Scripts/x.lua", folder + "data\\Scripts\\x.lua"},
        {"C:/x", "C:\\x"},
        {"/abs/y.txt", "\\abs\\y.txt"},
        {"\\abs\\z", "\\abs\\z"},
    };
    for (const Case& c : cases) EXPECT_EQ(engine->Resource_MakePath(c.name), c.want) << c.name;

    // A long name fits whole (Linux paths run to 4,096 bytes); one past that
    // is refused with a log row naming it rather than cut to another name.
    static std::vector<std::string> rows;
    rows.clear();
    tarnSetFailureFunc([](const char* text) { rows.push_back(text); });
    const std::string longName(300, 'a');
    EXPECT_EQ(engine->Resource_MakePath(longName.c_str()), folder + longName);
    EXPECT_TRUE(rows.empty());
    const std::string tooLong = "\\" + std::string(4095, 'a');
    EXPECT_STREQ(engine->Resource_MakePath(tooLong.c_str()), "");
    tarnSetFailureFunc(nullptr);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0], "Path too long (4096 characters, at most 4095): " + tooLong);
}

TEST_F(FilesTest, IniValuesReadAndWrite) {
    // Without an ini file: defaults, and nothing is written.
    EXPECT_EQ(engine->Ini_GetInt("SYSTEM", "Windowed", 7), 7);
    EXPECT_FLOAT_EQ(engine->Ini_GetFloat("SYSTEM", "SoundVolume", 0.5f), 0.5f);
    EXPECT_STREQ(engine->Ini_GetString("SYSTEM", "Name", "fallback"), "fallback");
    engine->Ini_SetInt("SYSTEM", "Windowed", 1);

    WriteFile(dir / "app.ini",
              "; settings\r\n[SYSTEM]\r\nWindowed=0\r\nWord=abc\r\nEmpty=\r\nLead=12px\r\n"
              "Volume=0.25\r\n\r\n[OTHER]\r\nKeep=me\r\n");
    engine->System_SetStateString(TARN_INIFILE, Path("app.ini").c_str());
    ASSERT_NE(engine->System_GetStateString(TARN_INIFILE), nullptr);

    struct IntCase {
        const char* key;
        int def;
        int want;
    } ints[] = {
        {"Windowed", 5, 0},  // present
        {"Word", 5, 0},      // not a number: 0, not the default
        {"Empty", 5, 5},     // empty: the default
        {"Lead", 5, 12},     // the leading number
        {"Missing", 5, 5},
    };
    for (const IntCase& c : ints) EXPECT_EQ(engine->Ini_GetInt("SYSTEM", c.key, c.def), c.want) << c.key;
    EXPECT_FLOAT_EQ(engine->Ini_GetFloat("SYSTEM", "Volume", 1.0f), 0.25f);
    EXPECT_FLOAT_EQ(engine->Ini_GetFloat("SYSTEM", "Empty", 0.8f), 0.8f);
    EXPECT_STREQ(engine->Ini_GetString("OTHER", "Keep", "x"), "me");
    EXPECT_STREQ(engine->Ini_GetString("OTHER", "Nope", "x"), "x");

    engine->Ini_SetInt("SYSTEM", "Windowed", 1);
    engine->Ini_SetFloat("SYSTEM", "Volume", 0.8f);
    engine->Ini_SetString("NEW", "Player", "Anna");
    EXPECT_EQ(engine->Ini_GetInt("SYSTEM", "Windowed", 0), 1);
    EXPECT_STREQ(engine->Ini_GetString("SYSTEM", "Volume", ""), "0.800000");
    EXPECT_STREQ(engine->Ini_GetString("NEW", "Player", ""), "Anna");

    // Updated in place: the other lines stay.
    std::string text = ReadFile(dir / "app.ini");
    for (const char* line : {"; settings", "Word=abc", "Lead=12px", "Keep=me", "Windowed=1", "Volume=0.800000"})
        EXPECT_NE(text.find(line), std::string::npos) << line << " in\n" << text;
    EXPECT_EQ(text.find("Windowed=0"), std::string::npos);

    // A settings file in a folder whose path is longer than Windows' 260
    // characters, and a value longer than 256 (a long path), read whole.
    const fs::path deep = dir / std::string(150, 'd') / std::string(150, 'e');
    fs::create_directories(deep);
    const std::string ini = (deep / "deep.ini").string();
    const std::string longValue = "\\" + std::string(600, 'v') + "\\save";
    engine->System_SetStateString(TARN_INIFILE, ini.c_str());
    ASSERT_NE(engine->System_GetStateString(TARN_INIFILE), nullptr);
    engine->Ini_SetString("PATHS", "Save", longValue.c_str());
    EXPECT_EQ(engine->Ini_GetString("PATHS", "Save", ""), longValue);
    EXPECT_NE(ReadFile(ini).find("Save=" + longValue), std::string::npos);
}

// A locale whose decimal separator is a comma, built for the test from a
// one-category definition (no such locale need be installed). Empty when it
// cannot be built.
std::string CommaDecimalLocale(const fs::path& folder) {
    WriteFile(folder / "comma.def", "LC_NUMERIC\ndecimal_point \",\"\nthousands_sep \".\"\ngrouping 3;3\n"
                                    "END LC_NUMERIC\n");
    const std::string command = "localedef -c -i '" + (folder / "comma.def").string() + "' '" +
                                (folder / "xx_COMMA").string() + "' >/dev/null 2>&1";
    (void)std::system(command.c_str());
    setenv("LOCPATH", folder.string().c_str(), 1);
    const char* set = std::setlocale(LC_NUMERIC, "xx_COMMA");
    unsetenv("LOCPATH");
    return set ? set : "";
}

TEST_F(FilesTest, IniFloatsAreWrittenAndReadInTheCLocale) {
    WriteFile(dir / "app.ini", "[SYSTEM]\r\nVolume=0.75\r\n");
    engine->System_SetStateString(TARN_INIFILE, Path("app.ini").c_str());
    ASSERT_FALSE(CommaDecimalLocale(dir / "locale").empty()) << "localedef could not build a test locale";
    char probe[16];
    std::snprintf(probe, sizeof(probe), "%.1f", 0.5);
    const std::string inLocale = probe;
    const float read = engine->Ini_GetFloat("SYSTEM", "Volume", 1.0f);
    engine->Ini_SetFloat("SYSTEM", "Music", 0.8f);
    const float back = engine->Ini_GetFloat("SYSTEM", "Music", 1.0f);
    std::setlocale(LC_NUMERIC, "C");
    ASSERT_EQ(inLocale, "0,5") << "the process did run with a comma as its decimal separator";
    EXPECT_FLOAT_EQ(read, 0.75f);
    EXPECT_FLOAT_EQ(back, 0.8f);
    EXPECT_NE(ReadFile(dir / "app.ini").find("Music=0.800000\r\n"), std::string::npos);
}

TEST_F(FilesTest, LogFileIsEmptiedWhenSetAndTakesOneLinePerCall) {
    WriteFile(dir / "app.log", "old contents\r\n");
    engine->System_SetStateString(TARN_LOGFILE, Path("app.log").c_str());
    EXPECT_EQ(ReadFile(dir / "app.log"), "");
    engine->System_Log("value %d", 42);
    engine->System_Log("ends in a line feed\n");
    EXPECT_EQ(ReadFile(dir / "app.log"), "value 42\r\nends in a line feed\r\n\r\n");

    // A folder that cannot be written leaves logging off.
    engine->System_SetStateString(TARN_LOGFILE, Path("no/such/folder/app.log").c_str());
    EXPECT_EQ(engine->System_GetStateString(TARN_LOGFILE), nullptr);
    engine->System_Log("nowhere");
}

TEST_F(FilesTest, LoadFromDiskAndItsFailures) {
    WriteFile(dir / "Data" / "note.txt", "hello");
    EXPECT_EQ(Load(Path("Data/note.txt")), "hello");
    // The data names were written for a file system that ignores case.
    EXPECT_EQ(Load(Path("data\\NOTE.TXT")), "hello");
    WriteFile(dir / "empty.bin", "");
    EXPECT_EQ(Load(Path("empty.bin")), "");

    std::string missing = Path("missing.png");
    EXPECT_EQ(Load(missing), "<fail>");
    EXPECT_EQ(engine->System_GetErrorMessage(), "Can't load resource: " + missing);
    // A folder is not a file.
    EXPECT_EQ(Load(Path("Data")), "<fail>");
}

TEST_F(FilesTest, PacksAreSearchedNewestFirstIgnoringCaseAndSlashStyle) {
    WriteZip(dir / "one.zip", {{"Data/Fonts/A.fnt", "font from one", false},
                               {"DATA\\SUB\\X.TXT", "x from one", false},
                               {"shared.txt", "shared from one", true}});
    WriteZip(dir / "two.zip", {{"shared.txt", "shared from two", false}});

    ASSERT_TRUE(engine->Resource_AttachPack(Path("one.zip").c_str()));
    EXPECT_FALSE(engine->Resource_AttachPack(Path("one.zip").c_str())) << "already attached";
    ASSERT_TRUE(engine->Resource_AttachPack(Path("two.zip").c_str()));

    EXPECT_EQ(Load("data\\fonts\\a.FNT"), "font from one");
    EXPECT_EQ(Load("Data/Sub/x.txt"), "x from one");
    EXPECT_EQ(Load("shared.txt"), "shared from two");

    // An absolute name never looks into packs.
    WriteFile(dir / "shared.txt", "shared from disk");
    EXPECT_EQ(Load(Path("shared.txt")), "shared from disk");

    engine->Resource_RemovePack(Path("TWO.ZIP").c_str());
    EXPECT_EQ(Load("shared.txt"), "shared from one");
    engine->Resource_RemoveAllPacks();
    EXPECT_EQ(Load("shared.txt"), "<fail>");

    // Not an archive, or not there.
    WriteFile(dir / "fake.zip", "PK but not really");
    EXPECT_FALSE(engine->Resource_AttachPack(Path("fake.zip").c_str()));
    EXPECT_FALSE(engine->Resource_AttachPack(Path("none.zip").c_str()));
}

// A pack bigger than the reader's read-ahead: directory records and local
// headers straddle its edges, and entries larger than it are read past it.
TEST_F(FilesTest, LargePacksReadEveryEntryWhole) {
    std::vector<Entry> entries;
    uint32_t seed = 12345;
    auto next = [&seed] { return seed = seed * 1103515245u + 12345u; };
    for (int i = 0; i < 400; i++) {
        size_t size = (i % 50 == 7) ? 150000 + i : (next() >> 8) % 3000;
        std::string data(size, '\0');
        for (char& c : data) c = char(next() >> 24);  // incompressible
        if (i % 3 == 0) data.replace(0, std::min<size_t>(size, 500), std::min<size_t>(size, 500), 'a');
        entries.push_back({"Dir" + std::to_string(i % 7) + "/entry_" + std::to_string(i) + ".bin", data, i % 2 == 0});
    }
    WriteZip(dir / "big.zip", entries);
    ASSERT_GT(fs::file_size(dir / "big.zip"), 3u * 64 * 1024);
    ASSERT_TRUE(engine->Resource_AttachPack(Path("big.zip").c_str()));
    // Last, first, and a spread in between, so lookups walk the directory
    // from its start each time and reads jump back and forth.
    for (int i : {399, 0, 57, 7, 398, 200, 107, 1, 257}) {
        SCOPED_TRACE(entries[i].name);
        std::string got = Load(entries[i].name);
        EXPECT_EQ(got.size(), entries[i].data.size());
        EXPECT_TRUE(got == entries[i].data);
    }
    EXPECT_EQ(Load("Dir0/entry_400.bin"), "<fail>");
}

TEST_F(FilesTest, PasswordPacks) {
    const std::string long_text(5000, 'w');
    WriteZip(dir / "locked.zip",
             {{"secret.txt", "the treasure", false}, {"plain.bin", "stored bytes", true},
              {"long.txt", long_text, false}},
             "opensesame");

    ASSERT_TRUE(engine->Resource_AttachPack(Path("locked.zip").c_str(), "opensesame"));
    EXPECT_EQ(Load("secret.txt"), "the treasure");
    EXPECT_EQ(Load("plain.bin"), "stored bytes");
    EXPECT_EQ(Load("long.txt"), long_text);
    engine->Resource_RemoveAllPacks();

    // Without a password an encrypted entry cannot be read.
    ASSERT_TRUE(engine->Resource_AttachPack(Path("locked.zip").c_str()));
    EXPECT_EQ(Load("secret.txt"), "<fail>");
    engine->Resource_RemoveAllPacks();

    // The wrong password fails, and the disk is not tried for the entry.
    fs::path onDisk = fs::path(platform::ToPosixPath(engine->Resource_MakePath(nullptr))) / "secret.txt";
    WriteFile(onDisk, "from disk");
    ASSERT_TRUE(engine->Resource_AttachPack(Path("locked.zip").c_str(), "wrong"));
    EXPECT_EQ(Load("secret.txt"), "<fail>");
    EXPECT_STREQ(engine->System_GetErrorMessage(), "Can't load resource: secret.txt");
    engine->Resource_RemoveAllPacks();
    EXPECT_EQ(Load("secret.txt"), "from disk");
    fs::remove(onDisk);

    // A pack written by another ZIP tool (entries with data descriptors, one
    // stored, one deflated) reads the same way.
    engine->Resource_RemoveAllPacks();
    ASSERT_TRUE(engine->Resource_AttachPack(VEILMARK_FIXTURES "/engine2d/password_pack.zip", "pw"));
    EXPECT_EQ(Load("A.TXT"), "hello from zip");
    std::string note;
    for (int i = 0; i < 200; i++) note += "note line\n";
    EXPECT_EQ(Load("data\\text\\note.txt"), note);

    std::string longPassword(64, 'p');
    EXPECT_FALSE(engine->Resource_AttachPack(Path("locked.zip").c_str(), longPassword.c_str()));
}

TEST_F(FilesTest, DamagedPackEntriesFailInsteadOfReturningPartData) {
    const std::string body = "0123456789abcdef0123456789abcdef";
    struct Case {
        const char* what;
        void (*damage)(std::string& zip, const std::string& body);
    } cases[] = {
        {"a changed byte fails the CRC check at close",
         [](std::string& zip, const std::string& b) { zip[zip.find(b) + 5] ^= 0x20; }},
        {"an entry shorter than its stated size",
         [](std::string& zip, const std::string&) {
             // The central directory's uncompressed size (offset 24) grows by 10.
             size_t cd = zip.find(std::string("PK\x01\x02", 4));
             ASSERT_NE(cd, std::string::npos);
             uint32_t size;
             std::memcpy(&size, &zip[cd + 24], 4);
             size += 10;
             std::memcpy(&zip[cd + 24], &size, 4);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteZip(dir / "pack.zip", {{"entry.bin", body, true}});
        std::string zip = ReadFile(dir / "pack.zip");
        c.damage(zip, body);
        WriteFile(dir / "pack.zip", zip);
        ASSERT_TRUE(engine->Resource_AttachPack(Path("pack.zip").c_str()));
        EXPECT_EQ(Load("entry.bin"), "<fail>");
        engine->Resource_RemoveAllPacks();
    }
}

TEST_F(FilesTest, PackEntriesDeclaringMoreThanThePackHoldsAreRefusedUnread) {
    // Little packs whose one entry declares sizes no file of that size can
    // hold: each load fails with the usual message, without allocating them.
    const std::string body(64, 'z');
    struct Case {
        const char* what;
        bool stored;
        const char* password;
        int field;       // 0 the compressed size, 4 the uncompressed size
        uint32_t value;  // what the entry declares there
    } cases[] = {
        {"deflated, 2 GB uncompressed", false, nullptr, 4, 0x7FFF0000u},
        {"stored, more uncompressed than stored", true, nullptr, 4, 65},
        {"encrypted, 2 GB compressed", false, "pw", 0, 0x7FFF0000u},
        {"encrypted, 2 GB uncompressed", true, "pw", 4, 0x7FFF0000u},
        {"compressed size past the end of the pack", true, nullptr, 0, 100000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteZip(dir / "pack.zip", {{"entry.bin", body, c.stored}}, c.password);
        std::string zip = ReadFile(dir / "pack.zip");
        // The same in the entry's local header and in the central directory.
        size_t local = zip.find(std::string("PK\x03\x04", 4));
        size_t cd = zip.find(std::string("PK\x01\x02", 4));
        ASSERT_NE(local, std::string::npos);
        ASSERT_NE(cd, std::string::npos);
        for (size_t at : {local + 18 + c.field, cd + 20 + c.field})
            for (int i = 0; i < 4; i++) zip[at + i] = char((c.value >> (8 * i)) & 0xFF);
        WriteFile(dir / "pack.zip", zip);
        ASSERT_TRUE(engine->Resource_AttachPack(Path("pack.zip").c_str(), c.password));
        EXPECT_EQ(Load("entry.bin"), "<fail>");
        EXPECT_STREQ(engine->System_GetErrorMessage(), "Can't load resource: entry.bin");
        engine->Resource_RemoveAllPacks();
    }

    // The deflate bound is no obstacle to a real entry that compresses well.
    const std::string zeros(200000, '\0');
    WriteZip(dir / "good.zip", {{"zeros.bin", zeros, false}}, "pw");
    ASSERT_LT(fs::file_size(dir / "good.zip") * 100, zeros.size());
    ASSERT_TRUE(engine->Resource_AttachPack(Path("good.zip").c_str(), "pw"));
    EXPECT_EQ(Load("zeros.bin"), zeros);
}

TEST_F(FilesTest, EnumerationSeparatesFilesAndFolders) {
    WriteFile(dir / "a.txt", "a");
    WriteFile(dir / "b.png", "b");
    WriteFile(dir / "sub" / "c.txt", "c");
    fs::create_directories(dir / "other");

    std::set<std::string> files, folders;
    for (char* n = engine->Resource_EnumFiles(Path("*").c_str()); n; n = engine->Resource_EnumFiles()) files.insert(n);
    for (char* n = engine->Resource_EnumFolders(Path("*").c_str()); n; n = engine->Resource_EnumFolders())
        folders.insert(n);
    EXPECT_EQ(files, (std::set<std::string>{"a.txt", "b.png"}));
    EXPECT_EQ(folders, (std::set<std::string>{"sub", "other"}));

    EXPECT_STREQ(engine->Resource_EnumFiles(Path("*.png").c_str()), "b.png");
    EXPECT_EQ(engine->Resource_EnumFiles(), nullptr);
    EXPECT_EQ(engine->Resource_EnumFiles(), nullptr) << "the search is closed";
    EXPECT_EQ(engine->Resource_EnumFiles(Path("*.none").c_str()), nullptr);
    EXPECT_EQ(engine->Resource_EnumFolders(Path("a.txt").c_str()), nullptr);
}
