// The user's locale, as the host's environment gives it.
//
// Not implemented: locale data (names of days and months, number formats), LCIDs and the other
// NLS functions; the GNU LANGUAGE list, which POSIX does not know.

#include "core/device.h"

#include <cstdlib>
#include <string>
#include <string_view>

namespace {

bool IsAsciiLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool IsAsciiDigit(char c) {
    return c >= '0' && c <= '9';
}

char Lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

char Upper(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

bool AllOf(std::string_view text, bool (*test)(char)) {
    for (const char c : text)
        if (!test(c)) return false;
    return true;
}

// The POSIX locale setting that names the language of messages: LC_ALL overrides every category,
// then the category's own LC_MESSAGES, then LANG; one that is set but empty counts as unset.
std::string_view MessagesLocale() {
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(name);
        if (value && *value) return value;
    }
    return {};
}

// "language[_territory][.codeset][@modifier]" as the platform's name "language-TERRITORY": a
// language of two or three letters, a territory of two letters or three digits. Anything else
// ("C", "POSIX", a path) is no locale of a language: the empty name.
std::string LocaleName(std::string_view posix) {
    posix = posix.substr(0, posix.find_first_of(".@"));
    const std::size_t underscore = posix.find('_');
    const std::string_view language = posix.substr(0, underscore);
    const std::string_view territory =
        underscore == std::string_view::npos ? std::string_view() : posix.substr(underscore + 1);
    if (language.size() < 2 || language.size() > 3 || !AllOf(language, IsAsciiLetter)) return {};
    std::string name;
    for (const char c : language)
        name += Lower(c);
    if (underscore == std::string_view::npos) return name;
    const bool letters = territory.size() == 2 && AllOf(territory, IsAsciiLetter);
    const bool digits = territory.size() == 3 && AllOf(territory, IsAsciiDigit);
    if (!letters && !digits) return {};
    name += '-';
    for (const char c : territory)
        name += Upper(c);
    return name;
}

} // namespace

int GetUserDefaultLocaleName(LPWSTR lpLocaleName, int cchLocaleName) {
    const std::string name = LocaleName(MessagesLocale());
    if (!lpLocaleName || cchLocaleName <= static_cast<int>(name.size())) return 0;
    for (std::size_t i = 0; i < name.size(); ++i)
        lpLocaleName[i] = static_cast<WCHAR>(name[i]);
    lpLocaleName[name.size()] = 0;
    return static_cast<int>(name.size()) + 1;
}
