// The ini file, the log file, resource paths, whole-file loading from ZIP
// packs and the disk, and file and folder enumeration.
#include <algorithm>
#include <cctype>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <unzip.h>
#include <zlib.h>

#include "engine2d/TARN_Impl.h"
#include "engine2d/tarnFailure.h"
#include "platform/common/c_locale.h"

namespace {

bool IsAbsolute(const char* name) {
    return name[0] == '\\' || name[0] == '/' || (name[0] && name[1] == ':');
}

// Upper case with backslashes: the form names are compared in inside packs.
void PackKey(char* dst, const char* src, size_t n) {
    size_t i = 0;
    for (; src[i] && i + 1 < n; i++) {
        char c = src[i] == '/' ? '\\' : src[i];
        dst[i] = char(std::toupper((unsigned char)c));
    }
    dst[i] = 0;
}

// Appends text to a file as a text-mode write would: each line feed is stored
// as a carriage return and a line feed.
void AppendText(const char* path, const std::string& text) {
    HANDLE h = CreateFileA(path, GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE || !h) return;
    std::string out;
    out.reserve(text.size() + 8);
    for (char c : text) {
        if (c == '\n') out += '\r';
        out += c;
    }
    SetFilePointer(h, 0, nullptr, FILE_END);
    DWORD written = 0;
    WriteFile(h, out.data(), DWORD(out.size()), &written, nullptr);
    CloseHandle(h);
}

// minizip reads packs through the platform's own file functions, so pack
// names resolve the same way as every other file the engine opens. It reads
// a pack's directory a few bytes at a time, so the stream keeps a read-ahead
// buffer: one system call serves a whole run of directory entries.
struct ZipStream {
    HANDLE file = nullptr;
    uint64_t pos = 0;       // where minizip reads next
    uint64_t bufStart = 0;  // the file offset of buf[0]
    uint32_t bufLen = 0;    // valid bytes in buf
    unsigned char buf[64 * 1024];
};

// Moves the file to an absolute offset; false where the platform refuses it.
bool SeekFile(HANDLE file, uint64_t offset) {
    if (offset > 0xFFFFFFFEull) return false;
    LONG high = LONG(offset >> 32);
    DWORD low = SetFilePointer(file, LONG(uint32_t(offset)), &high, FILE_BEGIN);
    return low != INVALID_SET_FILE_POINTER;
}

voidpf ZCALLBACK ZipOpen(voidpf, const char* filename, int mode) {
    if (!filename || (mode & ZLIB_FILEFUNC_MODE_READWRITEFILTER) != ZLIB_FILEFUNC_MODE_READ)
        return nullptr;
    HANDLE h = CreateFileA(filename, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL | FILE_FLAG_RANDOM_ACCESS, nullptr);
    if (h == INVALID_HANDLE_VALUE || !h) return nullptr;
    ZipStream* stream = new ZipStream;
    stream->file = h;
    return stream;
}

uLong ZCALLBACK ZipRead(voidpf, voidpf opaque, void* buf, uLong size) {
    ZipStream* stream = static_cast<ZipStream*>(opaque);
    unsigned char* out = static_cast<unsigned char*>(buf);
    uLong done = 0;
    while (done < size) {
        if (stream->pos >= stream->bufStart && stream->pos < stream->bufStart + stream->bufLen) {
            uint64_t offset = stream->pos - stream->bufStart;
            uLong n = uLong(std::min<uint64_t>(size - done, stream->bufLen - offset));
            std::memcpy(out + done, stream->buf + offset, n);
            done += n;
            stream->pos += n;
            continue;
        }
        // minizip asks for at most its own buffer's worth (16 KiB) at a
        // time, so every read goes through the read-ahead.
        DWORD got = 0;
        if (!SeekFile(stream->file, stream->pos)) break;
        stream->bufStart = stream->pos;
        stream->bufLen = 0;
        if (!ReadFile(stream->file, stream->buf, DWORD(sizeof(stream->buf)), &got, nullptr) || !got) break;
        stream->bufLen = got;
    }
    return done;
}

uLong ZCALLBACK ZipWrite(voidpf, voidpf, const void*, uLong) { return 0; }

long ZCALLBACK ZipTell(voidpf, voidpf opaque) {
    const ZipStream* stream = static_cast<const ZipStream*>(opaque);
    return stream->pos > 0xFFFFFFFEull ? -1 : long(stream->pos);
}

long ZCALLBACK ZipSeek(voidpf, voidpf opaque, uLong offset, int origin) {
    ZipStream* stream = static_cast<ZipStream*>(opaque);
    // Offsets are 32-bit, as the pack format's own; a relative one may be
    // negative.
    int64_t target;
    switch (origin) {
        case ZLIB_FILEFUNC_SEEK_SET:
            if (offset > 0x7FFFFFFFul) return -1;
            target = int64_t(offset);
            break;
        case ZLIB_FILEFUNC_SEEK_CUR: target = int64_t(stream->pos) + LONG(offset); break;
        case ZLIB_FILEFUNC_SEEK_END: {
            LARGE_INTEGER size;
            if (!GetFileSizeEx(stream->file, &size)) return -1;
            target = int64_t(size.QuadPart) + LONG(offset);
            break;
        }
        default: return -1;
    }
    if (target < 0 || uint64_t(target) > 0xFFFFFFFEull) return -1;
    stream->pos = uint64_t(target);
    return 0;
}

int ZCALLBACK ZipClose(voidpf, voidpf opaque) {
    ZipStream* stream = static_cast<ZipStream*>(opaque);
    bool closed = CloseHandle(stream->file);
    delete stream;
    return closed ? 0 : -1;
}

int ZCALLBACK ZipError(voidpf, voidpf) { return 0; }

// Traditional PKWARE decryption. The packaged minizip reader is built without
// it (and its own key arithmetic assumes 32-bit longs), so encrypted entries
// are read raw and decrypted here.
class ZipDecrypter {
public:
    explicit ZipDecrypter(const char* password) : crc_(get_crc_table()) {
        keys_[0] = 305419896u;
        keys_[1] = 591751049u;
        keys_[2] = 878082192u;
        for (const char* p = password; *p; p++) Update(uint8_t(*p));
    }
    uint8_t Decode(uint8_t c) {
        uint32_t t = (keys_[2] & 0xFFFF) | 2;
        c ^= uint8_t(((t * (t ^ 1)) >> 8) & 0xFF);
        Update(c);
        return c;
    }

private:
    uint32_t Crc(uint32_t c, uint8_t b) const { return uint32_t(crc_[(c ^ b) & 0xFF]) ^ (c >> 8); }
    void Update(uint8_t c) {
        keys_[0] = Crc(keys_[0], c);
        keys_[1] = (keys_[1] + (keys_[0] & 0xFF)) * 134775813u + 1;
        keys_[2] = Crc(keys_[2], uint8_t(keys_[1] >> 24));
    }
    const z_crc_t* crc_;
    uint32_t keys_[3];
};

// Reads the current entry of an encrypted pack: raw bytes, decrypted, then
// inflated, and checked against the entry's size and CRC. The caller frees
// the result; null on any failure.
void* ReadEncryptedEntry(unzFile zip, const unz_file_info& info, const char* password) {
    const uLong kHeader = 12;
    int method = 0, level = 0;
    if (info.compressed_size < kHeader || info.compressed_size > 0x7FFFFFFFul ||
        info.uncompressed_size > 0x7FFFFFFFul)
        return nullptr;
    if (unzOpenCurrentFile2(zip, &method, &level, 1) != UNZ_OK) return nullptr;
    std::string raw(info.compressed_size, '\0');
    int got = unzReadCurrentFile(zip, &raw[0], unsigned(raw.size()));
    int closed = unzCloseCurrentFile(zip);
    if (got < 0 || uLong(got) != info.compressed_size || closed != UNZ_OK) return nullptr;

    ZipDecrypter dec(password);
    for (char& c : raw) c = char(dec.Decode(uint8_t(c)));
    // The header's last byte checks the password.
    uint8_t check = (info.flag & 8) ? uint8_t((info.dosDate >> 8) & 0xFF) : uint8_t(info.crc >> 24);
    if (uint8_t(raw[kHeader - 1]) != check) return nullptr;

    uLong want = info.uncompressed_size;
    void* out = std::malloc(want ? want : 1);
    if (!out) return nullptr;
    const Bytef* payload = reinterpret_cast<const Bytef*>(raw.data()) + kHeader;
    uLong payloadSize = info.compressed_size - kHeader;
    bool ok = false;
    if (method == 0) {
        ok = payloadSize == want;
        if (ok) std::memcpy(out, payload, want);
    } else if (method == Z_DEFLATED) {
        z_stream zs;
        std::memset(&zs, 0, sizeof(zs));
        if (inflateInit2(&zs, -MAX_WBITS) == Z_OK) {
            zs.next_in = const_cast<Bytef*>(payload);
            zs.avail_in = uInt(payloadSize);
            zs.next_out = static_cast<Bytef*>(out);
            zs.avail_out = uInt(want);
            int r = inflate(&zs, Z_FINISH);
            ok = (r == Z_STREAM_END || (r == Z_BUF_ERROR && want == 0)) && zs.total_out == want;
            inflateEnd(&zs);
        }
    }
    if (ok) ok = crc32(0L, static_cast<const Bytef*>(out), uInt(want)) == info.crc;
    if (!ok) {
        std::free(out);
        return nullptr;
    }
    return out;
}

// The size of a pack file on disk; 0 when it cannot be read.
uint64_t PackFileSize(const char* path) {
    HANDLE h = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE || !h) return 0;
    DWORD size = GetFileSize(h, nullptr);
    CloseHandle(h);
    return size == INVALID_FILE_SIZE ? 0 : size;
}

