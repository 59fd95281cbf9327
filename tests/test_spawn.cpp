// Starting programs for real: ShellExecuteEx and CreateProcessW map the device path, pass the
// words of the parameters to the program exactly, never through a shell, start it detached, and
// hand documents to the desktop's opener.

#include "system/shell.h"

#include "core/files.h"
#include "system/run_host_program.h"
#include "test_util.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using testutil::ScopedEnv;

using testutil::FolderEnv;

// Writes its arguments, each ended by a NUL so that a newline inside one stays visible, to "args"
// beside itself; the rename lets the test see the whole list or nothing.
const char Recorder[] = "#!/bin/sh\n"
                        "out=\"$(dirname \"$0\")/args\"\n"
                        "for word in \"$@\"; do printf '%s\\0' \"$word\"; done > \"$out.$$\"\n"
                        "mv \"$out.$$\" \"$out\"\n";

// Writes what the test needs to know about how it was started to "facts" beside itself: its
// process id, its parent and session, where its standard streams lead, and the signals it
// ignores.
const char Probe[] = "#!/bin/sh\n"
                     "in=$(readlink /proc/$$/fd/0); out=$(readlink /proc/$$/fd/1)\n"
                     "err=$(readlink /proc/$$/fd/2)\n"
                     "facts=\"$(dirname \"$0\")/facts\"\n"
                     "{ echo $$; cut -d' ' -f4,6 /proc/$$/stat; echo \"$in\"; echo \"$out\";\n"
                     "  echo \"$err\"; grep SigIgn /proc/$$/status; } > \"$facts.$$\" && "
                     "mv \"$facts.$$\" \"$facts\"\n";

// Whether a /proc status line "SigIgn:\t0000000000001000" has SIGPIPE among the ignored signals.
bool IgnoresSigpipe(const std::string& line) {
    const std::size_t tab = line.find('\t');
    return tab != std::string::npos &&
           (std::strtoull(line.c_str() + tab + 1, nullptr, 16) & (1ull << (SIGPIPE - 1)));
}

void WriteProgram(const std::string& path, const char* script) {
    testutil::WriteFile(path, script);
    fs::permissions(path, fs::perms::owner_all | fs::perms::group_read | fs::perms::others_read);
}

// Waits up to five seconds for a file that a started program writes.
std::optional<std::string> WaitForFile(const std::string& path) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (std::chrono::steady_clock::now() < deadline) {
        if (fs::exists(path)) return testutil::ReadFile(path);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return std::nullopt;
}

SHELLEXECUTEINFO ExecInfo(LPCWSTR file, LPCWSTR parameters, DWORD mask = 0) {
    SHELLEXECUTEINFO info{};
    info.cbSize = sizeof info;
    info.fMask = mask;
    info.lpFile = file;
    info.lpParameters = parameters;
    info.nShow = SW_SHOWNORMAL;
    return info;
}

class Spawn : public testing::Test {
  protected:
    testutil::TempDir temp;
    std::string root = temp / "root";
    std::string work = temp / "work"; // the user's home folder, where started programs run
    std::string canary = temp / "pwned";
    // A folder name a shell would trip over: blanks, quotes, a command substitution, an ampersand.
    std::string appFolderName = "Program's \"Apps\" $(touch pwned) & more";
    std::string appFolder = root + "/" + appFolderName;
    std::u16string deviceFolder = u"\\" + Utf8ToWide(appFolderName);
    std::optional<FolderEnv> env;
    std::optional<ScopedEnv> userHome;

    void SetUp() override {
        fs::create_directories(appFolder);
        fs::create_directories(work);
        testutil::WriteFile(work + "/x", "a file a stray rm would remove");
        WriteProgram(appFolder + "/record", Recorder);
        WriteProgram(appFolder + "/probe", Probe);
        env.emplace(temp / "home", root);
        userHome.emplace("HOME", work);
    }
    void TearDown() override {
        userHome.reset();
        env.reset();
    }

    std::u16string Device(const char* name) const {
        return deviceFolder + u"\\" + Utf8ToWide(name);
    }

    // Nothing that a shell would have run happened.
    void ExpectNothingRan() {
        EXPECT_FALSE(fs::exists(canary));
        EXPECT_FALSE(fs::exists(work + "/pwned"));
        EXPECT_FALSE(fs::exists(appFolder + "/pwned"));
        EXPECT_TRUE(fs::exists(work + "/x"));
    }
};

