/*
 * Turns lists of objects into payload bytes and back, in three numbered forms, and keeps the table
 * that finds a codec by its number. Encoding goes through the program's global writers. Decoding
 * in the two binary forms goes through a reader that each codec owns, and both meet in DecodeWith,
 * which runs the read, checks the result and hands over the objects or a reason.
 * TQDLDatabaseCodec_Initialisation must be constructed before the free FindCodec or
 * CodecForSending can find anything, since both look it up through SessionContext().Codecs.
 */
#include "session/net/QDLDatabaseCodec.h"

#include <cstdlib>

#include "foundation/containers/NewList.h"
#include "foundation/services/XalMemoryStream.h"
#include "qdl/binary/QDLBinFormat.h"
#include "qdl/binary/QDLDatabaseHelperBinaireVersionNonOptim_Save.h"
#include "qdl/binary/ReseauQDLBin_Load.h"
#include "qdl/binary/ReseauQDLBin_Save.h"
#include "qdl/db/QDLDatabase.h"
#include "qdl/db/QDLLoadInstance.h"
#include "qdl/save/QDLDatabase_Save.h"
#include "session/SessionContext.h"
#include "session/net/NetworkClassAllowList.h"

// The readers of peer payloads: the program's readers with the network guards, never installed
// as the program's own readers.
class TQDLBinPeerReader : public TQDLDatabaseHelperBinaireVersionNonOptim_Load {
    XAL_CLASS(TQDLBinPeerReader, TQDLDatabaseHelperBinaireVersionNonOptim_Load)
public:
    // Left empty so that making this reader does not run the base's global registration.
    void RegisterVarGlobal() override {}

protected:
    // The base fills the context first, so the two guards set after it have the last word.
    void PrepareContext(TContext& x) override {
        inherited::PrepareContext(x);
        x.RegisterNames = false;
        // A list set for the current read wins; with none set, the test falls back to
        // IsNetworkClassAllowed, so a read always has a class filter.
        x.AllowClass = GetClassAllowList() ? GetClassAllowList() : &IsNetworkClassAllowed;
    }
};

// The same guards over the network form's reader. It shares the other reader's base class, which
// is what lets DecodeWith drive either one.
class TReseauQDLBinPeerReader : public TReseauQDLBin_Load {
    XAL_CLASS(TReseauQDLBinPeerReader, TReseauQDLBin_Load)
public:
    void RegisterVarGlobal() override {}

protected:
    void PrepareContext(TContext& x) override {
        inherited::PrepareContext(x);
        x.RegisterNames = false;
        x.AllowClass = GetClassAllowList() ? GetClassAllowList() : &IsNetworkClassAllowed;
    }
};

XAL_IMPLEMENT_CLASS(TQDLBinPeerReader)
XAL_MARK_INTERNAL(TQDLBinPeerReader)
XAL_IMPLEMENT_CLASS(TReseauQDLBinPeerReader)
XAL_MARK_INTERNAL(TReseauQDLBinPeerReader)
XAL_IMPLEMENT_CLASS(TQDLDatabaseCodec)
XAL_MARK_INTERNAL(TQDLDatabaseCodec)
XAL_IMPLEMENT_CLASS(TQDLDatabaseCodec_QDLText)
XAL_MARK_INTERNAL(TQDLDatabaseCodec_QDLText)
XAL_IMPLEMENT_CLASS(TQDLDatabaseCodec_QDLBin_NonOptim)
XAL_MARK_INTERNAL(TQDLDatabaseCodec_QDLBin_NonOptim)
XAL_IMPLEMENT_CLASS(TQDLDatabaseCodec_QDLBin_Reseau)
XAL_MARK_INTERNAL(TQDLDatabaseCodec_QDLBin_Reseau)
XAL_IMPLEMENT_CLASS(TQDLDatabaseCodec_Initialisation)
XAL_MARK_INTERNAL(TQDLDatabaseCodec_Initialisation)

namespace {
// Copies the stream's bytes and replaces what `out` held, so the caller can free the stream
// straight afterwards.
void StreamBytes(TXalMemoryStream* s, std::vector<uint8_t>& out) {
    const auto* p = static_cast<const uint8_t*>(s->Memory());
    out.assign(p, p + s->GetSize());
}
}  // namespace

bool TQDLDatabaseCodec::Encode(const std::vector<TSuperXalObject*>&, std::vector<uint8_t>& out, std::string& reason) {
    out.clear();
    reason = "no codec";
    return false;
}

// Asks for at most one object with the default allow-list; DecodePeerObjects is virtual, so the
// codec's own form does the reading.
TSuperXalObject* TQDLDatabaseCodec::DecodePeerPayload(const uint8_t* data, size_t size, std::string& reason) {
    std::vector<TSuperXalObject*> objects = DecodePeerObjects(data, size, 1, nullptr, reason);
    return objects.empty() ? nullptr : objects.front();
}

std::vector<TSuperXalObject*> TQDLDatabaseCodec::DecodePeerObjects(const uint8_t*, size_t, size_t,
                                                                   bool (*)(TXalClassRef), std::string& reason) {
    reason = "no codec";
    return {};
}

