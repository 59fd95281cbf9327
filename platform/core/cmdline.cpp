// The device's start-up code: a command line becomes words.
//
// Not implemented: backslash escapes before quotes (the device's start-up code has none).

#include "core/device.h"

#include <cstdio>

std::vector<std::u16string> CommandLineToWords(std::u16string_view commandLine) {
    std::vector<std::u16string> words;
    std::u16string word;
    bool inWord = false, quoted = false;
    for (WCHAR c : commandLine) {
        if (c == u'"') {
            quoted = !quoted;
            inWord = true; // "" is an empty word of its own
        } else if (!quoted && (c == u' ' || c == u'\t' || c == u'\n' || c == u'\r')) {
            if (inWord) words.push_back(std::move(word));
            word.clear();
            inWord = false;
        } else {
            word.push_back(c);
            inWord = true;
        }
    }
    if (inWord) words.push_back(std::move(word));
    return words;
}

bool AnswerAboutProgram(std::u16string_view word, const char* help, const char* version) {
    const char* answer = EqualIgnoringCase(word, u"--help")      ? help
                         : EqualIgnoringCase(word, u"--version") ? version
                                                                 : nullptr;
    if (!answer) return false;
    std::fputs(answer, stdout);
    std::fflush(stdout);
    return true;
}