// Deflate turns one byte into at most this many (a 258-byte match coded in
// two bits).
const uint64_t kMaxInflateRatio = 1032;

// Whether the sizes an entry declares can be true of a pack this large: its
// compressed data must lie inside the file, and its uncompressed size must be
// one that data can expand to. A hostile entry is refused before anything of
// its declared size is allocated.
bool EntryFits(const unz_file_info& info, uint64_t packSize) {
    uint64_t stored = info.compressed_size;
    if (stored > packSize) return false;
    if (info.flag & 1) {
        if (stored < 12) return false;
        stored -= 12;  // the encryption header
    }
    uint64_t size = info.uncompressed_size;
    if (info.compression_method == 0) return size <= stored;
    if (info.compression_method == Z_DEFLATED) return size <= stored * kMaxInflateRatio;
    return false;  // no other method can be read
}

unzFile OpenPack(const char* path) {
    zlib_filefunc_def funcs = {ZipOpen, ZipRead, ZipWrite, ZipTell, ZipSeek, ZipClose, ZipError, nullptr};
    return unzOpen2(path, &funcs);
}

}  // namespace

// ---- Log ----

void TARN_Impl::System_Log(const char* format, ...) {
    if (!szLogFile[0] || !format) return;
    va_list ap;
    va_start(ap, format);
    va_list ap2;
    va_copy(ap2, ap);
    int n = std::vsnprintf(nullptr, 0, format, ap);
    va_end(ap);
    std::string text;
    if (n > 0) {
        text.resize(size_t(n) + 1);
        std::vsnprintf(&text[0], text.size(), format, ap2);
        text.resize(size_t(n));
    }
    va_end(ap2);
    text += '\n';
    AppendText(szLogFile, text);
}

