/*
 * Reorders a triangle list so that triangles sharing vertices come close together and a vertex
 * cache is hit more often. Stripify links the faces through edges chained per vertex, grows trial
 * strips over them with Build and FindTraversal, and commits the best trial of each round until no
 * face is free. It then cuts the committed strips into pieces and orders pieces and leftover faces
 * against a simulated cache. The faces carry the marks of trials and of committed strips alike, so
 * each step relies on the one before.
 */
#include "render/scene/mesh/NVStripifier.h"

#include <algorithm>
#include <set>
#include <tuple>
#include <unordered_set>

// Empty slots hold -1, which no accepted index equals, so a fresh cache gives no hits.
bool TNVVertexCache::InCache(int32_t index) const {
    return std::find(FEntries.begin(), FEntries.end(), index) != FEntries.end();
}
void TNVVertexCache::AddEntry(int32_t index) {
    if (FEntries.empty()) return;
    // Copying from the back keeps each value until it has moved; going forward would spread the
    // first entry over the whole cache. The callers add only missing vertices, so a hit does not
    // refresh an entry: first in, first out.
    for (size_t i = FEntries.size() - 1; i > 0; --i) FEntries[i] = FEntries[i - 1];
    FEntries[0] = index;
}

void TXalIndiceSwaper::Clear() {
    FSwaps.clear();
    FTable.clear();
}
void TXalIndiceSwaper::Record(int32_t oldIndex) {
    if (FTable.count(oldIndex)) return;
    // The new number is the size of FSwaps before the push, so entry n of FSwaps has NewIndex n
    // and the numbers have no gaps. Recording 7, 3, 7, 9 numbers them 7 as 0, 3 as 1 and 9 as 2.
    const int32_t n = int32_t(FSwaps.size());
    FTable.emplace(oldIndex, n);
    FSwaps.push_back({oldIndex, n});
}
int32_t TXalIndiceSwaper::GetNewIndex(int32_t oldIndex) const {
    const auto it = FTable.find(oldIndex);
    return it == FTable.end() ? -1 : it->second;
}
std::vector<int32_t> TXalIndiceSwaper::MapList(const std::vector<int32_t>& indices) const {
    std::vector<int32_t> out;
    out.reserve(indices.size());
    for (int32_t i : indices) out.push_back(GetNewIndex(i));
    return out;
}

void TNVStripifier::ReleaseRun() {
    FStrips.clear();
    FEdges.clear();
    FFaces.clear();
    FEdgeTable.clear();
}

// Each edge sits in the chains of both its ends, so the link to follow depends on which end a is.
// The direction of the pair does not matter: (3, 5) and (5, 3) find the same record.
TNvEdgeInfo* TNVStripifier::FindEdge(int32_t a, int32_t b) const {
    if (a < 0 || size_t(a) >= FEdgeTable.size()) return nullptr;
    for (TNvEdgeInfo* e = FEdgeTable[size_t(a)]; e;) {
        if (e->i0 == a) {
            if (e->i1 == b) return e;
            e = e->NextV0;
        } else {
            if (e->i0 == b) return e;
            e = e->NextV1;
        }
    }
    return nullptr;
}

// Null means a border edge or an unknown one. The face given must be one of the edge's two, since
// for a stranger Face0 comes back.
TNvFaceInfo* TNVStripifier::OtherFace(int32_t a, int32_t b, const TNvFaceInfo* face) const {
    TNvEdgeInfo* e = FindEdge(a, b);
    if (!e) return nullptr;
    return e->Face0 == face ? e->Face1 : e->Face0;
}

int TNVStripifier::BoundaryEdges(const TNvFaceInfo* f) const {
    int n = 0;
    for (auto [a, b] : {std::pair{f->i0, f->i1}, std::pair{f->i1, f->i2}, std::pair{f->i2, f->i0}})
        if (!OtherFace(a, b, f)) ++n;
    return n;
}

