// The checksum POSIX cksum prints, to compare big outputs by a short line.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace e2e
{

// CRC-32 (polynomial 0x04C11DB7, most significant bit first) over the bytes, then over the
// length, least significant byte first, complemented.
inline std::uint32_t cksum(const std::string &data)
{
    static const std::array<std::uint32_t, 256> table = [] {
        std::array<std::uint32_t, 256> t{};
        for (std::uint32_t i = 0; i < 256; i++) {
            std::uint32_t c = i << 24;
            for (int bit = 0; bit < 8; bit++)
                c = (c & 0x80000000U) != 0 ? (c << 1) ^ 0x04C11DB7U : c << 1;
            t[i] = c;
        }
        return t;
    }();
    std::uint32_t crc = 0;
    auto feed = [&](unsigned char b) { crc = (crc << 8) ^ table[((crc >> 24) ^ b) & 0xFF]; };
    for (const char ch : data)
        feed(static_cast<unsigned char>(ch));
    for (std::size_t n = data.size(); n != 0; n >>= 8)
        feed(static_cast<unsigned char>(n & 0xFF));
    return ~crc;
}

// The line cksum writes for data: "CRC LENGTH\n".
inline std::string cksum_line(const std::string &data)
{
    return std::to_string(cksum(data)) + " " + std::to_string(data.size()) + "\n";
}

} // namespace e2e
