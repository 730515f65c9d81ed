/*
 * Carries sound requests from a channel's queue to the virtual sounds that play them. Add puts a
 * request in the queue; the channel's Update thins the queue to the free slots and passes the
 * survivors to TSoundRequestManager, which keeps one start list per virtual sound. The manager's
 * own Update then empties those lists and starts the requests, so it has to run after the channels
 * for them to start in the same step. Queued marks a request on this path and Counted one that
 * holds a channel slot; refused requests end in Dropped.
 */
#include "sound/requests/SoundRequest.h"

#include <algorithm>
#include <map>
#include <unordered_set>
#include <utility>

#include "foundation/text/NewStringList.h"
#include "platform/Random.h"
#include "world/grid/GameWorld.h"
#include "world/mobiles/Mobile.h"
#include "sound/engine/XalDirectSound.h"
#include "sound/virtual/VirtualSound.h"

XAL_IMPLEMENT_CLASS(TSoundRequest)
XAL_IMPLEMENT_CLASS(TKillableList_OneKillableXalObject_ForPlayRequest)
XAL_IMPLEMENT_CLASS(TPlayRequest)
XAL_IMPLEMENT_CLASS(TPlayRequestFilter)
XAL_IMPLEMENT_CLASS(TSpatialGroup)
XAL_IMPLEMENT_CLASS(TPlayRequestFilterRepartitionSpatiale)
XAL_IMPLEMENT_CLASS(TPlayRequestManager)
XAL_IMPLEMENT_CLASS(TXalvorLog)
XAL_IMPLEMENT_CLASS(TRequestForVirtualSoundInfo)
XAL_IMPLEMENT_CLASS(TSoundRequestManager)

// ---- requests ----
TD3DVector TSoundRequest::GetPosition() const {
    // Stays at (-1, -1, -1) when there is no position object or it is dead; the spatial filter
    // tests that point like any other.
    TD3DVector p{-1, -1, -1};
    if (Position && !Position->IsXalDead()) Position->GetPosition(p);
    return p;
}

// Counted makes this safe to repeat: the slot goes back once, however often Stop and OnKill run.
void TSoundRequest::ReleaseCountedSlot() {
    if (Counted && Canal) Canal->ReleaseSlot();
    Counted = false;
}

// The slot is released before the buffer test because a request can hold one while still waiting
// to start. A buffer obtained through a virtual sound goes back to it; any other is freed here.
void TSoundRequest::Stop() {
    ReleaseCountedSlot();
    if (!Buffer) return;
    if (VirtualSound) {
        VirtualSound->ReleaseBuffer(Buffer);
    } else {
        Buffer->Request = nullptr;
        XalFree(Buffer);
    }
    Buffer = nullptr;
}

void TSoundRequest::OnKill() {
    Stop();
    TSoundPlayRequest::OnKill();
}

TPlayRequest* TPlayRequest::Make(TSoundRequest* request) {
    auto* p = XalNew<TPlayRequest>();
    // The queue refers to the request through a killable slot, so GetRequest can give nil once the
    // request is gone; DropDead looks for exactly that.
    p->FSlot = XalNew<TKillableList_OneKillableXalObject_ForPlayRequest>();
    p->FSlot->SetObject(request);
    return p;
}

void TPlayRequest::ReleaseResources() {
    XalFreeAndNil(FSlot);
    TSuperXalObject::ReleaseResources();
}

TSoundRequest* TPlayRequest::GetRequest() const {
    return FSlot ? static_cast<TSoundRequest*>(FSlot->GetObject()) : nullptr;
}

