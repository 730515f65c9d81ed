#pragma once
// The one entry point that runs the binary readers over arbitrary bytes: the first byte picks
// the form (even: the file form, odd: the network form), the rest is the binary. The libFuzzer
// target calls it and the test suite replays the committed corpus through it.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "foundation/services/XalMemoryStream.h"
#include "fuzz/QDLParseFuzz.h"
#include "qdl/binary/QDLBinToGenerate.h"
#include "qdl/binary/QDLDatabaseHelperBinaireVersionNonOptim_Load.h"
#include "qdl/binary/ReseauQDLBin_Load.h"
#include "qdl/binary/ReseauQDLBin_Save.h"
#include "qdl/binary/XalBuffer.h"

// Lists, maps and typed values travel by their own tags, never as object records: a record of a
// list class could set its published Count, which allocates that many slots, and each write
// buffer takes a megabyte when built. Data from outside must never be allowed these classes.
inline bool XalFuzzAllows(TXalClassRef c) {
    return !c->InheritsFrom(TSuperNewList::StaticClass()) && !c->InheritsFrom(TStDictionary::StaticClass()) &&
           !c->InheritsFrom(TXalBuffer::StaticClass());
}
inline bool XalFuzzNetworkAllows(TXalClassRef c) { return c == TModelThing::StaticClass(); }

inline void XalFuzzQDLBinSetUp() {
    static const bool done = [] {
        RegisterDataLanguageClasses();
        RegisterClassForQDL(TModelThing::StaticClass());
        return true;
    }();
    (void)done;
}

// Reads `data` as a binary. Any outcome but a crash, a hang or an exception that escapes is
// fine; a refused read must leave nothing behind.
inline int XalFuzzQDLBin(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    XalFuzzQDLBinSetUp();
    TQDLDatabase* db = TQDLDatabase::Global() ? nullptr : XalNew<TQDLDatabase>();
    TQDLLoadInstance* instance = XalNew<TQDLLoadInstance>();
    const bool network = (data[0] & 1) != 0;
    static TQDLDatabaseHelperBinaireVersionNonOptim_Load* fileReader = [] {
        // The program's reader first: the first one built becomes it, and this one's allow-list
        // must not follow the loads that run in the same process (the test suite's replay).
        TQDLDatabaseHelperBinaireVersionNonOptim_Load::Global();
        auto* r = XalNew<TQDLDatabaseHelperBinaireVersionNonOptim_Load>();
        r->SetClassAllowList(&XalFuzzAllows);
        return r;
    }();
    TQDLDatabaseHelperBinaireVersionNonOptim_Load* reader = fileReader;
    // The network reader is the program's own: its allow-list is given back after the read.
    TReseauQDLBin_Load* netReader = TReseauQDLBin_Load::Global();
    const auto netAllow = netReader->GetClassAllowList();
    if (network) {
        netReader->SetClassAllowList(&XalFuzzNetworkAllows);
        reader = netReader;
    }
    const TQDLBinReadResult r = reader->ReadStream(data + 1, size - 1, instance);
    netReader->SetClassAllowList(netAllow);
    if (r.Stale) {
        if (r.Reason.empty() || !instance->LoadedObjects.empty()) __builtin_trap();
    } else {
        instance->ResolveCorrectors();
    }
    ReleaseLoadedText(instance);
    XalFree(instance);
    if (db) XalFree(db);
    return 0;
}

// Seeds: texts loaded into objects, written in both forms (first byte 0: file, 1: network).
inline std::vector<std::string> XalQDLBinSeeds() {
    XalFuzzQDLBinSetUp();
    const char* texts[] = {
        "object A : TModelThing Int = 300 Big = -4294967296 Float = 2.5 Text = 'x' Flag = TRUE Mood = Sleepy end",
        "object O : TModelThing Int = 9 end object P : TModelThing Child = object K : TModelThing Owner = O end "
        "Items = [7, 2.5, TRUE, 'x', nil, O, object : TModelThing Int = 5 end, [1, [2]], INTEGERLIST[4]] "
        "Dico = MAP[('one', O), ('two', 2)] Names = STRINGLIST['a', 'b'] Ints = INTEGERLIST[3, -1] Singles = SINGLELIST[1.5] end",
        "object V : TModelThing Position = VECTOR[1, 2, 3] Ambient = RGB[0.5, 0.25, 1] Diffuse = RGBA[0, 1, 0, 1] "
        "Tint = D3DRGB[1, 2, 3] Colour = D3DRGBA[1, 2, 3, 4] Cell = TRIPLEINT[1, 2, 3] Corner = VERTEX[1, 2, 3, 4, 5, 6, 7, 8] "
        "Transform = MATRIX_4x4[[1,0,0,0],[0,1,0,0],[0,0,1,0],[0,0,0,1]] Packet = BYTEPACKET[1, 2, 3] "
        "Items = [DATE[1, 2, 2003], VECTOR[1, 2, 3], RGB[1, 1, 1], VERTEX[1, 2, 3, 4, 5, 6, 7, 8], TRIPLEINT[1, 2, 3], D3DRGB[1, 2, 3]] end",
        // Templates travel as their trees (file form only).
        "object P : TModelThing Int = 1 Text = 'p' end\n"
        "template T [A = 5, B = [1, 'x', VECTOR[1, 2, 3]], C] : TModelThing Int = <A> * 2 + 1 Text = 'a' + 'b' "
        "Items = [<B>, nil, P, object : TModelThing Int = 3 end, MAP[('k', 1.5)]] Names = STRINGLIST['<C>'] "
        "Ints = INTEGERLIST[1, 2] Singles = SINGLELIST[2.5] Child = object K : TModelThing Owner = father end "
        "Position = VECTOR[1, 2, 3] Packet = BYTEPACKET[1, 2, 3] end\n"
        "template D [E = 4000000000] : Template(T) Big = <E> end\n"
        "template Q : Prototype(P) Flag = TRUE end\n"
        "object X : Template(D) C = 'c' end object Y : Template(Q) end",
    };
    std::vector<std::string> seeds;
    for (const char* text : texts) {
        TQDLDatabase* db = TQDLDatabase::Global() ? nullptr : XalNew<TQDLDatabase>();
        TQDLLoadInstance* instance = XalNew<TQDLLoadInstance>();
        if (LoadQDLText(text, instance)) {
            instance->ResolveCorrectors();
            if (TXalMemoryStream* s = WriteQDLBinOfInstance(instance, {})) {
                seeds.push_back(std::string(1, '\0') + std::string(reinterpret_cast<const char*>(s->Memory()), size_t(s->GetSize())));
                XalFree(s);
            }
            try {
                TXalMemoryStream* s = TReseauQDLBin_Save::Global()->SaveObjects(QDLBinObjectsOfInstance(instance));
                seeds.push_back(std::string(1, '\1') + std::string(reinterpret_cast<const char*>(s->Memory()), size_t(s->GetSize())));
                XalFree(s);
            } catch (const EQDLBinWriteError&) {
            }
        }
        ReleaseLoadedText(instance);
        XalFree(instance);
        if (db) XalFree(db);
    }
    return seeds;
}
