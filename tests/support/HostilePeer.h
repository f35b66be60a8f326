#pragma once

#include <memory>
#include <vector>
#include <string>

#include "support/BackgroundProcess.h"
#include "support/TempDir.h"

namespace vk::test {

// A misbehaving SMTP or FTP server on a free loopback port
// (tests/support/hostile_peer.py); the mode names what it does wrong.
class HostilePeer {
public:
    explicit HostilePeer(const std::string& mode);

    // Empty when the peer could not start (GTEST_SKIP with it).
    const std::string& failure() const { return failure_; }
    int port() const { return port_; }
    // How many messages the server took, and message n (from 1).
    int messageCount() const;
    std::string message(int n) const;
    // Every command line it read, one per line.
    std::string commands() const;

private:
    TempDir dir_;
    std::unique_ptr<BackgroundProcess> program_;
    std::string failure_;
    int port_ = 0;
};

// A loopback port whose listener never accepts and whose queue is full:
// a connection to it stays in progress, as to a host that drops SYNs.
class BlackHolePort {
public:
    BlackHolePort();
    ~BlackHolePort();
    BlackHolePort(const BlackHolePort&) = delete;
    BlackHolePort& operator=(const BlackHolePort&) = delete;
    // Empty once a test connection was seen to stay pending.
    const std::string& failure() const { return failure_; }
    int port() const { return port_; }

private:
    int listener_ = -1;
    int port_ = 0;
    std::vector<int> fillers_;
    std::string failure_;
};

}  // namespace vk::test
