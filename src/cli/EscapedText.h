#pragma once

#include "platform/base/EscapedText.h"

namespace vk::cli {

using base::escapeControls;

}  // namespace vk::cli
