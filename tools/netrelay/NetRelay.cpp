// netrelay: a UDP relay that makes the loopback behave like a poor link, for network play tests.
// It listens on one port and forwards every datagram to the target (and the target's answers
// back to whoever sent), each delayed by --delay ± --jitter milliseconds (so datagrams overtake
// each other), some dropped at --loss percent with a seeded draw, and all of them dropped while
// the file --cut-while names exists. Each sender address gets a socket of its own towards the
// target, so the target sees one address per sender, as it would through a router.
//
// It runs until SIGINT or SIGTERM, or --quit-after seconds without a datagram, then prints what
// it forwarded, dropped and cut. Status 2 on a bad command line or a port it cannot take.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <queue>
#include <random>
#include <string>
#include <vector>

#include "tools/common/ToolOptions.h"

namespace {

volatile std::sig_atomic_t gStop = 0;
void OnStopSignal(int) { gStop = 1; }

using TClock = std::chrono::steady_clock;

struct TDatagram {
    TClock::time_point Due;
    uint64_t Order = 0;  // ties keep their arrival order
    int Socket = -1;     // the socket it leaves from
    sockaddr_in To{};
    std::vector<uint8_t> Bytes;
};
struct TLater {
    bool operator()(const TDatagram& a, const TDatagram& b) const {
        return a.Due != b.Due ? a.Due > b.Due : a.Order > b.Order;
    }
};

bool ReadAddress(const std::string& text, sockaddr_in& out) {
    const size_t colon = text.rfind(':');
    if (colon == std::string::npos || colon == 0) return false;
    const std::string host = text.substr(0, colon), port = text.substr(colon + 1);
    char* end = nullptr;
    const long p = std::strtol(port.c_str(), &end, 10);
    if (port.empty() || *end != '\0' || p < 1 || p > 65535) return false;
    out = {};
    out.sin_family = AF_INET;
    out.sin_port = htons(uint16_t(p));
    return inet_pton(AF_INET, host.c_str(), &out.sin_addr) == 1;
}

uint64_t AddressKey(const sockaddr_in& a) { return (uint64_t(a.sin_addr.s_addr) << 16) | a.sin_port; }

int UdpSocket(uint16_t port) {
    const int s = ::socket(AF_INET, SOCK_DGRAM, 0);
    if (s < 0) return -1;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(port);
    if (::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        ::close(s);
        return -1;
    }
    return s;
}

}  // namespace

