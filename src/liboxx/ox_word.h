// Words of eight bytes for the routines that scan or copy strings: the
// shell's lines pass through them several times each.
#pragma once

#include <cstdint>

// Eight bytes at any address, moved as one: the type may alias anything and
// needs no alignment.
typedef unsigned long long t_ox_word __attribute__((may_alias, aligned(1)));

constexpr unsigned long long kOxWordOnes = 0x0101010101010101ull;
constexpr unsigned long long kOxWordHighs = 0x8080808080808080ull;

// Not 0 when a byte of w is 0. Only the lowest flagged byte is sure, so a
// caller finds the byte itself a byte at a time from the word's start.
constexpr unsigned long long ox_word_has_zero(unsigned long long w)
{
    return (w - kOxWordOnes) & ~w & kOxWordHighs;
}

// Not 0 when a byte of w is 0 or c.
constexpr unsigned long long ox_word_has_zero_or(unsigned long long w, unsigned char c)
{
    return ox_word_has_zero(w) | ox_word_has_zero(w ^ (kOxWordOnes * c));
}

// A word read at its own alignment never crosses a page: the bytes past a
// string's end that it holds can be read without a fault, though they lie
// outside the string. The address sanitizer would report them, so the
// routines that read so carry this.
#define OX_WORD_READS_PAST_END __attribute__((no_sanitize("address")))

inline bool ox_word_aligned(const char *p)
{
    return reinterpret_cast<std::uintptr_t>(p) % sizeof(t_ox_word) == 0;
}
