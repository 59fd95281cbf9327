// The systemd user manager: finding it, asking it within a time limit, naming this install's
// units, and reading its environment back.
//
// Not implemented: the manager's D-Bus interface (its command-line tools say all the layer asks),
// the system manager.

#include "user_manager.h"

#include "core/files.h"
#include "text_hash.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <sys/stat.h>

bool IsSocket(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISSOCK(st.st_mode);
}

std::string RuntimeFolder() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    return runtime && *runtime == '/' ? runtime : "";
}

bool UserManagerReachable() {
    const std::string runtime = RuntimeFolder();
    return !runtime.empty() && IsSocket(runtime + "/systemd/private");
}

HostRunResult Systemctl(const std::vector<std::string>& words, int timeLimitMs) {
    std::vector<std::string> argv = {"systemctl", "--user", "--no-ask-password", "--no-pager"};
    argv.insert(argv.end(), words.begin(), words.end());
    return RunHostProgram(argv, {}, nullptr, timeLimitMs);
}

bool StopUserUnit(const std::string& unit) {
    const HostRunResult r = Systemctl({"stop", unit});
    // 5: no such unit, which is what stopping wants.
    return r.exitCode == 0 || r.exitCode == 5;
}

bool UnitStandsAlready(const HostRunResult& made) {
    return made.exitCode != 0 && (made.err.find("already loaded") != std::string::npos ||
                                  made.err.find("already exists") != std::string::npos);
}

std::string InstallUnitName(std::string_view kind) {
    char digits[20];
    std::snprintf(digits, sizeof digits, "%016llx",
                  static_cast<unsigned long long>(TextHash(InstallFolder())));
    return "tidewake-" + std::string(kind) + '-' + digits;
}

namespace {

// The byte of two hex digits at the start of the text, or -1.
int HexByte(std::string_view text) {
    unsigned value = 0;
    const char* end = text.data() + std::min<std::size_t>(2, text.size());
    const auto [at, error] = std::from_chars(text.data(), end, value, 16);
    return error == std::errc() && at == end && text.size() >= 2 ? static_cast<int>(value) : -1;
}

// The character a backslash and the letter after it stand for in $'...', or -1.
int LetterEscape(char c) {
    switch (c) {
    case 'a': return '\a';
    case 'b': return '\b';
    case 'e': return 0x1B;
    case 'f': return '\f';
    case 'n': return '\n';
    case 'r': return '\r';
    case 't': return '\t';
    case 'v': return '\v';
    case '\\':
    case '\'':
    case '"':
    case '?': return c;
    }
    return -1;
}

// The text of $'...' (without its $' and '), or none when an escape is not one the shell knows.
std::optional<std::string> UnquoteDollar(std::string_view inside) {
    std::string out;
    for (std::size_t i = 0; i < inside.size(); ++i) {
        const char c = inside[i];
        if (c == '\'') return std::nullopt; // an unescaped quote ends the word early
        if (c != '\\') {
            out += c;
            continue;
        }
        if (++i == inside.size()) return std::nullopt;
        const char e = inside[i];
        if (const int letter = LetterEscape(e); letter >= 0) {
            out += static_cast<char>(letter);
        } else if (const int hex = e == 'x' ? HexByte(inside.substr(i + 1)) : -1; hex >= 0) {
            out += static_cast<char>(hex);
            i += 2;
        } else if (e >= '0' && e <= '3' && i + 2 < inside.size() && inside[i + 1] >= '0' &&
                   inside[i + 1] <= '7' && inside[i + 2] >= '0' && inside[i + 2] <= '7') {
            out += static_cast<char>((e - '0') * 64 + (inside[i + 1] - '0') * 8 +
                                     (inside[i + 2] - '0'));
            i += 2;
        } else {
            return std::nullopt;
        }
    }
    return out;
}

// The text of "..." (without its quotes): a backslash keeps the next character.
std::optional<std::string> UnquoteDouble(std::string_view inside) {
    std::string out;
    for (std::size_t i = 0; i < inside.size(); ++i) {
        if (inside[i] == '"') return std::nullopt;
        if (inside[i] == '\\' && ++i == inside.size()) return std::nullopt;
        out += inside[i];
    }
    return out;
}

std::optional<std::string> ManagerValue(std::string_view text) {
    std::optional<std::string> value;
    if (text.size() >= 3 && text.starts_with("$'") && text.ends_with('\''))
        value = UnquoteDollar(text.substr(2, text.size() - 3));
    else if (text.size() >= 2 && text.starts_with('"') && text.ends_with('"'))
        value = UnquoteDouble(text.substr(1, text.size() - 2));
    else if (text.find_first_of("'\"\\") == std::string_view::npos)
        value = std::string(text);
    if (!value || value->size() >= PATH_MAX) return std::nullopt;
    for (const unsigned char c : *value)
        if (c < 0x20 || c == 0x7F) return std::nullopt;
    return value;
}

} // namespace

std::map<std::string, std::string> ParseManagerEnvironment(std::string_view output,
                                                           const std::vector<std::string>& wanted) {
    std::map<std::string, std::string> found;
    std::set<std::string> refused; // given twice, or badly, once
    while (!output.empty()) {
        const std::size_t end = output.find('\n');
        const std::string_view line = output.substr(0, end);
        output.remove_prefix(end == std::string_view::npos ? output.size() : end + 1);
        const std::size_t equals = line.find('=');
        if (equals == std::string_view::npos) continue;
        const std::string name(line.substr(0, equals));
        bool isWanted = false;
        for (const std::string& w : wanted)
            isWanted = isWanted || w == name;
        if (!isWanted) continue;
        if (found.count(name) || refused.count(name)) {
            found.erase(name);
            refused.insert(name);
            continue;
        }
        if (std::optional<std::string> value = ManagerValue(line.substr(equals + 1)))
            found[name] = std::move(*value);
        else
            refused.insert(name);
    }
    return found;
}
