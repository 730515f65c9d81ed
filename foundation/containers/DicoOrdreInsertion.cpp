/*
 * Pairs a dictionary for lookup by key with a linked list for age, the newest entry at the head
 * and the oldest at the tail. Both refer to the same node, which carries the value and its key, so
 * each change must keep the two in step. Add, Remove and RemoveOldest do so through DropNode, and
 * Clear empties both.
 */
#include "foundation/containers/DicoOrdreInsertion.h"

#include "foundation/text/NewStringList.h"
#include "foundation/containers/XalDico.h"

XAL_IMPLEMENT_CLASS(TXalListNodeWithKey)
XAL_IMPLEMENT_CLASS(TDicoOrdreInsertion)

TDicoOrdreInsertion::TDicoOrdreInsertion(int hashSize)
    : FDico(XalNew<TXalDico>(hashSize)), FList(XalNew<TXalListWithAdd>()) {}

TDicoOrdreInsertion::~TDicoOrdreInsertion() { FreeAll(); }

void TDicoOrdreInsertion::FreeAll() {
    // Clear uses both containers, so it runs before either is released. The pointers are nil
    // afterwards, which lets the destructor call this again after ReleaseResources.
    if (FList) Clear();
    XalFreeAndNil(FDico);
    XalFreeAndNil(FList);
}

void TDicoOrdreInsertion::ReleaseResources() {
    FreeAll();
    TSuperXalObject::ReleaseResources();
}

void TDicoOrdreInsertion::Add(std::string_view key, TSuperXalObject* value) {
    // Drops the old node first, so that a repeated key has one node and moves to the newest place.
    Remove(key);
    auto* node = XalNew<TXalListNodeWithKey>(value, std::string(key));
    FList->AddFirst(node);
    FDico->Add(key, node);
}

TSuperXalObject* TDicoOrdreInsertion::Find(std::string_view key) {
    auto* node = static_cast<TXalListNodeWithKey*>(FDico->Find(key));
    return node ? node->GetData() : nullptr;
}

TSuperXalObject* TDicoOrdreInsertion::GetOldest() const {
    TXalListNode* tail = FList->Tail();
    return tail ? tail->GetData() : nullptr;
}

void TDicoOrdreInsertion::DropNode(TXalListNodeWithKey* node) {
    // The entry that points at this node, whatever else its key may hold.
    FDico->RemoveByObject(node);
    XalFree(node);  // leaves the list
}

void TDicoOrdreInsertion::RemoveOldest() {
    if (TXalListNode* tail = FList->Tail()) DropNode(static_cast<TXalListNodeWithKey*>(tail));
}

void TDicoOrdreInsertion::Remove(std::string_view key) {
    if (auto* node = static_cast<TXalListNodeWithKey*>(FDico->Find(key))) DropNode(node);
}

void TDicoOrdreInsertion::Clear() {
    // The dictionary lets go of the nodes before they are released; each release then takes the
    // head off the list, which ends the loop.
    FDico->Clear();
    while (TXalListNode* n = FList->Head()) XalFree(n);
}

TNewStringList* TDicoOrdreInsertion::GetKeys() const {
    auto* keys = XalNew<TNewStringList>();
    for (TXalListNode* n = FList->Head(); n; n = n->GetNext()) keys->Add(static_cast<TXalListNodeWithKey*>(n)->Key);
    return keys;
}