// ---- Ini ----

void TARN_Impl::Ini_SetInt(const char* section, const char* name, int value) {
    if (!szIniFile[0]) return;
    char buf[256];
    std::snprintf(buf, sizeof(buf), "%d", value);
    _IniWrite(section, name, buf);
}

// Writes an entry. A settings file that cannot be written (a full disk, a
// read-only folder, a link to what is no file) is said once for each file,
// in the engine log and through the failure function: what the session
// changes of the settings is then not kept.
void TARN_Impl::_IniWrite(const char* section, const char* name, const char* value) {
    if (WritePrivateProfileStringA(section, name, value, szIniFile)) return;
    if (sIniWriteFailed == szIniFile) return;
    sIniWriteFailed = szIniFile;
    tarnReportFailure(this, "The settings file \"" + tarnPrintable(szIniFile) + "\" cannot be written (error " +
                                std::to_string(GetLastError()) + "): the settings are not saved.");
}

// Reads an entry into buf (256 characters); false when there is no ini file
// or the entry is missing or empty.
bool TARN_Impl::_IniRead(const char* section, const char* name, char* buf) {
    if (!szIniFile[0]) return false;
    GetPrivateProfileStringA(section, name, "", buf, 256, szIniFile);
    return buf[0] != 0;
}

int TARN_Impl::Ini_GetInt(const char* section, const char* name, int def_val) {
    char buf[256];
    return _IniRead(section, name, buf) ? std::atoi(buf) : def_val;
}

void TARN_Impl::Ini_SetFloat(const char* section, const char* name, float value) {
    if (!szIniFile[0]) return;
    char buf[256];
    platform::FormatC(buf, sizeof(buf), "%f", double(value));
    _IniWrite(section, name, buf);
}

