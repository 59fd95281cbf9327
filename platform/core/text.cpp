// The run-time library's wide-text helpers and the conversions between the device's UTF-16 text
// and the host's UTF-8.
//
// Not implemented: locales; _wcsicmp folds only the ASCII letters, as the settings file's names
// need.

#include "core/device.h"

#include <climits>
#include <cstring>

int _wtoi(LPCWSTR str) {
    if (!str) return 0;
    while (*str == u' ' || (*str >= u'\t' && *str <= u'\r'))
        ++str;
    bool negative = false;
    if (*str == u'+' || *str == u'-') negative = *str++ == u'-';
    long long value = 0;
    for (; *str >= u'0' && *str <= u'9'; ++str) {
        value = value * 10 + (*str - u'0');
        if (value > static_cast<long long>(INT_MAX) + 1)
            value = static_cast<long long>(INT_MAX) + 1;
    }
    if (negative) value = -value;
    if (value > INT_MAX) return INT_MAX;
    if (value < INT_MIN) return INT_MIN;
    return static_cast<int>(value);
}

LPWSTR _itow(int value, LPWSTR buffer, int radix) {
    if (!buffer) return buffer;
    if (radix < 2 || radix > 36) {
        buffer[0] = 0;
        return buffer;
    }
    // Only base 10 carries a sign; other bases show the two's complement bits, as the device does.
    unsigned long long magnitude;
    bool negative = radix == 10 && value < 0;
    if (negative)
        magnitude = static_cast<unsigned long long>(-static_cast<long long>(value));
    else
        magnitude = static_cast<unsigned int>(value);
    WCHAR digits[34];
    int n = 0;
    do {
        const int digit = static_cast<int>(magnitude % radix);
        digits[n++] = static_cast<WCHAR>(digit < 10 ? u'0' + digit : u'a' + digit - 10);
        magnitude /= radix;
    } while (magnitude);
    int out = 0;
    if (negative) buffer[out++] = u'-';
    while (n)
        buffer[out++] = digits[--n];
    buffer[out] = 0;
    return buffer;
}

bool EqualIgnoringCase(std::u16string_view a, std::u16string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i] && FoldAsciiLetter(a[i]) != FoldAsciiLetter(b[i])) return false;
    return true;
}

namespace {

// Decodes one UTF-8 sequence at s[i]; returns the code point or -1 for a bad sequence, and
// advances i past what it consumed (at least one byte).
long DecodeUtf8(std::string_view s, std::size_t& i) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char lead = byte(i++);
    if (lead < 0x80) return lead;
    int extra;
    long cp, min;
    if ((lead & 0xE0) == 0xC0)
        extra = 1, cp = lead & 0x1F, min = 0x80;
    else if ((lead & 0xF0) == 0xE0)
        extra = 2, cp = lead & 0x0F, min = 0x800;
    else if ((lead & 0xF8) == 0xF0)
        extra = 3, cp = lead & 0x07, min = 0x10000;
    else
        return -1;
    for (int k = 0; k < extra; ++k) {
        if (i >= s.size() || (byte(i) & 0xC0) != 0x80) return -1;
        cp = (cp << 6) | (byte(i++) & 0x3F);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return -1;
    return cp;
}

// Whether the eight bytes from s[i] are there and all ASCII.
bool EightAsciiAt(std::string_view s, std::size_t i) {
    std::uint64_t eight;
    if (i + 8 > s.size()) return false;
    std::memcpy(&eight, s.data() + i, 8);
    return !(eight & 0x8080808080808080ULL);
}

} // namespace

bool IsValidUtf8(std::string_view bytes) {
    for (std::size_t i = 0; i < bytes.size();) {
        // Plain ASCII is the common case: skip it eight bytes at a time.
        if (EightAsciiAt(bytes, i)) {
            i += 8;
            continue;
        }
        if (static_cast<unsigned char>(bytes[i]) < 0x80) {
            ++i;
            continue;
        }
        if (DecodeUtf8(bytes, i) < 0) return false;
    }
    return true;
}

std::size_t Utf8ToWideUnits(std::string_view utf8, char16_t* out) {
    std::size_t n = 0;
    const auto put = [&](char16_t unit) {
        if (out) out[n] = unit;
        ++n;
    };
    for (std::size_t i = 0; i < utf8.size();) {
        // Plain ASCII, eight bytes at a time: each byte is its unit.
        if (EightAsciiAt(utf8, i)) {
            if (out)
                for (int k = 0; k < 8; ++k)
                    out[n + k] = static_cast<char16_t>(utf8[i + k]);
            n += 8;
            i += 8;
            continue;
        }
        if (static_cast<unsigned char>(utf8[i]) < 0x80) {
            put(static_cast<char16_t>(utf8[i++]));
            continue;
        }
        long cp = DecodeUtf8(utf8, i);
        if (cp < 0) cp = 0xFFFD;
        if (cp >= 0x10000) {
            cp -= 0x10000;
            put(static_cast<char16_t>(0xD800 + (cp >> 10)));
            put(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            put(static_cast<char16_t>(cp));
        }
    }
    return n;
}

std::u16string Utf8ToWide(std::string_view utf8) {
    // Never more UTF-16 units than bytes: a sequence of four bytes makes two units, and every
    // other sequence, or byte that is none, one.
    std::u16string out(utf8.size(), u'\0');
    out.resize(Utf8ToWideUnits(utf8, out.data()));
    return out;
}

std::string WideToUtf8(std::u16string_view wide) {
    std::string out;
    out.reserve(wide.size());
    for (std::size_t i = 0; i < wide.size(); ++i) {
        unsigned long cp = wide[i];
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < wide.size() && wide[i + 1] >= 0xDC00 &&
            wide[i + 1] <= 0xDFFF) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (wide[i + 1] - 0xDC00);
            ++i;
        } else if (cp >= 0xD800 && cp <= 0xDFFF) {
            cp = 0xFFFD;
        }
        if (cp < 0x80) {
            out.push_back(static_cast<char>(cp));
        } else if (cp < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else if (cp < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        }
    }
    return out;
}