// ---- the spatial filter ----
TPlayRequestList TPlayRequestFilterRepartitionSpatiale::Filter(TPlayRequestList& list) {
    TPlayRequestList removed;
    const int32_t n = int32_t(list.size());
    if (MaxCount >= n) return removed;
    TGameWorld* world = CurrentGameWorld();
    std::map<std::pair<int32_t, int32_t>, TSpatialGroup*> cells;
    for (TPlayRequest* p : list) {
        TSoundRequest* r = p->GetRequest();
        if (!r) continue;
        const TD3DVector at = r->GetPosition();
        if (!(Inside ? Inside(at) : world && world->IsInside(at))) continue;
        // Rounding down keeps cells equal in size across zero: with a cell size of 100, x = -50
        // falls in cell -1 and x = 50 in cell 0, where truncation would merge them.
        const auto key = std::make_pair(FloorInt(at.x / double(CellSize)), FloorInt(at.y / double(CellSize)));
        TSpatialGroup*& g = cells[key];
        if (!g) {
            g = XalNew<TSpatialGroup>();
            FGroups.push_back(g);
        }
        g->Requests.push_back(p);
    }
    size_t left = 0;
    for (TSpatialGroup* g : FGroups) left += g->Requests.size();
    // Each group is sorted once, lowest priority last, so that taking one is a pop; stable, so
    // that equal priorities go in the order they came.
    std::vector<bool> sorted(FGroups.size(), false);
    // Ten requests with a MaxCount of 6 mean four removals, fewer if the cells run out, since
    // requests outside the map are in no cell. Each draw picks a cell and is repeated while that
    // cell is empty; left above 0 guarantees that one is not, so the inner loop can end.
    for (int32_t i = 0; i < n - std::max(MaxCount, 0) && left > 0; ++i) {
        size_t k = 0;
        do k = size_t(XalVisualRandom(int32_t(FGroups.size())));
        while (FGroups[k]->Requests.empty());
        TPlayRequestList& group = FGroups[k]->Requests;
        if (!sorted[k]) {
            // Arrivals A with priority 2, then B and C with 1, sort to B, C, A and reverse to A,
            // C, B, so B is taken first. A request that has gone counts as priority 0.
            std::stable_sort(group.begin(), group.end(), [](TPlayRequest* a, TPlayRequest* b) {
                const TSoundRequest* ra = a->GetRequest();
                const TSoundRequest* rb = b->GetRequest();
                return (ra ? ra->Priority : 0) < (rb ? rb->Priority : 0);
            });
            std::reverse(group.begin(), group.end());
            sorted[k] = true;
        }
        removed.push_back(group.back());
        group.pop_back();
        --left;
    }
    if (!removed.empty()) {
        // The set allows one pass over the list, which keeps its order. The removed entries still
        // exist; the caller frees them.
        const std::unordered_set<TPlayRequest*> gone(removed.begin(), removed.end());
        std::erase_if(list, [&gone](TPlayRequest* p) { return gone.count(p) != 0; });
    }
    for (TSpatialGroup* g : FGroups) XalFree(g);
    FGroups.clear();
    return removed;
}

// ---- a channel's queue ----
TPlayRequestManager* TPlayRequestManager::Make(TSoundCanal* canal, TSoundRequestManager* requests) {
    auto* m = XalNew<TPlayRequestManager>();
    m->FCanal = canal;
    m->FRequests = requests;
    m->FFilters.push_back(XalNew<TPlayRequestFilterRepartitionSpatiale>());
    m->FFilters.back()->MaxCount = canal ? canal->NbSoundMax : 0;
    return m;
}

void TPlayRequestManager::ReleaseResources() {
    EmptyQueue();
    for (TPlayRequestFilter* f : FFilters) XalFree(f);
    FFilters.clear();
    TSuperXalObject::ReleaseResources();
}

void TPlayRequestManager::EmptyQueue() {
    // The play requests go first: a drop may end its request.
    std::vector<TSoundRequest*> dropped;
    for (TPlayRequest* p : FQueue) {
        if (TSoundRequest* r = p->GetRequest()) dropped.push_back(r);
        XalFree(p);
    }
    FQueue.clear();
    // Reported only after the queue is empty, so a handler that adds requests again does not
    // disturb the walk above.
    for (TSoundRequest* r : dropped) {
        r->Queued = false;
        if (FRequests) FRequests->Dropped(r);
    }
}

void TPlayRequestManager::Add(TSoundRequest* request) {
    if (!request || !FCanal || request->Queued) return;
    // Such a channel takes its slot on arrival, so Update neither filters its queue nor acquires
    // again. Other channels take slots in Update, once the filter has chosen.
    if (FCanal->InstantAdd) {
        // Refused when full: this sound is not heard.
        if (!FCanal->AcquireSlot()) {
            if (FRequests) FRequests->Dropped(request);
            return;
        }
        request->Counted = true;
    }
    request->Queued = true;
    FQueue.push_back(TPlayRequest::Make(request));
}

