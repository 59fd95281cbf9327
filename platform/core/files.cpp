// Device paths on the host, and whole-file reading and replacing.
//
// Not implemented: drive letters, UNC names, case-blind lookup of host names (a host name is
// taken as written, except for the install folder's own prefix).

#include "core/files.h"

#include "core/eventlog.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr std::u16string_view InstallPrefix = TIDEWAKE_INSTALL_FOLDER;
// What a replacement's temporary file adds to the name of the file it replaces, before mkstemp's
// six characters: a name nobody gives a copy of their own, so cleaning up never takes one.
constexpr std::string_view SavingMark = ".saving-";

std::optional<std::string> CachedInstall, CachedRoot;

// An absolute host path without trailing slashes: the folders end up in at jobs that run from
// another working folder.
std::string AbsoluteFolder(std::string path) {
    if (path.empty() || path.front() != '/') {
        char cwd[4096];
        if (getcwd(cwd, sizeof cwd)) path = std::string(cwd) + '/' + path;
    }
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

// The folder itself whatever path spelled it: the path with every link resolved and every "//",
// "." and ".." taken out. Of a folder that does not exist yet, the part that exists is resolved
// and the rest is taken as written.
std::string CanonicalFolder(const std::string& path) {
    if (char* real = realpath(path.c_str(), nullptr)) {
        std::string resolved = real;
        std::free(real);
        return resolved;
    }
    const std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos || path.find_first_not_of('/') == std::string::npos) return path;
    const std::string name = path.substr(slash + 1);
    std::string parent = CanonicalFolder(path.substr(0, slash == 0 ? 1 : slash));
    if (name.empty() || name == ".") return parent;
    if (name == "..") return parent.substr(0, std::max<std::size_t>(parent.find_last_of('/'), 1));
    return (parent == "/" ? "" : parent) + "/" + name;
}

bool IsSeparator(WCHAR c) {
    return c == u'\\' || c == u'/';
}

// Splits a device path into its names, resolving "." and ".." without climbing above the root.
std::vector<std::u16string_view> PathNames(std::u16string_view path) {
    std::vector<std::u16string_view> names;
    std::size_t i = 0;
    while (i < path.size()) {
        while (i < path.size() && IsSeparator(path[i]))
            ++i;
        std::size_t end = i;
        while (end < path.size() && !IsSeparator(path[end]))
            ++end;
        const std::u16string_view name = path.substr(i, end - i);
        if (name == u"..") {
            if (!names.empty()) names.pop_back();
        } else if (!name.empty() && name != u".") {
            names.push_back(name);
        }
        i = end;
    }
    return names;
}

} // namespace

const std::string& InstallFolder() {
    if (!CachedInstall) {
        const char* home = std::getenv("TIDEWAKE_HOME");
        if (home && *home) {
            CachedInstall = CanonicalFolder(AbsoluteFolder(home));
        } else {
            const char* data = std::getenv("XDG_DATA_HOME");
            std::string base;
            if (data && *data == '/')
                base = data;
            else
                base =
                    std::string(std::getenv("HOME") ? std::getenv("HOME") : "") + "/.local/share";
            CachedInstall = CanonicalFolder(AbsoluteFolder(base) + "/tidewake");
        }
    }
    return *CachedInstall;
}

const std::string& RootFolder() {
    if (!CachedRoot) {
        const char* root = std::getenv("TIDEWAKE_ROOT");
        CachedRoot = AbsoluteFolder(root && *root ? root : "/");
    }
    return *CachedRoot;
}

void ResetFolderMapping() {
    CachedInstall.reset();
    CachedRoot.reset();
}

bool InstallFolderNamed() {
    const auto set = [](const char* name) {
        const char* value = std::getenv(name);
        return value && *value;
    };
    const char* data = std::getenv("XDG_DATA_HOME");
    return set("TIDEWAKE_HOME") || (data && *data == '/') || set("HOME");
}

std::string DevicePathToHost(std::u16string_view devicePath) {
    const std::vector<std::u16string_view> names = PathNames(devicePath);
    const std::vector<std::u16string_view> prefix = PathNames(InstallPrefix);

    bool inInstall = names.size() >= prefix.size();
    for (std::size_t i = 0; inInstall && i < prefix.size(); ++i)
        inInstall = EqualIgnoringCase(names[i], prefix[i]);

    std::string host = inInstall ? InstallFolder() : RootFolder();
    for (std::size_t i = inInstall ? prefix.size() : 0; i < names.size(); ++i) {
        if (host.empty() || host.back() != '/') host += '/';
        host += WideToUtf8(names[i]);
    }
    return host;
}

