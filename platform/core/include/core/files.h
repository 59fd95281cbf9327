// The device's file tree on the host. The device has one tree rooted at "\"; the install folder
// "\Program Files\Quillmoor\Tidewake\" lives in TIDEWAKE_HOME, every other path below
// TIDEWAKE_ROOT.
#pragma once

#include "core/device.h"

#include <cstdint>
#include <initializer_list>
#include <cstdio>
#include <string>
#include <string_view>

// The device path of the install folder, with its closing backslash. Every file of the install
// is named from it, as TIDEWAKE_INSTALL_FOLDER u"settings.ini".
#define TIDEWAKE_INSTALL_FOLDER u"\\Program Files\\Quillmoor\\Tidewake\\"

// The host folder of the device's install folder, without a trailing slash: TIDEWAKE_HOME, or
// ${XDG_DATA_HOME:-$HOME/.local/share}/tidewake, with its links resolved, so one folder is one
// install whatever path reached it (a trailing slash, "//", "/./", a link to the folder).
const std::string& InstallFolder();
// The host folder of the device's "\": TIDEWAKE_ROOT, or "/".
const std::string& RootFolder();
// Forgets the two folders above so that they are read again from the environment (tests).
void ResetFolderMapping();
// Whether the environment names the install folder at all: TIDEWAKE_HOME, or XDG_DATA_HOME (an
// absolute path) or HOME for the default. Without them InstallFolder() would name a folder below
// "/" that is nobody's, so the programs make and use none.
bool InstallFolderNamed();

// The host folder of the running program, or an empty text when it cannot be told.
std::string ProgramFolder();
// The host folder of the files shipped with the programs, such as Setup's languages:
// share/tidewake under the programs' prefix. Installed, the programs lie in <prefix>/lib/tidewake
// (/usr/lib/tidewake: the files in /usr/share/tidewake); built, in <build>/bin (the files in
// <build>/share/tidewake). The running program is found through its real path, so a link to it
// (the install folder's Setup.exe) finds the files of the program it leads to. Empty when the
// program's folder cannot be told.
std::string ProgramDataFolder();
// Reads a file shipped with the programs whole, by its name within ProgramDataFolder (folders
// separated by "\" or "/"). False when the name climbs out of that folder or is empty, and as
// ReadDeviceFile is false.
bool ReadProgramDataFile(std::u16string_view name, std::string& contents,
                         std::size_t sizeLimit = static_cast<std::size_t>(-1));

// Makes the install folder on a program's first start: the folder (and its parents) private to
// the user, and in it a link under its device name to each of the given programs that stands
// beside the running one (/usr/lib/tidewake when installed), so the device paths of the
// programs work. What is there already is left as it is. False when the folder cannot be made,
// or a link cannot, or the environment names no install folder (each said on standard error and
// in the system log).
bool PrepareInstallFolder(std::initializer_list<const char*> programs);

// The host path of a device path. Both "\" and "/" separate names; "." is dropped and ".."
// climbs one folder but never above the device's root, as on the device. The install folder's
// prefix is matched without regard to case; every other name is taken as written.
std::string DevicePathToHost(std::u16string_view devicePath);

// Reads a whole file given by its device path. False when it is missing, cannot be read, is not
// a regular file (a FIFO is refused at once, never waited on, and so is a device such as
// /dev/zero), or holds more than sizeLimit bytes.
bool ReadDeviceFile(LPCWSTR devicePath, std::string& contents,
                    std::size_t sizeLimit = static_cast<std::size_t>(-1));
// Replaces a file given by its device path: writes a temporary file in the same folder, flushes
// it to disk and renames it over the old one, so a reader sees the old file or the new one,
// never a part, and syncs the folder so the rename survives a crash. A symbolic link stays: the
// file it leads to is replaced. On failure the old file is left as it was.
bool ReplaceDeviceFile(LPCWSTR devicePath, std::string_view contents);
// Removes what replacements of the file that were cut short (a crash, a power cut) left beside
// it: the temporary files named as the file, a dot and six letters or digits. Only this user's
// regular files of that very name form go; a link, a folder or another user's file of such a name
// stays, and no link is followed. Call it only while no other replacement of the file can be
// under way (its writers take turns through a lock), as one under way would lose its file. The
// number of files removed.
int RemoveReplaceLeftovers(LPCWSTR devicePath);

// Whether anything is at a device path, also a file that cannot be read.
bool DeviceFileExists(LPCWSTR devicePath);
// Moves a file out of the way under its own name followed by the suffix, or by the suffix and
// "-2", "-3"... when that name is taken; nothing is ever replaced. The device path it now has goes
// to *keptAs. False when the file could not be moved.
bool SetAsideDeviceFile(LPCWSTR devicePath, std::u16string_view suffix, std::u16string* keptAs);

