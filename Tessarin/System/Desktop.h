// The program's small services towards the desktop: the save folder in which
// everything the program writes lives, the game's artwork as wallpaper or
// screen saver, a copy of a file in the user's documents, and display,
// shell and processor checks.
//
// Paths are Windows path texts; folders returned here end with a backslash,
// except the fallback of ChooseSaveFolder, returned as the caller gave it.
#pragma once

#include <cstddef>
#include <string>

// The first usable of the user's, the common and the local application-data
// folders joined with the relative path (each made when missing and tested by
// writing a file); when none is usable, a Warning row in the game log and the
// fallback unchanged. A folder is usable when it can be written and a name of
// longestName characters in it (the longest the caller will write there,
// temporary files included) stays within the system's limit on paths. When
// `unwritable` is given, it receives the user's own folder whenever that is
// not the answer: when it is not usable, and when the system cannot hand it
// out (a name too long, a folder that cannot be made), where the candidate
// in its place is the current folder. It is emptied otherwise. The caller
// tells the player.
std::string ChooseSaveFolder(const std::string& relativePath, const std::string& fallback,
                             std::string* unwritable = nullptr, size_t longestName = 0);

// The special folder (a CSIDL number) joined with the relative path, every
// level created; empty when the system cannot name the special folder.
std::string CreateUserFolder(int folderId, const std::string& relativePath);

// True when a file can be created and written in the folder ("writetest.dat",
// made new and deleted again: a file or a link found with that name is
// removed first, a link itself, never what it names, and the file made again,
// also when such a file comes and goes there, as another start's test file
// does; only what is no file or link at that name, or a folder that cannot
// be written, makes the answer false).
bool IsFolderWritable(const std::string& folder);

// The folder of the running program's file, with its trailing separator.
std::string GetExecutableFolder();

// The name that suits the screen: 4:3 screens get name1024x768 at a width of
// 1024, name800x600 below and name1280x960 above; every other shape nameWide.
std::string PickWallpaper(const std::string& name1024x768, const std::string& name800x600,
                          const std::string& name1280x960, const std::string& nameWide);

// The wallpaper file from the program's folder: baseName followed by
// "-1024x768.bmp", "-800x600.bmp", "-1280x960.bmp" or "-1280x800.bmp".
void SetSystemWallpaper(const std::string& baseName);
// One of four files from the program's folder, picked by PickWallpaper.
void SetSystemWallpaper(const std::string& name1024x768, const std::string& name800x600,
                        const std::string& name1280x960, const std::string& nameWide);
// The image that suits the screen's shape, converted to a bitmap named after
// it in the save folder and made the wallpaper; true when the desktop took it.
bool SetSystemWallpaper(const std::string& image4to3, const std::string& imageWide);

// A file of the program's folder: a program ("exe") is started, any other
// file is registered as the screen saver.
void SetSystemScreenSaver(const std::string& fileName);

// Copies a file of the program's folder into the user's documents folder
// under the target name; a file of that name already there is replaced, so
// that the same copy can be made again. Refused (false, with a Warning row)
// when the target name holds a separator or "..", when there is no
// documents folder, and when the copy fails.
bool SaveResourceIntoMyDocumetsFolder(const std::string& sourceName, const std::string& targetName);

// Checks nothing in the program calls.
bool IsPortraitScreen();
bool HasDisplayMode(int width, int height);
// True when the screen may be used; otherwise a message box says why.
bool CheckScreen(int width, int height);
void OpenWithShell(const std::string& path);
void GetCpuFeatures(bool& hasMmx, bool& hasSse);

// The desktop functions' script vocabulary.
bool RegisterDesktopBindings();