TNvFaceInfo* TNVStripifier::FindStartFace(const std::vector<TNvFaceInfo*>& picked) {
    auto wasPicked = [&picked](const TNvFaceInfo* f) { return std::find(picked.begin(), picked.end(), f) != picked.end(); };
    TNvFaceInfo* found = nullptr;
    // Only the first call of a run prefers a face with two or more open edges. It need not test
    // StripId, because nothing is committed yet.
    if (FFirstReset) {
        FFirstReset = false;
        for (const auto& f : FFaces)
            if (BoundaryEdges(f.get()) >= 2 && !wasPicked(f.get())) {
                found = f.get();
                break;
            }
    }
    if (!found && !FFaces.empty()) {
        const size_t n = FFaces.size();
        // The jump spreads the start faces over the mesh: with 101 faces and a jump of 0.05 the
        // search starts at face 5. It wraps round, so null means that no face is both uncommitted
        // and unpicked.
        const size_t from = size_t(FMeshJump * float(n - 1));
        for (size_t k = 0; k < n; ++k) {
            TNvFaceInfo* f = FFaces[(from + k) % n].get();
            if (f->StripId < 0 && !wasPicked(f)) {
                found = f;
                break;
            }
        }
    }
    // After passing 1 the jump restarts at 0.05 instead of 0, so the next sweep lands between the
    // places of the first.
    FMeshJump += 0.1f;
    if (FMeshJump > 1.0f) FMeshJump = 0.05f;
    return found;
}

// A committed face is closed to every strip, while a trial mark counts only within its own
// experiment. Experiment numbers are not reused during a run, so old marks need no clearing.
bool TNVStripifier::IsMarked(const TNvStripInfo& s, const TNvFaceInfo* f) const {
    return f->StripId >= 0 || (s.ExperimentId >= 0 && f->ExperimentId == s.ExperimentId);
}
bool TNVStripifier::IsInStrip(const TNvStripInfo& s, const TNvFaceInfo* f) const {
    if (s.ExperimentId >= 0) return f->ExperimentId == s.ExperimentId && f->TestStripId == s.StripId;
    return f->StripId == s.StripId;
}
void TNVStripifier::Mark(const TNvStripInfo& s, TNvFaceInfo* f) const {
    if (s.ExperimentId >= 0) {
        f->ExperimentId = s.ExperimentId;
        f->TestStripId = s.StripId;
    } else {
        f->StripId = s.StripId;
    }
}

namespace {
// The face's first vertex that is not one of the last two indices.
int32_t NextIndex(const std::vector<int32_t>& indices, const TNvFaceInfo* f) {
    // Needs at least two indices. A face with three different vertices has one outside this pair,
    // so -1 means that the face repeats a vertex.
    const int32_t n0 = indices[indices.size() - 2], n1 = indices[indices.size() - 1];
    for (int32_t v : {f->i0, f->i1, f->i2})
        if (v != n0 && v != n1) return v;
    return -1;
}
// The vertices of a strip's faces so far: a face adds to the strip only while one of its
// vertices is new (kept as a set, so a long strip is not walked again at each face).
struct TStripVertices {
    std::unordered_set<int32_t> Seen;
    void Add(const TNvFaceInfo* f) { Seen.insert({f->i0, f->i1, f->i2}); }
    // False when every vertex of `f` is already a vertex of one of the faces added.
    bool Unique(const TNvFaceInfo* f) const {
        return !(Seen.count(f->i0) && Seen.count(f->i1) && Seen.count(f->i2));
    }
};
}  // namespace

// Grows one strip both ways from its start face, each step crossing the edge of the last two
// vertices. From face (0, 1, 2) with start edge 0-1 towards 1, the walk crosses 1-2; a neighbour
// (2, 1, 3) adds 3, and the next edge is 2-3. A walk stops at a border, at a marked face or at a
// face without a new vertex.
void TNVStripifier::Build(TNvStripInfo& s) {
    const TNvEdgeInfo* e = s.Start.StartEdge;
    const int32_t v0 = s.Start.ToV1 ? e->i0 : e->i1;
    const int32_t v1 = s.Start.ToV1 ? e->i1 : e->i0;
    std::vector<int32_t> idx = {v0, v1};
    const int32_t v2 = NextIndex(idx, s.Start.StartFace);
    if (v2 < 0) throw TFail{kDegenerate};
    idx.push_back(v2);

    std::vector<TNvFaceInfo*> forward = {s.Start.StartFace};
    TStripVertices vertices;
    vertices.Add(s.Start.StartFace);
    Mark(s, s.Start.StartFace);
    int32_t nv0 = v1, nv1 = v2;
    TNvFaceInfo* next = OtherFace(nv0, nv1, s.Start.StartFace);
    while (next && !IsMarked(s, next) && vertices.Unique(next)) {
        const int32_t nv = NextIndex(idx, next);
        if (nv < 0) throw TFail{kDegenerate};
        idx.push_back(nv);
        forward.push_back(next);
        vertices.Add(next);
        Mark(s, next);
        nv0 = nv1;
        nv1 = nv;
        next = OtherFace(nv0, nv1, next);
    }

    std::vector<TNvFaceInfo*> backward;
    // The second walk leaves the start face over the start edge itself, which the first walk did
    // not cross. Marks and vertex set carry over, so it cannot take a face of the first walk.
    idx = {v2, v1, v0};
    nv0 = v1;
    nv1 = v0;
    next = OtherFace(nv0, nv1, s.Start.StartFace);
    while (next && !IsMarked(s, next) && vertices.Unique(next)) {
        const int32_t nv = NextIndex(idx, next);
        if (nv < 0) throw TFail{kDegenerate};
        idx.push_back(nv);
        backward.push_back(next);
        vertices.Add(next);
        Mark(s, next);
        nv0 = nv1;
        nv1 = nv;
        next = OtherFace(nv0, nv1, next);
    }
    // Backward faces are stored farthest first, so each face in the list shares an edge with the
    // one before it. Backward B1, B2 and forward S, F1 become B2, B1, S, F1.
    s.Faces.assign(backward.rbegin(), backward.rend());
    s.Faces.insert(s.Faces.end(), forward.begin(), forward.end());
}

