#pragma once
// What network play refused from a peer, one line per peer and kind at most once a second: the
// first refusal of a kind is told at once, those that follow within the second are counted, and
// the count is told with the next line of that kind or by Flush once the second is over. A peer
// that repeats a refusal a thousand times a second costs one line a second, and the number of
// (peer, kind) pairs kept is bounded: past it, refusals of new pairs are only counted, and the
// count is told by Flush.
//
// Lines go to the developer messages when they are on, else to stderr: a refusal is always told.
// The last kMaxKept lines are kept for tests and tools.

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace platform {

class TRefusalLog {
public:
    static constexpr uint64_t kIntervalMs = 1000;
    static constexpr size_t kMaxPairs = 256;
    static constexpr size_t kMaxKept = 64;

    // `nowMs`: a monotonic clock in milliseconds (nil: the steady clock); `sink`: where a line
    // goes (nil: the developer messages, or stderr when they are off).
    explicit TRefusalLog(std::function<uint64_t()> nowMs = nullptr,
                         std::function<void(const std::string&)> sink = nullptr);

    // Something from `peer` ("player 3", "127.0.0.1:4001") refused: `kind` says what (the same
    // text each time for the same fault), `detail` what this one was. Whether a line went out.
    bool Refuse(const std::string& peer, const std::string& kind, const std::string& detail = std::string());
    // The counts of refusals not told yet whose second is over (all of them with `all`).
    void Flush(bool all = false);
    // Forgets a peer that went, telling its counts first.
    void ForgetPeer(const std::string& peer);

    const std::vector<std::string>& GetLines() const { return FLines; }
    // Refusals of each (peer, kind), told or not, since the start.
    uint64_t GetCount(const std::string& peer, const std::string& kind) const;
    uint64_t GetTotal() const { return FTotal; }

private:
    struct TPair {
        uint64_t LastLineMs = 0;
        uint64_t Untold = 0;
        uint64_t Count = 0;
    };
    void Line(const std::string& text);
    void TellUntold(const std::pair<std::string, std::string>& key, TPair& pair);

    std::function<uint64_t()> FNow;
    std::function<void(const std::string&)> FSink;
    std::map<std::pair<std::string, std::string>, TPair> FPairs;
    uint64_t FOverflow = 0;  // refusals of pairs past kMaxPairs, not told yet
    uint64_t FOverflowLineMs = 0;
    uint64_t FTotal = 0;
    std::vector<std::string> FLines;
};

// A refusal line's sink when none is given: the developer messages ("Reseau") when they are on,
// else stderr.
void NetworkLogLine(const std::string& line);

}  // namespace platform
