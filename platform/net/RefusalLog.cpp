/*
 * Turns a stream of refusals into a bounded number of log lines. The first refusal of a peer and
 * kind is logged at once; repeats within kIntervalMs of that pair's last line are only counted,
 * and the count comes out with a later refusal, a Flush or ForgetPeer. Every line passes through
 * Line, which keeps the recent ones and hands each to the sink. Without a periodic Flush, the
 * untold repeats of a peer that falls quiet stay unreported until it is forgotten.
 */
#include "platform/net/RefusalLog.h"

#include <chrono>
#include <cstdio>

#include "platform/DebugOutput.h"

namespace platform {

void NetworkLogLine(const std::string& line) {
    if (DebugOutputOn()) {
        DebugOutput("Reseau", line);
        return;
    }
    std::fprintf(stderr, "[Reseau] %s\n", line.c_str());
    std::fflush(stderr);
}

TRefusalLog::TRefusalLog(std::function<uint64_t()> nowMs, std::function<void(const std::string&)> sink)
    : FNow(std::move(nowMs)), FSink(std::move(sink)) {
    if (!FNow)
        FNow = [] {
            // A steady clock never steps back, which the unsigned time differences below rely on.
            return uint64_t(std::chrono::duration_cast<std::chrono::milliseconds>(
                                std::chrono::steady_clock::now().time_since_epoch())
                                .count());
        };
    if (!FSink) FSink = &NetworkLogLine;
}

void TRefusalLog::Line(const std::string& text) {
    // Only the kept history loses its oldest line; the sink has already had it.
    if (FLines.size() >= kMaxKept) FLines.erase(FLines.begin());
    FLines.push_back(text);
    FSink(text);
}

bool TRefusalLog::Refuse(const std::string& peer, const std::string& kind, const std::string& detail) {
    ++FTotal;
    const uint64_t now = FNow();
    const auto key = std::make_pair(peer, kind);
    auto it = FPairs.find(key);
    if (it == FPairs.end()) {
        if (FPairs.size() >= kMaxPairs) Flush();  // pairs whose second is over and untold go
        if (FPairs.size() >= kMaxPairs)
            for (auto p = FPairs.begin(); p != FPairs.end();)
                p = p->second.Untold == 0 && now - p->second.LastLineMs >= kIntervalMs ? FPairs.erase(p) : std::next(p);
        // The refusal gets no entry of its own: FTotal includes it, but GetCount stays 0 for its
        // pair.
        if (FPairs.size() >= kMaxPairs) {
            // Told by a Flush a second on, with those that follow meanwhile.
            if (FOverflow++ == 0) FOverflowLineMs = now;
            return false;
        }
        it = FPairs.emplace(key, TPair{}).first;
        TPair& p = it->second;
        p.Count = 1;
        p.LastLineMs = now;
        Line("refused from " + peer + ": " + kind + (detail.empty() ? std::string() : " (" + detail + ")"));
        return true;
    }
    TPair& p = it->second;
    ++p.Count;
    // Say one refusal is logged and three follow within the interval: Untold reaches 3. The next
    // one after it logs "and 3 more before it", and Count is then 5.
    if (now - p.LastLineMs < kIntervalMs) {
        ++p.Untold;
        return false;
    }
    const uint64_t before = p.Untold;
    p.Untold = 0;
    p.LastLineMs = now;
    Line("refused from " + peer + ": " + kind + (detail.empty() ? std::string() : " (" + detail + ")") +
         (before ? ", and " + std::to_string(before) + " more before it" : std::string()));
    return true;
}

void TRefusalLog::TellUntold(const std::pair<std::string, std::string>& key, TPair& pair) {
    if (pair.Untold == 0) return;
    Line("refused from " + key.first + ": " + key.second + ", " + std::to_string(pair.Untold) + " more time" +
         (pair.Untold > 1 ? "s" : ""));
    pair.Untold = 0;
    // The summary counts as a line, so it starts a new quiet interval for the pair.
    pair.LastLineMs = FNow();
}

void TRefusalLog::Flush(bool all) {
    const uint64_t now = FNow();
    for (auto& [key, pair] : FPairs)
        if (pair.Untold && (all || now - pair.LastLineMs >= kIntervalMs)) TellUntold(key, pair);
    if (FOverflow && (all || now - FOverflowLineMs >= kIntervalMs)) {
        Line("refused: " + std::to_string(FOverflow) + " more refusal(s) of other peers and kinds");
        FOverflow = 0;
        FOverflowLineMs = now;
    }
}

void TRefusalLog::ForgetPeer(const std::string& peer) {
    for (auto it = FPairs.begin(); it != FPairs.end();) {
        if (it->first.first != peer) {
            ++it;
            continue;
        }
        // Told before the erase, or the pending count would be lost. A peer that returns starts
        // afresh, its first refusal logged at once.
        TellUntold(it->first, it->second);
        it = FPairs.erase(it);
    }
}

uint64_t TRefusalLog::GetCount(const std::string& peer, const std::string& kind) const {
    auto it = FPairs.find({peer, kind});
    return it == FPairs.end() ? 0 : it->second.Count;
}

}  // namespace platform
