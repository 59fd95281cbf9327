// The device's file tree on the host: how device paths map into the install folder and the root
// folder, and reading and replacing whole files through that mapping.

#include "core/files.h"

#include "test_util.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using testutil::ScopedEnv;

using testutil::FolderEnv;

// Relative folders in the tables below are expected under this path. When getcwd fails, for
// instance because the path does not fit in 4096 bytes, the result is empty rather than an error.
std::string CurrentFolder() {
    char cwd[4096];
    return getcwd(cwd, sizeof cwd) ? cwd : "";
}

// Lists one level only, as bare names. Directory iteration has no fixed order, so the names go
// into a set and a whole folder can be compared with one expected value. A folder that cannot be
// opened throws.
std::set<std::string> Entries(const fs::path& folder) {
    std::set<std::string> names;
    for (const fs::directory_entry& e : fs::directory_iterator(folder))
        names.insert(e.path().filename().string());
    return names;
}

// stat follows symbolic links, so this is the mode of the target. The failure value cannot be
// mistaken for a mode, because the mask 07777 lets nothing above 4095 through.
unsigned Mode(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0xFFFFFFFF;
}

// Compares paths as text; the test creates neither folder. Each row maps one device path, and the
// two folders have different prefixes, so a result shows at once which of them the path was sent
// to.
TEST(DevicePathToHost, MapsIntoTheInstallFolderAndTheRoot) {
    const FolderEnv env("/srv/tw-home", "/srv/tw-root");
    struct Case {
        const char* name;
        std::u16string device;
        std::string host;
    };
    // The dot-dot rows fix the order of the work: names are folded first, and only the result is
    // compared with the install folder. Two dot-dots after the install folder leave \Program
    // Files, so x lands under the root, while climbing out of the sibling Other and back in
    // reaches the install folder again.
    const Case cases[] = {
        {"install folder file", u"\\Program Files\\Quillmoor\\Tidewake\\Tidewake.exe",
         "/srv/tw-home/Tidewake.exe"},
        {"install folder prefix in any letter case",
         u"\\program files\\QUILLMOOR\\tidewake\\settings.ini", "/srv/tw-home/settings.ini"},
        {"names below the install folder keep their case",
         u"\\Program Files\\Quillmoor\\Tidewake\\Sub Folder\\Language.INI",
         "/srv/tw-home/Sub Folder/Language.INI"},
        {"the install folder itself", u"\\Program Files\\Quillmoor\\Tidewake", "/srv/tw-home"},
        {"the install folder with a trailing backslash", u"\\Program Files\\Quillmoor\\Tidewake\\",
         "/srv/tw-home"},
        {"a longer last name is not the install folder",
         u"\\Program Files\\Quillmoor\\TidewakeX\\a.exe",
         "/srv/tw-root/Program Files/Quillmoor/TidewakeX/a.exe"},
        {"a sibling of the install folder", u"\\Program Files\\Quillmoor\\Other\\settings.ini",
         "/srv/tw-root/Program Files/Quillmoor/Other/settings.ini"},
        {"the install folder's parent", u"\\Program Files\\Quillmoor",
         "/srv/tw-root/Program Files/Quillmoor"},
        {"other paths under the root", u"\\Windows\\example.exe",
         "/srv/tw-root/Windows/example.exe"},
        {"case and spaces kept as written", u"\\My Documents\\Report FINAL.doc",
         "/srv/tw-root/My Documents/Report FINAL.doc"},
        {"a root path is not matched case-blind", u"\\WINDOWS\\Example.EXE",
         "/srv/tw-root/WINDOWS/Example.EXE"},
        {"forward slashes accepted", u"/Windows/example.exe", "/srv/tw-root/Windows/example.exe"},
        {"forward slashes into the install folder",
         u"/Program Files/Quillmoor/Tidewake/settings.ini", "/srv/tw-home/settings.ini"},
        {"mixed and doubled separators", u"\\\\Windows//\\example.exe",
         "/srv/tw-root/Windows/example.exe"},
        {"dot names dropped", u"\\Windows\\.\\.\\example.exe", "/srv/tw-root/Windows/example.exe"},
        {"three dots is a name", u"\\Windows\\...", "/srv/tw-root/Windows/..."},
        {"dot-dot climbs one folder", u"\\Windows\\System\\..\\example.exe",
         "/srv/tw-root/Windows/example.exe"},
        {"dot-dot never climbs above the root", u"\\..\\..\\etc\\passwd",
         "/srv/tw-root/etc/passwd"},
        {"dot-dot out of the install folder lands under the root",
         u"\\Program Files\\Quillmoor\\Tidewake\\..\\..\\x", "/srv/tw-root/Program Files/x"},
        {"dot-dot far out of the install folder stays under the root",
         u"\\Program Files\\Quillmoor\\Tidewake\\..\\..\\..\\..\\..\\etc\\passwd",
         "/srv/tw-root/etc/passwd"},
        {"dot-dot back into the install folder",
         u"\\Program Files\\Quillmoor\\Other\\..\\Tidewake\\settings.ini",
         "/srv/tw-home/settings.ini"},
        {"the root itself", u"\\", "/srv/tw-root"},
        {"no leading backslash", u"Windows\\example.exe", "/srv/tw-root/Windows/example.exe"},
        {"no leading backslash into the install folder",
         u"Program Files\\Quillmoor\\Tidewake\\settings.ini", "/srv/tw-home/settings.ini"},
        {"non-ASCII names in UTF-8", u"\\Мои документы\\отчёт.txt",
         "/srv/tw-root/Мои документы/отчёт.txt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // EXPECT rather than ASSERT, so one wrong row does not stop the rows after it; the trace
        // above names the row that failed.
        EXPECT_EQ(DevicePathToHost(c.device), c.host);
    }
}

// The order of choice is TIDEWAKE_HOME, then XDG_DATA_HOME with /tidewake added, then HOME with
// /.local/share/tidewake added. An empty value is passed over like an unset one. A relative value
// is made absolute for TIDEWAKE_HOME but passed over for XDG_DATA_HOME.
TEST(DevicePathToHost, InstallFolderFromTheEnvironment) {
    struct Case {
        const char* name;
        // nullopt stands for a variable that is not set at all, "" for one that is set but empty.
        // The rows need both, since they are different states of the environment with the same
        // expected result.
        std::optional<std::string> tidewakeHome, xdgDataHome, home;
        std::string folder;
    };
    // Read at run time because the test may be started from any folder; "rel/tw" is then expected
    // as this path plus "/rel/tw".
    const std::string cwd = CurrentFolder();
    const Case cases[] = {
        {"TIDEWAKE_HOME as given", "/srv/tw", "/xdg/data", "/home/u", "/srv/tw"},
        {"trailing slashes dropped", "/srv/tw//", std::nullopt, "/home/u", "/srv/tw"},
        {"relative TIDEWAKE_HOME made absolute", "rel/tw", std::nullopt, "/home/u",
         cwd + "/rel/tw"},
        {"unset: under XDG_DATA_HOME", std::nullopt, "/xdg/data", "/home/u", "/xdg/data/tidewake"},
        {"XDG_DATA_HOME with a trailing slash", std::nullopt, "/xdg/data/", "/home/u",
         "/xdg/data/tidewake"},
        {"empty TIDEWAKE_HOME counts as unset", "", "/xdg/data", "/home/u", "/xdg/data/tidewake"},
        {"no XDG_DATA_HOME: under HOME", std::nullopt, std::nullopt, "/home/u",
         "/home/u/.local/share/tidewake"},
        {"empty XDG_DATA_HOME: under HOME", std::nullopt, "", "/home/u",
         "/home/u/.local/share/tidewake"},
        {"relative XDG_DATA_HOME is ignored", std::nullopt, "xdg", "/home/u",
         "/home/u/.local/share/tidewake"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // These guards need names: a named object lives to the end of the loop body, while an
        // unnamed temporary would be gone before the checks run.
        const ScopedEnv xdg("XDG_DATA_HOME", c.xdgDataHome), home("HOME", c.home);
        const FolderEnv env(c.tidewakeHome, "/srv/tw-root");
        EXPECT_EQ(InstallFolder(), c.folder);
        // The mapping has to follow the same choice as InstallFolder, so a file below the install
        // prefix is checked for every row too.
        EXPECT_EQ(DevicePathToHost(u"\\Program Files\\Quillmoor\\Tidewake\\settings.ini"),
                  c.folder + "/settings.ini");
    }
}

// One folder is one install folder whatever spelled it: the mapping names the folder itself, its
// links resolved, so every file, job and timer of the install is named the same way.
TEST(DevicePathToHost, TheInstallFolderIsTheFolderItselfUnderEverySpelling) {
    const testutil::TempDir temp;
    // The temporary folder may itself lie behind a link. InstallFolder answers with links
    // resolved, so the expected path has to be resolved as well or the comparison would fail on
    // such a host.
    const fs::path folder = fs::canonical(temp.path) / "tw";
    fs::create_directories(folder);
    // The link stands beside the real folder and has another name, so a result that kept the
    // spelling would end in "link" instead of "tw".
    fs::create_symlink(folder, temp.path / "link");
    const std::string parent = folder.parent_path().string();
    // Seven spellings of one existing folder: plain, trailing slash, doubled slash, a dot, a
    // dot-dot that returns to it, and the link without and with a trailing slash.
    for (const std::string& spelling :
         {folder.string(), folder.string() + "/", parent + "//tw", parent + "/./tw",
          parent + "/tw/../tw", (temp.path / "link").string(), (temp.path / "link/").string()}) {
        SCOPED_TRACE(spelling);
        const FolderEnv env(spelling, "/srv/tw-root");
        EXPECT_EQ(InstallFolder(), folder.string());
    }
    // A folder not made yet: the part that exists is resolved, the rest taken as written.
    const FolderEnv env((temp.path / "link/new/./sub/").string(), "/srv/tw-root");
    // "link" becomes the real folder, and "new/./sub/" is appended as "new/sub": the dot and the
    // trailing slash go even in the part that does not exist.
    EXPECT_EQ(InstallFolder(), (folder / "new/sub").string());
}

// With "/" as the root folder, joining must not double the slash: \Windows\example.exe becomes
// /Windows/example.exe. Dot-dot stops at whichever root is set, so the same climbing path gives
// /etc/passwd in one row and /srv/root/etc/passwd in another.
TEST(DevicePathToHost, RootFolderFromTheEnvironment) {
    struct Case {
        const char* name;
        std::optional<std::string> root;
        std::string folder;
        std::string windows; // the host path of \Windows\example.exe
        std::string climbed; // and of \..\etc\passwd
    };
    const std::string cwd = CurrentFolder();
    const Case cases[] = {
        {"unset: the host's root", std::nullopt, "/", "/Windows/example.exe", "/etc/passwd"},
        {"empty counts as unset", "", "/", "/Windows/example.exe", "/etc/passwd"},
        {"a folder", "/srv/root", "/srv/root", "/srv/root/Windows/example.exe",
         "/srv/root/etc/passwd"},
        {"trailing slash dropped", "/srv/root/", "/srv/root", "/srv/root/Windows/example.exe",
         "/srv/root/etc/passwd"},
        {"relative made absolute", "rel root", cwd + "/rel root",
         cwd + "/rel root/Windows/example.exe", cwd + "/rel root/etc/passwd"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const FolderEnv env("/srv/tw-home", c.root);
        EXPECT_EQ(RootFolder(), c.folder);
        // The device root alone maps to the folder without a slash at the end, except where the
        // folder is "/" itself.
        EXPECT_EQ(DevicePathToHost(u"\\"), c.folder);
        EXPECT_EQ(DevicePathToHost(u"\\Windows\\example.exe"), c.windows);
        EXPECT_EQ(DevicePathToHost(u"\\..\\etc\\passwd"), c.climbed);
    }
}

// Reading and replacing files under a temporary root and install folder.
class DeviceFiles : public testing::Test {
  protected:
    // Has to stay the first member: members are initialised in the order of their declaration, and
    // root and home are built from it.
    testutil::TempDir temp;
    std::string root = temp / "root";
    std::string home = temp / "home";
    // Optional so that it can be built in SetUp, after the folders it names exist, and ended in
    // TearDown while they are still there.
    std::optional<FolderEnv> env;

    // GoogleTest builds a new fixture for each test, so every test starts with an empty data
    // folder and an empty install folder, and no file carries over.
    void SetUp() override {
        fs::create_directories(root + "/data");
        fs::create_directories(home);
        env.emplace(home, root);
    }
    void TearDown() override { env.reset(); }
};

// Names a folder search finds, in any order.
std::set<std::string> Found(const std::u16string& pattern) {
    std::set<std::string> names;
    WIN32_FIND_DATAW entry{};
    // The first match is delivered by this call itself, which is why the loop below stores a name
    // before it asks for the next. A plain while loop over FindNextFileW would lose that first
    // name.
    const HANDLE search = FindFirstFileW(pattern.c_str(), &entry);
    // No match also ends here, with an empty set; there is no search to close in that case.
    if (search == INVALID_HANDLE_VALUE) return names;
    do {
        names.insert(WideToUtf8(entry.cFileName));
    } while (FindNextFileW(search, &entry));
    FindClose(search);
    return names;
}

// The pattern *.exe is wider than its text: it finds names with that extension and also files this
// user may execute, whatever they are called. Other patterns go by the name alone.
TEST_F(DeviceFiles, ASearchForProgramsFindsWhatThisUserMayExecute) {
    struct File {
        const char* name;
        fs::perms mode;
    };
    const File files[] = {
        {"a.exe", fs::perms::owner_read}, // a device program, whatever its mode
        {"B.EXE", fs::perms::owner_read}, // the extension in any case
        {"tool", fs::perms::owner_all},   // a host program without extension
        {"run.sh", fs::perms::owner_all}, // a script the user may run
        {"notes.txt", fs::perms::owner_read | fs::perms::owner_write},
        {"plain", fs::perms::owner_read | fs::perms::owner_write},
    };
    const std::string folder = root + "/data";
    for (const File& f : files) {
        testutil::WriteFile(folder + "/" + f.name, "x");
        // The mode is set after writing, because a file created read-only could not be opened for
        // writing by an ordinary user.
        fs::permissions(folder + "/" + f.name, f.mode);
    }
    fs::create_directories(folder + "/bin");             // a folder may be entered, not run
    fs::create_symlink("tool", folder + "/linked");      // a link counts as its target
    fs::create_symlink("missing", folder + "/dangling"); // a link to nothing is no program
    fs::create_symlink("plain", folder + "/to-plain");

    // "linked" is listed because its target "tool" is executable, and "to-plain" is missing
    // because "plain" is not. "bin" is missing although its execute bit is set, and "dangling"
    // because it has no target.
    EXPECT_EQ(Found(u"\\data\\*.exe"),
              (std::set<std::string>{"B.EXE", "a.exe", "linked", "run.sh", "tool"}));
    EXPECT_EQ(Found(u"\\data\\*.txt"), std::set<std::string>{"notes.txt"})
        << "other extensions match names only";
    // run.sh is found by its name here and as a program under *.exe; "tool" has no extension and
    // so appears only there.
    EXPECT_EQ(Found(u"\\data\\*.sh"), std::set<std::string>{"run.sh"});
}

// A handle is read as a mutex or a folder search only while it is one: a stray value, whatever
// its size, a handle of the other kind and a closed one are refused, never read through.
TEST_F(DeviceFiles, AHandleIsUsedOnlyAsWhatItWasMadeFor) {
    testutil::WriteFile(root + "/data/a.txt", "x");
    WIN32_FIND_DATAW entry{};
    const HANDLE search = FindFirstFileW(u"\\data\\*", &entry);
    ASSERT_NE(search, INVALID_HANDLE_VALUE);
    const HANDLE mutex = CreateMutexW(nullptr, FALSE, u"handles");
    ASSERT_NE(mutex, nullptr);

    // One value with every bit set, one large and one small. None came from a call that makes
    // handles, so all four functions must report failure instead of using the value as an address.
    const HANDLE strays[] = {INVALID_HANDLE_VALUE,
                             reinterpret_cast<HANDLE>(std::uintptr_t{0x123456789ABC}),
                             reinterpret_cast<HANDLE>(std::uintptr_t{42})};
    for (const HANDLE h : strays) {
        EXPECT_EQ(WaitForSingleObject(h, 0), WAIT_FAILED);
        EXPECT_FALSE(ReleaseMutex(h));
        EXPECT_FALSE(FindNextFileW(h, &entry));
        EXPECT_FALSE(FindClose(h));
    }
    EXPECT_EQ(WaitForSingleObject(search, 0), WAIT_FAILED) << "a search is no mutex";
    EXPECT_FALSE(FindNextFileW(mutex, &entry)) << "a mutex is no search";
    EXPECT_FALSE(FindClose(mutex));

    // Checked after the refused calls on purpose: the FindClose on the mutex must not have closed
    // it, so it can still be taken, released and closed as usual. The search must likewise still
    // close below.
    EXPECT_EQ(WaitForSingleObject(mutex, 0), WAIT_OBJECT_0);
    EXPECT_TRUE(ReleaseMutex(mutex));
    EXPECT_TRUE(CloseHandle(mutex));
    EXPECT_TRUE(FindClose(search));
    // The variables keep their old values after closing, so these last calls test that a handle
    // which was once valid is refused by both kinds of function.
    EXPECT_EQ(WaitForSingleObject(mutex, 0), WAIT_FAILED) << "closed";
    EXPECT_FALSE(FindNextFileW(search, &entry)) << "closed";
    EXPECT_FALSE(FindClose(search)) << "closed once";
}

// Every row writes to the same path, so from the second row on an existing file is replaced. The
// empty row follows a longer text and would show any old bytes that were left behind.
TEST_F(DeviceFiles, ReplaceThenReadRoundTrips) {
    struct Case {
        const char* name;
        std::string bytes;
    };
    std::string large;
    // Because 7 is odd, i * 7 % 256 goes through all 256 byte values before it repeats: 0, 7, 14
    // and so on, with i = 37 giving 259 % 256 = 3. A lost or shifted block would therefore show in
    // the comparison.
    for (int i = 0; i < 200000; ++i)
        large.push_back(static_cast<char>(i * 7 % 256));
    // The row with a NUL passes its length of 4, since a string built from the literal alone would
    // end after the "a".
    const Case cases[] = {
        {"text with CR LF", "[Settings]\r\nNumberOfTimes = 1\r\n"},
        {"empty", ""},
        {"NUL and bytes that are not UTF-8", std::string("a\0\xFF\xFE", 4)},
        {"larger than one read", large},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(ReplaceDeviceFile(u"\\data\\file.bin", c.bytes));
        EXPECT_EQ(testutil::ReadFile(root + "/data/file.bin"), c.bytes);
        // Starts with other text so that a read which appended, or left the string alone for an
        // empty file, would fail the comparison.
        std::string back = "stale";
        ASSERT_TRUE(ReadDeviceFile(u"\\data\\file.bin", back));
        EXPECT_EQ(back, c.bytes);
    }
    // Nothing but the file itself is left in the folder.
    EXPECT_EQ(Entries(root + "/data"), std::set<std::string>{"file.bin"});
}

TEST_F(DeviceFiles, InstallFolderFilesGoToTheInstallFolder) {
    // Written under one letter case and read back under another. Both must reach the same host
    // file, because the install prefix is matched without regard to case; the name settings.ini
    // below it is spelled alike both times.
    ASSERT_TRUE(ReplaceDeviceFile(u"\\Program Files\\Quillmoor\\Tidewake\\settings.ini", "x\r\n"));
    EXPECT_EQ(testutil::ReadFile(home + "/settings.ini"), "x\r\n");
    std::string back;
    ASSERT_TRUE(ReadDeviceFile(u"\\PROGRAM FILES\\quillmoor\\TIDEWAKE\\settings.ini", back));
    EXPECT_EQ(back, "x\r\n");
}

TEST_F(DeviceFiles, ReadFailsForWhatIsNoFile) {
    fs::create_directories(root + "/data/folder");
    struct Case {
        const char* name;
        LPCWSTR device;
    };
    const Case cases[] = {
        {"missing file", u"\\data\\missing.txt"},
        {"missing folder", u"\\nowhere\\missing.txt"},
        {"a folder given as the file", u"\\data\\folder"},
        {"the root folder", u"\\"},
        // Opening a FIFO would wait for a writer for ever.
        {"a FIFO", u"\\data\\fifo"},
    };
    // Made after the table, which holds only its path. Success is asserted because without the
    // FIFO that row would pass merely as a missing file.
    ASSERT_EQ(mkfifo((root + "/data/fifo").c_str(), 0600), 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string contents;
        EXPECT_FALSE(ReadDeviceFile(c.device, contents));
    }
}

// A reader with a size limit takes a regular file up to the limit, and a device never: /dev/zero
// would never end and /dev/urandom would grow without end.
TEST_F(DeviceFiles, AReadWithinALimitRefusesLargerFilesAndDevices) {
    testutil::WriteFile(root + "/data/ten.txt", "0123456789");
    fs::create_symlink("/dev/zero", root + "/data/zero");
    fs::create_symlink("/dev/urandom", root + "/data/urandom");
    struct Case {
        const char* name;
        LPCWSTR device;
        std::size_t limit;
        bool read;
    };
    // The limit is inclusive: ten bytes are read with a limit of 10 and refused with 9. The device
    // rows allow 65536 bytes and must still fail, because they are refused for what they are and
    // not for their size.
    const Case cases[] = {
        {"a file of the limit's size", u"\\data\\ten.txt", 10, true},
        {"a file one byte over the limit", u"\\data\\ten.txt", 9, false},
        {"a link to /dev/zero", u"\\data\\zero", 1 << 16, false},
        {"a link to /dev/urandom", u"\\data\\urandom", 1 << 16, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string contents = "stale";
        EXPECT_EQ(ReadDeviceFile(c.device, contents, c.limit), c.read);
        // A refusal also empties the string, so a caller finds neither the old text nor the first
        // part of the file.
        EXPECT_EQ(contents, c.read ? "0123456789" : "");
    }
}

// Temporary files of replacements that were cut short go with the next cleaning; nothing else of
// a similar name does.
TEST_F(DeviceFiles, LeftoversOfInterruptedReplacementsAreRemovedAndNothingElse) {
    const std::string data = root + "/data";
    testutil::WriteFile(data + "/settings.ini", "tasks");
    testutil::WriteFile(data + "/elsewhere.txt", "kept");
    struct Entry {
        const char* name;
        enum { File, Link, Folder, Fifo } kind;
        bool removed;
    };
    // A leftover is a regular file named after the target, then ".saving-", then exactly six
    // letters or digits. Each row that stays breaks one part of this: the length, the characters,
    // the separator, the base name or the kind of file.
    const Entry entries[] = {
        {"settings.ini.saving-a1B2c3", Entry::File, true},
        {"settings.ini.saving-ZZZZZZ", Entry::File, true},
        {"settings.ini.saving-a1B2c", Entry::File, false},   // five characters
        {"settings.ini.saving-a1B2c3d", Entry::File, false}, // seven
        {"settings.ini.saving-a1-2c3", Entry::File, false},  // not what mkstemp writes
        {"settings.ini.backup", Entry::File, false},         // a copy of the user's own
        {"settings.ini.a1B2c3", Entry::File, false},
        {"settings.ini.unreadable", Entry::File, false},
        {"settings.iniXsaving-a1B2c3", Entry::File, false},
        {"other.ini.saving-a1B2c3", Entry::File, false},
        {"settings.ini.saving-L1nk00", Entry::Link, false}, // a link, and what it leads to, stay
        {"settings.ini.saving-F0lder", Entry::Folder, false},
        {"settings.ini.saving-F1f0ab", Entry::Fifo, false},
    };
    // Collects what must remain: these two files plus every row not marked as removed. With 13
    // rows and 2 removed, that makes 13 names.
    std::set<std::string> left{"settings.ini", "elsewhere.txt"};
    for (const Entry& e : entries) {
        const std::string path = data + "/" + e.name;
        switch (e.kind) {
        case Entry::File: testutil::WriteFile(path, "part"); break;
        case Entry::Link: fs::create_symlink("elsewhere.txt", path); break;
        case Entry::Folder: fs::create_directories(path); break;
        case Entry::Fifo: ASSERT_EQ(mkfifo(path.c_str(), 0600), 0); break;
        }
        if (!e.removed) left.insert(e.name);
    }
    // The result is the number of files removed, here the first two rows.
    EXPECT_EQ(RemoveReplaceLeftovers(u"\\data\\settings.ini"), 2);
    EXPECT_EQ(Entries(data), left);
    EXPECT_EQ(testutil::ReadFile(data + "/settings.ini"), "tasks");
    // The link row points to this file, so unchanged contents show that the cleaning did not act
    // through the link.
    EXPECT_EQ(testutil::ReadFile(data + "/elsewhere.txt"), "kept");
    // A folder that does not exist counts as nothing to remove, not as an error.
    EXPECT_EQ(RemoveReplaceLeftovers(u"\\missing\\settings.ini"), 0);
}

TEST_F(DeviceFiles, LeftoversOfAnotherUserStay) {
    if (geteuid() != 0) GTEST_SKIP() << "only root can give a file to another user";
    const std::string leftover = root + "/data/settings.ini.saving-a1B2c3";
    testutil::WriteFile(leftover, "theirs");
    ASSERT_EQ(chown(leftover.c_str(), 65534, 65534), 0);
    // The name fits the leftover pattern in full, six characters included, so the owner is the
    // only reason for it to stay.
    EXPECT_EQ(RemoveReplaceLeftovers(u"\\data\\settings.ini"), 0);
    EXPECT_EQ(testutil::ReadFile(leftover), "theirs");
}

// A settings.ini that is a link to a file kept elsewhere (a dotfiles folder, say) stays a link.
TEST_F(DeviceFiles, ReplaceWritesThroughASymbolicLink) {
    fs::create_directories(root + "/dotfiles");
    testutil::WriteFile(root + "/dotfiles/real.ini", "old");
    // A relative target is resolved from the folder that holds the link, so this leads from data
    // to the dotfiles folder beside it. The next link is absolute, and together they make a chain
    // of two.
    fs::create_symlink("../dotfiles/real.ini", root + "/data/link.ini");
    fs::create_symlink(root + "/data/link.ini", root + "/data/link-to-link.ini");
    fs::create_symlink("../dotfiles/later.ini", root + "/data/dangling.ini");

    // Both links have to be followed to the end: replacing the first link or the second one would
    // leave real.ini with "old".
    ASSERT_TRUE(ReplaceDeviceFile(u"\\data\\link-to-link.ini", "new"));
    EXPECT_TRUE(fs::is_symlink(root + "/data/link-to-link.ini"));
    EXPECT_TRUE(fs::is_symlink(root + "/data/link.ini"));
    EXPECT_EQ(testutil::ReadFile(root + "/dotfiles/real.ini"), "new");

    // The target does not exist yet but its folder does, so the file is created where the link
    // points.
    ASSERT_TRUE(ReplaceDeviceFile(u"\\data\\dangling.ini", "made"));
    EXPECT_TRUE(fs::is_symlink(root + "/data/dangling.ini"));
    EXPECT_EQ(testutil::ReadFile(root + "/dotfiles/later.ini"), "made");
    // Also shows that no temporary file stays behind in the folder of the target.
    EXPECT_EQ(Entries(root + "/dotfiles"), (std::set<std::string>{"real.ini", "later.ini"}));
}

// The table varies the file's mode and the folder's mode in turn, one fault at a time. The steps
// after it reuse the same device path for a link, a missing file, a FIFO and a file of another
// owner, so their order matters.
TEST_F(DeviceFiles, FileTrustAsCronAndSshJudgeIt) {
    const std::string file = home + "/settings.ini";
    const LPCWSTR device = u"\\Program Files\\Quillmoor\\Tidewake\\settings.ini";
    struct Case {
        const char* name;
        mode_t fileMode, folderMode;
        FileTrust expected;
    };
    // The write bits decide: 020 for the group and 002 for everybody. 0620 and 0606 each set one
    // of them on the file, 0770 and 0707 on the folder. 01777 sets both on the folder, but the
    // sticky bit lets only owners rename or delete entries there.
    const Case cases[] = {
        {"private file in a private folder", 0600, 0700, FileTrust::Trusted},
        {"readable by all is fine", 0644, 0755, FileTrust::Trusted},
        {"group may write", 0620, 0700, FileTrust::OthersMayWrite},
        {"everybody may write", 0606, 0700, FileTrust::OthersMayWrite},
        {"the folder lets the group replace it", 0600, 0770, FileTrust::FolderOthersMayWrite},
        {"the folder lets everybody replace it", 0600, 0707, FileTrust::FolderOthersMayWrite},
        {"a sticky folder keeps others from replacing it", 0600, 01777, FileTrust::Trusted},
    };
    testutil::WriteFile(file, "x");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // chmod sets the bits exactly, whereas a mode given when a file is created would be cut
        // down by the umask.
        chmod(file.c_str(), c.fileMode);
        chmod(home.c_str(), c.folderMode);
        EXPECT_EQ(CheckDeviceFileTrust(device), c.expected);
    }
    // Back to private, so that the results below come from what stands at the path and not from
    // the last row's folder mode.
    chmod(home.c_str(), 0700);

    // A link is judged by where it leads as well.
    fs::create_directories(root + "/shared");
    chmod((root + "/shared").c_str(), 0777);
    testutil::WriteFile(root + "/shared/real.ini", "x");
    chmod((root + "/shared/real.ini").c_str(), 0600);
    fs::remove(file);
    fs::create_symlink(root + "/shared/real.ini", file);
    // The link's own folder is private and the target file is 0600; only the folder the link leads
    // to is open to others, and that alone decides the result.
    EXPECT_EQ(CheckDeviceFileTrust(device), FileTrust::FolderOthersMayWrite);

    // Removes the link and not its target, which leaves the path empty for the missing-file check.
    fs::remove(file);
    EXPECT_EQ(CheckDeviceFileTrust(device), FileTrust::Missing);
    ASSERT_EQ(mkfifo(file.c_str(), 0600), 0);
    EXPECT_EQ(CheckDeviceFileTrust(device), FileTrust::NotRegularFile);

    // Another user's file, which only root can make here.
    fs::remove(file);
    testutil::WriteFile(file, "x");
    // With a private mode in a private folder, the owner is the only thing left to object to.
    chmod(file.c_str(), 0600);
    // Everything above has already run for an ordinary user by now, even though the test is then
    // reported as skipped.
    if (geteuid() != 0) GTEST_SKIP() << "only root can give a file to another user";
    ASSERT_EQ(chown(file.c_str(), 65534, 65534), 0);
    EXPECT_EQ(CheckDeviceFileTrust(device), FileTrust::OwnedByOther);
}

TEST_F(DeviceFiles, ReplaceIntoAMissingFolderFailsAndLeavesNothing) {
    EXPECT_FALSE(ReplaceDeviceFile(u"\\missing\\file.txt", "text"));
    // A replacement does not create the folder it is to write into.
    EXPECT_FALSE(fs::exists(root + "/missing"));
    EXPECT_EQ(Entries(root), std::set<std::string>{"data"});
}

TEST_F(DeviceFiles, ReplaceOverAFolderFailsAndLeavesNoTemporaryFile) {
    fs::create_directories(root + "/data/target.ini");
    testutil::WriteFile(root + "/data/target.ini/inside", "kept");
    // The folder holds a file, so the checks below show that neither it nor its contents were
    // touched by the failed call.
    EXPECT_FALSE(ReplaceDeviceFile(u"\\data\\target.ini", "text"));
    EXPECT_TRUE(fs::is_directory(root + "/data/target.ini"));
    EXPECT_EQ(testutil::ReadFile(root + "/data/target.ini/inside"), "kept");
    EXPECT_EQ(Entries(root + "/data"), std::set<std::string>{"target.ini"});
}

TEST_F(DeviceFiles, ReplaceKeepsThePermissionsOfTheOldFile) {
    struct Case {
        const char* name;
        unsigned mode;
    };
    // 0604 gives others more than the group, so a result built from usual defaults would not match
    // it. 0444 has no write bit, yet the replacement must succeed and the new file must come out
    // read-only too.
    const Case cases[] = {
        {"group readable", 0640},
        {"others readable, group not", 0604},
        {"executable", 0755},
        {"read-only", 0444},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = root + "/data/kept.txt";
        testutil::WriteFile(path, "old");
        ASSERT_EQ(chmod(path.c_str(), c.mode), 0);
        ASSERT_TRUE(ReplaceDeviceFile(u"\\data\\kept.txt", "new"));
        EXPECT_EQ(testutil::ReadFile(path), "new");
        EXPECT_EQ(Mode(path), c.mode);
        // Gives the next row a newly made file instead of one that still has this row's mode.
        fs::remove(path);
    }
}

TEST_F(DeviceFiles, ANewFileIsPrivate) {
    // With no mask, the file gets exactly the mode it was created with. Under a mask of 077 even a
    // file created with 0666 would come out as 0600, and the check would prove nothing.
    const mode_t old = umask(0);
    const bool replaced = ReplaceDeviceFile(u"\\data\\new.txt", "new");
    // The mask belongs to the whole process, so it is restored before the ASSERT, which may leave
    // the test early.
    umask(old);
    ASSERT_TRUE(replaced);
    EXPECT_EQ(Mode(root + "/data/new.txt"), 0600u);
}

// A first start makes the install folder private and links the programs that stand beside the
// running one; a second start changes nothing.
TEST(InstallFolder, AFirstStartMakesItPrivateWithLinksToThePrograms) {
    testutil::TempDir temp;
    // Neither "data" nor "tidewake" exists yet, so both levels have to be created, and both are
    // checked for mode 0700 below.
    const std::string home = temp / "data/tidewake";
    testutil::FolderEnv env(home, std::nullopt);
    char self[4096];
    // readlink adds no terminating NUL and returns the length, which is why the string below is
    // built from n bytes.
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    ASSERT_GT(n, 0);
    const fs::path program(std::string(self, static_cast<std::size_t>(n)));
    const std::string name = program.filename().string();

    // The test program itself serves as a program known to lie in the folder of the running one. A
    // name that is not found there is skipped without making the call fail.
    ASSERT_TRUE(PrepareInstallFolder({name.c_str(), "no-such-program"}));
    // The mask keeps only the read, write and execute bits, so a set-group bit inherited from the
    // parent folder does not disturb the comparison.
    EXPECT_EQ(fs::status(home).permissions() & fs::perms::all, fs::perms::owner_all);
    EXPECT_EQ(fs::status(temp / "data").permissions() & fs::perms::all, fs::perms::owner_all);
    ASSERT_TRUE(fs::is_symlink(home + "/" + name));
    EXPECT_EQ(fs::read_symlink(home + "/" + name), program);
    EXPECT_FALSE(fs::exists(home + "/no-such-program"));

    // What the user put there stays.
    fs::remove(home + "/" + name);
    testutil::WriteFile(home + "/" + name, "mine");
    // An entry that already exists is kept and is no failure, even where it is an ordinary file
    // and not a link.
    ASSERT_TRUE(PrepareInstallFolder({name.c_str()}));
    EXPECT_EQ(testutil::ReadFile(home + "/" + name), "mine");

    // A file where the folder should be is no folder.
    const testutil::FolderEnv blocked(temp / "data/tidewake/mine-too", std::nullopt);
    testutil::WriteFile(temp / "data/tidewake/mine-too", "x");
    // The list is empty, so the folder is the only thing that can make this call fail.
    EXPECT_FALSE(PrepareInstallFolder({}));
}

TEST(ProgramData, ShippedFilesAreReadFromBesideThePrograms) {
    // The tests lie in <build>/bin as the built programs do, and the build puts the shipped files
    // in <build>/share/tidewake.
    EXPECT_EQ(ProgramDataFolder(),
              (fs::path(ProgramFolder()).parent_path() / "share/tidewake").string());
    std::string text;
    EXPECT_TRUE(ReadProgramDataFile(u"language-template.ini", text));
    EXPECT_NE(text.find("strKeySave = Save"), std::string::npos);
    // Shipped files are named as device paths are: either separator is accepted and a dot name is
    // dropped.
    EXPECT_TRUE(ReadProgramDataFile(u"languages\\de.ini", text));
    EXPECT_TRUE(ReadProgramDataFile(u"languages/./de.ini", text));
    EXPECT_FALSE(ReadProgramDataFile(u"language-template.ini", text, 10)) << "over the limit";

    struct Case {
        const char* name;
        std::u16string file;
    };
    // Dot-dot is refused here rather than folded as in DevicePathToHost:
    // "languages\..\language-template.ini" would fold to a file that was just read above, and
    // still fails.
    const Case refused[] = {
        {"a name that climbs out", u"..\\tidewake\\language-template.ini"},
        {"one that climbs out and back", u"languages\\..\\language-template.ini"},
        {"no name", u""},
        {"separators alone", u"\\/"},
        {"a folder", u"languages"},
        {"a file that is not there", u"languages\\xx.ini"},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.name);
        // Set anew for every row, because a refusal must also clear whatever the caller's string
        // held before.
        text = "left over";
        EXPECT_FALSE(ReadProgramDataFile(c.file, text));
        EXPECT_EQ(text, "");
    }
}

} // namespace