void TPlayRequestManager::DropDead() {
    // Walks backwards so that an erase shifts only entries already examined.
    for (size_t i = FQueue.size(); i-- > 0;) {
        if (FQueue[i]->GetRequest()) continue;
        XalFree(FQueue[i]);
        FQueue.erase(FQueue.begin() + std::ptrdiff_t(i));
    }
}

void TPlayRequestManager::ApplyFilters() {
    // With 8 slots, 5 of them in use, and 7 requests queued, free is 3 and the filter is asked to
    // remove 4. With none free the whole queue goes, including requests outside the map, which the
    // filter would leave.
    const int32_t free = std::max(FCanal->NbSoundMax - FCanal->NbPlayingSound, 0);
    if (free == 0) {
        EmptyQueue();
        return;
    }
    if (!FFilters.empty()) FFilters.back()->MaxCount = free;
    std::vector<TSoundRequest*> dropped;
    for (TPlayRequestFilter* f : FFilters) {
        for (TPlayRequest* p : f->Filter(FQueue)) {
            if (TSoundRequest* r = p->GetRequest()) dropped.push_back(r);
            XalFree(p);
        }
    }
    for (TSoundRequest* r : dropped) {
        r->Queued = false;
        if (FRequests) FRequests->Dropped(r);
    }
}

// Dead entries go first so that they do not count against the free slots. Accepted requests keep
// Queued set until TSoundRequestManager::Update takes them, so Add refuses them in the meantime.
void TPlayRequestManager::Update(int32_t turn) {
    if (!FCanal) return;
    DropDead();
    if (!FCanal->InstantAdd) ApplyFilters();
    if (FRequests) FRequests->ResetFrameCounts();
    std::vector<TSoundRequest*> dropped;
    for (TPlayRequest* p : FQueue) {
        TSoundRequest* r = p->GetRequest();
        if (!r) continue;
        // What the filter could not remove (sounds off the map) beyond the free slots is dropped:
        // a request never plays without holding a slot.
        if (!FCanal->InstantAdd) {
            // With three free slots and five requests left, the first three in queue order get
            // them and the other two are dropped after the loop.
            if (!FCanal->AcquireSlot()) {
                r->Queued = false;
                dropped.push_back(r);
                continue;
            }
            r->Counted = true;
        }
        r->TurnNumber = turn;
        if (FRequests) {
            FRequests->CountRequest(r);
            FRequests->QueueRequest(r);
        }
    }
    for (TPlayRequest* p : FQueue) XalFree(p);
    FQueue.clear();
    for (TSoundRequest* r : dropped)
        if (FRequests) FRequests->Dropped(r);
}

// ---- per sound ----
void TXalvorLog::AfterConstruction() {
    TSuperXalObject::AfterConstruction();
    LogContent = XalNew<TNewStringList>();
}
void TXalvorLog::ReleaseResources() {
    XalFreeAndNil(LogContent);
    TSuperXalObject::ReleaseResources();
}

void TRequestForVirtualSoundInfo::AfterConstruction() {
    TSuperXalObject::AfterConstruction();
    // QueueRequest and Update use this list without testing it, so it must exist from
    // construction.
    StartList = XalNew<TKillableList>();
}
void TRequestForVirtualSoundInfo::ReleaseResources() {
    XalFreeAndNil(StartList);
    TSuperXalObject::ReleaseResources();
}

void TSoundRequestManager::AfterConstruction() {
    TSuperXalObject::AfterConstruction();
    FLog = XalNew<TXalvorLog>();
}

void TSoundRequestManager::ReleaseResources() {
    for (TRequestForVirtualSoundInfo* i : FOrder) XalFree(i);
    FOrder.clear();
    FDico.clear();
    XalFreeAndNil(FLog);
    TSuperXalObject::ReleaseResources();
}

TRequestForVirtualSoundInfo* TSoundRequestManager::GetInfo(TVirtualSound* sound) {
    // The sound's address serves as the key. FDico finds an entry and FOrder keeps the order of
    // creation for walking; both point to the same object, which is freed once, through FOrder or
    // ForgetSound.
    const std::string key = std::to_string(reinterpret_cast<uintptr_t>(sound));
    TRequestForVirtualSoundInfo*& info = FDico[key];
    if (!info) {
        info = XalNew<TRequestForVirtualSoundInfo>();
        info->Sound = sound;
        FOrder.push_back(info);
    }
    return info;
}