bool ReadWholeFile(int fd, std::string& contents, std::size_t sizeLimit) {
    contents.clear();
    struct stat st {};
    bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
              static_cast<unsigned long long>(st.st_size) <= sizeLimit;
    if (ok) contents.reserve(static_cast<std::size_t>(st.st_size));
    char chunk[65536];
    while (ok) {
        const ssize_t n = read(fd, chunk, sizeof chunk);
        if (n > 0)
            contents.append(chunk, static_cast<std::size_t>(n));
        else if (n == 0)
            break;
        else if (errno != EINTR)
            ok = false;
        if (contents.size() > sizeLimit) ok = false;
    }
    if (!ok) contents.clear();
    return ok;
}

namespace {

// Reads an open file as ReadWholeFile does, and closes it.
bool ReadOpenFile(int fd, std::string& contents, std::size_t sizeLimit) {
    const bool ok = ReadWholeFile(fd, contents, sizeLimit);
    close(fd);
    return ok;
}

} // namespace

bool ReadDeviceFile(LPCWSTR devicePath, std::string& contents, std::size_t sizeLimit) {
    contents.clear();
    // Opening a FIFO would wait for a writer for ever; without blocking, anything but a regular
    // file is refused at once.
    const int fd = open(DevicePathToHost(devicePath).c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    return fd >= 0 && ReadOpenFile(fd, contents, sizeLimit);
}

namespace {

// The file a path finally names: a symbolic link is followed to its target (which need not exist
// yet), so that replacing the file keeps the link and changes what it points at.
std::string FollowLinks(std::string path) {
    for (int hops = 0; hops < 40; ++hops) {
        char target[4096];
        const ssize_t n = readlink(path.c_str(), target, sizeof target - 1);
        if (n <= 0) break;
        const std::string_view link(target, static_cast<std::size_t>(n));
        if (link.front() == '/') {
            path = link;
        } else {
            const std::size_t slash = path.rfind('/');
            path = (slash == std::string::npos ? std::string() : path.substr(0, slash + 1)) +
                   std::string(link);
        }
    }
    return path;
}

// The folder a host path names a file in.
std::string FolderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// Makes a rename in a folder durable: the folder's own entry list goes to disk.
bool SyncFolderOf(const std::string& path) {
    const int fd = open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool ok = fsync(fd) == 0;
    close(fd);
    return ok;
}

} // namespace

namespace {

// Writes the contents beside the target host path and renames them over it.
bool ReplaceHostFile(const std::string& target, std::string_view contents) {
    std::string temp = target + std::string(SavingMark) + "XXXXXX";
    const int fd = mkstemp(temp.data());
    if (fd < 0) return false;

    // Keep the permissions of the file being replaced; a new file gets the user's private ones.
    struct stat old {};
    fchmod(fd, stat(target.c_str(), &old) == 0 ? (old.st_mode & 07777) : 0600);

    bool ok = true;
    for (std::size_t done = 0; ok && done < contents.size();) {
        const ssize_t n = write(fd, contents.data() + done, contents.size() - done);
        if (n > 0)
            done += static_cast<std::size_t>(n);
        else if (n < 0 && errno != EINTR)
            ok = false;
    }
    ok = ok && fsync(fd) == 0;
    ok = close(fd) == 0 && ok;
    ok = ok && rename(temp.c_str(), target.c_str()) == 0;
    if (!ok) unlink(temp.c_str());
    return ok && SyncFolderOf(target);
}

} // namespace

bool ReplaceDeviceFile(LPCWSTR devicePath, std::string_view contents) {
    return ReplaceHostFile(FollowLinks(DevicePathToHost(devicePath)), contents);
}

namespace {

// What mkstemp puts in place of "XXXXXX".
bool IsTempNameCharacter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// Whether a folder entry is a temporary file of ReplaceHostFile for the file of that name.
bool IsReplaceLeftoverName(std::string_view entry, std::string_view file) {
    constexpr std::size_t TempNameLength = 6;
    if (entry.size() != file.size() + SavingMark.size() + TempNameLength ||
        !entry.starts_with(file) || entry.substr(file.size(), SavingMark.size()) != SavingMark)
        return false;
    for (const char c : entry.substr(file.size() + SavingMark.size()))
        if (!IsTempNameCharacter(c)) return false;
    return true;
}

} // namespace

int RemoveReplaceLeftovers(LPCWSTR devicePath) {
    if (!devicePath) return 0;
    const std::string path = DevicePathToHost(devicePath);
    const std::size_t slash = path.rfind('/');
    const std::string file = slash == std::string::npos ? path : path.substr(slash + 1);
    if (file.empty()) return 0;
    const int folder = open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0) return 0;
    DIR* entries = fdopendir(folder);
    if (!entries) {
        close(folder);
        return 0;
    }
    int removed = 0;
    while (const dirent* entry = readdir(entries)) {
        if (!IsReplaceLeftoverName(entry->d_name, file)) continue;
        // Judged by the entry itself: a link of that name is a link, whatever it leads to.
        struct stat st {};
        if (fstatat(folder, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode) ||
            st.st_uid != geteuid())
            continue;
        if (unlinkat(folder, entry->d_name, 0) == 0) ++removed;
    }
    closedir(entries);
    return removed;
}

