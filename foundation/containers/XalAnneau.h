#pragma once
// Rings of a fixed number of slots with a wrapping position: the collectors file an object
// k turns ahead with GetRelative(k), and task layers turn over rings of turn slots.
//
// The position is always a valid slot (0..Size-1): "before the first slot" is the last slot,
// from which Next wraps to slot 0, and relative access wraps in both directions.

#include "foundation/containers/NewList.h"

class TXalAnneau : public TSuperXalObject {
    XAL_CLASS(TXalAnneau, TSuperXalObject)
public:
    // n slots (at least one), all nil; the position is slot 0.
    explicit TXalAnneau(int n = 1);
    ~TXalAnneau() override;
    int64_t GetMemorySize() const override;

    // False: the ring starts on slot 0; true: the first Next lands on slot 0.
    virtual bool StartsBeforeFirst() const { return false; }
    // Moves one slot on, wrapping to 0 after the last.
    virtual void Next();
    void Reset(bool startBeforeFirst);

    int GetSize() const { return FSize; }
    int GetIndex() const { return FIndex; }
    void* GetCurrent() const { return FCurrent; }
    void* GetSlot(int i) const { return FSlots[i]; }
    void SetSlot(int i, void* item);
    // The slot k steps from the position (k may be negative).
    int RelativeIndex(int k) const;
    void* GetRelative(int k) const { return FSlots[RelativeIndex(k)]; }

protected:
    int FSize = 0;
    int FIndex = 0;
    void* FCurrent = nullptr;
    void** FSlots = nullptr;
};

// A ring whose slots are lists (64 slots reserved each), created and owned by the ring.
// Build it with XalNew: the slot lists come from the virtual CreateSlotList.
class TXalAnneauListPointer : public TXalAnneau {
    XAL_CLASS(TXalAnneauListPointer, TXalAnneau)
public:
    explicit TXalAnneauListPointer(int n = 1) : TXalAnneau(n) {}
    ~TXalAnneauListPointer() override;
    void AfterConstruction() override;
    void ReleaseResources() override;

    // Subclasses choose another list class.
    virtual TSuperNewList* CreateSlotList();
    void Next() override;

    TSuperNewList* GetCurrentList() const { return FCurrentList; }
    TSuperNewList* GetSlotList(int i) const { return static_cast<TSuperNewList*>(FSlots[i]); }
    TSuperNewList* GetRelativeList(int k) const { return static_cast<TSuperNewList*>(GetRelative(k)); }

private:
    void FreeSlotLists();
    TSuperNewList* FCurrentList = nullptr;
};

// A ring of floats.
class TXalAnneauSingle : public TSuperXalObject {
    XAL_CLASS(TXalAnneauSingle, TSuperXalObject)
public:
    explicit TXalAnneauSingle(int n = 1);
    ~TXalAnneauSingle() override;
    int64_t GetMemorySize() const override;

    virtual bool StartsBeforeFirst() const { return false; }
    virtual void Next();

    int GetSize() const { return FSize; }
    int GetIndex() const { return FIndex; }
    float GetCurrent() const { return FSlots[FIndex]; }
    void SetCurrent(float v) { FSlots[FIndex] = v; }
    float GetSlot(int i) const { return FSlots[i]; }
    void SetSlot(int i, float v) { FSlots[i] = v; }
    float GetRelative(int k) const;

private:
    int FSize = 0;
    int FIndex = 0;
    float* FSlots = nullptr;
};