TEST_F(Spawn, ParametersReachTheProgramAsPlainWords) {
    const std::string c = canary;
    struct Case {
        const char* name;
        std::string parameters;
        std::vector<std::string> words;
    };
    const Case cases[] = {
        {"split at blanks, tabs and newlines",
         "one  two\tthree\nfour",
         {"one", "two", "three", "four"}},
        {"double quotes group and are dropped", "\"two words\" x\"y z\"", {"two words", "xy z"}},
        {"no parameters", "", {}},
        {"command substitution is text",
         "\"$(touch " + c + ")\" $(touch " + c + ")",
         {"$(touch " + c + ")", "$(touch", c + ")"}},
        {"backquotes are text",
         "\"`touch " + c + "`\" `touch " + c + "`",
         {"`touch " + c + "`", "`touch", c + "`"}},
        {"command separators are text", ";rm -rf x;touch " + c, {";rm", "-rf", "x;touch", c}},
        {"and-and and pipes are text",
         "a && touch " + c + " | touch " + c,
         {"a", "&&", "touch", c, "|", "touch", c}},
        {"redirections are text", ">" + c + " 2>>" + c, {">" + c, "2>>" + c}},
        {"a quoted newline stays inside its word", "\"a\ntouch " + c + "\"", {"a\ntouch " + c}},
        {"variables are text", "$HOME ${PATH}", {"$HOME", "${PATH}"}},
        {"glob characters are text", "* ?", {"*", "?"}},
        {"single quotes are plain characters", "'it''s'", {"'it''s'"}},
        {"non-ASCII words in UTF-8", "Очистка \"уведомлений ✓\"", {"Очистка", "уведомлений ✓"}},
    };
    const std::u16string file = Device("record");
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        fs::remove(appFolder + "/args");
        const std::u16string parameters = Utf8ToWide(row.parameters);
        SHELLEXECUTEINFO info = ExecInfo(file.c_str(), parameters.c_str());
        ASSERT_TRUE(ShellExecuteEx(&info)) << "error " << GetLastError();
        const std::optional<std::string> args = WaitForFile(appFolder + "/args");
        ASSERT_TRUE(args) << "the program did not run";
        EXPECT_EQ(testutil::Split(*args, '\0'), row.words);
    }
    ExpectNothingRan();
}

TEST_F(Spawn, CreateProcessPassesTheCommandLineWords) {
    struct Case {
        const char* name;
        std::u16string commandLine;
        std::vector<std::string> words;
    };
    const Case cases[] = {
        {"the runner's verb", u"tidecall", {"tidecall"}},
        {"a quoted verb", u"\"tidecall\"", {"tidecall"}},
        {"shell text stays text",
         u"$(touch pwned) ;touch pwned",
         {"$(touch", "pwned)", ";touch", "pwned"}},
    };
    const std::u16string application = Device("record");
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        fs::remove(appFolder + "/args");
        std::u16string commandLine = row.commandLine;
        PROCESS_INFORMATION pi{};
        ASSERT_TRUE(CreateProcessW(application.c_str(), commandLine.data(), nullptr, nullptr, FALSE,
                                   0, nullptr, nullptr, nullptr, &pi))
            << "error " << GetLastError();
        EXPECT_NE(pi.hProcess, nullptr);
        const std::optional<std::string> args = WaitForFile(appFolder + "/args");
        ASSERT_TRUE(args) << "the program did not run";
        EXPECT_EQ(testutil::Split(*args, '\0'), row.words);
        CloseHandle(pi.hProcess);
        CloseHandle(pi.hThread);
    }
    ExpectNothingRan();
}

