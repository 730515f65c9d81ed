#pragma once
// The class registry: every class that data may name is registered once at start-up, by
// explicit class lists in the order of the start-up modules. Registration runs the class's
// type-info declaration and numbers the class and its properties for the network form, so the
// same program numbers them the same way on every machine.

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "foundation/object/SuperXalObject.h"
#include "foundation/object/XalTypeInfo.h"
#include "foundation/services/FoundationImports.h"

// One numbered property: a published one or an extra one.
struct TQDLBinPropertyInfo {
    bool IsExtra = false;
    const TXalPropInfo* Published = nullptr;
    const TXalExtraPropInfo* Extra = nullptr;
    // The last class the property was found to belong to: the next object of that class skips
    // the walk up its ancestors.
    mutable TXalClassRef CheckedFor = nullptr;
    const std::string& Name() const { return IsExtra ? Extra->Name : Published->Name; }
};

class TQDLBinHelper : public TSuperXalObjectSingleton {
    XAL_CLASS(TQDLBinHelper, TSuperXalObjectSingleton)
public:
    ~TQDLBinHelper() override;
    // The first helper built is the program's; later ones (tests) stay private.
    void RegisterVarGlobal() override;

    // Numbers the class (when new) and every property of its table and type info not yet
    // numbered; inherited ones keep the numbers they got with their ancestor.
    void RegisterClass(TXalClassRef cls);

    // nil / -1 when out of range or never registered.
    TXalClassRef GetClass(int index) const;
    const TQDLBinPropertyInfo* GetPropertyInfo(int index) const;
    bool IsExtraProperty(int index) const;
    int GetClassIndex(TXalClassRef cls) const;
    int GetPublishedIndex(const TXalPropInfo* p) const;
    int GetExtraIndex(const TXalExtraPropInfo* p) const;
    int ClassCount() const { return int(FClasses.size()); }
    int PropertyCount() const { return int(FProps.size()); }

private:
    void RegisterPublishedProperties(TXalClassRef cls);
    void RegisterExtraProperties(TXalClassRef cls);
    void StoreProperty(int index, const TQDLBinPropertyInfo& info);

    std::vector<TXalClassRef> FClasses;
    std::vector<TQDLBinPropertyInfo> FProps;
    std::unordered_map<std::string, int> FClassDico;  // by class name
    std::unordered_map<const void*, int> FPublishedDico;
    std::unordered_map<const void*, int> FExtraDico;
    int FNextProperty = 0;  // shared by both property dictionaries
};

// The program's helper; nil before the first registration.
TQDLBinHelper* QDLBinHelper();

void RegisterClassForQDL(TXalClassRef cls);
void RegisterClassArray(const std::vector<TXalClassRef>& classes);
// The registered class of that name (compared without regard to the case of a to z); nil.
TXalClassRef FindRegisteredClass(std::string_view name);
// Every registered class, in registration order.
const std::vector<TXalClassRef>& RegisteredClasses();

// Why a class cannot be built by name: "" when it can.
std::string WhyNotCreatable(std::string_view className);
// Builds the registered class of that name for loading; EXalClassError naming the reason
// (unknown class, abstract class) otherwise.
TSuperXalObject* CreateRegisteredForLoad(std::string_view className);

// Unit-type creators by name (no duplicate check: the newest is found).
void RegisterWarriorKreator(std::string_view name, TSuperXalObject* creator);
TSuperXalObject* FindWarriorKreator(std::string_view name);

// A warning box with the text and an OK button when the condition is false; goes on.
void DataWarningUnless(bool condition, const std::string& text);

// The classes of the data language in registration order (after the foundation's).
const std::vector<TXalClassRef>& QDLClassList();
// Start-up of the data language: the property layer, then the foundation's and its own classes.
void RegisterDataLanguageClasses();
// How the system data buffers' bytes become byte packets and back, for the foundation's import
// table.
TBytePacketHooks DataLanguageBytePackets();

// Classes of the data language that can be built and publish properties but that data never
// names (the parser's state, the resource store, nodes made only while instantiating a
// template): no registration, and the registry self-test does not ask for them in a list.
const std::vector<TXalClassRef>& QDLInternalClassList();
// The class lists of the foundation and the data language, concatenated in start-up order.
std::vector<TXalClassRef> DataLanguageClassLists();
// The registry self-test: every descriptor of the program (XalCheckClasses) against the class
// and internal lists, plus no class twice in the lists and none both registered and internal.
// One line per problem; empty when sound. Tests and a debug start-up call it;
// `exemptFromLists` spares classes that only a test program defines. The libraries above the
// data language add their own lists through `upperListed` and `upperInternal`.
std::vector<std::string> RegistrySelfTest(bool (*exemptFromLists)(TXalClassRef) = nullptr,
                                          const std::vector<TXalClassRef>& upperListed = {},
                                          const std::vector<TXalClassRef>& upperInternal = {});
