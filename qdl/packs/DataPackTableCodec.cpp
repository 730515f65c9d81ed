/*
 * Turns a pack's file table into the data language's binary form and back. Save writes the one
 * table object through the shared binary writer. Load reads into a temporary load instance with a
 * restricted reader, checks the shape of the result, then hands the version and the records to the
 * caller's table. The codec in force is a global pointer, with a built-in codec behind it.
 */
#include "qdl/packs/DataPackTableCodec.h"

#include <unordered_set>
#include <vector>

#include "foundation/containers/NewList.h"
#include "foundation/services/XalMemoryStream.h"
#include "qdl/binary/QDLDatabaseHelperBinaireVersionNonOptim_Load.h"
#include "qdl/binary/QDLDatabaseHelperBinaireVersionNonOptim_Save.h"
#include "qdl/db/QDLBinHelper.h"
#include "qdl/db/QDLLoadInstance.h"
#include "qdl/packs/DataFatComponent.h"
#include "qdl/packs/DataPackFile.h"

namespace {

// The file reader, held to the table's classes and kept out of the database.
class TDataPackTableReader : public TQDLDatabaseHelperBinaireVersionNonOptim_Load {
    XAL_CLASS(TDataPackTableReader, TQDLDatabaseHelperBinaireVersionNonOptim_Load)
public:
    void RegisterVarGlobal() override {}  // never the program's reader

protected:
    void PrepareContext(TContext& x) override {
        // The base fills the context first, so the settings below have the last word over its own.
        TQDLDatabaseHelperBinaireVersionNonOptim_Load::PrepareContext(x);
        x.RegisterNames = false;
        x.AllowClass = [](TXalClassRef c) {
            return c == TDataFatComponent::StaticClass() || c == TFileInfo::StaticClass() || c == TNewList::StaticClass();
        };
    }
};

TDataPackQDLTableCodec gBinaryCodec;
IDataPackTableCodec* gCodec = nullptr;

// The reader finds classes by their registered names; a pack may be opened before the
// start-up registered them, and then they are registered in the usual order.
void EnsureRegistered() {
    if (!FindRegisteredClass("TFileInfo")) RegisterDataLanguageClasses();
}

TDataPackTableReader* Reader() {
    // Made on the first load and shared by all later ones.
    static TDataPackTableReader* reader = XalNew<TDataPackTableReader>();
    return reader;
}

}  // namespace

XAL_IMPLEMENT_CLASS(TDataPackTableReader)

std::string TDataPackQDLTableCodec::Save(const TDataFatComponent& table) {
    EnsureRegistered();
    // The writer's list takes non-const pointers, hence the cast. The returned stream is ours to
    // free once its bytes are copied.
    TXalMemoryStream* s = TQDLDatabaseHelperBinaireVersionNonOptim_Save::Global()->SaveToStream(
        {const_cast<TDataFatComponent*>(&table)});
    std::string bytes(reinterpret_cast<const char*>(s->Memory()), size_t(s->GetSize()));
    XalFree(s);
    return bytes;
}

void TDataPackQDLTableCodec::Load(const uint8_t* data, size_t size, TDataFatComponent& table) {
    EnsureRegistered();
    TQDLLoadInstance* instance = XalNew<TQDLLoadInstance>();
    // Everything the read built belongs to the load, and goes at the end except the records
    // the table takes over.
    std::unordered_set<TSuperXalObject*> taken;
    // Looks at taken when it is called, not here: the set stays empty until the handover, so a
    // failure before that frees the records too, while after it they survive.
    auto releaseLoad = [&] {
        for (TSuperXalObject* o : instance->LoadedObjects)
            if (!taken.count(o)) XalFree(o);
        XalFree(instance);
    };
    try {
        Reader()->ReadStreamOrThrow(data, size, instance);
        // A corrector stands for a reference still to be resolved by name; a table has to be
        // complete in itself.
        if (instance->GetCorrectorCount() != 0)
            throw EDataPackError("the data pack's table refers to objects by name");
        if (instance->TopLevelObjects.size() != 1)
            throw EDataPackError("the data pack's table holds " + std::to_string(instance->TopLevelObjects.size()) +
                                 " objects instead of one");
        auto* loaded = dynamic_cast<TDataFatComponent*>(instance->TopLevelObjects.front());
        if (!loaded) throw EDataPackError("the data pack's table is no table");
        const TNewList* list = loaded->GetFileInfoList();
        std::vector<TFileInfo*> records;
        std::unordered_set<TSuperXalObject*> seen;
        // A table without a list passes as an empty one. A record listed twice fails the insert
        // into seen and is refused like a foreign object, so each record enters the new list once.
        for (int i = 0; list && i < list->GetCount(); ++i) {
            auto* r = dynamic_cast<TFileInfo*>(list->GetItem(i));
            if (!r || !seen.insert(r).second)
                throw EDataPackError("the data pack's table holds something else than entries");
            records.push_back(r);
        }
        table.SetVersion(loaded->GetVersion());
        TNewList* own = XalNew<TNewList>();
        for (TFileInfo* r : records) own->Add(r);
        table.SetFileInfoList(own);
        // From here on releaseLoad spares the records, which now belong to the caller's table.
        taken = std::move(seen);
    } catch (const EDataPackError&) {
        releaseLoad();
        throw;
    } catch (const EXalReadError& e) {
        // Read errors are turned into EDataPackError, the one type callers are promised for bytes
        // that cannot be read; other exceptions pass unchanged after the clean-up.
        releaseLoad();
        throw EDataPackError(std::string("the data pack's table cannot be read: ") + e.what());
    } catch (...) {
        releaseLoad();
        throw;
    }
    releaseLoad();
}

IDataPackTableCodec& DataPackTableCodec() { return gCodec ? *gCodec : gBinaryCodec; }
void SetDataPackTableCodec(IDataPackTableCodec* codec) { gCodec = codec; }
