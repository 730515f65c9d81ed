/*
 * Keeps the registry of classes that data may name, and the numbers by which classes and
 * properties can be referred to. RegisterClassForQDL is the way in: it enters a class by name,
 * then passes it to the global TQDLBinHelper, which gives out indices in order of registration.
 * Look-ups go both ways, from class or property to index and back, and creation by name goes
 * through the same registry. The class lists at the end feed the registration and are
 * cross-checked by RegistrySelfTest.
 */
#include "qdl/db/QDLBinHelper.h"

#include "qdl/files/Progressor.h"

#include "foundation/object/FoundationClassList.h"
#include "qdl/db/DependencyFile.h"
#include "foundation/object/PublishedPropertyCopier.h"
#include "foundation/containers/XalDico.h"
#include "foundation/memory/SystemDataBuffer.h"
#include "platform/Dialog.h"
#include "qdl/model/MemQDLBase.h"
#include "qdl/model/QDLTables.h"
#include "qdl/model/XALBObjects.h"
#include "qdl/binary/RessourceStore.h"
#include "qdl/binary/XalBuffer.h"
#include "qdl/loading/XalRessource.h"
#include "qdl/model/MemQDLObject.h"
#include "qdl/parsing/MD_QDL.h"
#include "qdl/packs/DataBigFile.h"
#include "qdl/parsing/ParserState.h"

XAL_IMPLEMENT_CLASS(TQDLBinHelper)

namespace {
TQDLBinHelper* gBinHelper = nullptr;
TXalDicoClassType* gClassDico = nullptr;
TXalDico* gKreators = nullptr;
constexpr int kRegistryHashSize = 2039;

// A local static is built at the first call, so the list exists however early a class is
// registered.
std::vector<TXalClassRef>& Registered() {
    static std::vector<TXalClassRef> list;
    return list;
}
}  // namespace

// Only the helper that holds the global clears it; destroying another one leaves the current one
// in place.
TQDLBinHelper::~TQDLBinHelper() {
    if (gBinHelper == this) gBinHelper = nullptr;
}

// The first helper becomes the global one, and later ones do not replace it.
void TQDLBinHelper::RegisterVarGlobal() {
    if (!gBinHelper) gBinHelper = this;
}

TQDLBinHelper* QDLBinHelper() { return gBinHelper; }

void TQDLBinHelper::RegisterClass(TXalClassRef cls) {
    // The size is taken before the insertion, so the first name gets 0 and the third gets 2. A
    // name already present keeps its index, and its slot is then overwritten with the class given
    // last.
    auto [it, added] = FClassDico.emplace(cls->ClassName(), int(FClassDico.size()));
    const int index = it->second;
    if (size_t(index) >= FClasses.size()) FClasses.resize(size_t(index) + 1, nullptr);
    FClasses[size_t(index)] = cls;
    (void)added;
    RegisterPublishedProperties(cls);
    RegisterExtraProperties(cls);
}

void TQDLBinHelper::StoreProperty(int index, const TQDLBinPropertyInfo& info) {
    // Growing the table may leave blank entries between used ones; GetPropertyInfo reports those
    // as null.
    if (size_t(index) >= FProps.size()) FProps.resize(size_t(index) + 1);
    FProps[size_t(index)] = info;
}

void TQDLBinHelper::RegisterPublishedProperties(TXalClassRef cls) {
    for (const TXalPropInfo* p : cls->Properties()) {
        if (FPublishedDico.count(p)) continue;
        // Published and extra properties draw from the same counter, so one index names one
        // property of either sort. On a new helper, a class with three published and two extra
        // properties uses 0 to 2, then 3 and 4.
        const int index = FNextProperty++;
        FPublishedDico.emplace(p, index);
        TQDLBinPropertyInfo info;
        info.Published = p;
        StoreProperty(index, info);
    }
}

void TQDLBinHelper::RegisterExtraProperties(TXalClassRef cls) {
    const TXalTypeInfo* t = FindTypeInfo(cls);
    if (!t) return;
    for (const TXalExtraPropInfo* x : t->Props()) {
        // The counter moves only when the property is new; one already known keeps its number and
        // has the same information stored again.
        auto [it, added] = FExtraDico.emplace(x, FNextProperty);
        if (added) ++FNextProperty;
        TQDLBinPropertyInfo info;
        info.IsExtra = true;
        info.Extra = x;
        StoreProperty(it->second, info);
    }
}

TXalClassRef TQDLBinHelper::GetClass(int index) const {
    return (index >= 0 && size_t(index) < FClasses.size()) ? FClasses[size_t(index)] : nullptr;
}

const TQDLBinPropertyInfo* TQDLBinHelper::GetPropertyInfo(int index) const {
    if (index < 0 || size_t(index) >= FProps.size()) return nullptr;
    const TQDLBinPropertyInfo& p = FProps[size_t(index)];
    return (p.Published || p.Extra) ? &p : nullptr;
}