bool DeviceFileExists(LPCWSTR devicePath) {
    struct stat st {};
    return devicePath && lstat(DevicePathToHost(devicePath).c_str(), &st) == 0;
}

bool SetAsideDeviceFile(LPCWSTR devicePath, std::u16string_view suffix, std::u16string* keptAs) {
    if (!devicePath) return false;
    const std::string from = DevicePathToHost(devicePath);
    for (int n = 1; n < 1000; ++n) {
        std::u16string name = std::u16string(devicePath) + std::u16string(suffix);
        if (n > 1) {
            name += u'-';
            name += Utf8ToWide(std::to_string(n));
        }
        const std::string to = DevicePathToHost(name);
        if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
            if (keptAs) *keptAs = name;
            return true;
        }
        if (errno != EEXIST) return false;
    }
    return false;
}

bool GetDeviceFileIdentity(LPCWSTR devicePath, DeviceFileIdentity* identity) {
    struct stat st {};
    if (!devicePath || !identity || stat(DevicePathToHost(devicePath).c_str(), &st) != 0)
        return false;
    const auto ns = [](const timespec& t) { return t.tv_sec * 1000000000LL + t.tv_nsec; };
    *identity = {st.st_dev, st.st_ino, static_cast<unsigned long long>(st.st_size), ns(st.st_mtim),
                 ns(st.st_ctim)};
    return true;
}

namespace {

// Another user, or a group, may change what is there. Root's own files are trusted as the user's
// are: root may change anything anyway.
FileTrust JudgeOwnerAndMode(const struct stat& st, bool folder) {
    if (st.st_uid != geteuid() && st.st_uid != 0) return FileTrust::OwnedByOther;
    // A sticky folder (such as /tmp) lets others add names but not replace one of ours.
    if ((st.st_mode & (S_IWGRP | S_IWOTH)) && !(folder && (st.st_mode & S_ISVTX)))
        return folder ? FileTrust::FolderOthersMayWrite : FileTrust::OthersMayWrite;
    return FileTrust::Trusted;
}

} // namespace

FileTrust CheckDeviceFileTrust(LPCWSTR devicePath) {
    if (!devicePath) return FileTrust::Missing;
    const std::string path = DevicePathToHost(devicePath);
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) return FileTrust::Missing;
    if (!S_ISREG(st.st_mode)) return FileTrust::NotRegularFile;
    FileTrust trust = JudgeOwnerAndMode(st, false);
    if (trust != FileTrust::Trusted) return trust;

    // The folder of the name, and for a link the folder of the file it leads to.
    std::vector<std::string> folders{FolderOf(path)};
    if (char* real = realpath(path.c_str(), nullptr)) {
        folders.push_back(FolderOf(real));
        std::free(real);
    }
    for (const std::string& folder : folders) {
        if (stat(folder.c_str(), &st) != 0) return FileTrust::Missing;
        trust = JudgeOwnerAndMode(st, true);
        // Whoever owns a folder may replace what is in it.
        if (trust != FileTrust::Trusted) return FileTrust::FolderOthersMayWrite;
    }
    return FileTrust::Trusted;
}

namespace {

FileTrust JudgeKeptFile(const struct stat& st) {
    if (S_ISLNK(st.st_mode)) return FileTrust::Link;
    if (!S_ISREG(st.st_mode)) return FileTrust::NotRegularFile;
    if (st.st_uid != geteuid()) return FileTrust::OwnedByOther;
    if (st.st_mode & (S_IWGRP | S_IWOTH)) return FileTrust::OthersMayWrite;
    return FileTrust::Trusted;
}

} // namespace

FileTrust CheckKeptFile(LPCWSTR devicePath) {
    struct stat st {};
    if (!devicePath || lstat(DevicePathToHost(devicePath).c_str(), &st) != 0)
        return FileTrust::Missing;
    return JudgeKeptFile(st);
}

