// The start-up code of both programs: the host's argv becomes the device's word list, then the
// program's wmain runs. The host has split the words at its own rules already; the device's
// start-up code still splits each at white space and drops its double quotes, as it does with a
// command line, so a verb written in quotes or with white space around it ("update ", "update"
// and a line break) counts as the bare verb. A host word of white space alone gives no word. As
// on the device, the list holds the program's own path first (whole, without its quotes) and
// ends with a null entry.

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
        if (i > 0) {
            for (std::u16string& split : CommandLineToWords(word))
                words.push_back(std::move(split));
            continue;
        }
        std::erase(word, u'"');
        words.push_back(std::move(word));
    }
    std::vector<WCHAR*> wargv;
    wargv.reserve(words.size() + 1);
    for (std::u16string& word : words)
        wargv.push_back(word.data());
    wargv.push_back(nullptr);
    return wmain(static_cast<int>(words.size()), wargv.data());
}
