// What the fuzz targets share: reading an input's bytes, a private folder for files, printing what
// failed, and stopping.
#pragma once

#include "core/device.h"

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <unistd.h>

namespace fuzz {

// An input's bytes, taken in order; a byte past its end reads as 0.
struct Reader {
    const std::uint8_t* data;
    std::size_t size;

    bool More() const { return size > 0; }
    std::uint8_t Byte() {
        if (!size) return 0;
        --size;
        return *data++;
    }
    // A number of count bytes, low byte first.
    std::uint32_t Bytes(int count) {
        std::uint32_t value = 0;
        for (int i = 0; i < count; ++i)
            value |= std::uint32_t{Byte()} << (8 * i);
        return value;
    }
};

// A property does not hold: says which and stops, so libFuzzer keeps the input as a crash.
[[noreturn]] inline void Fail(const char* format, ...) {
    std::va_list args;
    va_start(args, format);
    std::fputs("\n*** property failed: ", stderr);
    std::vfprintf(stderr, format, args);
    std::fputs("\n", stderr);
    va_end(args);
    std::abort();
}

// Text with every byte outside printable ASCII as \xNN, for the failure messages.
inline std::string Printable(std::string_view bytes) {
    std::string out;
    for (const unsigned char c : bytes) {
        if (c >= 0x20 && c < 0x7F && c != '\\') {
            out += static_cast<char>(c);
        } else {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", c);
            out += hex;
        }
    }
    return out;
}

inline std::string Printable(std::u16string_view text) {
    return Printable(WideToUtf8(text));
}

inline std::string Show(const SYSTEMTIME& t) {
    char text[48];
    std::snprintf(text, sizeof text, "%04u-%02u-%02u %02u:%02u:%02u (day %u)", t.wYear, t.wMonth,
                  t.wDay, t.wHour, t.wMinute, t.wSecond, t.wDayOfWeek);
    return text;
}

// A folder of this process's own, in memory where the host has /dev/shm (files are written for
// every input), removed at a normal exit. A crash leaves it behind, with the input's files in it.
inline const std::string& PrivateFolder() {
    static const std::string folder = [] {
        std::string base = "/dev/shm";
        if (!std::filesystem::is_directory(base) || access(base.c_str(), W_OK) != 0)
            base = std::filesystem::temp_directory_path().string();
        std::string templ = base + "/tidewake-fuzz-XXXXXX";
        if (!mkdtemp(templ.data())) {
            std::perror("mkdtemp");
            std::abort();
        }
        static const std::string made = templ;
        std::atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(made, ec);
        });
        return templ;
    }();
    return folder;
}

} // namespace fuzz
