#pragma once
// Lists of class references, with the inline single item of the growable lists.

#include "foundation/containers/NewList.h"

class TSuperNewList_Class : public TSuperNewList {
    XAL_CLASS(TSuperNewList_Class, TSuperNewList)
public:
    using TSuperNewList::TSuperNewList;

    TXalClassRef GetItem(int i) const { return static_cast<TXalClassRef>(TSuperNewList::GetItem(i)); }
    int Add(TXalClassRef cls) { return TSuperNewList::Add(const_cast<TXalClass*>(cls)); }
    virtual int AddItem(TXalClassRef cls) { return Add(cls); }
    // Adds the high + 1 classes of the array in order.
    void AddArray(const TXalClassRef* classes, int high);
};

class TNewList_Class : public TSuperNewList_Class {
    XAL_CLASS(TNewList_Class, TSuperNewList_Class)
public:
    using TSuperNewList_Class::TSuperNewList_Class;
};
