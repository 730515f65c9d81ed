// netdigest: sets side by side the unit digests the peers of one network game wrote (-Digest),
// one line a unit: "owner P | index N | id X | type T | camp C | at x y z [replaying|unsent] |
// heading a b c | pv V [unsent] | names N". Each peer writes a player's units whenever that
// player's guaranteed messages up to index N went out from it or ran on it, so the lines of one
// (owner, index) describe the same moment of that player's game everywhere. Every unit line of
// such a group must be found in every file that holds the group: the same type, camp and names;
// the same hit points unless the owner had not sent the latest count yet ("unsent"); and, for a
// unit at rest, the place within --tolerance and the heading within --heading. A unit is at rest
// where it stood at the owner's previous index in every file and no copy of it was still
// replaying the track its owner sent ("replaying": a copy follows half a second behind, so a
// moving unit's place and heading are of another moment there) nor the owner's latest place or
// heading still waiting to go ("unsent"), nor one sent without guarantee that a copy has not
// taken yet (the files name different sends, one of them an "M+"). A line may end with
// "sent x y z heading a b c at M" (or "sent -"): the place its owner last sent the unit to (on the owner) or its copy last took
// (elsewhere), and the owner's message that carried it ("M" a guaranteed one, "M+" one sent
// after it without guarantee); wherever two files name the same guaranteed M for a moving
// unit, those places and headings are compared as a resting unit's are. "M+" names no one
// message: every place sent between M and the next guaranteed message carries it, and a peer
// whose turn ran M and a later "M+" together writes the later one, so those are not compared. A group only one file holds (a
// joiner does not run what its host sent before it caught up) is counted, not compared.
//
// Exit status: 0 when the files agree on at least one group, 1 when they differ or share no
// group, 2 on a bad command line or a file that cannot be read. Reads the files, writes only
// to stdout and to --report when given.

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "tools/common/ToolOptions.h"

namespace {

struct TUnitLine {
    std::string Type, Camp, Pv, Names;
    double At[3] = {0, 0, 0};
    double Heading[3] = {0, 0, 0};
    bool Replaying = false;  // a copy not yet where its owner's track ends, or the owner's
                             // latest place not yet sent
    bool PvUnsent = false;   // the owner's latest hit points not yet sent to the copies
    bool Aboard = false;     // inside its carrier's or container's warp
    // The place last sent or taken, and the message that carried it (empty: none said).
    std::string SentAt;
    double Sent[3] = {0, 0, 0};
    double SentHeading[3] = {0, 0, 0};
};

using TGroupKey = std::pair<long long, long long>;  // owner, index
using TGroup = std::map<std::string, TUnitLine>;    // by unit id
using TDigestFile = std::map<TGroupKey, TGroup>;

std::vector<std::string> Split(const std::string& line) {
    std::vector<std::string> fields;
    size_t from = 0;
    for (;;) {
        const size_t bar = line.find(" | ", from);
        fields.push_back(line.substr(from, bar == std::string::npos ? std::string::npos : bar - from));
        if (bar == std::string::npos) return fields;
        from = bar + 3;
    }
}

// The text after "name " in a field; false when the field does not start so.
bool Value(const std::string& field, const char* name, std::string& value) {
    const std::string head = std::string(name) + " ";
    if (field.compare(0, head.size(), head) != 0) return false;
    value = field.substr(head.size());
    return true;
}

bool ReadInteger(const std::string& text, long long& n) {
    if (text.empty()) return false;
    char* end = nullptr;
    n = std::strtoll(text.c_str(), &end, 10);
    return *end == '\0';
}

bool ReadTriple(const std::string& text, double (&v)[3]) {
    std::istringstream in(text);
    std::string rest;
    return bool(in >> v[0] >> v[1] >> v[2]) && !(in >> rest) && std::isfinite(v[0]) && std::isfinite(v[1]) &&
           std::isfinite(v[2]);
}

// Takes " word" off the end of `text`; whether it was there.
bool TakeMark(std::string& text, const char* word) {
    const std::string mark = std::string(" ") + word;
    if (text.size() < mark.size() || text.compare(text.size() - mark.size(), mark.size(), mark) != 0) return false;
    text.erase(text.size() - mark.size());
    return true;
}

// "x y z heading a b c at M", or "-".
bool ReadSent(const std::string& text, TUnitLine& unit) {
    if (text == "-") return true;
    const size_t h = text.find(" heading "), at = text.find(" at ");
    if (h == std::string::npos || at == std::string::npos || at < h) return false;
    unit.SentAt = text.substr(at + 4);
    std::string index = unit.SentAt;
    if (!index.empty() && index.back() == '+') index.pop_back();
    long long n = 0;
    return ReadInteger(index, n) && ReadTriple(text.substr(0, h), unit.Sent) &&
           ReadTriple(text.substr(h + 9, at - h - 9), unit.SentHeading);
}

bool ParseLine(const std::string& line, TGroupKey& key, std::string& id, TUnitLine& unit) {
    std::vector<std::string> f = Split(line);
    // A passenger's line says so between its names and what was sent.
    if (f.size() >= 10 && f[9] == "aboard") {
        unit.Aboard = true;
        f.erase(f.begin() + 9);
    }
    if (f.size() != 9 && f.size() != 10) return false;
    std::string sent;
    if (f.size() == 10 && !(Value(f[9], "sent", sent) && ReadSent(sent, unit))) return false;
    std::string owner, index, at, heading;
    if (!(Value(f[0], "owner", owner) && ReadInteger(owner, key.first) && Value(f[1], "index", index) &&
          ReadInteger(index, key.second) && Value(f[2], "id", id) && Value(f[3], "type", unit.Type) &&
          Value(f[4], "camp", unit.Camp) && Value(f[5], "at", at) && Value(f[6], "heading", heading) &&
          ReadTriple(heading, unit.Heading) && Value(f[7], "pv", unit.Pv) && Value(f[8], "names", unit.Names)))
        return false;
    unit.Replaying = TakeMark(at, "replaying") || TakeMark(at, "unsent");
    unit.PvUnsent = TakeMark(unit.Pv, "unsent");
    return ReadTriple(at, unit.At) && !unit.Pv.empty();
}

bool ReadDigest(const std::string& path, TDigestFile& file, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = path + ": cannot be read";
        return false;
    }
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty()) continue;
        TGroupKey key;
        std::string id;
        TUnitLine unit;
        if (!ParseLine(line, key, id, unit)) {
            error = path + ":" + std::to_string(number) + ": not a digest line of a network game";
            return false;
        }
        file[key][id] = unit;
    }
    return true;
}

