// The device's start-up code: CommandLineToWords, which splits a task's parameters into the
// words a started program gets, and the start-up of both programs (platform/startup.cpp, built
// here with its main renamed), which turns the host's argv into the device's word list.
//
// The input's bytes, as UTF-8, are a command line; split at its NUL bytes they are an argv.
//
// Properties of the words of a command line:
// - no word holds a double quote;
// - no character is lost, added or moved: the words, put together, hold the line's characters
//   but its quotes, in order, with at most white space left out;
// - each word written in quotes and the words put together with spaces give the same words
//   again (empty words too).
// Properties of the start-up: the list ends with a null entry; its first word is the host's first
// as wide text without its quotes, and after it come the words of each further host word, split
// as a command line is.

#include "fuzz_util.h"

#include <cstdint>
#include <string>
#include <vector>

int TidewakeStartupMain(int argc, char** argv);

namespace {

std::vector<std::u16string> ReceivedWords;
int ReceivedCount = -1;

bool IsWhiteSpace(WCHAR c) {
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r';
}

std::u16string WithoutQuotesAndWhiteSpace(std::u16string_view text) {
    std::u16string out;
    for (const WCHAR c : text)
        if (c != u'"' && !IsWhiteSpace(c)) out += c;
    return out;
}

std::string Describe(const std::vector<std::u16string>& words) {
    std::string out;
    for (const std::u16string& word : words)
        out += " [" + fuzz::Printable(word) + "]";
    return out;
}

void SplitCommandLine(const std::u16string& line) {
    const std::vector<std::u16string> words = CommandLineToWords(line);

    std::u16string together;
    for (const std::u16string& word : words) {
        if (word.find(u'"') != std::u16string::npos)
            fuzz::Fail("a word holds a quote:%s", Describe(words).c_str());
        together += word;
    }
    if (WithoutQuotesAndWhiteSpace(together) != WithoutQuotesAndWhiteSpace(line))
        fuzz::Fail("the words of \"%s\" lose or gain characters:%s", fuzz::Printable(line).c_str(),
                   Describe(words).c_str());
    // Unquoted white space separates words; only a quote keeps it inside one.
    if (line.find(u'"') == std::u16string::npos)
        for (const std::u16string& word : words)
            if (word.empty() || WithoutQuotesAndWhiteSpace(word) != word)
                fuzz::Fail("\"%s\" without quotes gives the words%s", fuzz::Printable(line).c_str(),
                           Describe(words).c_str());

    std::u16string quoted;
    for (const std::u16string& word : words)
        quoted += (quoted.empty() ? u"\"" : u" \"") + word + u"\"";
    const std::vector<std::u16string> again = CommandLineToWords(quoted);
    if (again != words)
        fuzz::Fail("the words%s, quoted, come back as%s", Describe(words).c_str(),
                   Describe(again).c_str());
}

void StartUp(const std::uint8_t* data, std::size_t size) {
    std::vector<std::string> hostWords(1);
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] == 0)
            hostWords.emplace_back();
        else
            hostWords.back() += static_cast<char>(data[i]);
    }
    std::vector<char*> argv;
    for (std::string& word : hostWords)
        argv.push_back(word.data());
    argv.push_back(nullptr);

    ReceivedWords.clear();
    ReceivedCount = -1;
    TidewakeStartupMain(static_cast<int>(hostWords.size()), argv.data());
    std::vector<std::u16string> expected = {Utf8ToWide(hostWords[0])};
    std::erase(expected[0], u'"');
    for (std::size_t i = 1; i < hostWords.size(); ++i)
        for (std::u16string& word : CommandLineToWords(Utf8ToWide(hostWords[i])))
            expected.push_back(std::move(word));
    if (ReceivedWords != expected)
        fuzz::Fail("the host words%s became%s", Describe(expected).c_str(),
                   Describe(ReceivedWords).c_str());
    if (ReceivedCount != static_cast<int>(expected.size()))
        fuzz::Fail("wmain got %d words in a list of %zu", ReceivedCount, expected.size());
}

} // namespace

// The programs' entry, as the start-up code calls it.
int wmain(int argc, WCHAR** argv) {
    ReceivedCount = argc;
    for (int i = 0; i < argc; ++i) {
        if (!argv[i]) fuzz::Fail("word %d of %d is null", i, argc);
        ReceivedWords.emplace_back(argv[i]);
    }
    if (argv[argc]) fuzz::Fail("the word list does not end with a null entry");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    SplitCommandLine(Utf8ToWide(std::string_view(reinterpret_cast<const char*>(data), size)));
    StartUp(data, size);
    return 0;
}