int OpenKeptFile(LPCWSTR devicePath, int flags, FileTrust* trust) {
    FileTrust verdict = FileTrust::Missing;
    int fd = -1;
    if (devicePath) {
        const std::string path = DevicePathToHost(devicePath);
        fd = open(path.c_str(), flags | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
        struct stat st {};
        if (fd < 0 && errno == ELOOP && lstat(path.c_str(), &st) == 0)
            verdict = JudgeKeptFile(st);
        else if (fd >= 0)
            verdict = fstat(fd, &st) == 0 ? JudgeKeptFile(st) : FileTrust::Missing;
        if (fd >= 0 && verdict != FileTrust::Trusted) close(fd), fd = -1;
    }
    if (trust) *trust = verdict;
    return fd;
}

bool ReadKeptFile(LPCWSTR devicePath, std::string& contents, FileTrust* trust,
                  std::size_t sizeLimit) {
    contents.clear();
    const int fd = OpenKeptFile(devicePath, O_RDONLY, trust);
    return fd >= 0 && ReadOpenFile(fd, contents, sizeLimit);
}

bool ReplaceKeptFile(LPCWSTR devicePath, std::string_view contents, FileTrust* trust) {
    const FileTrust verdict = CheckKeptFile(devicePath);
    if (trust) *trust = verdict;
    if (verdict != FileTrust::Trusted && verdict != FileTrust::Missing) return false;
    return ReplaceHostFile(DevicePathToHost(devicePath), contents);
}

std::string ProgramFolder() {
    char self[4096];
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    return n > 0 ? FolderOf(std::string(self, static_cast<std::size_t>(n))) : std::string();
}

std::string ProgramDataFolder() {
    const std::string programs = ProgramFolder();
    if (programs.empty()) return programs;
    constexpr std::string_view InstalledPrograms = "/lib/tidewake";
    const std::string prefix = programs.ends_with(InstalledPrograms)
                                   ? programs.substr(0, programs.size() - InstalledPrograms.size())
                                   : FolderOf(programs);
    return prefix + "/share/tidewake";
}

bool ReadProgramDataFile(std::u16string_view name, std::string& contents, std::size_t sizeLimit) {
    contents.clear();
    const std::string folder = ProgramDataFolder();
    if (folder.empty()) return false;
    std::string path = folder;
    bool any = false;
    for (std::size_t i = 0; i <= name.size();) {
        std::size_t end = i;
        while (end < name.size() && !IsSeparator(name[end]))
            ++end;
        const std::u16string_view part = name.substr(i, end - i);
        if (part == u"..") return false;
        if (!part.empty() && part != u".") {
            path += '/' + WideToUtf8(part);
            any = true;
        }
        i = end + 1;
    }
    if (!any) return false;
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    return fd >= 0 && ReadOpenFile(fd, contents, sizeLimit);
}

bool PrepareInstallFolder(std::initializer_list<const char*> programs) {
    if (!InstallFolderNamed()) {
        ReportProblem(u"there is no install folder: neither TIDEWAKE_HOME nor HOME is set (nor "
                      u"XDG_DATA_HOME); nothing is planned or started");
        return false;
    }
    const std::string& home = InstallFolder();
    struct stat st {};
    // Every start but the first finds the folder; only then are missing folders on the way made,
    // private, while one that exists keeps its mode.
    if (stat(home.c_str(), &st) != 0) {
        for (std::size_t slash = home.find('/', 1);; slash = home.find('/', slash + 1)) {
            const std::string part = home.substr(0, slash);
            if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
            if (slash == std::string::npos) break;
        }
    }
    if (stat(home.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;

    const std::string programFolder = ProgramFolder();
    if (programFolder.empty() || programFolder == home) return true;
    bool linked = true;
    for (const char* program : programs) {
        const std::string target = programFolder + '/' + program;
        const std::string link = home + '/' + program;
        if (lstat(link.c_str(), &st) == 0 || access(target.c_str(), X_OK) != 0) continue;
        // EEXIST: the other program's first start, at the same moment, made it.
        if (symlink(target.c_str(), link.c_str()) == 0 || errno == EEXIST) continue;
        const std::string why = std::strerror(errno);
        // Without the link a wake-up in the at queue names a program that is not there, and no
        // task starts; the user must hear of it now, not when a task fails to come.
        ReportProblem(u"the install folder has no " + Utf8ToWide(link) + u" (a link to " +
                      Utf8ToWide(target) + u"): " + Utf8ToWide(why) +
                      u"; the wake-ups and device paths reach the programs through it");
        linked = false;
    }
    return linked;
}
