#pragma once

#include <string>
#include <string_view>

#include "script/DriveRemoval.h"
#include "script/vbs/Object.h"

namespace vk::script {

// Script name "ShellLink": reads Windows shortcuts (.lnk) and places the paths
// they name on a drive, so a killer can remove what a shortcut starts
// without ever touching anything off the drive it treats. DeleteInDrive and
// PlantShield act on a drive through its folders' descriptors; what
// DeleteInDrive removes is kept as keeping says.
class ShellLinkObject final : public vbs::Object {
public:
    explicit ShellLinkObject(const RemovalKeeping* keeping = nullptr) : keeping_(keeping) {}
    std::string typeName() const override { return "clsShellLink"; }
    vbs::Variant invoke(std::string_view name, vbs::InvokeKind kind, vbs::CallArgs args) override;

private:
    const RemovalKeeping* keeping_;
};

}  // namespace vk::script
