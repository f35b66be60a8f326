#include "platform/Registry.h"

#include <atomic>
#include <cstdlib>

#include "platform/MountedRegistry.h"
#include "platform/linux/RegistryStore.h"

namespace vk::platform {
namespace {
std::atomic<Registry*> g_override{nullptr};

// Nothing mounted: every key is missing and nothing can be made, so no
// caller can report a change that never reached a registry.
Registry& noRegistry() {
    static MountedRegistry none({}, nullptr);
    return none;
}
}  // namespace

Registry& systemRegistry() {
    if (Registry* r = g_override.load()) return *r;
    // Only a store someone named is a registry; otherwise there is none.
    if (const char* env = std::getenv("VANDRELKAST_REGISTRY"); !env || !*env) return noRegistry();
    static RegistryStore store(RegistryStore::defaultFolder());
    return store;
}

Registry* setSystemRegistry(Registry* registry) { return g_override.exchange(registry); }

Registry& absentRegistry() { return noRegistry(); }

bool systemRegistryExists() { return &systemRegistry() != &noRegistry(); }

}  // namespace vk::platform
