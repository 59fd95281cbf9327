// What the systemd user manager says of its environment (systemctl --user show-environment),
// which any program of the user may set, as a timed start reads it for its tasks' desktop. Every
// input is read twice:
// - as the manager's output: it must not crash, and every value it gives is of a wanted name,
//   no longer than a path and free of control characters;
// - as the makings of an environment (libFuzzer's FuzzedDataProvider takes them from the bytes):
//   printed as systemctl prints it (a value with special characters in $'...', escaped as systemd
//   escapes), it must read back as the same values, whatever the lines of other names hold.

#include "system/user_manager.h"
#include "fuzz_util.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <string>

namespace {

const std::vector<std::string> kWanted = {"DISPLAY", "WAYLAND_DISPLAY", "XAUTHORITY",
                                          "DBUS_SESSION_BUS_ADDRESS", "XDG_RUNTIME_DIR"};

void CheckValues(const std::map<std::string, std::string>& found) {
    for (const auto& [name, value] : found) {
        if (std::find(kWanted.begin(), kWanted.end(), name) == kWanted.end())
            fuzz::Fail("a name that was not asked for: %s", fuzz::Printable(name).c_str());
        if (value.size() >= PATH_MAX) fuzz::Fail("a value of %zu bytes", value.size());
        for (const unsigned char c : value)
            if (c < 0x20 || c == 0x7F)
                fuzz::Fail("%s holds a control character: %s", name.c_str(),
                           fuzz::Printable(value).c_str());
    }
}

// A value as systemctl prints it: plain where the shell needs no quotes, else in $'...' with the
// characters the shell would take escaped, the others as they are or as \xNN.
std::string AsSystemdPrints(const std::string& value) {
    if (value.find_first_of("\"\\`$'()<>|&;!*?[] \t\n{}~#") == std::string::npos) return value;
    std::string out = "$'";
    for (const unsigned char c : value) {
        if (c == '\\' || c == '\'') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20 || c >= 0x7F) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02x", c);
            out += hex;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "'";
}

void RoundTrip(FuzzedDataProvider& in) {
    std::map<std::string, std::string> expected;
    std::string output;
    while (in.remaining_bytes() > 0) {
        if (in.ConsumeBool()) {
            // A line of another variable, or of none (never one of the names asked for).
            std::string line = "_" + in.ConsumeRandomLengthString(64);
            std::erase(line, '\n');
            output += line + '\n';
            continue;
        }
        const std::string& name = kWanted[in.ConsumeIntegralInRange<std::size_t>(0, 4)];
        std::string value = in.ConsumeRandomLengthString(200);
        // Values of the desktop hold no control characters; the others are read as none.
        std::erase_if(value, [](unsigned char c) { return c < 0x20 || c == 0x7F; });
        if (expected.count(name)) continue; // the manager prints each name once
        expected[name] = value;
        output += name + "=" + AsSystemdPrints(value) + "\n";
    }
    const std::map<std::string, std::string> found = ParseManagerEnvironment(output, kWanted);
    for (const auto& [name, value] : expected) {
        const auto it = found.find(name);
        if (it == found.end() || it->second != value)
            fuzz::Fail("%s=%s did not come back from:\n%s", name.c_str(),
                       fuzz::Printable(value).c_str(), fuzz::Printable(output).c_str());
    }
    if (found.size() != expected.size())
        fuzz::Fail("more values than were given came back from:\n%s",
                   fuzz::Printable(output).c_str());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    CheckValues(ParseManagerEnvironment(std::string_view(reinterpret_cast<const char*>(data), size),
                                        kWanted));
    FuzzedDataProvider in(data, size);
    RoundTrip(in);
    return 0;
}