// Turns round one end of the start edge, looking for an edge with this strip on one side and a
// free face on the other. The output is written only when one is found.
bool TNVStripifier::FindTraversal(const TNvStripInfo& s, TNvStripStartInfo& next) const {
    const int32_t v = s.Start.ToV1 ? s.Start.StartEdge->i1 : s.Start.StartEdge->i0;
    if (v < 0 || size_t(v) >= FEdgeTable.size()) return false;
    for (TNvEdgeInfo* e = FEdgeTable[size_t(v)]; e; e = (e->i0 == v ? e->NextV0 : e->NextV1)) {
        TNvFaceInfo* untouched = nullptr;
        if (e->Face0 && IsInStrip(s, e->Face0) && e->Face1 && !IsMarked(s, e->Face1)) untouched = e->Face1;
        else if (e->Face1 && IsInStrip(s, e->Face1) && e->Face0 && !IsMarked(s, e->Face0)) untouched = e->Face0;
        if (!untouched) continue;
        next.StartFace = untouched;
        next.StartEdge = e;
        // The new strip leaves the shared edge: it runs away from the current strip.
        next.ToV1 = e->i0 == v;
        return true;
    }
    return false;
}

// FStrips owns every strip of the run, rejected trials included. The unique_ptr keeps returned
// pointers valid while the vector grows, and the ids, unique over the run, let IsInStrip tell the
// strips of one experiment apart.
TNvStripInfo* TNVStripifier::NewStrip(const TNvStripStartInfo& start, int32_t experiment) {
    auto s = std::make_unique<TNvStripInfo>();
    s->Start = start;
    s->StripId = FNextStripId++;
    s->ExperimentId = experiment;
    FStrips.push_back(std::move(s));
    return FStrips.back().get();
}