float TARN_Impl::Ini_GetFloat(const char* section, const char* name, float def_val) {
    char buf[256];
    return _IniRead(section, name, buf) ? float(platform::StrToDoubleC(buf, nullptr)) : def_val;
}

void TARN_Impl::Ini_SetString(const char* section, const char* name, const char* value) {
    if (!szIniFile[0]) return;
    _IniWrite(section, name, value);
}

char* TARN_Impl::Ini_GetString(const char* section, const char* name, const char* def_val) {
    if (!def_val) def_val = "";
    if (!szIniFile[0]) {
        szIniString = def_val;
        return &szIniString[0];
    }
    // The value whole, however long: a buffer that comes back full is made
    // larger and read again.
    std::vector<char> buf(256);
    for (;;) {
        DWORD n = GetPrivateProfileStringA(section, name, def_val, buf.data(), DWORD(buf.size()), szIniFile);
        if (n + 1 < buf.size()) break;
        buf.resize(buf.size() * 2);
    }
    szIniString = buf.data();
    return &szIniString[0];
}

// ---- Paths ----

char* TARN_Impl::Resource_MakePath(const char* filename) {
    std::string path;
    if (!filename)
        path = szAppPath;
    else if (IsAbsolute(filename))
        path = filename;
    else
        path = std::string(szAppPath) + filename;
    // A path that does not fit is refused rather than cut: a cut path names
    // some other file. The refusal is a row of the log naming the file.
    if (path.size() >= sizeof(szTmpFilename)) {
        _PostLoadFailure("Path too long (" + std::to_string(path.size()) + " characters, at most " +
                         std::to_string(sizeof(szTmpFilename) - 1) + "): " + tarnPrintable(path));
        path.clear();
    }
    for (char& c : path)
        if (c == '/') c = '\\';
    std::memcpy(szTmpFilename, path.c_str(), path.size() + 1);
    return szTmpFilename;
}

// ---- Loading ----

bool TARN_Impl::_LoadFromPack(const tarnPackRecord* pack, const char* upperName, void** data,
                              uint32_t* size, bool* found) {
    *found = false;
    unzFile zip = OpenPack(pack->path);
    if (!zip) return false;

    int done = unzGoToFirstFile(zip);
    while (done == UNZ_OK) {
        unz_file_info info;
        char name[MAX_PATH];
        if (unzGetCurrentFileInfo(zip, &info, name, sizeof(name), nullptr, 0, nullptr, 0) == UNZ_OK &&
            info.size_filename < sizeof(name)) {
            char key[MAX_PATH];
            PackKey(key, name, sizeof(key));
            if (!std::strcmp(key, upperName)) {
                *found = true;
                if (!EntryFits(info, PackFileSize(pack->path))) {
                    unzClose(zip);
                    return false;
                }
                if (info.flag & 1) {
                    // Encrypted: only with the pack's password.
                    void* ptr = pack->password[0] ? ReadEncryptedEntry(zip, info, pack->password) : nullptr;
                    unzClose(zip);
                    if (!ptr) return false;
                    *data = ptr;
                    *size = uint32_t(info.uncompressed_size);
                    return true;
                }
                if (unzOpenCurrentFile(zip) != UNZ_OK) {
                    unzClose(zip);
                    return false;
                }
                uLong want = info.uncompressed_size;
                void* ptr = want <= 0x7FFFFFFFul ? std::malloc(want ? want : 1) : nullptr;
                if (!ptr) {
                    unzCloseCurrentFile(zip);
                    unzClose(zip);
                    return false;
                }
                int got = unzReadCurrentFile(zip, ptr, unsigned(want));
                // The close checks the entry's CRC: a damaged or wrongly
                // decrypted entry fails there, a truncated one reads short.
                int closed = unzCloseCurrentFile(zip);
                unzClose(zip);
                if (got < 0 || uLong(got) != want || closed != UNZ_OK) {
                    std::free(ptr);
                    return false;
                }
                *data = ptr;
                *size = uint32_t(want);
                return true;
            }
        }
        done = unzGoToNextFile(zip);
    }
    unzClose(zip);
    return false;
}

