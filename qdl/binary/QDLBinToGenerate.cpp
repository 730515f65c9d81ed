/*
 * Turns the objects of a parsed source into its binary and reads such a binary back into a load
 * instance. Run gives up at once when a reference failed; otherwise the write checks that the form
 * can carry the file, puts the objects in building order and hands them to the writer with a
 * stream set up to strip the namespace. Reading pushes that same namespace, so the relative names
 * land where the parse had put them. A null stream means that the source text must be parsed
 * again.
 */
#include "qdl/binary/QDLBinToGenerate.h"

#include <unordered_map>
#include <unordered_set>

#include "foundation/services/XalMemoryStream.h"
#include "qdl/binary/QDLDatabaseHelperBinaireVersionNonOptim_Save.h"
#include "qdl/binary/QDLUniversalStream_QDLBin.h"
#include "qdl/db/QDLDatabase.h"
#include "qdl/db/QDLLoadInstance.h"
#include "qdl/model/MemQDLTemplate.h"
#include "qdl/model/QDLTables.h"

XAL_IMPLEMENT_CLASS(TQDLBinToGenerate)
XAL_MARK_INTERNAL(TQDLBinToGenerate)
XAL_IMPLEMENT_CLASS(TQDLBinToGenerate_Vide)
XAL_MARK_INTERNAL(TQDLBinToGenerate_Vide)

std::vector<TSuperXalObject*> QDLBinObjectsOfInstance(const TQDLLoadInstance* instance) {
    // Sorts by position in LoadedObjects; objects absent from it follow in the order met. With
    // LoadedObjects A, B, C, top-level C, A and named A, T, the keys are C 2, A 0 and T 3, which
    // gives A, C, T. The keys are distinct, so the unstable sort cannot swap two objects.
    std::unordered_map<const TSuperXalObject*, size_t> built;
    for (size_t i = 0; i < instance->LoadedObjects.size(); ++i) built.emplace(instance->LoadedObjects[i], i);
    std::vector<std::pair<size_t, TSuperXalObject*>> order;
    std::unordered_set<const TSuperXalObject*> seen;
    size_t late = instance->LoadedObjects.size();
    for (const auto* list : {&instance->TopLevelObjects, &instance->NamedObjects})
        for (TSuperXalObject* o : *list) {
            if (!o || !seen.insert(o).second) continue;
            auto it = built.find(o);
            order.emplace_back(it != built.end() ? it->second : late++, o);
        }
    std::sort(order.begin(), order.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<TSuperXalObject*> r;
    r.reserve(order.size());
    for (const auto& [i, o] : order) r.push_back(o);
    return r;
}

bool CanCacheAsQDLBin(const TQDLLoadInstance* instance) {
    std::unordered_set<const TSuperXalObject*> built;
    for (TSuperXalObject* o : instance->TopLevelObjects) {
        if (dynamic_cast<TGroupeSemantique*>(o)) return false;
        // A template the text defined goes as its tree; one built as a data object has no form.
        if (dynamic_cast<TMemQDLTemplate*>(o)) {
            // Membership in LoadedObjects tells a template built as a data object from one the
            // text defined, which is listed as top-level but not as loaded. The set is filled at
            // the first template met, so a file without templates does not pay for it.
            if (built.empty()) built.insert(instance->LoadedObjects.begin(), instance->LoadedObjects.end());
            if (built.count(o)) return false;
        }
    }
    return true;
}

TXalMemoryStream* WriteQDLBinOfInstance(const TQDLLoadInstance* instance, const std::string& ns,
                                        TQDLDatabaseHelperBinaireVersionNonOptim_Save* writer) {
    if (!CanCacheAsQDLBin(instance)) return nullptr;
    if (!writer) writer = TQDLDatabaseHelperBinaireVersionNonOptim_Save::Global();
    auto* stream = XalNew<TQDLUniversalStream_QDLBin>();
    stream->Instance = const_cast<TQDLLoadInstance*>(instance);
    stream->StripPrefix = true;
    stream->Prefix = ns.empty() ? std::string() : ns + "/";
    stream->WritesTemplateTrees = true;
    const std::vector<TSuperXalObject*> objects = QDLBinObjectsOfInstance(instance);
    // Each object is one top-level record, in order.
    try {
        return writer->WriteToMemory(objects, stream, true);
    } catch (const EQDLBinWriteError&) {
        // A template whose tree the form does not carry: the text stays the form read.
        return nullptr;
    }
}

TQDLBinReadResult ReadQDLBinIntoInstance(const void* data, size_t size, TQDLLoadInstance* instance, const std::string& ns,
                                         const std::string* entryFile) {
    TQDLDatabase* db = TQDLDatabase::Global();
    // The push must be matched by the pop below, or later look-ups would run in the wrong
    // namespace. ReadStream reports a refused binary in its result instead of throwing, so the pop
    // is reached then too.
    if (db && !ns.empty()) db->PushNamespace(ns);
    TQDLBinReadResult r = TQDLDatabaseHelperBinaireVersionNonOptim_Load::Global()->ReadStream(data, size, instance, entryFile);
    if (db && !ns.empty()) db->PopNamespace();
    return r;
}

TQDLBinToGenerate::TQDLBinToGenerate(TSuperXalObject* loaderKind, TSuperXalObject* folder, TDependencyPacket* dependencies,
                                     std::vector<TSuperXalObject*> objects, int32_t loaderValue, const TStamp& stamp,
                                     std::string generatedName, std::string sourceName)
    : LoaderKind(loaderKind),
      Folder(folder),
      Dependencies(dependencies),
      Objects(std::move(objects)),
      LoaderValue(loaderValue),
      Stamp(stamp),
      GeneratedName(std::move(generatedName)),
      SourceName(std::move(sourceName)) {}

TXalMemoryStream* TQDLBinToGenerate::Run(TQDLLoadInstance* instance, const std::string& ns, bool referenceFailed) {
    // A source whose references failed is parsed again at the next start rather than cached.
    if (referenceFailed || !instance) return nullptr;
    return WriteQDLBinOfInstance(instance, ns);
}
