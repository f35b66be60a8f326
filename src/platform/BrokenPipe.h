#pragma once

namespace vk::platform {

// Every program calls this first: a peer that closes its end of a socket
// or pipe then makes a write fail with EPIPE, which the writer reports,
// instead of ending the whole program with SIGPIPE.
void ignoreBrokenPipe();

}  // namespace vk::platform