void* TARN_Impl::Resource_Load(const char* filename, uint32_t* size) {
    std::lock_guard<std::mutex> lock(resourceMutex);
    if (!filename) filename = "";

    auto fail = [&]() -> void* {
        _PostLoadFailure("Can't load resource: " + tarnPrintable(filename));
        return nullptr;
    };

    if (filename[0] && !IsAbsolute(filename) && res) {
        char key[MAX_PATH];
        PackKey(key, filename, sizeof(key));
        if (std::strlen(filename) < sizeof(key)) {
            for (tarnPackRecord* pack = res; pack; pack = pack->next) {
                bool found = false;
                void* data = nullptr;
                uint32_t sz = 0;
                bool ok = _LoadFromPack(pack, key, &data, &sz, &found);
                if (!found) continue;
                if (!ok) return fail();
                if (size) *size = sz;
                return data;
            }
        }
    }

    const char* path = Resource_MakePath(filename);
    if (!filename[0] || !path[0]) return fail();
    HANDLE h = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL | FILE_FLAG_RANDOM_ACCESS, nullptr);
    if (h == INVALID_HANDLE_VALUE || !h) return fail();
    DWORD sz = GetFileSize(h, nullptr);
    if (sz == INVALID_FILE_SIZE) {
        CloseHandle(h);
        return fail();
    }
    void* ptr = std::malloc(sz ? sz : 1);
    if (!ptr) {
        CloseHandle(h);
        return fail();
    }
    DWORD read = 0;
    if (!ReadFile(h, ptr, sz, &read, nullptr) || read != sz) {
        CloseHandle(h);
        std::free(ptr);
        return fail();
    }
    CloseHandle(h);
    if (size) *size = sz;
    return ptr;
}

void TARN_Impl::Resource_Free(void* res_) {
    if (res_) std::free(res_);
}

// ---- Packs ----

bool TARN_Impl::Resource_AttachPack(const char* filename, const char* password) {
    if (!filename) return false;
    char path[MAX_PATH];
    char key[MAX_PATH];
    std::strcpy(path, Resource_MakePath(filename));
    if (!path[0]) return false;
    PackKey(key, path, sizeof(key));
    if (password && std::strlen(password) >= sizeof(res->password)) return false;

    for (tarnPackRecord* p = res; p; p = p->next)
        if (!std::strcmp(key, p->filename)) return false;

    unzFile zip = OpenPack(path);
    if (!zip) return false;
    unzClose(zip);

    tarnPackRecord* rec = new tarnPackRecord;
    std::strcpy(rec->filename, key);
    std::strcpy(rec->path, path);
    std::strcpy(rec->password, password ? password : "");
    rec->next = res;
    res = rec;
    return true;
}

void TARN_Impl::Resource_RemovePack(const char* filename) {
    if (!filename) return;
    char key[MAX_PATH];
    PackKey(key, Resource_MakePath(filename), sizeof(key));
    tarnPackRecord** link = &res;
    while (*link) {
        if (!std::strcmp(key, (*link)->filename)) {
            tarnPackRecord* dead = *link;
            *link = dead->next;
            delete dead;
            return;
        }
        link = &(*link)->next;
    }
}

void TARN_Impl::Resource_RemoveAllPacks() {
    while (res) {
        tarnPackRecord* next = res->next;
        delete res;
        res = next;
    }
}

// ---- Enumeration ----

// One search serves both enumerations; a match of the other kind is skipped.
char* TARN_Impl::_EnumNext(const char* wildcard, bool bFolders) {
    auto wanted = [&]() {
        bool folder = (SearchData.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
        if (!bFolders) return !folder;
        return folder && std::strcmp(SearchData.cFileName, ".") && std::strcmp(SearchData.cFileName, "..");
    };
    if (wildcard) {
        if (hSearch) {
            FindClose(hSearch);
            hSearch = nullptr;
        }
        hSearch = FindFirstFileA(Resource_MakePath(wildcard), &SearchData);
        if (hSearch == INVALID_HANDLE_VALUE || !hSearch) {
            hSearch = nullptr;
            return nullptr;
        }
        if (wanted()) return SearchData.cFileName;
    }
    if (!hSearch) return nullptr;
    for (;;) {
        if (!FindNextFileA(hSearch, &SearchData)) {
            FindClose(hSearch);
            hSearch = nullptr;
            return nullptr;
        }
        if (wanted()) return SearchData.cFileName;
    }
}

char* TARN_Impl::Resource_EnumFiles(const char* wildcard) { return _EnumNext(wildcard, false); }

char* TARN_Impl::Resource_EnumFolders(const char* wildcard) { return _EnumNext(wildcard, true); }
