#include "platform/base/ByteNames.h"

#include "platform/base/Text.h"

namespace vk::base {

namespace {
// Bytes of no valid UTF-8 sequence, as private-use characters.
constexpr char32_t kRawByteBase = 0xEF00;
// A valid name holding one of those characters crosses as its three bytes,
// so it never turns into the raw byte the character stands for.
bool carriesRawByte(char32_t cp) { return cp >= kRawByteBase + 0x80 && cp <= kRawByteBase + 0xFF; }
}  // namespace

std::u16string utf16FromBytes(std::string_view s) {
    std::u16string out;
    out.reserve(s.size());
    size_t i = 0;
    while (i < s.size()) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        char32_t cp = kRawByteBase + c;
        size_t len = 1;
        if (c < 0x80) {
            cp = c;
        } else if ((c & 0xE0) == 0xC0 && i + 1 < s.size()) {
            cp = ((c & 0x1F) << 6) | (s[i + 1] & 0x3F);
            len = 2;
            if ((s[i + 1] & 0xC0) != 0x80 || cp < 0x80) { cp = kRawByteBase + c; len = 1; }
        } else if ((c & 0xF0) == 0xE0 && i + 2 < s.size()) {
            cp = ((c & 0x0F) << 12) | ((s[i + 1] & 0x3F) << 6) | (s[i + 2] & 0x3F);
            len = 3;
            if ((s[i + 1] & 0xC0) != 0x80 || (s[i + 2] & 0xC0) != 0x80 || cp < 0x800 || (cp >= 0xD800 && cp < 0xE000) ||
                carriesRawByte(cp)) {
                cp = kRawByteBase + c;
                len = 1;
            }
        } else if ((c & 0xF8) == 0xF0 && i + 3 < s.size()) {
            cp = ((c & 0x07) << 18) | ((s[i + 1] & 0x3F) << 12) | ((s[i + 2] & 0x3F) << 6) | (s[i + 3] & 0x3F);
            len = 4;
            if ((s[i + 1] & 0xC0) != 0x80 || (s[i + 2] & 0xC0) != 0x80 || (s[i + 3] & 0xC0) != 0x80 ||
                cp < 0x10000 || cp > 0x10FFFF) { cp = kRawByteBase + c; len = 1; }
        }
        i += len;
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(cp));
        }
    }
    return out;
}

std::string bytesFromUtf16(std::u16string_view s) {
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        char32_t cp = s[i];
        if (cp >= 0xD800 && cp < 0xDC00 && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] < 0xE000) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (s[i + 1] - 0xDC00);
            ++i;
        } else if (cp >= 0xD800 && cp < 0xE000) {
            cp = 0xFFFD;  // lone surrogate
        } else if (carriesRawByte(cp)) {
            out.push_back(static_cast<char>(cp - kRawByteBase));
            continue;
        }
        appendUtf8(out, cp);
    }
    return out;
}

}  // namespace vk::base
