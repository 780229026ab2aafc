/*
 * Turns a string into printable text, byte by byte, so that control characters show up in test
 * output.
 */
#include "visible.h"

#include <cstdio>

namespace text
{

std::string visible(const std::string &s, bool keep_lines)
{
    std::string r;
    // Taken as unsigned, a byte such as 0xff compares as 255 and prints as \xff, two digits.
    for (const unsigned char ch : s) {
        switch (ch) {
        case '\n':
            r += keep_lines ? "\\n\n" : "\\n";
            break;
        case '\r':
            r += "\\r";
            break;
        case '\t':
            r += "\\t";
            break;
        case '\x1b':
            r += "\\e";
            break;
        case '\\':
            r += "\\\\";
            break;
        default:
            if (ch < 0x20 || ch >= 0x7f) {
                char hex[8];
                std::snprintf(hex, sizeof hex, "\\x%02x", ch);
                r += hex;
            } else {
                r += static_cast<char>(ch);
            }
        }
    }
    return r;
}

} // namespace text
