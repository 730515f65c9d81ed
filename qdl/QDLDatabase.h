#pragma once
// The one registry of named objects. Full names are paths joined by "/", compared without
// regard to the case of a to z, and may go on after a "." with members that read published
// properties. The newest registration of a name wins until it is removed. The database also
// builds the objects of a parsed document (the memory phase of loading).

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "foundation/NewList.h"
#include "foundation/NewStringList.h"

class TMemQDL;
class TMemQDLObject;
class TMemQDLNamespace;
class TQDLLoadInstance;

class TDatabaseElement : public TSuperXalObject {
    XAL_CLASS(TDatabaseElement, TSuperXalObject)
public:
    TDatabaseElement() = default;
    uint8_t Flag = 0;
    TSuperXalObject* Object = nullptr;  // not owned
    std::string Nom;
    std::string FullFileName;
};

class TDatabaseContent : public TSuperXalObject {
    XAL_CLASS(TDatabaseContent, TSuperXalObject)
public:
    TDatabaseContent() = default;
    void ReleaseResources() override;
    void Add(TDatabaseElement* e);
    // The newest entry of the name; nil when absent.
    TDatabaseElement* Find(std::string_view name) const;
    // Removes and releases the newest entry of the name (an older one comes back).
    void Remove(std::string_view name);
    // Removes the entries of `o` only (the newest registration of a name may be another object).
    void RemoveObject(TSuperXalObject* o);
    // The name of the newest registration of `o`; empty when none.
    std::string GetName(const TSuperXalObject* o) const;
    bool Contains(const TSuperXalObject* o) const { return FByObject.count(o) != 0; }
    // Every entry, newest registration of each name only, in order of first registration.
    std::vector<TDatabaseElement*> Entries() const;
    size_t Count() const { return FByName.size(); }

private:
    void Drop(TDatabaseElement* e);
    // Per upper-cased name, the entries, newest last.
    std::unordered_map<std::string, std::vector<TDatabaseElement*>> FByName;
    std::vector<std::string> FOrder;  // upper-cased names in order of first registration
    std::unordered_map<const TSuperXalObject*, std::vector<TDatabaseElement*>> FByObject;
};

class TQDLDatabase : public TSuperXalObjectSingleton {
    XAL_CLASS(TQDLDatabase, TSuperXalObjectSingleton)
public:
    TQDLDatabase();
    void RegisterVarGlobal() override;
    void ReleaseResources() override;

    // The database (nil until one is made).
    static TQDLDatabase* Global();

    // ---- registration ----
    void AddObject(const std::string& fullName, TSuperXalObject* o, uint8_t flag = 0);
    void AddObjectRelative(const std::string& name, TSuperXalObject* o, uint8_t flag = 0);
    // Refuses a name already registered ("[Phase mémoire]" message); true when added.
    bool AddObjectInCurrentNamespace(const std::string& name, TSuperXalObject* o, uint8_t flag, const std::string& file);
    void AddEntry(const std::string& fullName, TSuperXalObject* o, uint8_t flag, const std::string& file);
    void RemoveName(const std::string& fullName);
    void ForgetObject(TSuperXalObject* o);
    // Every name that begins with the namespace's whole steps (escaped, case-insensitive).
    void RemoveNamespace(const std::string& ns);
    // Releases the objects directly in the namespace.
    void KillNamespace(const std::string& ns);

    // ---- look-up ----
    TSuperXalObject* FindObject(const std::string& name);
    TSuperXalObject* FindObject(const std::string& name, bool& created);
    TSuperXalObject* ResolveObject(const std::string& name, bool& created);
    TSuperXalObject* ResolveInCurrentNamespace(const std::string& name, bool& created);
    TSuperXalObject* FindInNamespace(const std::string& name, const std::string& ns, bool& created);
    TXalVariant GetPathValue(const std::string& dotted);
    std::string GetObjectName(const TSuperXalObject* o) const;
    bool IsRegistered(const TSuperXalObject* o) const;
    TDatabaseElement* FindEntry(const std::string& fullName) const { return FContent->Find(fullName); }
    TNewList* ListAllObjects();
    TNewList* ListObjectsOfClass(TXalClassRef cls);
    using TFilter = bool (*)(void* data, TSuperXalObject* o, const std::string& name);
    TNewList* ListNamespace(const std::string& ns, bool recursive, TFilter filter = nullptr, void* data = nullptr);
    TNewStringList* ListSubNamespaces(const std::string& ns, bool recursive);
    static std::string NameAfterNamespace(const std::string& fullName);
    // True when `fullName` lies in the namespace: its whole leading steps equal the namespace's.
    static bool IsInNamespace(std::string_view fullName, std::string_view ns, bool recursive);

    // ---- namespace context ----
    void PushNamespace(const std::string& name) { FNameStack.push_back(name); }
    std::string PopNamespace();
    std::string GetNameStackPath() const;
    std::string GetCurrentNamespace() const;
    void SetForcedNamespace(const std::string& ns) { FForcedNamespace = ns; }
    void ClearForcedNamespace() { FForcedNamespace.clear(); }
    void SetNamespaceNode(TMemQDLNamespace* ns) { FNamespaceNode = ns; }
    void ResetCurrentNamespace() { FNamespaceNode = nullptr; }
    void ClearNamespaceContext() { FNamespaceNode = nullptr; FNameStack.clear(); }

    // ---- building ----
    // The memory phase: builds and registers the document's objects.
    void BuildDocument(TMemQDL* document, TQDLLoadInstance* instance);
    TSuperXalObject* BuildNamedObject(TMemQDLObject* node, TQDLLoadInstance* instance, bool addAnonymous);
    void RegisterBuiltObject(TMemQDLObject* node, TSuperXalObject* o, bool addAnonymous, TQDLLoadInstance* instance);

    TDatabaseContent* GetContent() const { return FContent; }

private:
    TSuperXalObject* FindPath(const std::string& text, bool& created);
    TSuperXalObject* FindRelative(const std::string& name, const std::string& ns, bool& created);

    TMemQDLNamespace* FNamespaceNode = nullptr;  // not owned
    std::vector<std::string> FNameStack;
    TDatabaseContent* FContent = nullptr;
    std::string FForcedNamespace;
};

// Normalises a path: every ".." step removes the step before it.
std::string NormaliseQDLPath(const std::string& path);
// Data errors of the memory phase: an error box with Abort and Ignore; loading goes on.
void ShowMemoryPhaseError(const std::string& text);

// Parses a QDL text and builds its objects into the database (the loading driver's memory phase
// for one text). False when the parse failed; `message` then holds its line, offset and text.
bool LoadQDLText(const std::string& text, TQDLLoadInstance* instance, std::string* message = nullptr);
