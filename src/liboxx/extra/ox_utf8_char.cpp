/*
 * Decodes one UTF-8 character strictly: the lead byte fixes the length, and each continuation byte
 * then adds six bits.
 */
#include "liboxx/liboxx.h"

size_t ox_utf8_char(const char *s, unsigned *code)
{
    const unsigned char *b = reinterpret_cast<const unsigned char *>(s);
    size_t len;
    unsigned lo = 0x80;
    unsigned hi = 0xbf;
    if (b[0] < 0x80) {
        *code = b[0];
        return b[0] != 0;
    }
    if (b[0] >= 0xc2 && b[0] <= 0xdf)
        len = 2;
    else if (b[0] >= 0xe0 && b[0] <= 0xef)
        len = 3;
    else if (b[0] >= 0xf0 && b[0] <= 0xf4)
        len = 4;
    else
        return 0;
    // The second byte's range rules out overlong forms, surrogates and what
    // lies past U+10FFFF.
    if (b[0] == 0xe0)
        lo = 0xa0;
    else if (b[0] == 0xed)
        hi = 0x9f;
    else if (b[0] == 0xf0)
        lo = 0x90;
    else if (b[0] == 0xf4)
        hi = 0x8f;
    // A terminator fails this range too, so a character cut short is never read past the string's
    // end.
    if (b[1] < lo || b[1] > hi)
        return 0;
    // For length 3 the mask is 0x0f: E2 82 AC gives 0x2, 0x82, then 0x20AC.
    unsigned c = b[0] & (0x7f >> len);
    for (size_t i = 1; i < len; i++) {
        if (b[i] < 0x80 || b[i] > 0xbf)
            return 0;
        c = (c << 6) | (b[i] & 0x3f);
    }
    *code = c;
    return len;
}
