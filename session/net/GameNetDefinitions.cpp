/*
 * Keeps the player and session records in lists that own and free them, and turns a GUID's text
 * into its 16 bytes in memory. A player record leaves its list through Remove, which frees it, or
 * through Detach, which makes it the caller's. Searches go from the front, so the first record
 * with an id wins.
 */
#include "session/net/GameNetDefinitions.h"

XAL_IMPLEMENT_CLASS(TPlayer)
XAL_MARK_INTERNAL(TPlayer)
XAL_IMPLEMENT_CLASS(TPlayers)
XAL_MARK_INTERNAL(TPlayers)
XAL_IMPLEMENT_CLASS(TSession)
XAL_MARK_INTERNAL(TSession)
XAL_IMPLEMENT_CLASS(TSessions)
XAL_MARK_INTERNAL(TSessions)

void TPlayers::ReleaseResources() {
    ClearAndFree();
    inherited::ReleaseResources();
}

// An id already present is not rejected; the later record stays hidden from Find until the earlier
// one is taken out.
TPlayer* TPlayers::Append(uint32_t id, const std::string& name) {
    TPlayer* p = XalNew<TPlayer>(id, name);
    Add(p);
    return p;
}

TPlayer* TPlayers::Find(uint32_t id) const {
    for (int i = 0; i < GetCount(); ++i)
        if (Player(i)->PlayerId == id) return Player(i);
    return nullptr;
}

bool TPlayers::Remove(uint32_t id) {
    for (int i = 0; i < GetCount(); ++i)
        if (Player(i)->PlayerId == id) {
            TPlayer* p = Player(i);
            // Unlinked before it is freed, so the list does not hold a dead pointer.
            Delete(i);
            XalFree(p);
            return true;
        }
    return false;
}

TPlayer* TPlayers::Detach(uint32_t id) {
    for (int i = 0; i < GetCount(); ++i)
        if (Player(i)->PlayerId == id) {
            TPlayer* p = Player(i);
            Delete(i);
            return p;
        }
    return nullptr;
}

void TPlayers::KeepOnlyFirst() {
    // Taking from the end leaves the first record in place; an empty list is left as it is.
    while (GetCount() > 1) {
        TPlayer* p = Player(GetCount() - 1);
        DeleteLast();
        XalFree(p);
    }
}

void TSessions::ReleaseResources() {
    ClearAndFree();
    inherited::ReleaseResources();
}

// `guid` is written only after all the digits have been read, so a failed parse leaves it
// unchanged.
bool ParseNetGuid(const std::string& text, TNetGuid& guid) {
    std::string t = text;
    if (t.size() == 38 && t.front() == '{' && t.back() == '}') t = t.substr(1, 36);
    if (t.size() != 36 || t[8] != '-' || t[13] != '-' || t[18] != '-' || t[23] != '-') return false;
    std::string hex;
    for (size_t i = 0; i < t.size(); ++i)
        if (i != 8 && i != 13 && i != 18 && i != 23) hex += t[i];
    uint8_t b[16];
    for (int i = 0; i < 16; ++i) {
        int v = 0;
        for (int k = 0; k < 2; ++k) {
            const char c = hex[size_t(2 * i + k)];
            int d;
            if (c >= '0' && c <= '9') d = c - '0';
            else if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
            else if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
            else return false;
            v = v * 16 + d;
        }
        b[i] = uint8_t(v);
    }
    // The first three fields are stored low byte first and the last eight bytes in text order:
    // 00112233-4455-6677 begins as 33 22 11 00 55 44 77 66.
    const int order[16] = {3, 2, 1, 0, 5, 4, 7, 6, 8, 9, 10, 11, 12, 13, 14, 15};
    for (int i = 0; i < 16; ++i) guid[size_t(i)] = b[order[i]];
    return true;
}
