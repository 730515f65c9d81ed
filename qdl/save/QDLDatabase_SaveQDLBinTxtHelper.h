#pragma once
// The dump switch of the text writer: while it is on, names are written relative to a
// namespace and references are written as they were read, from the records of the load
// instance that built the objects.

#include <string>

#include "foundation/object/SuperXalObject.h"

class TXalExtraPropInfo;

// The reference records of a load: which reference name filled which property, list item or
// map value. A load instance that keeps such records answers this interface.
class IIQDLReferenceRecords {
public:
    virtual ~IIQDLReferenceRecords() = default;
    virtual bool FindPropertyReference(const TSuperXalObject* o, const TXalPropInfo* p, std::string& name) = 0;
    virtual bool FindExtraPropertyReference(const TSuperXalObject* o, const TXalExtraPropInfo* p, std::string& name) = 0;
    virtual bool FindListReference(const TSuperXalObject* list, int position, std::string& name) = 0;
    virtual bool FindDicoReference(const TSuperXalObject* dico, const std::string& key, std::string& name) = 0;
};

class TQDLDatabase_SaveQDLBinTxtHelper : public TSuperXalObjectSingleton {
    XAL_CLASS(TQDLDatabase_SaveQDLBinTxtHelper, TSuperXalObjectSingleton)
public:
    TQDLDatabase_SaveQDLBinTxtHelper() = default;
    void RegisterVarGlobal() override;
    void ReleaseResources() override;
    static TQDLDatabase_SaveQDLBinTxtHelper* Global();

    // The instance is not owned; its records are consulted when it answers IIQDLReferenceRecords.
    void Begin(TSuperXalObject* loadInstance, const std::string& ns);
    void End();

    bool IsActive() const { return FActive; }
    TSuperXalObject* LoadInstance() const { return FInstance; }
    const std::string& Namespace() const { return FNamespace; }
    // The records of the instance while the switch is on; nil otherwise.
    IIQDLReferenceRecords* Records() const { return FActive ? FRecords : nullptr; }

private:
    bool FActive = false;
    TSuperXalObject* FInstance = nullptr;
    IIQDLReferenceRecords* FRecords = nullptr;
    std::string FNamespace;
};