double Gap(const double (&a)[3], const double (&b)[3]) {
    double g = 0;
    for (int k = 0; k < 3; ++k) g = std::max(g, std::fabs(a[k] - b[k]));
    return g;
}

std::string Triple(const double (&v)[3]) {
    char text[96];
    std::snprintf(text, sizeof text, "%.1f %.1f %.1f", v[0], v[1], v[2]);
    return text;
}

// The unit stood still since the owner's previous index in that file, where it was not replaying
// a track then or now. Without a line there (the file's first index of that owner, a unit new
// since) nothing says it stood still: a match's first moments find the units already marching.
bool AtRestIn(const TDigestFile& file, const TGroupKey& key, const std::string& id, const TUnitLine& now) {
    if (now.Replaying) return false;
    auto it = file.find(key);
    if (it == file.begin()) return false;
    --it;
    if (it->first.first != key.first) return false;
    const auto before = it->second.find(id);
    return before != it->second.end() && !before->second.Replaying && Gap(before->second.At, now.At) < 0.05;
}

}  // namespace

int main(int argc, char** argv) {
    std::string reportPath;
    float tolerance = 1.0f, headingTolerance = 0.01f;
    TToolOptions args("netdigest", "PEER1.txt PEER2.txt [PEER3.txt ...] [options]",
                      "Sets side by side the unit digests the peers of a network game wrote (vargants -Digest=FILE)\n"
                      "and prints what differs.");
    args.Real("--tolerance", tolerance, 0, 1e6, "D", "largest gap of a unit at rest's place, along each axis (default 1)");
    args.Real("--heading", headingTolerance, 0, 2, "D", "largest gap of a heading's component (default 0.01)");
    args.Text("--report", reportPath, "FILE", "also write the report into FILE");
    // Two peers at least, eight at most.
    std::string given[8];
    for (int k = 0; k < 8; ++k) args.Positional("PEER" + std::to_string(k + 1) + ".txt", given[k], k < 2);
    args.More = "Exit status: 0 when the files agree on at least one (owner, index) they share, 1 when they\n"
                "differ or share none, 2 on a bad command line or an unreadable file.\n";
    if (const int status = args.Parse(argc, argv); status >= 0) return status;
    std::vector<std::string> paths;
    for (const std::string& g : given)
        if (!g.empty()) paths.push_back(g);

    std::vector<TDigestFile> files(paths.size());
    for (size_t i = 0; i < paths.size(); ++i) {
        std::string error;
        if (!ReadDigest(paths[i], files[i], error)) {
            std::fprintf(stderr, "netdigest: %s\n", error.c_str());
            return 2;
        }
    }

    std::set<TGroupKey> keys;
    for (const TDigestFile& f : files)
        for (const auto& [key, group] : f) keys.insert(key);
    std::vector<std::string> report;
    int shared = 0, lonely = 0, compared = 0, moving = 0, movingBySent = 0, unsent = 0, differences = 0;
    for (const TGroupKey& key : keys) {
        std::vector<size_t> holders;
        for (size_t i = 0; i < files.size(); ++i)
            if (files[i].count(key)) holders.push_back(i);
        if (holders.size() < 2) {
            ++lonely;
            continue;
        }
        ++shared;
        const std::string where = "owner " + std::to_string(key.first) + " index " + std::to_string(key.second);
        std::set<std::string> ids;
        for (size_t i : holders)
            for (const auto& [id, unit] : files[i].at(key)) ids.insert(id);
        for (const std::string& id : ids) {
            const TUnitLine* first = nullptr;
            size_t firstFile = 0;
            bool rest = true, pvSent = true;
            // A place or heading sent without guarantee ("M+") that a copy has not taken yet is
            // still on its way, or lost until the owner's next guaranteed one: the unit counts as
            // moving there, as one whose latest place waits to go does.
            const std::string* sentAt = nullptr;
            bool sentDiffer = false, sentUnguaranteed = false;
            for (size_t i : holders) {
                const TGroup& g = files[i].at(key);
                const auto u = g.find(id);
                if (u == g.end()) {
                    report.push_back(where + ": unit " + id + " missing in " + paths[i]);
                    ++differences;
                    continue;
                }
                rest = rest && AtRestIn(files[i], key, id, u->second);
                pvSent = pvSent && !u->second.PvUnsent;
                const std::string& at = u->second.SentAt;
                if (!at.empty() && at.back() == '+') sentUnguaranteed = true;
                if (sentAt && *sentAt != at) sentDiffer = true;
                if (!sentAt) sentAt = &at;
                if (!first) {
                    first = &u->second;
                    firstFile = i;
                }
            }
            if (!first) continue;
            if (sentDiffer && sentUnguaranteed) rest = false;
            ++compared;
            if (!rest) ++moving;
            if (!pvSent) ++unsent;
            bool bySent = false;
            for (size_t i : holders) {
                const TGroup& g = files[i].at(key);
                const auto u = g.find(id);
                if (i == firstFile || u == g.end()) continue;
                const TUnitLine& b = u->second;
                std::string what;
                if (b.Type != first->Type) what += " type " + first->Type + " / " + b.Type + ";";
                if (b.Camp != first->Camp) what += " camp " + first->Camp + " / " + b.Camp + ";";
                if (pvSent && b.Pv != first->Pv) what += " pv " + first->Pv + " / " + b.Pv + ";";
                if (b.Names != first->Names) what += " names " + first->Names + " / " + b.Names + ";";
                if (b.Aboard != first->Aboard) what += std::string(" aboard ") + (first->Aboard ? "yes / no;" : "no / yes;");
                if (rest && Gap(first->At, b.At) > tolerance)
                    what += " at " + Triple(first->At) + " / " + Triple(b.At) + ";";
                if (rest && Gap(first->Heading, b.Heading) > headingTolerance)
                    what += " heading " + Triple(first->Heading) + " / " + Triple(b.Heading) + ";";
                // A moving unit: the place both name as sent at the same guaranteed message.
                if (!rest && !first->SentAt.empty() && first->SentAt == b.SentAt && first->SentAt.back() != '+') {
                    bySent = true;
                    if (Gap(first->Sent, b.Sent) > tolerance)
                        what += " sent at " + first->SentAt + " " + Triple(first->Sent) + " / " + Triple(b.Sent) + ";";
                    if (Gap(first->SentHeading, b.SentHeading) > headingTolerance)
                        what += " sent heading at " + first->SentAt + " " + Triple(first->SentHeading) + " / " +
                                Triple(b.SentHeading) + ";";
                }
                if (!what.empty()) {
                    what.pop_back();
                    report.push_back(where + ": unit " + id + " (" + paths[firstFile] + " / " + paths[i] + "):" + what);
                    ++differences;
                }
            }
            if (bySent) ++movingBySent;
        }
    }
    char summary[384];
    std::snprintf(summary, sizeof summary,
                  "netdigest: %d group(s) shared, %d unit line(s) compared (%d moving, %d of them by the place last sent, "
                  "the others' place and heading not compared; %d with hit points unsent, not compared), %d "
                  "difference(s); %d group(s) in one file only",
                  shared, compared, moving, movingBySent, unsent, differences, lonely);
    report.push_back(summary);
    if (shared == 0) report.push_back("netdigest: the files share no (owner, index): nothing to set side by side");

    std::string text;
    for (const std::string& l : report) text += l + "\n";
    std::fputs(text.c_str(), stdout);
    if (!reportPath.empty()) {
        std::ofstream out(reportPath, std::ios::binary | std::ios::trunc);
        if (!(out << text)) {
            std::fprintf(stderr, "netdigest: %s: cannot be written\n", reportPath.c_str());
            return 2;
        }
    }
    return differences == 0 && shared > 0 ? 0 : 1;
}
