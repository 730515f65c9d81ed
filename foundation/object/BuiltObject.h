#pragma once
// What building or resolving an object gives: the object, and whether the caller owns it. An
// owned object goes with the result unless it is taken over with Release; a borrowed one
// (a database object, one a load or another object holds) is never released here.

#include <utility>

#include "foundation/object/SuperXalObject.h"

class TBuiltObject {
public:
    TBuiltObject() = default;
    static TBuiltObject Owned(TSuperXalObject* o) { return TBuiltObject(o, true); }
    static TBuiltObject Borrowed(TSuperXalObject* o) { return TBuiltObject(o, false); }

    TBuiltObject(TBuiltObject&& other) noexcept
        : FObject(std::exchange(other.FObject, nullptr)), FOwned(std::exchange(other.FOwned, false)) {}
    TBuiltObject& operator=(TBuiltObject&& other) noexcept {
        if (this != &other) {
            Reset();
            FObject = std::exchange(other.FObject, nullptr);
            FOwned = std::exchange(other.FOwned, false);
        }
        return *this;
    }
    TBuiltObject(const TBuiltObject&) = delete;
    TBuiltObject& operator=(const TBuiltObject&) = delete;
    ~TBuiltObject() { Reset(); }

    TSuperXalObject* Get() const { return FObject; }
    TSuperXalObject* operator->() const { return FObject; }
    explicit operator bool() const { return FObject != nullptr; }
    bool IsOwned() const { return FOwned; }

    // Hands the object over: an owned one is now the caller's to keep or release.
    TSuperXalObject* Release() {
        FOwned = false;
        return std::exchange(FObject, nullptr);
    }
    // Releases an owned object; forgets a borrowed one.
    void Reset() {
        const bool owned = FOwned;
        TSuperXalObject* o = Release();
        if (owned) XalFree(o);
    }

private:
    TBuiltObject(TSuperXalObject* o, bool owned) : FObject(o), FOwned(owned && o) {}

    TSuperXalObject* FObject = nullptr;
    bool FOwned = false;
};