// Reads into a temporary load instance, resolves the references, then checks the number of
// top-level objects. `objects` is filled only when all three steps succeed, so an empty result is
// the sign of refusal that the cleanup and the callers rely on.
std::vector<TSuperXalObject*> TQDLDatabaseCodec::DecodeWith(TQDLDatabaseHelperBinaireVersionNonOptim_Load* reader,
                                                            const uint8_t* data, size_t size, size_t maxObjects,
                                                            bool (*allow)(TXalClassRef), std::string& reason) {
    if (!reader) {
        reason = "no reader";
        return {};
    }
    // The allow-list of this read only: the reader serves every payload of its codec.
    struct TAllowFor {
        TQDLDatabaseHelperBinaireVersionNonOptim_Load* Reader;
        // Runs on every way out, exceptions included, so one read's list cannot leak into the
        // next.
        ~TAllowFor() { Reader->SetClassAllowList(nullptr); }
    } restore{reader};
    reader->SetClassAllowList(allow);
    auto* instance = XalNew<TQDLLoadInstance>(std::string("Reseau"));
    std::vector<TSuperXalObject*> objects;
    try {
        const TQDLBinReadResult r = reader->ReadStream(data, size, instance);
        if (r.Stale) {
            reason = r.Reason;
        } else {
            // References are resolved before the count is checked, so an unresolved name is the
            // reason given even when the count is wrong too. Only the first missing name is told.
            const std::vector<std::string> missing = instance->ResolveCorrectors();
            // With maxObjects 1 and three objects read, the reason is "3 top-level objects, one
            // expected"; with maxObjects 8 and none read, "0 top-level objects, 1 to 8 expected".
            const size_t n = instance->TopLevelObjects.size();
            if (!missing.empty())
                reason = "names an object this machine does not have: [" + missing.front() + "]";
            else if (n == 0 || n > maxObjects)
                reason = std::to_string(n) + " top-level objects, " +
                         (maxObjects == 1 ? std::string("one") : "1 to " + std::to_string(maxObjects)) + " expected";
            else
                objects = instance->TopLevelObjects;
        }
    } catch (const std::exception& e) {
        reason = e.what();
        objects.clear();
    }
    // A refused payload leaves nothing behind; an accepted one is its top-level objects'.
    if (objects.empty()) ReleaseLoadedText(instance);
    // `objects` holds its own copy of the pointers, so the list outlives the instance.
    XalFree(instance);
    return objects;
}

bool TQDLDatabaseCodec_QDLText::Encode(const std::vector<TSuperXalObject*>& objects, std::vector<uint8_t>& out,
                                       std::string& reason) {
    // Without the program's saver (tools, tests) one is made for this text.
    TQDLDatabase_Save* own = TQDLDatabase_Save::Global() ? nullptr : XalNew<TQDLDatabase_Save>();
    // Global() is asked again after `own` is made: the code counts on a new saver having become
    // the global one.
    TQDLDatabase_Save* saver = TQDLDatabase_Save::Global();
    auto* list = XalNew<TNewList>();
    for (TSuperXalObject* o : objects) list->Add(o);
    std::string text;
    try {
        saver->ObjectsToText(list, nullptr, text);
    } catch (const std::exception& e) {
        XalFree(list);
        // `own` is null when the program already had a saver, so that saver is never freed here.
        XalFree(own);
        reason = e.what();
        return false;
    }
    XalFree(list);
    XalFree(own);
    out.assign(text.begin(), text.end());
    return true;
}

std::vector<TSuperXalObject*> TQDLDatabaseCodec_QDLText::DecodePeerObjects(const uint8_t*, size_t, size_t,
                                                                         bool (*)(TXalClassRef), std::string& reason) {
    reason = "a text payload is not read from a peer (the text loader builds any class and files its names)";
    return {};
}

void TQDLDatabaseCodec_QDLBin_NonOptim::AfterConstruction() {
    inherited::AfterConstruction();
    FReader = XalNew<TQDLBinPeerReader>();
}

// The reader goes before the base releases its part, the reverse of AfterConstruction.
void TQDLDatabaseCodec_QDLBin_NonOptim::ReleaseResources() {
    XalFreeAndNil(FReader);
    inherited::ReleaseResources();
}

bool TQDLDatabaseCodec_QDLBin_NonOptim::Encode(const std::vector<TSuperXalObject*>& objects,
                                               std::vector<uint8_t>& out, std::string& reason) {
    try {
        TQDLDatabaseHelperBinaireVersionNonOptim_Save* writer = TQDLDatabaseHelperBinaireVersionNonOptim_Save::Global();
        // Two objects or more take the records form; a single one, or an empty list, takes the
        // plain stream form.
        TXalMemoryStream* s = objects.size() > 1 ? writer->SaveRecordsToStream(objects) : writer->SaveToStream(objects);
        StreamBytes(s, out);
        XalFree(s);
        return true;
    } catch (const std::exception& e) {
        reason = e.what();
        return false;
    }
}

