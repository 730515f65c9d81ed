#pragma once
// The two named tables that QDL data resolves through namespaces like the object database:
// templates and semantic groups. Keys are full names ("namespace/name"), compared without
// regard to the case of a to z.

#include <string>
#include <vector>

#include "foundation/containers/XalDico.h"

class TNewStringList;
class TXalDico;
class TQDLLoadInstance;

class TQDLCommonTable : public TSuperXalObjectSingleton {
    XAL_CLASS(TQDLCommonTable, TSuperXalObjectSingleton)
public:
    explicit TQDLCommonTable(int capacity = 1024) : FCapacity(capacity) {}
    void AfterConstruction() override;
    void ReleaseResources() override;

    // Deletes the key exactly as passed.
    virtual void Remove(const std::string& name);
    // Key: MakeFullName(name).
    virtual void Add(const std::string& name, TSuperXalObject* o);
    // Relative look-up from the database's current namespace.
    virtual TSuperXalObject* Find(const std::string& name);
    virtual void Dump(TNewStringList* lines) { (void)lines; }

    void RemoveKey(const std::string& key);
    void AddKey(const std::string& key, TSuperXalObject* o);
    TSuperXalObject* FindKey(const std::string& key);
    // The database's current namespace + "/" + name, or the bare name without a namespace.
    static std::string MakeFullName(const std::string& name);
    // name under the namespace, then the bare name, then under each parent namespace.
    TSuperXalObject* FindFrom(const std::string& name, const std::string& ns);
    // Removes every key lying in the namespace (whole steps, without regard to case).
    void RemoveNamespace(const std::string& ns);
    // Removes the keys lying in the namespace like RemoveNamespace and hands over the objects
    // they named, each once: the caller that undoes a namespace releases them.
    std::vector<TSuperXalObject*> TakeNamespace(const std::string& ns);

    int GetCount() const;
    // A new list of the keys (upper-cased) with their objects.
    TNewStringList* GetKeys();
    TXalDico* GetDico() const { return FDico; }

private:
    int FCapacity;
    TXalDico* FDico = nullptr;
};

class TQDLTemplateTable : public TQDLCommonTable {
    XAL_CLASS(TQDLTemplateTable, TQDLCommonTable)
public:
    TQDLTemplateTable() : TQDLCommonTable(1024) {}
    void RegisterVarGlobal() override;
    void ReleaseResources() override;
    // Also stores the full key in the template.
    void Add(const std::string& name, TSuperXalObject* o) override;
    void Dump(TNewStringList* lines) override;

    static TQDLTemplateTable* Global();
    static TQDLTemplateTable* Ensure();
};

class TQDLGroupeSemantiqueTable : public TQDLCommonTable {
    XAL_CLASS(TQDLGroupeSemantiqueTable, TQDLCommonTable)
public:
    TQDLGroupeSemantiqueTable() : TQDLCommonTable(1024) {}
    void RegisterVarGlobal() override;
    void ReleaseResources() override;
    // Follows aliases: a group whose data is a name of another group stands for that group.
    TSuperXalObject* Find(const std::string& name) override;
    void Dump(TNewStringList* lines) override;

    static TQDLGroupeSemantiqueTable* Global();
    static TQDLGroupeSemantiqueTable* Ensure();
};

// A named value declared in a semantic-group block ("COLORS.RED").
class TGroupeSemantique : public TSuperXalObjectFlaged {
    XAL_CLASS(TGroupeSemantique, TSuperXalObjectFlaged)
public:
    TGroupeSemantique() = default;
    // Stores and marks the data and enters the group in the table under MakeFullName(groupName).
    TGroupeSemantique(TSuperXalObject* data, const std::string& fileName, const std::string& groupName);
    void ReleaseResources() override;
    bool IsInLoadRelease() const override { return true; }

    TSuperXalObject* GetData() const { return Data; }
    // Loading a group from data: stores and marks the value and enters the group in the table.
    void SetData(TSuperXalObject* value);
    // Registration under MakeFullName(GSName).
    void Register();

    std::string FullFileName;
    std::string GSName;
    TSuperXalObject* Data = nullptr;  // node or typed value, owned

private:
    // Releases the value and what the group took with it; Data becomes nil.
    void ReleaseValue();

    bool FRegistered = false;
    TSuperXalObject* FDataCounterpart = nullptr;  // kept alive for the group, released with it
    // What keeping the value took from the running parse (the value, its counterpart and every
    // part of them nothing kept before): the group releases it. Empty outside a parse.
    std::vector<TSuperXalObject*> FTakenNodes;
};

// Records a used group in the instance's dependency packet, or in the running parse's when
// there is no instance.
void RecordGroupDependency(TGroupeSemantique* group, TQDLLoadInstance* instance);
// The group a name stands for in the semantic-group table, nil when none.
TGroupeSemantique* FindSemanticGroup(const std::string& name);