bool TQDLBinHelper::IsExtraProperty(int index) const {
    const TQDLBinPropertyInfo* p = GetPropertyInfo(index);
    return p && p->IsExtra;
}

int TQDLBinHelper::GetClassIndex(TXalClassRef cls) const {
    if (!cls) return -1;
    auto it = FClassDico.find(cls->ClassName());
    // Finding the name is not enough: the slot must hold this very class, so another class with
    // the same name gets -1 rather than a wrong index.
    return (it != FClassDico.end() && FClasses[size_t(it->second)] == cls) ? it->second : -1;
}

int TQDLBinHelper::GetPublishedIndex(const TXalPropInfo* p) const {
    auto it = FPublishedDico.find(p);
    return it == FPublishedDico.end() ? -1 : it->second;
}

int TQDLBinHelper::GetExtraIndex(const TXalExtraPropInfo* p) const {
    auto it = FExtraDico.find(p);
    return it == FExtraDico.end() ? -1 : it->second;
}

// ---- registry ----
void RegisterClassForQDL(TXalClassRef cls) {
    if (!cls) return;
    if (!gClassDico) gClassDico = XalNew<TXalDicoClassType>(kRegistryHashSize);
    // The first registration of a name wins.
    if (gClassDico->Exists(cls->ClassName())) return;
    // Type information has to be in place before the helper sees the class, because
    // RegisterExtraProperties numbers only what FindTypeInfo gives at that moment.
    RegisterQDLTypeInfoOnce(cls);
    cls->FindTypeInfo();  // the ancestors' declarations too
    // The dictionary holds untyped, non-const pointers; FindRegisteredClass casts them back to a
    // const class.
    gClassDico->AddByName(cls->ClassName(), const_cast<TXalClass*>(cls));
    Registered().push_back(cls);
    // The result is not kept here: creation must have set gBinHelper through RegisterVarGlobal,
    // since the next line uses it at once.
    if (!gBinHelper) XalNew<TQDLBinHelper>();
    gBinHelper->RegisterClass(cls);
}

void RegisterClassArray(const std::vector<TXalClassRef>& classes) {
    for (TXalClassRef c : classes) RegisterClassForQDL(c);
}

TXalClassRef FindRegisteredClass(std::string_view name) {
    if (!gClassDico) return nullptr;
    void* data = nullptr;
    if (!gClassDico->FindName(name, data)) return nullptr;
    return static_cast<TXalClassRef>(data);
}

const std::vector<TXalClassRef>& RegisteredClasses() { return Registered(); }

// An empty answer means the class can be created; otherwise the text is ready to be shown or
// thrown.
std::string WhyNotCreatable(std::string_view className) {
    TXalClassRef cls = FindRegisteredClass(className);
    if (!cls) return "Cannot get class [" + std::string(className) + "]: it is not registered";
    if (cls->IsAbstract()) return "Class [" + cls->ClassName() + "] cannot be instantiated: it is abstract";
    return {};
}

TSuperXalObject* CreateRegisteredForLoad(std::string_view className) {
    const std::string why = WhyNotCreatable(className);
    if (!why.empty()) throw EXalClassError(why);
    // The class cannot be null here, since WhyNotCreatable has already ruled out an unregistered
    // name.
    return FindRegisteredClass(className)->CreateForLoad();
}

void RegisterWarriorKreator(std::string_view name, TSuperXalObject* creator) {
    if (!gKreators) gKreators = XalNew<TXalDico>(kRegistryHashSize);
    gKreators->Add(name, creator);
}

// Before the first creator is registered there is no dictionary, and the answer is null.
TSuperXalObject* FindWarriorKreator(std::string_view name) { return gKreators ? gKreators->Find(name) : nullptr; }

void DataWarningUnless(bool condition, const std::string& text) {
    // This only warns: the caller goes on after the dialog, even when the condition failed.
    if (!condition) platform::ShowDialog(platform::TDialogIcon::Warning, platform::TDialogButtons::Ok, "", text);
}

// ---- the data language's class list ----
const std::vector<TXalClassRef>& QDLClassList() {
    // Order counts: a class's index is its rank at registration, so moving or inserting a line
    // shifts the indices of the classes after it.
    static const std::vector<TXalClassRef> list = {
        TXALBBase::StaticClass(),
        TXALBInteger::StaticClass(),
        TXALBInt64::StaticClass(),
        TXALBExtended::StaticClass(),
        TXALBBoolean::StaticClass(),
        TXALBString::StaticClass(),
        TXALBDate::StaticClass(),
        TXALBVector::StaticClass(),
        TXALBVertex::StaticClass(),
        TXALBRGB::StaticClass(),
        TXALBRGBA::StaticClass(),
        TXALD3DColor::StaticClass(),
        TXALD3DColorNoAlpha::StaticClass(),
        TXALBMatrix4x4::StaticClass(),
        TXALBTripleInteger::StaticClass(),
        TXALBBytePacket::StaticClass(),
        TXALBBytePacket_GlobalAlloc::StaticClass(),
        TXALBSuperXalObject::StaticClass(),
        TXalBuffer::StaticClass(),
        TXalBuffer_Virtual::StaticClass(),
        TQDLBinHelper::StaticClass(),
        TGroupeSemantique::StaticClass(),
        TDependencyFile::StaticClass(),
        TXalRessource::StaticClass(),
        TRessourceList::StaticClass(),
        TXalRessourceHooked::StaticClass(),
        TXalRessourceTexture::StaticClass(),
        TXalRessourceBitmap::StaticClass(),
        TProgressor::StaticClass(),
        TProgressorSaveTime::StaticClass(),
    };
    return list;
}