std::vector<TSuperXalObject*> TQDLDatabaseCodec_QDLBin_NonOptim::DecodePeerObjects(const uint8_t* data, size_t size, size_t maxObjects,
    bool (*allow)(TXalClassRef), std::string& reason) {
    return DecodeWith(FReader, data, size, maxObjects, allow, reason);
}

void TQDLDatabaseCodec_QDLBin_Reseau::AfterConstruction() {
    inherited::AfterConstruction();
    FReader = XalNew<TReseauQDLBinPeerReader>();
}

void TQDLDatabaseCodec_QDLBin_Reseau::ReleaseResources() {
    XalFreeAndNil(FReader);
    inherited::ReleaseResources();
}

bool TQDLDatabaseCodec_QDLBin_Reseau::Encode(const std::vector<TSuperXalObject*>& objects, std::vector<uint8_t>& out,
                                             std::string& reason) {
    try {
        TReseauQDLBin_Save* writer = TReseauQDLBin_Save::Global();
        // The same split by count as in the other binary codec, with the network writer's methods.
        TXalMemoryStream* s = objects.size() > 1 ? writer->SaveRecords(objects) : writer->SaveObjects(objects);
        StreamBytes(s, out);
        XalFree(s);
        return true;
    } catch (const std::exception& e) {
        reason = e.what();
        return false;
    }
}

std::vector<TSuperXalObject*> TQDLDatabaseCodec_QDLBin_Reseau::DecodePeerObjects(const uint8_t* data, size_t size, size_t maxObjects,
    bool (*allow)(TXalClassRef), std::string& reason) {
    return DecodeWith(FReader, data, size, maxObjects, allow, reason);
}

void TQDLDatabaseCodec_Initialisation::AfterConstruction() {
    inherited::AfterConstruction();
    FCodecs.push_back(XalNew<TQDLDatabaseCodec_QDLText>());
    FCodecs.push_back(XalNew<TQDLDatabaseCodec_QDLBin_NonOptim>());
    FCodecs.push_back(XalNew<TQDLDatabaseCodec_QDLBin_Reseau>());
    // Without a database the codecs are still found by number; only the lookup by name is missing.
    if (TQDLDatabase* db = TQDLDatabase::Global())
        for (TQDLDatabaseCodec* c : FCodecs) db->AddObject("QDLDatabaseCodec/" + c->GetCodecName(), c, 1);
    // The first instance made stays the session's; a later one does not replace it.
    if (!SessionContext().Codecs) SessionContext().Codecs = this;
}

void TQDLDatabaseCodec_Initialisation::ReleaseResources() {
    // Withdrawn before the codecs are freed, so FindCodec cannot answer one that is going away;
    // another instance's registration is left alone.
    if (SessionContext().Codecs == this) SessionContext().Codecs = nullptr;
    TQDLDatabase* db = TQDLDatabase::Global();
    for (TQDLDatabaseCodec* c : FCodecs) {
        // The name is removed only while it still leads to this codec, and before the codec is
        // freed, because the key is built from its GetCodecName.
        if (db && db->FindObject("QDLDatabaseCodec/" + c->GetCodecName()) == c)
            db->RemoveName("QDLDatabaseCodec/" + c->GetCodecName());
        XalFree(c);
    }
    FCodecs.clear();
    inherited::ReleaseResources();
}

TQDLDatabaseCodec* TQDLDatabaseCodec_Initialisation::FindCodec(int32_t id) const {
    for (TQDLDatabaseCodec* c : FCodecs)
        if (c->GetCodecId() == id) return c;
    return nullptr;
}

TQDLDatabaseCodec* FindCodec(int32_t id) {
    return SessionContext().Codecs ? SessionContext().Codecs->FindCodec(id) : nullptr;
}

// Empty text becomes "2", the binary form. "3x" is refused because parsing stops at the x, and "7"
// because it is out of range. "1" passes the range check but is refused at the end, since the text
// codec answers false to CanReadPeerPayloads.
TQDLDatabaseCodec* CodecForSending(const std::string& number, std::string& reason) {
    const std::string text = number.empty() ? std::string("2") : number;
    char* end = nullptr;
    const long id = std::strtol(text.c_str(), &end, 10);
    if (!end || *end != '\0' || id < 1 || id > 3) {
        reason = "-CodecReseau=" + text + ": no codec has that number (1, 2 or 3)";
        return nullptr;
    }
    TQDLDatabaseCodec* codec = FindCodec(int32_t(id));
    if (!codec) {
        reason = "-CodecReseau=" + text + ": the codecs are not made yet";
        return nullptr;
    }
    if (!codec->CanReadPeerPayloads()) {
        reason = "-CodecReseau=" + text + ": peers do not read the " + codec->GetCodecName() + " form (use 2 or 3)";
        return nullptr;
    }
    return codec;
}

void FreeDecodedObject(TSuperXalObject* object) {
    // A list read from a payload may own its items or only hold them: each goes once either way.
    if (auto* list = dynamic_cast<TNewList*>(object)) {
        for (int i = 0; i < list->GetCount(); ++i) XalFree(list->GetItem(i));
        // Emptied before the list itself is freed, so a list that owns its items finds none left
        // to free again.
        list->Clear();
    }
    XalFree(object);
}
