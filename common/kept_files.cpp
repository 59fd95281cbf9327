#include "common/kept_files.h"

#include <algorithm>

namespace {

// Where the files' lines begin, after the name: a longer name keeps two spaces before its line.
constexpr std::size_t HelpNameWidth = 16;

} // namespace

LPCWSTR KeptFileName(const KeptFile& file) {
    return file.path + std::size(TIDEWAKE_INSTALL_FOLDER) - 1;
}

std::string KeptFilesHelp(std::initializer_list<Keeper> keepers) {
    std::string lines;
    for (const KeptFile& file : KeptFiles) {
        if (std::find(keepers.begin(), keepers.end(), file.keeper) == keepers.end()) continue;
        std::string name = WideToUtf8(KeptFileName(file));
        name.resize(std::max(HelpNameWidth, name.size() + 2), ' ');
        lines += "  " + name + file.help + "\n";
    }
    return lines;
}