int TNVStripifier::Stripify(std::vector<int32_t>& indices, TXalIndiceSwaper& swaper, int& leftoverCount,
                            TNvStripInfoList* stripsOut) {
    ReleaseRun();
    leftoverCount = 0;
    FMeshJump = 0;
    FFirstReset = true;
    FNextStripId = 0;
    FNextExperimentId = 0;
    try {
        // 1. Faces and edges.
        int32_t maxIndex = -1;
        // Indices are checked before the edge table is sized, so an oversized one costs no
        // allocation. A negative index reports kDegenerate.
        for (int32_t i : indices) {
            if (i < 0) throw TFail{kDegenerate};
            if (i > kMaxIndex) throw TFail{kIndexTooLarge};
            maxIndex = std::max(maxIndex, i);
        }
        FEdgeTable.assign(size_t(maxIndex + 1), nullptr);
        std::set<std::tuple<int32_t, int32_t, int32_t>> seen;
        // One or two indices left at the end form no triangle and are ignored.
        for (size_t t = 0; t + 2 < indices.size(); t += 3) {
            const int32_t a = indices[t], b = indices[t + 1], c = indices[t + 2];
            // A triangle that repeats a vertex cannot be continued by a strip.
            if (a == b || b == c || c == a) throw TFail{kDegenerate};
            // Only an exact repeat is dropped: after (0, 1, 2), the triple (1, 2, 0) still counts
            // as another face. Each drop makes the output three indices shorter than the input.
            if (!seen.insert({a, b, c}).second) continue;
            FFaces.push_back(std::make_unique<TNvFaceInfo>());
            TNvFaceInfo* f = FFaces.back().get();
            f->i0 = a;
            f->i1 = b;
            f->i2 = c;
            for (auto [x, y] : {std::pair{a, b}, std::pair{b, c}, std::pair{c, a}}) {
                if (TNvEdgeInfo* e = FindEdge(x, y)) {
                    // OtherFace can only answer for an edge with at most two faces, so a third one
                    // fails the run.
                    if (e->Face1) throw TFail{kNonManifold};
                    e->Face1 = f;
                } else {
                    FEdges.push_back(std::make_unique<TNvEdgeInfo>());
                    TNvEdgeInfo* n = FEdges.back().get();
                    n->i0 = x;
                    n->i1 = y;
                    n->Face0 = f;
                    n->NextV0 = FEdgeTable[size_t(x)];
                    FEdgeTable[size_t(x)] = n;
                    n->NextV1 = FEdgeTable[size_t(y)];
                    FEdgeTable[size_t(y)] = n;
                }
            }
        }

        // 3. Experiments, a round at a time, until no start face is left.
        std::vector<TNvStripInfo*> committed;
        // Each round commits at least one free start face, so the loop ends.
        for (;;) {
            std::vector<TNvFaceInfo*> picked;
            for (int k = 0; k < 10; ++k) {
                TNvFaceInfo* f = FindStartFace(picked);
                if (!f) break;
                picked.push_back(f);
            }
            if (picked.empty()) break;
            std::vector<std::vector<TNvStripInfo*>> experiments;
            for (TNvFaceInfo* f : picked) {
                // Three edges in two directions give six experiments per face, at most 60 a round.
                // They ignore each other's marks and so compete for the same faces.
                for (auto [x, y] : {std::pair{f->i0, f->i1}, std::pair{f->i1, f->i2}, std::pair{f->i2, f->i0}}) {
                    TNvEdgeInfo* e = FindEdge(x, y);
                    for (bool toV1 : {true, false}) {
                        const int32_t experiment = FNextExperimentId++;
                        std::vector<TNvStripInfo*> strips;
                        TNvStripInfo* s = NewStrip({f, e, toV1}, experiment);
                        Build(*s);
                        strips.push_back(s);
                        TNvStripStartInfo next;
                        // Each further strip starts beside the one just built and marks at least
                        // one more free face, so this loop ends too.
                        while (FindTraversal(*strips.back(), next)) {
                            TNvStripInfo* more = NewStrip(next, experiment);
                            Build(*more);
                            strips.push_back(more);
                        }
                        experiments.push_back(std::move(strips));
                    }
                }
            }
            int best = -1;
            float bestValue = 0;
            for (size_t i = 0; i < experiments.size(); ++i) {
                size_t faces = 0;
                for (TNvStripInfo* s : experiments[i]) faces += s->Faces.size();
                const float n = float(experiments[i].size());
                const float avg = n > 0 ? float(faces) / n : 0;
                // avg times n is the face count, so the score is faces covered plus mean strip
                // length. Two strips with 12 faces score 6 + 12 = 18, one strip with 12 scores 24,
                // and four strips with 20 score 5 + 20 = 25. On a tie the earlier experiment
                // stays.
                const float value = avg + avg * n;
                if (value > bestValue) {
                    bestValue = value;
                    best = int(i);
                }
            }
            if (best < 0) break;
            for (TNvStripInfo* s : experiments[size_t(best)]) {
                s->ExperimentId = -1;
                // StripId closes the faces to later rounds; the marks left by losing experiments
                // have no further effect.
                for (TNvFaceInfo* f : s->Faces) f->StripId = s->StripId;
                committed.push_back(s);
            }
        }

        // 5. Pieces of C - 4 faces; short ones go to the leftovers.
        const size_t piece = size_t(FCacheSize - 4);
        std::vector<TNvStripInfo*> strips;
        std::vector<TNvFaceInfo*> leftovers;
        for (TNvStripInfo* s : committed) {
            // With a cache of 16 a piece holds 12 faces: a strip of 26 becomes 12, 12 and 2, and
            // the last 2, below the minimum of 3, become leftovers.
            for (size_t from = 0; from < s->Faces.size(); from += piece) {
                const size_t to = std::min(s->Faces.size(), from + piece);
                if (to - from < size_t(FMinStripLength)) {
                    leftovers.insert(leftovers.end(), s->Faces.begin() + long(from), s->Faces.begin() + long(to));
                    continue;
                }
                TNvStripInfo* p = NewStrip(s->Start, -1);
                p->Faces.assign(s->Faces.begin() + long(from), s->Faces.begin() + long(to));
                strips.push_back(p);
            }
        }
        // Faces no experiment reached (none in a sound run) are kept as leftovers.
        for (const auto& f : FFaces)
            if (f->StripId < 0) leftovers.push_back(f.get());

        // 6. Leftovers by cache hits.
        std::vector<TNvFaceInfo*> leftoverOrder;
        {
            TNVVertexCache cache(FCacheSize);
            std::vector<bool> done(leftovers.size(), false);
            for (size_t out = 0; out < leftovers.size(); ++out) {
                // The free face with the most cached vertices wins, the earliest on a tie.
                // Starting at -1 lets a face without hits be picked, as on the first turn with its
                // empty cache.
                int bestHits = -1;
                size_t pick = 0;
                for (size_t i = 0; i < leftovers.size(); ++i) {
                    if (done[i]) continue;
                    const TNvFaceInfo* f = leftovers[i];
                    const int hits = int(cache.InCache(f->i0)) + int(cache.InCache(f->i1)) + int(cache.InCache(f->i2));
                    if (hits > bestHits) {
                        bestHits = hits;
                        pick = i;
                    }
                }
                done[pick] = true;
                const TNvFaceInfo* f = leftovers[pick];
                for (int32_t v : {f->i0, f->i1, f->i2})
                    if (!cache.InCache(v)) cache.AddEntry(v);
                leftoverOrder.push_back(leftovers[pick]);
            }
        }

        // 7. Strips: the least connected first, then by cached vertices per face.
        std::vector<TNvStripInfo*> stripOrder;
        {
            TNVVertexCache cache(FCacheSize);
            std::vector<bool> done(strips.size(), false);
            auto add = [&cache](const TNvStripInfo* s) {
                for (const TNvFaceInfo* f : s->Faces)
                    for (int32_t v : {f->i0, f->i1, f->i2})
                        if (!cache.InCache(v)) cache.AddEntry(v);
            };
            if (!strips.empty()) {
                float lowest = 10000;
                size_t first = 0;
                for (size_t i = 0; i < strips.size(); ++i) {
                    // Three faces with 1, 2 and 1 neighbours average 4 / 3. The average cannot
                    // exceed 3, so the start value 10000 is beaten at once.
                    float neighbours = 0;
                    for (const TNvFaceInfo* f : strips[i]->Faces) neighbours += float(3 - BoundaryEdges(f));
                    const float avg = neighbours / float(strips[i]->Faces.size());
                    if (avg < lowest) {
                        lowest = avg;
                        first = i;
                    }
                }
                done[first] = true;
                stripOrder.push_back(strips[first]);
                add(strips[first]);
            }
            while (stripOrder.size() < strips.size()) {
                float bestRatio = -1;
                size_t pick = 0;
                for (size_t i = 0; i < strips.size(); ++i) {
                    if (done[i]) continue;
                    // Hits are counted before the strip enters the cache, so only vertices left by
                    // earlier strips count. Dividing by the faces makes lengths comparable: 6 hits
                    // on 3 faces give 2, 8 hits on 12 faces about 0.67.
                    int hits = 0;
                    for (const TNvFaceInfo* f : strips[i]->Faces)
                        hits += int(cache.InCache(f->i0)) + int(cache.InCache(f->i1)) + int(cache.InCache(f->i2));
                    const float ratio = float(hits) / float(strips[i]->Faces.size());
                    if (ratio > bestRatio) {
                        bestRatio = ratio;
                        pick = i;
                    }
                }
                done[pick] = true;
                stripOrder.push_back(strips[pick]);
                add(strips[pick]);
            }
        }

        // 8. Output.
        std::vector<int32_t> out;
        out.reserve(indices.size());
        for (const TNvStripInfo* s : stripOrder)
            for (const TNvFaceInfo* f : s->Faces) out.insert(out.end(), {f->i0, f->i1, f->i2});
        // Leftovers come last, so they fill the final 3 × leftoverCount indices.
        for (const TNvFaceInfo* f : leftoverOrder) out.insert(out.end(), {f->i0, f->i1, f->i2});
        swaper.Clear();
        // The output keeps the old vertex numbers; MapList of the swaper turns them into the new
        // ones.
        for (int32_t i : out) swaper.Record(i);
        indices = std::move(out);
        leftoverCount = int(leftoverOrder.size());
        if (stripsOut) *stripsOut = stripOrder;
        return kOk;
    } catch (const TFail& f) {
        ReleaseRun();
        return f.Code;
    } catch (...) {
        // Other exceptions, such as a failed allocation, still reach the caller, but only after
        // the records are released.
        ReleaseRun();
        throw;
    }
}