namespace {
TVirtualSound* SoundOf(TSoundRequest* r) {
    // Looked up on first need and kept in the request, where Stop later finds the sound to return
    // the buffer to.
    if (!r->VirtualSound && r->Sound) r->VirtualSound = r->Sound->GetVirtualSound();
    return r->VirtualSound;
}
}  // namespace

void TSoundRequestManager::Dropped(TSoundRequest* request) {
    if (!request) return;
    request->Queued = false;
    if (FOnDropped && !request->IsXalDead() && !request->IsDying()) FOnDropped(request);
}

// Has to be called before a sound is destroyed: its entry would keep a dangling pointer, and a new
// sound at the same address would inherit it.
void TSoundRequestManager::ForgetSound(TVirtualSound* sound) {
    const auto it = FDico.find(std::to_string(reinterpret_cast<uintptr_t>(sound)));
    if (it == FDico.end()) return;
    TRequestForVirtualSoundInfo* info = it->second;
    FDico.erase(it);
    std::erase(FOrder, info);
    XalFree(info);
}

void TSoundRequestManager::CountRequest(TSoundRequest* request) {
    TRequestForVirtualSoundInfo* info = GetInfo(SoundOf(request));
    ++info->NbRequestTotal;
    ++info->NbRequestThisTurn;
}

void TSoundRequestManager::QueueRequest(TSoundRequest* request) { GetInfo(SoundOf(request))->StartList->AddLast(request); }

void TSoundRequestManager::ResetFrameCounts() {
    for (TRequestForVirtualSoundInfo* i : FOrder) i->NbRequestThisTurn = 0;
}

void TSoundRequestManager::Update() {
    std::vector<TSoundRequest*> starts;
    // A sound forgotten during the step leaves the list: walk a copy.
    const std::vector<TRequestForVirtualSoundInfo*> infos = FOrder;
    for (TRequestForVirtualSoundInfo* info : infos) {
        // Compares pointers only, so an entry freed earlier in this walk is skipped without being
        // read.
        if (std::find(FOrder.begin(), FOrder.end(), info) == FOrder.end()) continue;
        // Comes before the test for an empty start list so that sounds with no new requests also
        // get their finished buffers removed.
        if (info->Sound && !FStarter) {
            info->Sound->SetRequestCount(info->NbRequestThisTurn);
            info->Sound->RemoveFinishedBuffers();
        }
        if (info->StartList->Count() == 0) continue;
        starts.clear();
        for (info->StartList->First(); !info->StartList->IsDone(); info->StartList->Next())
            if (auto* r = static_cast<TSoundRequest*>(info->StartList->GetCurrent())) starts.push_back(r);
        // Emptied before anything starts, because starting may queue further requests or forget
        // the sound and free this entry.
        info->StartList->Clear();
        for (TSoundRequest*& r : starts) {
            // From here the request may be queued again. The loop variable is a reference, so
            // setting it to nil marks the vector's own element for the erase below.
            r->Queued = false;
            if (r->IsXalDead() || r->IsDying()) r = nullptr;
        }
        std::erase(starts, nullptr);
        if (FStarter) {
            for (TSoundRequest* r : starts) FStarter(r);
        } else if (info->Sound) {
            info->Sound->StartRequests(starts);
        }
    }
}

// The three totals are summed afresh on each call and skip entries without a sound.
int32_t TSoundRequestManager::NbSoundBuffer() const {
    int32_t n = 0;
    for (const TRequestForVirtualSoundInfo* i : FOrder)
        if (i->Sound) n += i->Sound->NbSoundBuffer();
    return n;
}
int32_t TSoundRequestManager::NbSoundBufferOccupe() const {
    int32_t n = 0;
    for (const TRequestForVirtualSoundInfo* i : FOrder)
        if (i->Sound) n += i->Sound->NbSoundBufferOccupe();
    return n;
}
int32_t TSoundRequestManager::NbSoundBufferHard() const {
    int32_t n = 0;
    for (const TRequestForVirtualSoundInfo* i : FOrder)
        if (i->Sound) n += i->Sound->NbSoundBufferHard();
    return n;
}
