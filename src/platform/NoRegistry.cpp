#include "platform/NoRegistry.h"

namespace vk::platform {

long NoRegistry::openKey(RegHandle, std::string_view, std::uint32_t, RegHandle&) { return kErrorFileNotFound; }
long NoRegistry::createKey(RegHandle, std::string_view, std::uint32_t, RegHandle&) { return kErrorAccessDenied; }
long NoRegistry::closeKey(RegHandle key) {
    return key >= kHkeyClassesRoot && key <= kHkeyDynData ? kErrorSuccess : kErrorInvalidHandle;
}
long NoRegistry::queryValue(RegHandle, std::string_view, std::uint32_t&, std::string&) { return kErrorFileNotFound; }
long NoRegistry::setValue(RegHandle, std::string_view, std::uint32_t, std::string_view) { return kErrorAccessDenied; }
long NoRegistry::deleteValue(RegHandle, std::string_view) { return kErrorAccessDenied; }
long NoRegistry::deleteKey(RegHandle, std::string_view) { return kErrorAccessDenied; }
long NoRegistry::enumValue(RegHandle, std::uint32_t, std::string&, std::uint32_t&, std::string&) {
    return kErrorNoMoreItems;
}
long NoRegistry::enumKey(RegHandle, std::uint32_t, std::string&) { return kErrorNoMoreItems; }

}  // namespace vk::platform
