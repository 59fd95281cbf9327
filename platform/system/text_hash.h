// A 64-bit FNV-1a hash of a text: enough to name this install folder's units with letters and
// digits (user_manager.cpp) and to tell a damaged known-jobs file from a whole one
// (known_jobs.cpp). Used inside platform/system only.
#pragma once

#include <cstdint>
#include <string_view>

inline std::uint64_t TextHash(std::string_view text) {
    std::uint64_t hash = 14695981039346656037ull;
    for (const unsigned char c : text)
        hash = (hash ^ c) * 1099511628211ull;
    return hash;
}