int main(int argc, char** argv) {
    int32_t listenPort = 0, delay = 40, jitter = 20, quitAfter = 0;
    float loss = 0;
    uint32_t seed = 1;
    std::string target, cutFile;
    TToolOptions args("netrelay", "--listen=PORT --to=HOST:PORT [options]",
                      "Forwards UDP datagrams to a target and back, delayed, reordered, dropped as asked.");
    args.Int("--listen", listenPort, 1, 65535, "PORT", "the loopback port the senders use");
    args.Text("--to", target, "HOST:PORT", "where the datagrams go (an IPv4 address)");
    args.Int("--delay", delay, 0, 10000, "MS", "mean delay of each datagram (default 40)");
    args.Int("--jitter", jitter, 0, 10000, "MS", "each delay drawn within the mean ± this (default 20)");
    args.Real("--loss", loss, 0, 100, "PERCENT", "datagrams dropped at random (default 0)");
    args.Int("--seed", seed, 0, UINT32_MAX, "N", "seed of the drops and delays (default 1)");
    args.Text("--cut-while", cutFile, "FILE", "every datagram is dropped while FILE exists");
    args.Int("--quit-after", quitAfter, 0, 86400, "S", "ends after S seconds without a datagram (0: never)");
    args.More = "Ends at SIGINT or SIGTERM and prints its counts. Exit status 0, 2 on a bad command line or a\n"
                "port that cannot be taken.\n";
    if (const int status = args.Parse(argc, argv); status >= 0) return status;
    sockaddr_in to{};
    if (listenPort == 0 || !ReadAddress(target, to)) {
        std::fprintf(stderr, "netrelay: --listen=PORT and --to=HOST:PORT are needed (HOST an IPv4 address)\n");
        return 2;
    }
    if (jitter > delay) jitter = delay;
    const int front = UdpSocket(uint16_t(listenPort));
    if (front < 0) {
        std::fprintf(stderr, "netrelay: port %d: %s\n", listenPort, std::strerror(errno));
        return 2;
    }
    std::signal(SIGINT, OnStopSignal);
    std::signal(SIGTERM, OnStopSignal);

    std::mt19937 random(seed);
    std::uniform_real_distribution<double> percent(0.0, 100.0);
    std::uniform_int_distribution<int32_t> spread(-jitter, jitter);
    // Per sender: the socket towards the target, and back.
    std::map<uint64_t, int> towardsTarget;
    std::map<int, sockaddr_in> backTo;
    std::priority_queue<TDatagram, std::vector<TDatagram>, TLater> waiting;
    uint64_t order = 0, forwarded = 0, dropped = 0, cut = 0;
    TClock::time_point lastSeen = TClock::now();
    std::vector<uint8_t> buffer(65536);

    auto take = [&](int from, int leaveBy, const sockaddr_in& dest) {
        const ssize_t n = ::recv(from, buffer.data(), buffer.size(), 0);
        if (n < 0) return;
        lastSeen = TClock::now();
        struct stat st;
        if (!cutFile.empty() && ::stat(cutFile.c_str(), &st) == 0) {
            ++cut;
            return;
        }
        // One draw each, in this order, whatever is dropped: the seed fixes the whole run.
        const double draw = percent(random);
        const int32_t shift = spread(random);
        if (draw < double(loss)) {
            ++dropped;
            return;
        }
        TDatagram d;
        d.Due = lastSeen + std::chrono::milliseconds(delay + shift);
        d.Order = order++;
        d.Socket = leaveBy;
        d.To = dest;
        d.Bytes.assign(buffer.begin(), buffer.begin() + n);
        waiting.push(std::move(d));
    };

    while (!gStop) {
        std::vector<pollfd> fds{{front, POLLIN, 0}};
        for (const auto& [socket, sender] : backTo) fds.push_back({socket, POLLIN, 0});
        int timeout = 50;
        if (!waiting.empty()) {
            const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(waiting.top().Due - TClock::now());
            timeout = int(std::max<int64_t>(0, std::min<int64_t>(timeout, wait.count())));
        }
        if (::poll(fds.data(), fds.size(), timeout) < 0 && errno != EINTR) break;
        for (const pollfd& p : fds) {
            if (!(p.revents & POLLIN)) continue;
            if (p.fd == front) {
                sockaddr_in from{};
                socklen_t size = sizeof from;
                const ssize_t n = ::recvfrom(front, buffer.data(), buffer.size(), MSG_PEEK,
                                             reinterpret_cast<sockaddr*>(&from), &size);
                if (n < 0) continue;
                auto known = towardsTarget.find(AddressKey(from));
                if (known == towardsTarget.end()) {
                    const int out = UdpSocket(0);
                    if (out < 0) {
                        ::recv(front, buffer.data(), buffer.size(), 0);
                        continue;
                    }
                    known = towardsTarget.emplace(AddressKey(from), out).first;
                    backTo[out] = from;
                }
                take(front, known->second, to);
            } else {
                take(p.fd, front, backTo[p.fd]);
            }
        }
        const auto now = TClock::now();
        while (!waiting.empty() && waiting.top().Due <= now) {
            const TDatagram& d = waiting.top();
            ::sendto(d.Socket, d.Bytes.data(), d.Bytes.size(), 0, reinterpret_cast<const sockaddr*>(&d.To), sizeof d.To);
            ++forwarded;
            waiting.pop();
        }
        if (quitAfter > 0 && now - lastSeen > std::chrono::seconds(quitAfter)) break;
    }
    for (const auto& [socket, sender] : backTo) ::close(socket);
    ::close(front);
    std::printf("netrelay: %llu datagram(s) forwarded, %llu dropped at random, %llu cut, %zu sender(s)\n",
                static_cast<unsigned long long>(forwarded), static_cast<unsigned long long>(dropped),
                static_cast<unsigned long long>(cut), backTo.size());
    return 0;
}
