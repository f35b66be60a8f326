#include "support/HostilePeer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>

#include "support/RunProgram.h"
#include "support/SmtpPeer.h"

namespace vk::test {

HostilePeer::HostilePeer(const std::string& mode) {
    std::vector<std::string> args = {supportFile("hostile_peer.py"), "--mode", mode, "--dir", dir_.str()};
    if (mode.find("tls") != std::string::npos) {
        if (!makeLoopbackCertificate(dir_.path(), failure_)) return;
        args.insert(args.end(), {"--tls", (dir_ / "cert.pem").string(), (dir_ / "key.pem").string()});
    }
    program_ = std::make_unique<BackgroundProcess>("/usr/bin/python3", args);
    std::string line = program_->readLine(std::chrono::milliseconds(15000));
    if (line.rfind("PORT ", 0) != 0) {
        failure_ = "hostile peer did not start: " + program_->errorOutput();
        return;
    }
    port_ = std::stoi(line.substr(5));
}

int HostilePeer::messageCount() const {
    int n = 0;
    while (std::filesystem::exists(dir_ / ("message" + std::to_string(n + 1) + ".eml"))) ++n;
    return n;
}

std::string HostilePeer::message(int n) const { return readFile(dir_ / ("message" + std::to_string(n) + ".eml")); }

std::string HostilePeer::commands() const {
    auto path = dir_ / "commands.log";
    return std::filesystem::exists(path) ? readFile(path) : std::string();
}

namespace {

sockaddr_in loopback(int port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    return address;
}

}  // namespace

BlackHolePort::BlackHolePort() {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address = loopback(0);
    socklen_t length = sizeof address;
    if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener_, 0) != 0 || ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        failure_ = "no listening socket";
        return;
    }
    port_ = ntohs(address.sin_port);
    // Connections fill the queue until one stays in progress: from then on
    // the system drops every SYN to this port.
    const sockaddr_in target = loopback(port_);
    for (int n = 0; n < 16; ++n) {
        int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        if (fd < 0) break;
        fillers_.push_back(fd);
        if (::connect(fd, reinterpret_cast<const sockaddr*>(&target), sizeof target) == 0) continue;
        if (errno != EINPROGRESS) break;
        pollfd p{fd, POLLOUT, 0};
        if (::poll(&p, 1, 300) == 0) return;  // pending: the queue is full
    }
    failure_ = "the listening queue never filled";
}

BlackHolePort::~BlackHolePort() {
    for (int fd : fillers_) ::close(fd);
    if (listener_ >= 0) ::close(listener_);
}

}  // namespace vk::test
