// SimpleIni as both programs use it: the store holds the device's UTF-16 text (char16_t, the
// device's WCHAR), and files are UTF-8. SimpleIni's own wide store on Linux is wchar_t, and its
// ICU converter would load ICU on every start of the runner; the conversion here is the device
// layer's own (invalid UTF-8 and lone surrogates become U+FFFD, as ICU makes them). Include this
// header, never SimpleIni.h itself.
#pragma once

#include "core/device.h"

// Debian's SimpleIni.h defines its members only for SI_IMPLEMENTATION, and its library holds them
// for its own converters alone: this store's are made from the header.
#define SI_NO_CONVERSION
#define SI_IMPLEMENTATION
#include <SimpleIni.h>

#include <cstring>
#include <string>

template <class SI_CHAR> class Utf16IniConverter {
  public:
    explicit Utf16IniConverter(bool /*storeIsUtf8: it always is*/) {}

    // Room for the UTF-16 units that the file's bytes make, then the units written where
    // SimpleIni wants them. The text never has more units than bytes, and SimpleIni clears its
    // buffer first and reads up to the first NUL, so the byte count serves as the room without
    // counting the text twice.
    size_t SizeFromStore(const char* /*data*/, size_t length) { return length; }
    bool ConvertFromStore(const char* data, size_t length, SI_CHAR* out, size_t room) {
        const std::string_view bytes(data, length);
        // Never more units than bytes: with that much room they are written at once.
        if (room < length && Utf8ToWideUnits(bytes, nullptr) > room) return false;
        Utf8ToWideUnits(bytes, out);
        return true;
    }
    // The bytes a text takes in the file, with the terminating NUL.
    size_t SizeToStore(const SI_CHAR* text) { return WideToUtf8(text).size() + 1; }
    bool ConvertToStore(const SI_CHAR* text, char* out, size_t room) {
        const std::string bytes = WideToUtf8(text);
        if (bytes.size() + 1 > room) return false;
        std::memcpy(out, bytes.c_str(), bytes.size() + 1);
        return true;
    }
};

// Key and section names compare without regard to the case of the ASCII letters A to Z, in the
// order of SimpleIni's own SI_GenericNoCase. Loading looks up the section of every key it reads
// and ends each search on the section's own name text, which needs no look at the letters.
struct IniNameLess {
    bool operator()(const char16_t* a, const char16_t* b) const {
        return a != b && _wcsicmp(a, b) < 0;
    }
};

using CSimpleIniW = CSimpleIniTempl<char16_t, IniNameLess, Utf16IniConverter<char16_t>>;