const std::vector<TXalClassRef>& QDLInternalClassList() {
    // These classes are not registered by RegisterDataLanguageClasses; they are listed so that
    // RegistrySelfTest knows their absence from the other lists is intended.
    static const std::vector<TXalClassRef> list = {
        TPackedItem::StaticClass(),
        TRessourceStore::StaticClass(),
        TMD_QDL::StaticClass(),
        TParsingInstance::StaticClass(),
        TParserState::StaticClass(),
        TQDLDesallocList_MemQDLObj::StaticClass(),
        TMemQDLElementForTemplate::StaticClass(),
        TMemQDLName_For_TemplateInstance::StaticClass(),
    };
    return list;
}

std::vector<TXalClassRef> DataLanguageClassLists() {
    // Works on a copy of the foundation list and appends the others, in the same order of groups
    // as RegisterDataLanguageClasses.
    std::vector<TXalClassRef> all = FoundationClassList();
    for (const auto* l : {&QDLClassList(), &QDLModelClassList(), &DataPackClassList()})
        all.insert(all.end(), l->begin(), l->end());
    return all;
}

std::vector<std::string> RegistrySelfTest(bool (*exemptFromLists)(TXalClassRef),
                                          const std::vector<TXalClassRef>& upperListed,
                                          const std::vector<TXalClassRef>& upperInternal) {
    std::vector<TXalClassRef> listed = DataLanguageClassLists();
    listed.insert(listed.end(), upperListed.begin(), upperListed.end());
    std::vector<TXalClassRef> internal = FoundationInternalClassList();
    for (const auto* l : {&QDLInternalClassList(), &upperInternal}) internal.insert(internal.end(), l->begin(), l->end());
    std::vector<TXalClassRef> covered = listed;
    covered.insert(covered.end(), internal.begin(), internal.end());
    // Covered means listed or internal: the check runs over every class known to the object
    // system, so a new class has to go into one of the lists or be exempted.
    std::vector<std::string> problems = XalCheckClasses(XalAllClasses(), covered, exemptFromLists);
    // A second entry would be ignored at registration, so it only hides a misplaced line.
    std::unordered_map<TXalClassRef, int> seen;
    // Testing for exactly 2 reports a class once, even if it is listed three or four times.
    for (TXalClassRef c : listed)
        if (++seen[c] == 2) problems.push_back(c->ClassName() + " appears more than once in the class lists");
    for (TXalClassRef c : internal) {
        if (seen.count(c)) problems.push_back(c->ClassName() + " is both registered and listed as internal");
        // The internal list is for classes that data could otherwise build. One that is abstract
        // or has no published property needs no entry, so finding it here is reported.
        if (c->IsAbstract() || c->Properties().empty())
            problems.push_back(c->ClassName() + " is listed as internal but data could not build it anyway");
    }
    return problems;
}

// System data buffers save their bytes as counted byte packets of the data language.
TBytePacketHooks DataLanguageBytePackets() {
    TBytePacketHooks hooks;
    hooks.Make = [](const uint8_t* bytes, size_t length, int64_t declared) -> TSuperXalObject* {
        TXALBBytePacket* p = TXALBBytePacket::CreateFromData(bytes, int32_t(length));
        // The declared count is kept apart from the byte length: 12 bytes declared as 3 give a
        // packet of size 12 with ElementCount 3. Both are narrowed to 32 bits, so they must fit.
        p->ElementCount = int32_t(declared);
        return p;
    };
    hooks.Read = [](TSuperXalObject* o, const uint8_t*& bytes, size_t& length, int64_t& declared) {
        auto* p = dynamic_cast<TXALBBytePacket*>(o);
        // An object of another class is refused with false, and the output arguments are left
        // untouched.
        if (!p) return false;
        bytes = p->Bytes();
        length = size_t(p->Size());
        declared = p->ElementCount;
        return true;
    };
    return hooks;
}

void RegisterDataLanguageClasses() {
    InstallPropertyCopier();
    // The first registration of a name wins, so when two lists hold classes of the same name, the
    // earlier list decides which one data gets.
    RegisterClassArray(FoundationClassList());
    RegisterClassArray(QDLClassList());
    RegisterQDLModelClasses();
    RegisterClassArray(DataPackClassList());
}
