#include "script/vbs/Text.h"

#include <cwctype>

namespace vk::vbs {

namespace {
// 0x80..0x9F of Windows-1252; the five unassigned bytes map to the C1 control of the same value.
const char16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
}

char16_t cp1252ToUnicode(unsigned char b) {
    if (b >= 0x80 && b < 0xA0) return kCp1252High[b - 0x80];
    return b;
}

std::optional<unsigned char> unicodeToCp1252(char16_t ch) {
    if (ch < 0x80 || (ch >= 0xA0 && ch <= 0xFF)) return static_cast<unsigned char>(ch);
    for (int i = 0; i < 32; ++i)
        if (kCp1252High[i] == ch) return static_cast<unsigned char>(0x80 + i);
    return std::nullopt;
}

char16_t foldUpper(char16_t c) {
    if (c < 0x80) return (c >= 'a' && c <= 'z') ? static_cast<char16_t>(c - 32) : c;
    if (c >= 0xD800 && c < 0xE000) return c;
    return static_cast<char16_t>(std::towupper(static_cast<wint_t>(c)));
}

char16_t foldLower(char16_t c) {
    if (c < 0x80) return (c >= 'A' && c <= 'Z') ? static_cast<char16_t>(c + 32) : c;
    if (c >= 0xD800 && c < 0xE000) return c;
    return static_cast<char16_t>(std::towlower(static_cast<wint_t>(c)));
}

std::u16string toUpper(std::u16string_view s) {
    std::u16string r(s);
    for (auto& c : r) c = foldUpper(c);
    return r;
}

std::u16string toLower(std::u16string_view s) {
    std::u16string r(s);
    for (auto& c : r) c = foldLower(c);
    return r;
}

bool equalsNoCase(std::u16string_view a, std::u16string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i] && foldLower(a[i]) != foldLower(b[i])) return false;
    return true;
}

}  // namespace vk::vbs