// The started program belongs to no one: not a child of the starter, in a session of its own,
// with its standard streams on /dev/null.
TEST_F(Spawn, StartedProgramsAreDetached) {
    const std::u16string probe = Device("probe");
    // As in the programs, which set SIGPIPE aside at start: a started program gets it back.
    struct sigaction ignore {
    }, previous{};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGPIPE, &ignore, &previous);
    struct Case {
        const char* name;
        bool createProcess;
    };
    const Case cases[] = {
        {"ShellExecuteEx with SEE_MASK_NOCLOSEPROCESS", false},
        {"CreateProcessW", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(appFolder + "/facts");
        HANDLE process = nullptr;
        DWORD processId = 0;
        if (c.createProcess) {
            std::u16string commandLine = u"tidecall";
            PROCESS_INFORMATION pi{};
            ASSERT_TRUE(CreateProcessW(probe.c_str(), commandLine.data(), nullptr, nullptr, FALSE,
                                       0, nullptr, nullptr, nullptr, &pi));
            process = pi.hProcess;
            processId = pi.dwProcessId;
            CloseHandle(pi.hThread);
        } else {
            SHELLEXECUTEINFO info = ExecInfo(probe.c_str(), nullptr, SEE_MASK_NOCLOSEPROCESS);
            ASSERT_TRUE(ShellExecuteEx(&info));
            process = info.hProcess;
        }
        EXPECT_NE(process, nullptr);
        CloseHandle(process);

        const std::optional<std::string> facts = WaitForFile(appFolder + "/facts");
        ASSERT_TRUE(facts) << "the program did not run";
        const std::vector<std::string> lines = testutil::Split(*facts, '\n');
        ASSERT_EQ(lines.size(), 6u) << *facts;
        const pid_t pid = std::atoi(lines[0].c_str());
        const std::size_t blank = lines[1].find(' ');
        ASSERT_NE(blank, std::string::npos) << lines[1];
        const pid_t parent = std::atoi(lines[1].substr(0, blank).c_str());
        const pid_t session = std::atoi(lines[1].substr(blank + 1).c_str());
        if (c.createProcess) {
            EXPECT_EQ(processId, static_cast<DWORD>(pid));
        }
        EXPECT_NE(parent, getpid());
        EXPECT_NE(session, getsid(0));
        EXPECT_EQ(lines[2], "/dev/null") << "standard input";
        EXPECT_EQ(lines[3], "/dev/null") << "standard output";
        EXPECT_EQ(lines[4], "/dev/null") << "standard error";
        EXPECT_FALSE(IgnoresSigpipe(lines[5])) << lines[5];
    }
    // So does a host program of the layer's own (at, atq, systemctl).
    const HostRunResult host = RunHostProgram({"sh", "-c", "grep SigIgn /proc/$$/status"});
    EXPECT_FALSE(IgnoresSigpipe(host.out)) << host.out;
    sigaction(SIGPIPE, &previous, nullptr);
}

TEST_F(Spawn, AFileThatIsNotThereIsNotFound) {
    struct Case {
        const char* name;
        std::u16string file;
        bool createProcess;
    };
    const Case cases[] = {
        {"ShellExecuteEx, missing file", Device("missing"), false},
        {"ShellExecuteEx, missing folder", u"\\Nowhere\\record", false},
        {"ShellExecuteEx, empty name", u"", false},
        {"CreateProcessW, missing file", Device("missing"), true},
        {"CreateProcessW, missing folder", u"\\Nowhere\\record", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetLastError(0);
        if (c.createProcess) {
            std::u16string commandLine = u"tidecall";
            PROCESS_INFORMATION pi{};
            EXPECT_FALSE(CreateProcessW(c.file.c_str(), commandLine.data(), nullptr, nullptr, FALSE,
                                        0, nullptr, nullptr, nullptr, &pi));
        } else {
            SHELLEXECUTEINFO info = ExecInfo(c.file.c_str(), u"tidecall");
            EXPECT_FALSE(ShellExecuteEx(&info));
        }
        EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    }
}

// A file without the execute bit is a document: the desktop's opener gets its host path as its
// one argument. A stand-in opener at the front of PATH records what it got.
TEST_F(Spawn, ADocumentGoesToTheDesktopsOpener) {
    const std::string bin = temp / "bin";
    fs::create_directories(bin);
    WriteProgram(bin + "/xdg-open", Recorder);
    const char* path = std::getenv("PATH");
    const ScopedEnv withOpener("PATH", bin + ":" + (path ? path : "/usr/bin:/bin"));

    const std::string documents = root + "/My Documents";
    fs::create_directories(documents);
    const std::string document = documents + "/Report 'Q1' $(touch pwned).txt";
    testutil::WriteFile(document, "text");
    fs::permissions(document, fs::perms::owner_read | fs::perms::owner_write |
                                  fs::perms::group_read | fs::perms::others_read);

    const std::u16string file = u"\\My Documents\\Report 'Q1' $(touch pwned).txt";
    SHELLEXECUTEINFO info = ExecInfo(file.c_str(), nullptr);
    ASSERT_TRUE(ShellExecuteEx(&info)) << "error " << GetLastError();
    const std::optional<std::string> args = WaitForFile(bin + "/args");
    ASSERT_TRUE(args) << "the opener did not run";
    EXPECT_EQ(testutil::Split(*args, '\0'), std::vector<std::string>{document});
    ExpectNothingRan();
}

} // namespace
