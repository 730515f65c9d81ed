#pragma once
// The object walker of the savers: writes each object's published and extra properties,
// containers, references and nested objects to a sink, skipping default values. Every list item
// is written (a nil as the nil tag) so that counts always match, and every value is written by
// its type, never as raw memory.

#include <string>
#include <unordered_set>
#include <vector>

#include "qdl/binary/QDLUniversalStream.h"

class TNewList;
class TXalTypeInfo;

class TQDLUniversal_Save : public TSuperXalObjectSingleton {
    XAL_CLASS(TQDLUniversal_Save, TSuperXalObjectSingleton)
public:
    TQDLUniversal_Save() = default;

    void WriteObjects(const std::vector<TSuperXalObject*>& objects, TQDLUniversalStream& s);
    void WriteObject(TSuperXalObject* o, const std::string& name, TQDLUniversalStream& s);
    // A template record; EQDLBinWriteError when its tree holds what the form does not carry.
    void WriteTemplateTree(const class TMemQDLTemplate* t, TQDLUniversalStream& s);
    void WriteNestedObject(TSuperXalObject* o, TQDLUniversalStream& s) { WriteObject(o, {}, s); }
    void WritePublishedProperties(TSuperXalObject* o, const TXalTypeInfo* ti, TQDLUniversalStream& s);
    void WriteExtraProperties(TSuperXalObject* o, const TXalTypeInfo* ti, TQDLUniversalStream& s);
    void WriteObjectProperty(TSuperXalObject* o, const TXalPropInfo* p, const TXalTypeInfo* ti, TQDLUniversalStream& s);
    // A property's object (`head` names the property) or a list item (`head` names none); an
    // item always writes something, an empty container as one of count 0.
    void WriteObjectValue(const TQDLBinHead& head, TSuperXalObject* v, TQDLUniversalStream& s);
    void WriteItem(TSuperXalObject* v, TQDLUniversalStream& s);
    void WriteList(TNewList* list, TQDLUniversalStream& s);

private:
    void WriteOrdinal(const TQDLBinHead& head, int64_t v, TQDLUniversalStream& s);
    void WriteTypedItem(const class TXALBBase* v, TQDLUniversalStream& s);
    // Objects whose record is being written: an anonymous object that refers back to one of them
    // is not written again (it would never end).
    std::unordered_set<const TSuperXalObject*> FInProgress;
};

// The walker (made on first use).
TQDLUniversal_Save* QDLUniversalSave();
