#pragma once
// The registry-wide check of list and map properties, shared by the test programs of the data
// language and of the application (each walks the classes it links): for every class with a
// published list or map property, one object is loaded with a list that holds what the
// property's declaration allows, from its text and from the binary of that text, its load
// instance released as every module's load does; then the list is read and the object saved by
// both savers. Run under ASan (and with XAL_SYSTEM_ALLOC=1), a value the list does not own dies
// with the instance and shows as a use after free.

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "foundation/containers/FormationListBase.h"
#include "foundation/containers/NewList.h"
#include "foundation/containers/XalDico.h"
#include "foundation/object/ObjectPropertyExplorer.h"
#include "foundation/services/XalMemoryStream.h"
#include "qdl/binary/QDLBinToGenerate.h"
#include "qdl/binary/QDLDatabaseHelperBinaireVersionNonOptim_Save.h"
#include "qdl/db/QDLBinHelper.h"
#include "qdl/db/QDLDatabase.h"
#include "qdl/db/QDLDatabase_Load.h"
#include "qdl/db/QDLLoadInstance.h"
#include "qdl/save/QDLDatabase_Save.h"

namespace container_walk {

// Both savers write the object.
inline void SaveBoth(TSuperXalObject* o) {
    auto* list = XalNew<TNewList>();
    list->Add(o);
    auto* saver = XalNew<TQDLDatabase_Save>();
    std::string text;
    saver->ObjectsToText(list, nullptr, text);
    XalFree(saver);
    XalFree(list);
    EXPECT_FALSE(text.empty());
    TXalMemoryStream* bin = TQDLDatabaseHelperBinaireVersionNonOptim_Save::Global()->SaveToStream({o});
    EXPECT_NE(bin, nullptr);
    XalFree(bin);
}

// What the load built and no container owns: the caller's to release once it is done.
inline std::vector<TSuperXalObject*> Built(TQDLLoadInstance* instance) {
    std::vector<TSuperXalObject*> r;
    for (TSuperXalObject* o : instance->LoadedObjects)
        if (!instance->IsOwnedByContainer(o)) r.push_back(o);
    return r;
}

// Reads every item of the container the property holds, saves the object, then releases what
// the load built.
inline void ReadSaveAndRelease(TSuperXalObject* o, const TXalPropInfo* p, std::vector<TSuperXalObject*> built) {
    if (TSuperXalObject* c = o ? GetObjectProp(o, p->Name) : nullptr) {
        std::vector<TSuperXalObject*> held;
        XalForEachContainerItem(
            c, [](TSuperXalObject* item, void* ctx) { static_cast<std::vector<TSuperXalObject*>*>(ctx)->push_back(item); },
            &held);
        for (TSuperXalObject* item : held) {
            if (item) {
                EXPECT_FALSE(item->ClassName().empty());
            }
        }
    }
    if (o) SaveBoth(o);
    const std::set<TSuperXalObject*> once(built.begin(), built.end());
    for (TSuperXalObject* b : once) XalFree(b);
}

// Walks every class linked in: `objectClass` names a class the lists' objects are made of (named
// and anonymous). Answers "Class.Property" of every property walked.
inline std::set<std::string> WalkListAndMapProperties(const std::string& objectClass) {
    std::set<std::string> seen;
    TQDLDatabase* db = TQDLDatabase::Global();
    TQDLDatabase_Load* load = TQDLDatabase_Load::Global();
    int n = 0;
    for (TXalClassRef cls : XalAllClasses()) {
        // Data names every class but the internal ones.
        if (cls->IsAbstract() || cls->IsInternal()) continue;
        for (const TXalPropInfo* p : cls->Properties()) {
            if (p->Kind != TXalPropKind::Object || !p->ObjectClass || !p->CanWrite() || p->Special) continue;
            const bool isList = p->ObjectClass->InheritsFrom(TSuperNewList_TSuperXalObject::StaticClass()) &&
                                !p->ObjectClass->InheritsFrom(TFormationListBase::StaticClass());
            const bool isMap = p->ObjectClass->InheritsFrom(TXalDico::StaticClass());
            if (!isList && !isMap) continue;
            const std::string where = cls->ClassName() + "." + p->Name;
            SCOPED_TRACE(where);
            seen.insert(where);
            // Item ownership means nothing for a container the holder does not own.
            EXPECT_TRUE(p->OwnsObject() || !p->OwnsItems());
            // The binary names the holder's class and those of the objects its properties hold.
            std::vector<TXalClassRef> named{cls};
            for (const TXalPropInfo* q : cls->Properties())
                if (q->Kind == TXalPropKind::Object && q->ObjectClass) named.push_back(q->ObjectClass);
            for (TXalClassRef c : named)
                if (!c->IsAbstract() && FindRegisteredClass(c->ClassName()) != c) RegisterClassForQDL(c);
            const std::string namedObject = "Named" + std::to_string(n), holder = "Holder" + std::to_string(n);
            ++n;
            const std::string anonymous = "object : " + objectClass + " end";
            std::string value;
            if (isList) value = p->OwnsItems() ? "[1, 'two', 2.5, " + anonymous + ", [3], " + namedObject + "]" : "[" + namedObject + "]";
            else value = p->OwnsItems() ? "MAP[('k', 1), ('o', " + anonymous + "), ('n', " + namedObject + ")]"
                                        : "MAP[('n', " + namedObject + ")]";
            const std::string text = "object " + namedObject + " : " + objectClass + " end\nobject " + holder + " : " +
                                     cls->ClassName() + " " + p->Name + " = " + value + " end\n";

            // From the text: the binary of the same load is kept for the second pass.
            TQDLLoadInstance* instance = load->LoadText(text);
            if (TSuperXalObject* h = db->FindObject(holder))
                for (const TXalPropInfo* q : cls->Properties())
                    if (q->Kind == TXalPropKind::Object && q->Accessor)
                        if (TSuperXalObject* v = q->Accessor->GetObj(h); v && FindRegisteredClass(v->ClassName()) != v->GetClassType())
                            RegisterClassForQDL(v->GetClassType());
            TXalMemoryStream* bin = WriteQDLBinOfInstance(instance, {});
            std::vector<TSuperXalObject*> built = Built(instance);
            XalFree(instance);
            ReadSaveAndRelease(db->FindObject(holder), p, std::move(built));
            if (!bin) continue;  // the class makes what the binary form does not carry

            // From the binary.
            instance = XalNew<TQDLLoadInstance>(std::string("binary"));
            const TQDLBinReadResult r =
                ReadQDLBinIntoInstance(bin->Memory(), size_t(bin->GetSize()), instance, std::string());
            XalFree(bin);
            EXPECT_FALSE(r.Stale) << r.Reason;
            instance->ResolveReferences();
            instance->SendLoadNotifications();
            built = Built(instance);
            XalFree(instance);
            ReadSaveAndRelease(db->FindObject(holder), p, std::move(built));
        }
    }
    return seen;
}

}  // namespace container_walk
