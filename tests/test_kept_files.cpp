// The files kept beside settings.ini, as the table lists them: the locks' files are the ones the
// programs lock, and both manual pages name every kept file, the runner's page every verb.

#include "runner.h"

#include "common/kept_files.h"
#include "test_util.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The lines of a manual page's source, with the escapes of a minus and a backslash written as the
// characters they stand for.
std::vector<std::string> ManualLines(const char* page) {
    std::string text = testutil::ReadFile(std::string(TIDEWAKE_MANUAL_DIR "/") + page);
    std::string plain;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 1 < text.size() && (text[i + 1] == '-' || text[i + 1] == 'e')) {
            plain += text[i + 1] == '-' ? '-' : '\\';
            ++i;
        } else {
            plain += text[i];
        }
    }
    std::vector<std::string> lines;
    std::istringstream in(plain);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

bool HasLine(const std::vector<std::string>& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

} // namespace

TEST(KeptFiles, LockFilesAreTheOnesTheProgramsLock) {
    EXPECT_EQ(MutexLockFile(PlanningMutexName), std::u16string(PlanningLockPath));
    EXPECT_EQ(MutexLockFile(SettingsMutexName), std::u16string(SettingsLockPath));
}

// A user who meets a kept file finds it under FILES in either page, and every word the runner
// takes under VERBS in its own.
TEST(KeptFiles, ManualPagesNameEveryKeptFileAndVerb) {
    for (const char* page : {"tidewake.1.in", "tidewake-setup.1.in"}) {
        SCOPED_TRACE(page);
        const std::vector<std::string> lines = ManualLines(page);
        ASSERT_FALSE(lines.empty());
        for (const KeptFile& file : KeptFiles) {
            const std::string name = WideToUtf8(KeptFileName(file));
            EXPECT_TRUE(HasLine(lines, ".I ~/.local/share/tidewake/" + name))
                << "no FILES entry for " << name;
        }
    }
    const std::vector<std::string> runnerPage = ManualLines("tidewake.1.in");
    for (LPCWSTR word : RunnerVerbWords())
        EXPECT_TRUE(HasLine(runnerPage, ".B " + WideToUtf8(word)))
            << "no VERBS entry for " << WideToUtf8(word);
}
