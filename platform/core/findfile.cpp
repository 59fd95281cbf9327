// Searching folders and telling files apart over the device's file tree.
//
// On the device a program is a file whose name ends in ".exe"; on this host programs mostly have
// no extension, so a search for "*.exe" finds programs: names that end in ".exe", and regular
// files (or links to them) that this user may execute. Other patterns match names only.
//
// Not implemented: patterns other than "*" and "*.ext" (a pattern with "?" or more than one "*"
// matches nothing), file times, file sizes (given for links only), short names. Text files are
// read whole (ReadDeviceFile), never line by line.

#include "core/files.h"

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct Search {
    DIR* dir = nullptr;
    std::string folder;    // host folder, ending in "/"
    std::u16string suffix; // what a name must end with ("" for "*"), compared without case
    bool programs = false; // "*.exe": an executable file matches whatever its name
};

constexpr std::u16string_view ProgramSuffix = u".exe";

// Whether an entry of the search's folder is a regular file that this user may execute.
bool IsExecutableFile(const Search& s, const dirent& entry) {
    if (entry.d_type != DT_REG && entry.d_type != DT_LNK && entry.d_type != DT_UNKNOWN)
        return false;
    struct stat st {};
    return fstatat(dirfd(s.dir), entry.d_name, &st, 0) == 0 && S_ISREG(st.st_mode) &&
           faccessat(dirfd(s.dir), entry.d_name, X_OK, AT_EACCESS) == 0;
}

bool EndsWithNoCase(std::u16string_view name, std::u16string_view suffix) {
    return suffix.size() <= name.size() &&
           EqualIgnoringCase(name.substr(name.size() - suffix.size()), suffix);
}

// The next entry of the search that matches, or false at its end.
bool Next(Search& s, WIN32_FIND_DATAW& data) {
    while (const dirent* entry = readdir(s.dir)) {
        const std::string_view name = entry->d_name;
        if (name == "." || name == "..") continue;
        const std::u16string wide = Utf8ToWide(name);
        if (wide.size() >= MAX_PATH) continue;
        if (!s.suffix.empty() && !EndsWithNoCase(wide, s.suffix) &&
            !(s.programs && IsExecutableFile(s, *entry)))
            continue;
        bool directory = entry->d_type == DT_DIR;
        long long size = 0;
        if (entry->d_type == DT_UNKNOWN || entry->d_type == DT_LNK) {
            // A link counts as what it points to. (A folder of many files costs no look at each.)
            struct stat st {};
            if (fstatat(dirfd(s.dir), entry->d_name, &st, 0) == 0) {
                directory = S_ISDIR(st.st_mode);
                size = st.st_size;
            }
        }
        data = {};
        data.dwFileAttributes = directory ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_NORMAL;
        if (name.front() == '.') data.dwFileAttributes |= FILE_ATTRIBUTE_HIDDEN;
        data.nFileSizeHigh = static_cast<DWORD>(static_cast<unsigned long long>(size) >> 32);
        data.nFileSizeLow = static_cast<DWORD>(size);
        wide.copy(data.cFileName, wide.size());
        data.cFileName[wide.size()] = 0;
        return true;
    }
    return false;
}

} // namespace

HANDLE FindFirstFileW(LPCWSTR lpFileName, WIN32_FIND_DATAW* lpFindFileData) {
    if (!lpFileName || !lpFindFileData) return INVALID_HANDLE_VALUE;
    const std::u16string_view pattern = lpFileName;
    const std::size_t separator = pattern.find_last_of(u"\\/");
    const std::u16string_view folder =
        separator == std::u16string_view::npos ? u"" : pattern.substr(0, separator + 1);
    const std::u16string_view mask =
        separator == std::u16string_view::npos ? pattern : pattern.substr(separator + 1);
    auto search = std::make_unique<Search>();
    if (mask == u"*") {
        // every entry
    } else if (mask.size() > 1 && mask[0] == u'*' && mask.find_first_of(u"*?", 1) == mask.npos) {
        search->suffix = mask.substr(1);
        search->programs = EqualIgnoringCase(search->suffix, ProgramSuffix);
    } else {
        return INVALID_HANDLE_VALUE;
    }
    // The device has no current folder: a path without a leading backslash starts at the root.
    search->folder = DevicePathToHost(std::u16string(u"\\") + std::u16string(folder));
    if (search->folder.empty() || search->folder.back() != '/') search->folder += '/';
    search->dir = opendir(search->folder.c_str());
    if (!search->dir) return INVALID_HANDLE_VALUE;
    if (!Next(*search, *lpFindFileData)) {
        closedir(search->dir);
        return INVALID_HANDLE_VALUE;
    }
    return AddTaggedHandle(HandleKind::FileSearch, search.release());
}

BOOL FindNextFileW(HANDLE hFindFile, WIN32_FIND_DATAW* lpFindFileData) {
    auto* search = static_cast<Search*>(TaggedObject(hFindFile, HandleKind::FileSearch));
    if (!search || !lpFindFileData) return FALSE;
    return Next(*search, *lpFindFileData) ? TRUE : FALSE;
}

BOOL FindClose(HANDLE hFindFile) {
    auto* search = static_cast<Search*>(RemoveTaggedHandle(hFindFile, HandleKind::FileSearch));
    if (!search) return FALSE;
    closedir(search->dir);
    delete search;
    return TRUE;
}

std::uintptr_t SHGetFileInfo(LPCWSTR pszPath, DWORD, SHFILEINFO* psfi, UINT, UINT uFlags) {
    if (!pszPath || !psfi) return 0;
    *psfi = {};
    struct stat st {};
    const bool found = stat(DevicePathToHost(std::u16string(u"\\") + pszPath).c_str(), &st) == 0;
    if (uFlags & SHGFI_SYSICONINDEX) psfi->iIcon = 0;
    return found ? 1 : 0;
}
