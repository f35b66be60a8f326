#pragma once

#include <string>
#include <string_view>

namespace vk::base {

// Names are bytes; the window and the scripts hold text as UTF-16. A byte that
// is not part of valid UTF-8 (a name written by another system) becomes the
// private-use character U+EF00 + byte and turns back into that byte on the way
// out; a valid name holding one of those characters crosses as its three
// bytes, so it too keeps its own name. Every name comes back unchanged.
std::u16string utf16FromBytes(std::string_view bytes);
std::string bytesFromUtf16(std::u16string_view text);

}  // namespace vk::base
