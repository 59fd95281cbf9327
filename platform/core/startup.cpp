// The start-up code of both programs: the host's argv becomes the device's word list, then the
// program's wmain runs. The host has split the words already; what the device's start-up code
// still does to each is to drop its double quotes, so a verb written in quotes counts as the bare
// verb. As on the device, the list holds the program's own path first and ends with a null entry.

#include "core/device.h"

#include <csignal>

int wmain(int argc, WCHAR** argv);

int main(int argc, char** argv) {
    // Process-wide, once: a host program that leaves before reading what it is given must not
    // end this process (RunHostProgram's pipes, on whichever thread).
    signal(SIGPIPE, SIG_IGN);
    std::vector<std::u16string> words;
    words.reserve(argc);
    for (int i = 0; i < argc; ++i) {
        std::u16string word = Utf8ToWide(argv[i]);
        std::erase(word, u'"');
        words.push_back(std::move(word));
    }
    std::vector<WCHAR*> wargv;
    wargv.reserve(words.size() + 1);
    for (std::u16string& word : words)
        wargv.push_back(word.data());
    wargv.push_back(nullptr);
    return wmain(argc, wargv.data());
}
