#pragma once
// What a loaded file said by name rather than by value. The reference records remember which
// name filled which property, list position or map key, so that saving writes the name again;
// the binary fix-ups set what the binary reader could not find yet, silently: what they do not
// find is stored as nil (objects, lists, maps) or not stored (other kinds).

#include <string>

#include "qdl/db/Corrector.h"

class TXalExtraPropInfo;

class TNotationPointeeInfo : public TSuperXalObject {
    XAL_CLASS(TNotationPointeeInfo, TSuperXalObject)
public:
    TSuperXalObject* Object = nullptr;
    std::string ReferenceName;
    const TXalPropInfo* Prop = nullptr;  // nil for an extra property
    const TXalExtraPropInfo* ExtraProp = nullptr;
};

class TNotationPointeeListInfo : public TSuperXalObject {
    XAL_CLASS(TNotationPointeeListInfo, TSuperXalObject)
public:
    TNewList* List = nullptr;
    std::string ReferenceName;
    int Position = 0;
};

class TNotationPointeeDicoInfo : public TSuperXalObject {
    XAL_CLASS(TNotationPointeeDicoInfo, TSuperXalObject)
public:
    TXalDico* Dico = nullptr;
    std::string ReferenceName;
    std::string Key;
};

// The keys of the records: the decimal address of the owner, a mark and the second part.
std::string PropertyReferenceKey(const TSuperXalObject* o, const TXalPropInfo* prop);
std::string ExtraPropertyReferenceKey(const TSuperXalObject* o, const TXalExtraPropInfo* prop);
std::string ListReferenceKey(const TNewList* list, int position);
std::string DicoReferenceKey(const TXalDico* dico, const std::string& key);

// The base of the binary reader's fix-ups: the target (object, list or map), name, namespace.
class TNotationPointee_LoadQDLBin_Common : public TCorrector_With_QDLLoadInstance {
    XAL_CLASS(TNotationPointee_LoadQDLBin_Common, TCorrector_With_QDLLoadInstance)
public:
    void Init(TSuperXalObject* target, const std::string& name, const std::string& ns) {
        SetTarget(target);
        Name = name;
        Namespace = ns;
    }
    std::string GetReportName() const override { return Name; }
    std::string Name;
    std::string Namespace;
};

class TNotationPointee_LoadQDLBin : public TNotationPointee_LoadQDLBin_Common {
    XAL_CLASS(TNotationPointee_LoadQDLBin, TNotationPointee_LoadQDLBin_Common)
public:
    void Correct() override;
    const TXalPropInfo* Prop = nullptr;
};

class TNotationPointeeXalvor_LoadQDLBin : public TNotationPointee_LoadQDLBin_Common {
    XAL_CLASS(TNotationPointeeXalvor_LoadQDLBin, TNotationPointee_LoadQDLBin_Common)
public:
    void Correct() override;
    const TXalExtraPropInfo* ExtraProp = nullptr;
};

class TNotationPointeeList_LoadQDLBin : public TNotationPointee_LoadQDLBin_Common {
    XAL_CLASS(TNotationPointeeList_LoadQDLBin, TNotationPointee_LoadQDLBin_Common)
public:
    void Correct() override;
    int Position = 0;
};

class TNotationPointeeDico_LoadQDLBin : public TNotationPointee_LoadQDLBin_Common {
    XAL_CLASS(TNotationPointeeDico_LoadQDLBin, TNotationPointee_LoadQDLBin_Common)
public:
    void Correct() override;
    std::string Key;
};
