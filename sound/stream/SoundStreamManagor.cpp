/*
 * Keeps decoded sound blocks by name and measures how often they are found again. Create builds
 * the one instance the cursors reach through the sound context, and ReleaseResources withdraws it
 * from there and from the database before the base class lets go of the rest. Lookups are counted
 * per turn, and NewTurn closes the count.
 */
#include "sound/stream/SoundStreamManagor.h"

#include "foundation/containers/DicoOrdreInsertion.h"
#include "foundation/object/QDLDatabaseHook.h"
#include "foundation/services/XalMemoryStream.h"
#include "qdl/db/QDLDatabase.h"
#include "sound/SoundContext.h"

XAL_IMPLEMENT_CLASS(TMemoryStreamManagor)
XAL_IMPLEMENT_CLASS(TSoundStreamConvertor)
XAL_IMPLEMENT_CLASS(TWavConvertor)
XAL_IMPLEMENT_CLASS(TSoundStreamManagor)
XAL_MARK_INTERNAL(TMemoryStreamManagor)
XAL_MARK_INTERNAL(TSoundStreamConvertor)
XAL_MARK_INTERNAL(TWavConvertor)
XAL_MARK_INTERNAL(TSoundStreamManagor)

TXalMemoryStream* TMemoryStreamManagor::GetStream(std::string_view name) {
    TXalMemoryStream* s = inherited::GetStream(name);
    // Misses count as requests too, so hits never exceed requests.
    ++FTurnRequests;
    if (s) ++FTurnHits;
    return s;
}

void TMemoryStreamManagor::NewTurn() {
    // The finished turn's figures are saved before the reset, so the ratio describes a whole turn
    // and not the one under way.
    FLastTurnRequests = FTurnRequests;
    FLastTurnHits = FTurnHits;
    FTurnRequests = FTurnHits = 0;
}

double TMemoryStreamManagor::GetLastTurnHitRatio() const {
    // 30 hits in 40 requests give 0.75; a turn without requests gives 0 instead of a division by
    // zero.
    return FLastTurnRequests > 0 ? double(FLastTurnHits) / double(FLastTurnRequests) : 0.0;
}

void TMemoryStreamManagor::MakeDico() {
    if (!FDico) FDico = XalNew<TDicoOrdreInsertion>(1031);
}

void TSoundStreamConvertor::Convert(const TMemoryStream& source, TMemoryStream& destination) {
    // The destination is emptied first, so it must not be the source itself. It ends rewound,
    // ready to be read from the start.
    destination.SetSize(0);
    destination.SetPosition(0);
    if (source.GetSize() > 0) destination.WriteBuffer(source.Memory(), size_t(source.GetSize()));
    destination.SetPosition(0);
}
void TSoundStreamConvertor::ConvertPart(const TMemoryStream& source, TMemoryStream& destination) {
    Convert(source, destination);
}

TSoundStreamManagor* TSoundStreamManagor::Create(int32_t limitInKilobytes) {
    auto* m = XalNew<TSoundStreamManagor>();
    m->MakeDico();
    m->SetMaxSize(limitInKilobytes);
    SoundContext().StreamManagor = m;
    XalRegisterInQDLDatabase(m, "System/SoundStreamManagor");
    m->FConvertor = XalNew<TWavConvertor>();
    return m;
}

TSoundStreamManagor* TSoundStreamManagor::Global() { return SoundContext().StreamManagor; }

void TSoundStreamManagor::ReleaseResources() {
    // Cleared only if it still points here, so releasing an older instance leaves its successor in
    // place.
    if (SoundContext().StreamManagor == this) SoundContext().StreamManagor = nullptr;
    if (TQDLDatabase* db = TQDLDatabase::Global(); db && db->IsRegistered(this)) db->ForgetObject(this);
    XalFreeAndNil(FConvertor);
    inherited::ReleaseResources();
}