// Whether a file may be trusted to say what runs as this user, as cron and ssh judge their files.
enum class FileTrust {
    Trusted,              // the user's own (or root's), and only its owner may change it
    Missing,              // nothing is there, or it cannot be examined
    OwnedByOther,         // it belongs to another user
    OthersMayWrite,       // its group or everybody may write it
    FolderOthersMayWrite, // a folder it lives in lets others replace it
    NotRegularFile,       // a FIFO, a device or a folder: reading it could block or never end
    Link,                 // a symbolic link, where only a file itself is taken
};
// Judges the file at a device path (followed through symbolic links) and the folders that hold
// it and the link.
FileTrust CheckDeviceFileTrust(LPCWSTR devicePath);

// ---- files kept beside settings.ini ----
//
// The programs keep small files of their own in the install folder (records, lock files), and the
// user puts some there for them to read. Whoever may add a name to that folder (a sticky shared
// folder lets every user do so) could put a file or a link there in their place, so a kept file is
// used only when it is this user's own regular file that nobody else may write; a link is never
// followed. Each of them is small: a larger one is damaged, not read.

constexpr std::size_t KeptFileSizeLimit = 1 << 20;

// Whether the kept file at a device path may be used: Trusted, Missing (nothing there yet), or
// why not. Unlike settings.ini, root's files are not the user's own here.
FileTrust CheckKeptFile(LPCWSTR devicePath);
// Opens a kept file with open(2)'s flags (O_CREAT makes it private to the user), never following a
// link and never blocking on a FIFO; the descriptor, or -1 with why in *trust (Missing when the
// file could not be opened at all).
int OpenKeptFile(LPCWSTR devicePath, int flags, FileTrust* trust = nullptr);
// Reads an open regular file whole from where it stands (its start, when just opened), within the
// size limit (the file may grow while it is read), and leaves it open, with any lock held on it.
// False, with nothing in contents, when it is no regular file, cannot be read or is over the limit.
bool ReadWholeFile(int fd, std::string& contents, std::size_t sizeLimit = KeptFileSizeLimit);
// Reads a kept file whole; false when it is missing, not trusted, unreadable or over the limit.
bool ReadKeptFile(LPCWSTR devicePath, std::string& contents, FileTrust* trust = nullptr,
                  std::size_t sizeLimit = KeptFileSizeLimit);
// Replaces a kept file as ReplaceDeviceFile does, but only a trusted one (or none): a link is
// replaced by nothing and followed nowhere. False, the old file unchanged, otherwise.
bool ReplaceKeptFile(LPCWSTR devicePath, std::string_view contents, FileTrust* trust = nullptr);

// What tells one version of a file from another: a file replaced or written to gets a new one.
struct DeviceFileIdentity {
    unsigned long long device, inode, size;
    long long modified, changed; // nanoseconds
    bool operator==(const DeviceFileIdentity&) const = default;
};
// False when nothing is at the path.
bool GetDeviceFileIdentity(LPCWSTR devicePath, DeviceFileIdentity* identity);

// ---- file search (findfile.cpp) ----

constexpr DWORD FILE_ATTRIBUTE_READONLY = 0x00000001;
constexpr DWORD FILE_ATTRIBUTE_HIDDEN = 0x00000002;
constexpr DWORD FILE_ATTRIBUTE_DIRECTORY = 0x00000010;
constexpr DWORD FILE_ATTRIBUTE_NORMAL = 0x00000080;
constexpr int MAX_PATH = 260;

inline HANDLE const INVALID_HANDLE_VALUE = reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(-1));

struct WIN32_FIND_DATAW {
    DWORD dwFileAttributes;
    DWORD nFileSizeHigh;
    DWORD nFileSizeLow;
    WCHAR cFileName[MAX_PATH];
};

// Searches a folder: the pattern is a device folder path followed by "*" (every entry) or "*.ext".
// A path without a leading backslash is taken from the root, and so is an empty one. Entries come
// in no particular order; "." and "..", and names too long for cFileName, are left out. A name
// that starts with "." is hidden. INVALID_HANDLE_VALUE when the folder cannot be read or holds no
// matching entry.
HANDLE FindFirstFileW(LPCWSTR lpFileName, WIN32_FIND_DATAW* lpFindFileData);
BOOL FindNextFileW(HANDLE hFindFile, WIN32_FIND_DATAW* lpFindFileData);
BOOL FindClose(HANDLE hFindFile);

// ---- file information (findfile.cpp) ----

constexpr UINT SHGFI_SMALLICON = 0x000000001;
constexpr UINT SHGFI_SYSICONINDEX = 0x000004000;

struct SHFILEINFO {
    void* hIcon;
    int iIcon;
    DWORD dwAttributes;
    WCHAR szDisplayName[MAX_PATH];
    WCHAR szTypeName[80];
};

// With SHGFI_SYSICONINDEX, the index of the file's icon in the system's list: every folder and
// file has icon 0 here, since the trees draw no icons. Nonzero when the path exists.
std::uintptr_t SHGetFileInfo(LPCWSTR pszPath, DWORD dwFileAttributes, SHFILEINFO* psfi,
                             UINT cbFileInfo, UINT uFlags);
