// The data language against JSON on the same records, shape by shape: plain records, records
// with lists and maps, records of which one in four is a template's instance, and records whose
// values are expressions; 10,000 records, or the sizes --sizes=10000,100000,1000000 names. Each shape
// is loaded as text, from its binary form, and through the loading driver from the text files
// and from their cached binaries; beside them, the equivalent JSON (templates and expressions
// written out) is parsed by nlohmann-json into its DOM, by RapidJSON into its DOM, and by
// RapidJSON into the same typed records a hand-written loader would fill, with a name table
// and the fix-up of references after the last record. The object model's floor makes the same
// objects with their values in hand, reading nothing: no reader of any form can beat it, so its
// ratios over the references bound ours, and the closing table gives each goal, our ratio and
// that bound.
//
// RapidJSON also parses in place (in situ), its fastest DOM. A row per construct follows: the
// plain records with objects in lists, nil, "$" hexadecimal, paths, lone "/" and div, colours
// and matrices, each read by the direct reader and by the LALR parser alone, beside their JSON.
//
// Every side runs in paired rounds, each timing in a fresh process and including the release of
// what it built (a program's first load, paying the first touch of every page), then the same
// rounds warm, in one process that has run every side once (a program that loads often); the
// lines give the medians of the rounds' ratios with their lowest and highest. The Google
// Benchmark entries (ours in text and binary and the references, unpaired, at the first size)
// run only when a --benchmark_ option is given, and end with their ratios whatever the flags.

#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>
#include <rapidjson/document.h>

#include <malloc.h>
#include <stdlib.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "BenchPairedRounds.h"
#include "BenchQDLParse.h"
#include "foundation/containers/NewList.h"
#include "foundation/containers/XalDico.h"
#include "foundation/math/D3DVector.h"
#include "foundation/object/XalTypeInfo.h"
#include "foundation/services/FileUtils.h"
#include "foundation/services/XalMemoryStream.h"
#include "platform/FileSystem.h"
#include "platform/DebugOutput.h"
#include "qdl/binary/QDLBinToGenerate.h"
#include "qdl/db/QDLBinHelper.h"
#include "qdl/db/QDLDatabase.h"
#include "qdl/db/QDLDatabase_Load.h"
#include "qdl/db/QDLLoadInstance.h"
#include "qdl/db/QDLPlainText.h"
#include "qdl/files/DirectoryManager.h"
#include "qdl/loading/LoadingSingletons.h"
#include "qdl/loading/XalFileLoaderQDL.h"
#include "qdl/model/MemQDLBase.h"
#include "qdl/model/MemQDLObject.h"
#include "qdl/model/QDLOperators.h"
#include "qdl/parsing/QDLParser.h"

namespace {

class TShapeUnit : public TSuperXalObject {
    XAL_CLASS(TShapeUnit, TSuperXalObject)
public:
    static void RegisterQDLTypeInfo(TXalClassRef) {
        TXalTypeInfoBuilder<TShapeUnit> t;
        t.field("Pos", TXalExtraKind::Vector, &TShapeUnit::FPos);
        t.field("Colour", TXalExtraKind::D3DColor, &TShapeUnit::FColour);
        t.field("Transform", TXalExtraKind::Matrix, &TShapeUnit::FMatrix);
    }
    void ReleaseResources() override {
        XalReleaseOwnedProperties(this, StaticClass());
        TSuperXalObject::ReleaseResources();
    }
    int32_t FHealth = 0;
    double FSpeed = 0;
    std::string FLabel;
    bool FActive = false;
    TShapeUnit* FRef = nullptr;
    TShapeUnit* FWeapon = nullptr;  // owned
    TIntegerList* FIds = nullptr;
    TNewList* FItems = nullptr;
    TXalDico* FDico = nullptr;
    TD3DVector FPos;
    uint32_t FColour = 0;
    TD3DMatrix FMatrix;
};

}  // namespace

XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TShapeUnit)
void TShapeUnit::BindProperties(TPropertyBinder<TShapeUnit>& b) {
    b.prop("Health", &TShapeUnit::FHealth);
    b.prop("Speed", &TShapeUnit::FSpeed);
    b.prop("Label", &TShapeUnit::FLabel);
    b.prop("Active", &TShapeUnit::FActive);
    b.prop("Ref", &TShapeUnit::FRef);
    b.prop("Weapon", &TShapeUnit::FWeapon).owned();
    b.prop("Ids", &TShapeUnit::FIds).owned();
    b.prop("Items", &TShapeUnit::FItems).owned().items(TXalItemOwnership::Owns);
    b.prop("Dico", &TShapeUnit::FDico).owned().items(TXalItemOwnership::Owns);
}

namespace {

// ---- the records, as QDL and as JSON ----

enum class TShape { Plain, ListsAndMaps, Templates, Expressions };
constexpr TShape kShapes[] = {TShape::Plain, TShape::ListsAndMaps, TShape::Templates, TShape::Expressions};

const char* ShapeName(TShape s) {
    switch (s) {
        case TShape::Plain: return "plain";
        case TShape::ListsAndMaps: return "lists+maps";
        case TShape::Templates: return "templates";
        case TShape::Expressions: return "expressions";
    }
    return "?";
}

// References stay inside blocks of this many records, so that each file of the driver's
// load (one block) resolves on its own and can be cached.
constexpr int kBlock = 1000;

struct TShapeTexts {
    std::string Prelude;            // QDL that the records need first (the template), or empty
    std::string Qdl;                // the records
    std::vector<std::string> Files; // the records, one block per file
    std::string Json;
    int Records = 0;
};

std::string Num(long v) { return std::to_string(v); }

// Record i refers back to the record before it (odd i) or forward to the one after (even i).
int RefOf(int i, int n) {
    const int base = i - i % kBlock;
    const int len = std::min(kBlock, n - base);
    const int k = i % kBlock;
    return base + (i % 2 ? (k + len - 1) % len : (k + 1) % len);
}
int ItemRefOf(int i, int n) {
    const int base = i - i % kBlock;
    const int len = std::min(kBlock, n - base);
    return base + (i % kBlock) / 2 % len;
}

TShapeTexts MakeTexts(TShape shape, int n) {
    TShapeTexts t;
    t.Records = n;
    if (shape == TShape::Templates)
        t.Prelude = "template ShapeT [HEALTH = 100, RANGE = 4.5] : TShapeUnit\n"
                    "  Active = TRUE Pos = VECTOR[1, 2.5, -3] Ids = INTEGERLIST[1, 2, 3, 4]\n"
                    "  Health = <HEALTH>\n"
                    "  Weapon = object : TShapeUnit Health = 12 Speed = <RANGE> end\n"
                    "end\n";
    t.Json.reserve(size_t(n) * 300);
    t.Json += "[\n";
    std::string block;
    for (int i = 0; i < n; ++i) {
        const std::string name = "Unit" + Num(i), ref = "Unit" + Num(RefOf(i, n)), item = "Unit" + Num(ItemRefOf(i, n));
        const int health = 100 + i % 900;
        const std::string speed = Num(i % 50) + ".25";
        std::string q, j;
        // The label has quotes and an accent.
        const std::string qLabel = "\"Unit \"\"" + Num(i) + "\"\" \xc3\xa9t\xc3\xa9\"";
        const std::string jLabel = "\"Unit \\\"" + Num(i) + "\\\" \xc3\xa9t\xc3\xa9\"";
        if (shape == TShape::Templates && i % 4 == 0) {
            q = "object " + name + " : template(ShapeT) HEALTH = " + Num(health) + " Speed = " + speed +
                " Label = " + qLabel + " Ref = " + ref + " end\n";
            j = "{\"name\": \"" + name + "\", \"class\": \"TShapeUnit\", \"Health\": " + Num(health) +
                ", \"Speed\": " + speed + ", \"Label\": " + jLabel + ", \"Active\": true, \"Ref\": \"" + ref +
                "\", \"Pos\": [1, 2.5, -3], \"Ids\": [1, 2, 3, 4], "
                "\"Weapon\": {\"class\": \"TShapeUnit\", \"Health\": 12, \"Speed\": 4.5}}";
        } else if (shape == TShape::Expressions) {
            // The same values as the plain shape, computed.
            q = "object " + name + " : TShapeUnit\n"
                "  Health = " + Num(health - 2 * (i % 7)) + " + " + Num(i % 7) + " * 2\n"
                "  Speed = " + Num(i % 50) + ".5 * 2 - 0.75\n"
                "  Label = 'Unit ' + \"" + qLabel.substr(6) + "\n"
                "  Active = TRUE and not FALSE\n"
                "  Ref = " + ref + "\n"
                "  Pos = VECTOR[" + Num(i) + " - 1 + 1, 5 * 0.5, -1 - 2]\n"
                "  Ids = INTEGERLIST[1, 2, 3, " + Num(i) + "]\n"
                "  Weapon = object : TShapeUnit Health = 6 * 2 Speed = 9 * 0.5 end\n"
                "end\n";
            const std::string exprSpeed = std::to_string((i % 50) * 2 + 1 - 0.75);
            j = "{\"name\": \"" + name + "\", \"class\": \"TShapeUnit\", \"Health\": " + Num(health) +
                ", \"Speed\": " + exprSpeed + ", \"Label\": " + jLabel + ", \"Active\": true, \"Ref\": \"" + ref +
                "\", \"Pos\": [" + Num(i) + ", 2.5, -3], \"Ids\": [1, 2, 3, " + Num(i) +
                "], \"Weapon\": {\"class\": \"TShapeUnit\", \"Health\": 12, \"Speed\": 4.5}}";
        } else {
            const bool lists = shape == TShape::ListsAndMaps;
            q = "object " + name + " : TShapeUnit\n"
                "  Health = " + Num(health) + "\n"
                "  Speed = " + speed + "\n"
                "  Label = " + qLabel + "\n"
                "  Active = TRUE\n"
                "  Ref = " + ref + "\n"
                "  Pos = VECTOR[" + Num(i) + ", 2.5, -3]\n"
                "  Ids = INTEGERLIST[1, 2, 3, " + Num(i) + "]\n";
            if (lists)
                q += "  Items = [1, 2.5, 'x', " + item + "]\n"
                     "  Dico = MAP[('a', " + Num(i) + "), ('b', " + item + ")]\n";
            q += "  Weapon = object : TShapeUnit Health = 12 Speed = 4.5 end\n"
                 "end\n";
            j = "{\"name\": \"" + name + "\", \"class\": \"TShapeUnit\", \"Health\": " + Num(health) +
                ", \"Speed\": " + speed + ", \"Label\": " + jLabel + ", \"Active\": true, \"Ref\": \"" + ref +
                "\", \"Pos\": [" + Num(i) + ", 2.5, -3], \"Ids\": [1, 2, 3, " + Num(i) + "], ";
            if (lists)
                j += "\"Items\": [1, 2.5, \"x\", {\"ref\": \"" + item + "\"}], \"Dico\": {\"a\": " + Num(i) +
                     ", \"b\": {\"ref\": \"" + item + "\"}}, ";
            j += "\"Weapon\": {\"class\": \"TShapeUnit\", \"Health\": 12, \"Speed\": 4.5}}";
        }
        t.Qdl += q;
        block += q;
        if ((i + 1) % kBlock == 0 || i + 1 == n) t.Files.push_back(std::move(block)), block.clear();
        if (i) t.Json += ",\n";
        t.Json += j;
    }
    t.Json += "\n]\n";
    return t;
}

// ---- one construct at a time ----
// The plain records with one more construct each (its JSON twin beside it), read by the direct
// reader and by the LALR parser alone: a row per construct the reader once left to the parser.
enum class TConstruct { ObjectsInLists, Nil, Hex, PathsAndDiv, ColoursAndMatrices };
constexpr TConstruct kConstructs[] = {TConstruct::ObjectsInLists, TConstruct::Nil, TConstruct::Hex,
                                      TConstruct::PathsAndDiv, TConstruct::ColoursAndMatrices};

const char* ConstructName(TConstruct c) {
    switch (c) {
        case TConstruct::ObjectsInLists: return "objects in lists";
        case TConstruct::Nil: return "nil";
        case TConstruct::Hex: return "$ hex";
        case TConstruct::PathsAndDiv: return "paths, / and div";
        case TConstruct::ColoursAndMatrices: return "colours+matrix";
    }
    return "?";
}

std::string HexOf(long v) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "$%lX", v);
    return buf;
}

TShapeTexts MakeConstructTexts(TConstruct c, int n) {
    TShapeTexts t;
    t.Records = n;
    t.Json += "[\n";
    for (int i = 0; i < n; ++i) {
        const std::string name = "Unit" + Num(i), ref = "Unit" + Num(RefOf(i, n));
        const int health = 100 + i % 900;
        std::string q = "object " + name + " : TShapeUnit\n  Speed = " + Num(i % 50) + ".25\n  Label = \"Unit " + Num(i) +
                        "\"\n  Active = TRUE\n";
        std::string j = "{\"name\": \"" + name + "\", \"class\": \"TShapeUnit\", \"Speed\": " + Num(i % 50) +
                        ".25, \"Label\": \"Unit " + Num(i) + "\", \"Active\": true, ";
        switch (c) {
            case TConstruct::ObjectsInLists:
                q += "  Health = " + Num(health) + "\n  Ref = " + ref +
                     "\n  Items = [object : TShapeUnit Health = 1 end, object : TShapeUnit Health = 2 Speed = 0.5 end]\n";
                j += "\"Health\": " + Num(health) + ", \"Ref\": \"" + ref +
                     "\", \"Items\": [{\"class\": \"TShapeUnit\", \"Health\": 1}, "
                     "{\"class\": \"TShapeUnit\", \"Health\": 2, \"Speed\": 0.5}]";
                break;
            case TConstruct::Nil:
                q += "  Health = " + Num(health) + "\n  Ref = nil\n  Weapon = nil\n  Items = [1, nil, 'x', nil]\n";
                j += "\"Health\": " + Num(health) + ", \"Ref\": null, \"Weapon\": null, \"Items\": [1, null, \"x\", null]";
                break;
            case TConstruct::Hex:
                q += "  Health = " + HexOf(health) + "\n  Ref = " + ref + "\n  Ids = INTEGERLIST[$1, $FF, " + HexOf(i) +
                     ", $7FFFFFFF]\n  Items = [" + HexOf(i * 3) + ", $10]\n";
                j += "\"Health\": " + Num(health) + ", \"Ref\": \"" + ref + "\", \"Ids\": [1, 255, " + Num(i) +
                     ", 2147483647], \"Items\": [" + Num(i * 3) + ", 16]";
                break;
            case TConstruct::PathsAndDiv:
                q += "  Health = " + Num(health * 4) + " div 4\n  Ref = " + ref +
                     "\n  Items = [Effet/Animations/Figurine/Repos" + Num(i % 9) + ", Units/Base/" + name + "] /\n";
                j += "\"Health\": " + Num(health) + ", \"Ref\": \"" + ref +
                     "\", \"Items\": [{\"ref\": \"Effet/Animations/Figurine/Repos" + Num(i % 9) +
                     "\"}, {\"ref\": \"Units/Base/" + name + "\"}]";
                break;
            case TConstruct::ColoursAndMatrices:
                q += "  Health = " + Num(health) + "\n  Ref = " + ref + "\n  Colour = D3DRGBA[40, 120, " + Num(i % 256) +
                     ", 255]\n  Transform = MATRIX_4x4[[-0.0785, 0.9969, 0, 0], [0, 0, 1, 0], [-0.9969, -0.0785, 0, 0], [" +
                     Num(i) + ".5, 2196.1336, 400, 1]]\n";
                j += "\"Health\": " + Num(health) + ", \"Ref\": \"" + ref + "\", \"Colour\": [40, 120, " + Num(i % 256) +
                     ", 255], \"Transform\": [[-0.0785, 0.9969, 0, 0], [0, 0, 1, 0], [-0.9969, -0.0785, 0, 0], [" + Num(i) +
                     ".5, 2196.1336, 400, 1]]";
                break;
        }
        q += "end\n";
        j += "}";
        t.Qdl += q;
        if (i) t.Json += ",\n";
        t.Json += j;
    }
    t.Json += "\n]\n";
    return t;
}

// ---- ours ----

void Setup() {
    static const bool done = [] {
        RegisterDataLanguageClasses();
        RegisterClassForQDL(TShapeUnit::StaticClass());
        XalNew<TQDLParser>();
        return true;
    }();
    (void)done;
}

// A load: its own database, the prelude's instance and the records' instance.
struct TOurLoad {
    TQDLDatabase* Db = nullptr;
    TQDLLoadInstance* Prelude = nullptr;
    TQDLLoadInstance* Records = nullptr;
    bool Ok = true;

    explicit TOurLoad(const TShapeTexts& t) : Db(XalNew<TQDLDatabase>()), Records(XalNew<TQDLLoadInstance>()) {
        if (!t.Prelude.empty()) {
            Prelude = XalNew<TQDLLoadInstance>();
            Ok = LoadQDLText(t.Prelude, Prelude);
        }
    }
    void Release() {
        ReleaseLoadedText(Records);
        XalFreeAndNil(Records);
        if (Prelude) ReleaseLoadedText(Prelude);
        XalFreeAndNil(Prelude);
        XalFreeAndNil(Db);
    }
};

// Every record built (the weapons belong to their records and are not listed; objects written
// inside a list are).
bool AllBuilt(const TOurLoad& l, const TShapeTexts& t) {
    const bool ok = l.Ok && int(l.Records->LoadedObjects.size()) >= t.Records;
    if (!ok && std::getenv("XAL_BENCH_DEBUG"))
        std::fprintf(stderr, "load ok %d, %zu objects for %d records\n", int(l.Ok), l.Records->LoadedObjects.size(), t.Records);
    return ok;
}

double OurText(const TShapeTexts& t) {
    const double start = CpuSeconds();
    TOurLoad l(t);
    l.Ok = l.Ok && LoadQDLText(t.Qdl, l.Records);
    l.Records->ResolveCorrectors();
    const bool ok = AllBuilt(l, t);
    l.Release();
    const double seconds = CpuSeconds() - start;
    return ok ? seconds : -1;
}

// The object model's floor under a text load: the same objects made, named in the database and
// released as a load of that shape makes them, their properties set through the class's
// accessors with the values already in hand (no text, no look-up by name per record), the
// references fixed up after the last record. No reader of any form can load the records faster
// than this, whatever it does with the text.
struct TBoundProps {
    const TXalPropInfo *Health, *Speed, *Label, *Active, *Ref, *Weapon, *Ids, *Items, *Dico;
    explicit TBoundProps(TXalClassRef c)
        : Health(c->FindProperty("Health")), Speed(c->FindProperty("Speed")), Label(c->FindProperty("Label")),
          Active(c->FindProperty("Active")), Ref(c->FindProperty("Ref")), Weapon(c->FindProperty("Weapon")),
          Ids(c->FindProperty("Ids")), Items(c->FindProperty("Items")), Dico(c->FindProperty("Dico")) {}
};

TQDLOperand OperandOf(int64_t i) {
    TQDLOperand v;
    v.Kind = TQDLOperand::Integer;
    v.Int = i;
    return v;
}

double ObjectModelBound(TShape shape, const TShapeTexts& t) {
    const int n = t.Records;
    // The names and labels are made before the timing starts: the floor has them in hand.
    std::vector<std::string> names(static_cast<size_t>(n)), labels(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) names[size_t(i)] = "Unit" + Num(i), labels[size_t(i)] = "Unit \"" + Num(i) + "\" \xc3\xa9t\xc3\xa9";
    TQDLOperand half, text;
    half.Kind = TQDLOperand::Float, half.FloatValue = 2.5;
    text.Kind = TQDLOperand::String, text.Text = "x";
    const double start = CpuSeconds();
    TOurLoad l(t);
    const TXalClassRef cls = TShapeUnit::StaticClass();
    const TBoundProps p(cls);
    std::vector<TShapeUnit*> built(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        auto* o = static_cast<TShapeUnit*>(cls->CreateForCopy());
        const TQDLAssignment a{o, cls, std::string(), names[size_t(i)], nullptr, l.Records, 0};
        p.Health->Accessor->SetOrd(o, 100 + i % 900);
        p.Speed->Accessor->SetFloat(o, (i % 50) + 0.25);
        p.Label->Accessor->SetStr(o, labels[size_t(i)]);
        p.Active->Accessor->SetOrd(o, 1);
        o->FPos = TD3DVector{float(i), 2.5f, -3};
        auto* ids = XalNew<TIntegerList>();
        for (int v : {1, 2, 3, i}) ids->Add(v);
        StoreObjectProperty(a.ForProperty("Ids"), p.Ids, TBuiltObject::Owned(ids));
        auto* weapon = static_cast<TShapeUnit*>(cls->CreateForCopy());
        p.Health->Accessor->SetOrd(weapon, 12);
        p.Speed->Accessor->SetFloat(weapon, 4.5);
        StoreObjectProperty(a.ForProperty("Weapon"), p.Weapon, TBuiltObject::Owned(weapon));
        if (shape == TShape::ListsAndMaps) {
            TBuiltObject list = NewDirectList(p.Items);
            auto* items = static_cast<TNewList*>(list.Get());
            AddLiteralListItem(items, OperandOf(1));
            AddLiteralListItem(items, half);
            AddLiteralListItem(items, text);
            items->Add(static_cast<TSuperXalObject*>(nullptr));  // the reference, fixed up below
            StoreObjectProperty(a.ForProperty("Items"), p.Items, std::move(list));
            TBuiltObject map = NewDirectMap(p.Dico);
            auto* dico = static_cast<TXalDico*>(map.Get());
            AddLiteralMapEntry(dico, "a", OperandOf(i));  // "b", the reference, is added below
            StoreObjectProperty(a.ForProperty("Dico"), p.Dico, std::move(map));
        }
        l.Db->RegisterBuiltObject(names[size_t(i)], o, true, l.Records);
        built[size_t(i)] = o;
    }
    for (int i = 0; i < n; ++i) {
        TShapeUnit* o = built[size_t(i)];
        p.Ref->Accessor->SetObj(o, built[size_t(RefOf(i, n))]);
        if (shape == TShape::ListsAndMaps) {
            TShapeUnit* item = built[size_t(ItemRefOf(i, n))];
            o->FItems->SetItem(3, item);
            o->FDico->Add("b", item);
        }
    }
    const bool ok = AllBuilt(l, t);
    l.Release();
    const double seconds = CpuSeconds() - start;
    return ok ? seconds : -1;
}

// The same load with the direct reader off: the LALR parser's figure.
double OurTextThroughParser(const TShapeTexts& t) {
    SetPlainQDLReaderEnabled(false);
    const double seconds = OurText(t);
    SetPlainQDLReaderEnabled(true);
    return seconds;
}

// Whether the direct reader takes the text by itself (a load with the parser's path off).
bool DirectReaderTakes(const std::string& text) {
    auto* db = XalNew<TQDLDatabase>();
    auto* instance = XalNew<TQDLLoadInstance>();
    const bool taken = LoadPlainQDLText(text, instance) == TPlainTextLoad::Loaded;
    instance->ResolveCorrectors();
    ReleaseLoadedText(instance);
    XalFree(instance);
    XalFree(db);
    return taken;
}

// The binary form of the records (empty when the writer refuses them).
std::vector<uint8_t> BinaryOf(const TShapeTexts& t) {
    TOurLoad l(t);
    std::vector<uint8_t> r;
    if (l.Ok && LoadQDLText(t.Qdl, l.Records)) {
        l.Records->ResolveCorrectors();
        if (TXalMemoryStream* s = WriteQDLBinOfInstance(l.Records, {})) {
            r.assign(s->Memory(), s->Memory() + s->GetSize());
            XalFree(s);
        }
    }
    l.Release();
    return r;
}

double OurBinary(const TShapeTexts& t, const std::vector<uint8_t>& bin) {
    if (bin.empty()) return -1;
    const double start = CpuSeconds();
    TOurLoad l(t);
    l.Ok = l.Ok && !ReadQDLBinIntoInstance(bin.data(), bin.size(), l.Records, {}).Stale;
    l.Records->ResolveCorrectors();
    const bool ok = AllBuilt(l, t);
    l.Release();
    const double seconds = CpuSeconds() - start;
    return ok ? seconds : -1;
}

// The loading driver reads one folder per shape and size under a scratch root, made on the
// first call.
const std::string& DriverRoot() {
    static const std::string root = [] {
        Setup();
        char pattern[] = "/tmp/xalbench-shapes-XXXXXX";
        const char* made = mkdtemp(pattern);
        if (!made) std::abort();
        const std::string r = std::string(made) + "/Kardun/";
        platform::CreateFolders(r + "Data");
        TDirectoryManager::CreateOnRoot(r);
        CreateLoadingSingletons();
        return r;
    }();
    return root;
}

std::string WriteDriverFiles(TShape shape, const TShapeTexts& t) {
    const std::string& root = DriverRoot();
    const std::string folder = std::string("Shape") + Num(int(shape)) + "_" + Num(t.Records);
    platform::CreateFolders(root + "Data/" + folder);
    std::vector<std::pair<std::string, const std::string*>> files;
    if (!t.Prelude.empty()) files.emplace_back(root + "Data/" + folder + "/a_templates.qdl", &t.Prelude);
    for (size_t f = 0; f < t.Files.size(); ++f) files.emplace_back(root + "Data/" + folder + "/r" + Num(long(f)) + ".qdl", &t.Files[f]);
    for (const auto& [path, text] : files) {
        platform::WriteWholeFile(path, *text);
        // Dated well before the cache is written: a source of the same two-second tick as its
        // dependency list could have changed after it, so the next load would rebuild the cache
        // once more, and the first round would time that.
        std::error_code ec;
        std::filesystem::last_write_time(path, std::filesystem::file_time_type::clock::now() - std::chrono::seconds(60), ec);
    }
    platform::ClearFolderCache();
    return "Data\\" + folder + "\\*.qdl";
}

double OurDriver(const std::string& mask, bool fromText, const TShapeTexts& t);

// Writes the cache of a shape's files through a first load, in a child like every timing: the
// timed cached loads are the starts that follow it. Each binary carries a copy of its dependency
// list, so they read no list, even within the two seconds the lists were written in.
void SettleDriverCache(TShape shape, const TShapeTexts& t, const std::string& mask) {
    (void)shape;
    TimedInFreshProcess([&] { return OurDriver(mask, false, t); });
}

double OurDriver(const std::string& mask, bool fromText, const TShapeTexts& t) {
    // The other sides make and release a database of their own; the driver loads into the
    // program's, made here (in the child) so that the parent keeps none.
    if (!TQDLDatabase::Global()) XalNew<TQDLDatabase>();
    if (std::getenv("XALBENCH_DEBUG")) platform::SetDebugOutputOn(true);
    const double start = CpuSeconds();
    TXalFileLoaderQDL::DefaultKind()->Force = fromText ? 1 : 0;
    TQDLDatabase_Load::Global()->LoadFiles(mask, false);
    TNewList* all = TQDLDatabase::Global()->ListAllObjects();
    const int count = all->GetCount();
    for (int i = 0; i < count; ++i) XalFree(all->GetItem(i));
    XalFree(all);
    const double seconds = CpuSeconds() - start;
    return count >= t.Records ? seconds : -1;
}

// ---- the references ----

double NlohmannDom(const std::string& json) {
    const double start = CpuSeconds();
    {
        nlohmann::json doc = nlohmann::json::parse(json);
        benchmark::DoNotOptimize(doc.size());
    }
    return CpuSeconds() - start;
}

double RapidDom(const std::string& json) {
    const double start = CpuSeconds();
    {
        rapidjson::Document doc;
        doc.Parse(json.data(), json.size());
        if (doc.HasParseError()) return -1;
        benchmark::DoNotOptimize(doc.Size());
    }
    return CpuSeconds() - start;
}

// RapidJSON's fastest DOM: parsed in place, its strings left in the buffer (a copy of the text
// each run, made before the timing starts).
double RapidInsitu(const std::string& json) {
    std::vector<char> buffer(json.begin(), json.end());
    buffer.push_back('\0');
    const double start = CpuSeconds();
    {
        rapidjson::Document doc;
        doc.ParseInsitu(buffer.data());
        if (doc.HasParseError()) return -1;
        benchmark::DoNotOptimize(doc.Size());
    }
    return CpuSeconds() - start;
}

// The typed records a hand-written loader fills from RapidJSON's DOM: one allocation per
// record, the names in a table, the references fixed up after the last record.
struct TRecord;
struct TItem {
    enum TKind { Int, Float, Text, Ref } Kind = Int;
    int64_t I = 0;
    double F = 0;
    std::string S;
    TRecord* R = nullptr;
};
struct TRecord {
    int32_t Health = 0;
    double Speed = 0;
    std::string Label;
    bool Active = false;
    TRecord* Ref = nullptr;
    float Pos[3] = {};
    std::vector<int32_t> Ids;
    std::vector<TItem> Items;
    std::vector<std::pair<std::string, TItem>> Dico;
    std::unique_ptr<TRecord> Weapon;
};

struct TRecordLoader {
    std::vector<std::unique_ptr<TRecord>> Records;
    std::unordered_map<std::string, TRecord*> Names;
    std::vector<std::pair<TRecord**, std::string_view>> Pending;

    void Item(const rapidjson::Value& v, TItem& out) {
        if (v.IsInt64()) out.I = v.GetInt64();
        else if (v.IsNumber()) out.Kind = TItem::Float, out.F = v.GetDouble();
        else if (v.IsString()) out.Kind = TItem::Text, out.S.assign(v.GetString(), v.GetStringLength());
        else if (v.IsObject()) {
            out.Kind = TItem::Ref;
            const rapidjson::Value& r = v["ref"];
            Pending.emplace_back(&out.R, std::string_view(r.GetString(), r.GetStringLength()));
        }
    }

    void Fill(const rapidjson::Value& o, TRecord& r) {
        for (auto m = o.MemberBegin(); m != o.MemberEnd(); ++m) {
            const std::string_view k(m->name.GetString(), m->name.GetStringLength());
            const rapidjson::Value& v = m->value;
            if (k == "Health") r.Health = v.GetInt();
            else if (k == "Speed") r.Speed = v.GetDouble();
            else if (k == "Label") r.Label.assign(v.GetString(), v.GetStringLength());
            else if (k == "Active") r.Active = v.GetBool();
            else if (k == "Ref") Pending.emplace_back(&r.Ref, std::string_view(v.GetString(), v.GetStringLength()));
            else if (k == "Pos") for (int i = 0; i < 3; ++i) r.Pos[i] = float(v[rapidjson::SizeType(i)].GetDouble());
            else if (k == "Ids") {
                r.Ids.reserve(v.Size());
                for (const auto& e : v.GetArray()) r.Ids.push_back(e.GetInt());
            } else if (k == "Items") {
                r.Items.resize(v.Size());
                for (rapidjson::SizeType i = 0; i < v.Size(); ++i) Item(v[i], r.Items[i]);
            } else if (k == "Dico") {
                r.Dico.resize(v.MemberCount());
                size_t i = 0;
                for (auto e = v.MemberBegin(); e != v.MemberEnd(); ++e, ++i) {
                    r.Dico[i].first.assign(e->name.GetString(), e->name.GetStringLength());
                    Item(e->value, r.Dico[i].second);
                }
            } else if (k == "Weapon") {
                r.Weapon = std::make_unique<TRecord>();
                Fill(v, *r.Weapon);
            }
        }
    }

    bool Load(const std::string& json) {
        rapidjson::Document doc;
        doc.Parse(json.data(), json.size());
        if (doc.HasParseError() || !doc.IsArray()) return false;
        Records.reserve(doc.Size());
        Names.reserve(doc.Size());
        for (const auto& o : doc.GetArray()) {
            auto r = std::make_unique<TRecord>();
            Fill(o, *r);
            const rapidjson::Value& name = o["name"];
            Names.emplace(std::string(name.GetString(), name.GetStringLength()), r.get());
            Records.push_back(std::move(r));
        }
        for (auto& [slot, name] : Pending) {
            auto it = Names.find(std::string(name));
            if (it == Names.end()) return false;
            *slot = it->second;
        }
        Pending.clear();
        return true;
    }
};

double RapidRecords(const std::string& json, int records) {
    const double start = CpuSeconds();
    bool ok;
    {
        TRecordLoader l;
        ok = l.Load(json) && int(l.Records.size()) == records;
    }
    const double seconds = CpuSeconds() - start;
    return ok ? seconds : -1;
}

// ---- peak memory ----

// A field of /proc/self/status in kB ("VmRSS:", "VmHWM:"), or -1.
long StatusKB(const char* field) {
    FILE* f = std::fopen("/proc/self/status", "r");
    if (!f) return -1;
    char line[256];
    long kb = -1;
    const size_t n = std::strlen(field);
    while (std::fgets(line, sizeof line, f))
        if (std::strncmp(line, field, n) == 0) {
            kb = std::strtol(line + n, nullptr, 10);
            break;
        }
    std::fclose(f);
    return kb;
}

// The memory a side needs at its peak, in bytes: in a fresh process whose peak resident size is
// first brought down to the present one, the growth of the peak over what was resident before the
// run. Negative when the run failed or the system keeps no peak. The parent loads nothing (see
// BinaryOfInChild): what a load leaves in the object arenas' free lists would serve the children
// unseen.
double PeakBytesOf(const std::function<double()>& run) {
    return TimedInFreshProcess([&run] {
        if (FILE* f = std::fopen("/proc/self/clear_refs", "w")) {
            std::fputs("5", f);
            std::fclose(f);
        }
        // What the parent freed goes back to the system first, or the run would reuse it unseen.
        malloc_trim(0);
        const long before = StatusKB("VmRSS:");
        if (before < 0 || run() < 0) return -1.0;
        const long peak = StatusKB("VmHWM:");
        return peak < before ? -1.0 : double(peak - before) * 1024;
    });
}

std::string PerByteText(double bytes, size_t input) {
    if (bytes < 0 || input == 0) return "n/a";
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.1f", bytes / double(input));
    return buf;
}

// The binary form made in a child, so that the parent's heap holds no load's leftovers.
std::vector<uint8_t> BinaryOfInChild(const TShapeTexts& t) {
    std::vector<uint8_t> r;
    int fds[2];
    if (pipe(fds) != 0) return r;
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid < 0) {
        close(fds[0]);
        close(fds[1]);
        return r;
    }
    if (pid == 0) {
        close(fds[0]);
        const std::vector<uint8_t> bin = BinaryOf(t);
        for (size_t done = 0; done < bin.size();) {
            const ssize_t w = write(fds[1], bin.data() + done, bin.size() - done);
            if (w <= 0) _exit(1);
            done += size_t(w);
        }
        _exit(0);
    }
    close(fds[1]);
    uint8_t buf[1 << 16];
    for (ssize_t got; (got = read(fds[0], buf, sizeof buf)) > 0;) r.insert(r.end(), buf, buf + got);
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) r.clear();
    return r;
}

// ---- the comparison ----

const char* const kText = "QDL text";
const char* const kBinary = "QDL binary";
const char* const kDriverText = "driver text";
const char* const kDriverBinary = "driver binary";
const char* const kNlohmann = "nlohmann DOM";
const char* const kRapidDom = "RapidJSON DOM";
const char* const kRapidInsitu = "RapidJSON in situ";
const char* const kRapidRecords = "RapidJSON records";
const char* const kFloor = "object model floor";

std::vector<TPairedSide> SidesOf(TShape shape, const TShapeTexts& t, const std::vector<uint8_t>& bin,
                                 const std::string& mask) {
    return {
        {kText, [&t] { return OurText(t); }},
        {kFloor, [shape, &t] { return ObjectModelBound(shape, t); }},
        {kNlohmann, [&t] { return NlohmannDom(t.Json); }},
        {kRapidDom, [&t] { return RapidDom(t.Json); }},
        {kRapidInsitu, [&t] { return RapidInsitu(t.Json); }},
        {kRapidRecords, [&t] { return RapidRecords(t.Json, t.Records); }},
        {kBinary, [&t, &bin] { return OurBinary(t, bin); }},
        {kDriverText, [&t, &mask] { return OurDriver(mask, true, t); }},
        {kDriverBinary, [&t, &mask] { return OurDriver(mask, false, t); }},
    };
}

// The sides timed warm too: the driver's are left out (its warm figure is bench_qdl_cache's).
std::vector<TPairedSide> WarmSidesOf(TShape shape, const TShapeTexts& t, const std::vector<uint8_t>& bin) {
    std::vector<TPairedSide> sides;
    for (TPairedSide& s : SidesOf(shape, t, bin, std::string()))
        if (s.Name != kDriverText && s.Name != kDriverBinary) sides.push_back(std::move(s));
    return sides;
}

// --only=side,side: the rounds time only these sides (quick before-and-after figures, and a
// profile of one side without the others); the lines then give their medians alone.
std::vector<std::string> gOnlySides;
// --rounds=n: the number of paired rounds (default 5 at 10,000 records, 3 above).
int gRounds = 0;

void CompareOnly(TShape shape, int n, int rounds, const TShapeTexts& t, const std::vector<uint8_t>& bin,
                 const std::string& mask) {
    std::vector<TPairedSide> sides;
    for (TPairedSide& s : SidesOf(shape, t, bin, mask))
        if (std::find(gOnlySides.begin(), gOnlySides.end(), s.Name) != gOnlySides.end()) sides.push_back(std::move(s));
    const TPairedTimes times = RunPairedRounds(sides, rounds);
    std::printf("%-11s %7d records, %d rounds, ms per load (median, lowest-highest):", ShapeName(shape), n, rounds);
    for (size_t i = 0; i < times.Names.size(); ++i) {
        std::vector<double> ok;
        for (double x : times.Seconds[i])
            if (x > 0) ok.push_back(x);
        if (ok.empty()) {
            std::printf(" %s failed,", times.Names[i].c_str());
            continue;
        }
        std::sort(ok.begin(), ok.end());
        std::printf(" %s %.1f (%.1f-%.1f),", times.Names[i].c_str(), MedianOf(ok) * 1e3, ok.front() * 1e3, ok.back() * 1e3);
    }
    std::printf("\n");
    std::fflush(stdout);
}

// The QDL text's time per record at one shape and size.
struct TPerRecord {
    TShape Shape;
    int Records;
    double Ns;
};

// A shape's rounds, kept for the closing table of goals.
struct TShapeTimes {
    TShape Shape;
    int Records;
    TPairedTimes Fresh, Warm;
};

void CompareShape(TShape shape, int n, int rounds, std::vector<TPerRecord>& flatness, std::vector<TShapeTimes>& goals) {
    const TShapeTexts t = MakeTexts(shape, n);
    const std::vector<uint8_t> bin = BinaryOfInChild(t);
    const double textPeak = PeakBytesOf([&t] { return OurText(t); });
    const double nlohmannPeak = PeakBytesOf([&t] { return NlohmannDom(t.Json); });
    const double rapidPeak = PeakBytesOf([&t] { return RapidRecords(t.Json, t.Records); });
    const std::string mask = WriteDriverFiles(shape, t);
    SettleDriverCache(shape, t, mask);
    if (!gOnlySides.empty()) return CompareOnly(shape, n, rounds, t, bin, mask);
    const TPairedTimes times = RunPairedRounds(SidesOf(shape, t, bin, mask), rounds);
    const double text = times.Median(kText);
    std::printf("%-11s %7d records, %5.1f MB QDL, %5.1f MB JSON, %d rounds: QDL text %.0f ns/record\n", ShapeName(shape), n,
                double(t.Qdl.size()) / 1e6, double(t.Json.size()) / 1e6, rounds, text > 0 ? text / n * 1e9 : -1.0);
    std::printf("    fresh process: text / nlohmann DOM %s (goal <= 1.0), / RapidJSON DOM %s, / RapidJSON in situ %s, "
                "/ RapidJSON records %s (goal <= 1.5)\n",
                RatioText(times, kText, kNlohmann).c_str(), RatioText(times, kText, kRapidDom).c_str(),
                RatioText(times, kText, kRapidInsitu).c_str(), RatioText(times, kText, kRapidRecords).c_str());
    const TPairedTimes warm = RunWarmRounds(WarmSidesOf(shape, t, bin), rounds);
    std::printf("    in process (warm): text / nlohmann DOM %s, / RapidJSON DOM %s, / RapidJSON in situ %s, "
                "/ RapidJSON records %s; text / binary %s\n",
                RatioText(warm, kText, kNlohmann).c_str(), RatioText(warm, kText, kRapidDom).c_str(),
                RatioText(warm, kText, kRapidInsitu).c_str(), RatioText(warm, kText, kRapidRecords).c_str(),
                RatioText(warm, kText, kBinary).c_str());
    std::printf("    binary / nlohmann DOM %s, / RapidJSON records %s; text / binary %s%s\n",
                RatioText(times, kBinary, kNlohmann).c_str(), RatioText(times, kBinary, kRapidRecords).c_str(),
                RatioText(times, kText, kBinary).c_str(), bin.empty() ? " (the writer refused the records)" : "");
    std::printf("    through the driver: text / cached binary %s (goal >= 10); driver text / QDL text %s\n",
                RatioText(times, kDriverText, kDriverBinary).c_str(), RatioText(times, kDriverText, kText).c_str());
    // The floor: what making the same objects costs without reading anything. A ratio of a side
    // over a reference cannot go below the floor's over that reference.
    const double floor = times.Median(kFloor);
    std::printf("    object model floor %.0f ns/record: text / floor %s, binary / floor %s; floor / nlohmann DOM %s, "
                "/ RapidJSON records %s; driver text / floor %s\n",
                floor > 0 ? floor / n * 1e9 : -1.0, RatioText(times, kText, kFloor).c_str(), RatioText(times, kBinary, kFloor).c_str(),
                RatioText(times, kFloor, kNlohmann).c_str(), RatioText(times, kFloor, kRapidRecords).c_str(),
                RatioText(times, kDriverText, kFloor).c_str());
    std::printf("    in process (warm): floor / nlohmann DOM %s, / RapidJSON records %s; text / floor %s\n",
                RatioText(warm, kFloor, kNlohmann).c_str(), RatioText(warm, kFloor, kRapidRecords).c_str(),
                RatioText(warm, kText, kFloor).c_str());
    goals.push_back({shape, n, times, warm});
    // Peak memory per byte of each side's own input (the QDL text, its binary form, the JSON).
    std::printf("    peak memory per input byte: QDL text %s, QDL binary %s, nlohmann DOM %s, RapidJSON records %s (goal <= 10)\n",
                PerByteText(textPeak, t.Qdl.size()).c_str(),
                PerByteText(PeakBytesOf([&t, &bin] { return OurBinary(t, bin); }), bin.size()).c_str(),
                PerByteText(nlohmannPeak, t.Json.size()).c_str(), PerByteText(rapidPeak, t.Json.size()).c_str());
    std::printf("    ms per load (median):");
    for (const std::string& side : times.Names) {
        const double m = times.Median(side);
        if (m > 0) std::printf(" %s %.1f,", side.c_str(), m * 1e3);
        else std::printf(" %s failed,", side.c_str());
    }
    std::printf("\n");
    std::fflush(stdout);
    flatness.push_back({shape, n, text > 0 ? text / n * 1e9 : -1.0});
}

const char* const kParser = "LALR parser";

void CompareConstruct(TConstruct c, int n, int rounds) {
    const TShapeTexts t = MakeConstructTexts(c, n);
    // Asked in a child: the parent loads nothing.
    const bool taken = TimedInFreshProcess([&t] { return DirectReaderTakes(t.Qdl) ? 1.0 : -1.0; }) > 0;
    const std::vector<TPairedSide> sides = {
        {kText, [&t] { return OurText(t); }},
        {kParser, [&t] { return OurTextThroughParser(t); }},
        {kNlohmann, [&t] { return NlohmannDom(t.Json); }},
        {kRapidDom, [&t] { return RapidDom(t.Json); }},
        {kRapidInsitu, [&t] { return RapidInsitu(t.Json); }},
    };
    const TPairedTimes fresh = RunPairedRounds(sides, rounds);
    const TPairedTimes warm = RunWarmRounds(sides, rounds);
    std::printf("%-17s %6d records%s: text %.0f ns/record\n", ConstructName(c), n,
                taken ? "" : " (the direct reader refuses them)", fresh.Median(kText) > 0 ? fresh.Median(kText) / n * 1e9 : -1.0);
    for (const auto& [label, times] : {std::pair<const char*, const TPairedTimes*>{"fresh process", &fresh}, {"in process (warm)", &warm}})
        std::printf("    %s: text / nlohmann DOM %s (goal <= 1.0), / RapidJSON DOM %s, / in situ %s; text / LALR parser %s\n", label,
                    RatioText(*times, kText, kNlohmann).c_str(), RatioText(*times, kText, kRapidDom).c_str(),
                    RatioText(*times, kText, kRapidInsitu).c_str(), RatioText(*times, kText, kParser).c_str());
    std::fflush(stdout);
}

// ---- the unpaired Google Benchmark entries ----

// The texts and binaries stay for the whole run.
struct TUnpairedData {
    TShapeTexts Texts;
    std::vector<uint8_t> Binary;
};

void RegisterUnpaired(int records) {
    static std::vector<std::unique_ptr<TUnpairedData>> data;
    for (TShape shape : kShapes) {
        data.push_back(std::make_unique<TUnpairedData>());
        data.back()->Texts = MakeTexts(shape, records);
        data.back()->Binary = BinaryOf(data.back()->Texts);
        const TShapeTexts* t = &data.back()->Texts;
        const std::vector<uint8_t>* bin = &data.back()->Binary;
        const std::string s = ShapeName(shape);
        const auto add = [&](const std::string& side, std::function<double()> run) {
            benchmark::RegisterBenchmark(("BM_" + s + "/" + side).c_str(), [run, t](benchmark::State& state) {
                for (auto _ : state)
                    if (run() < 0) state.SkipWithError("the load failed");
                state.counters["records/s"] = benchmark::Counter(double(t->Records), benchmark::Counter::kIsIterationInvariantRate);
            })->Unit(benchmark::kMillisecond);
        };
        add("text", [t] { return OurText(*t); });
        add("binary", [t, bin] { return OurBinary(*t, *bin); });
        add("floor", [t, shape] { return ObjectModelBound(shape, *t); });
        // Through the loading driver, from the cache a first load writes.
        const std::string mask = WriteDriverFiles(shape, *t);
        SettleDriverCache(shape, *t, mask);
        add("driver_binary", [t, mask] { return OurDriver(mask, false, *t); });
        add("nlohmann", [t] { return NlohmannDom(t->Json); });
        add("rapidjson_dom", [t] { return RapidDom(t->Json); });
        add("rapidjson_insitu", [t] { return RapidInsitu(t->Json); });
        add("rapidjson_records", [t] { return RapidRecords(t->Json, t->Records); });
    }
    // The constructs' texts alone (a profile of one: --benchmark_filter=BM_construct_nil/text).
    for (TConstruct c : kConstructs) {
        data.push_back(std::make_unique<TUnpairedData>());
        data.back()->Texts = MakeConstructTexts(c, records);
        const TShapeTexts* t = &data.back()->Texts;
        std::string s = std::string("BM_construct_") + ConstructName(c);
        for (char& ch : s)
            if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
        benchmark::RegisterBenchmark((s + "/text").c_str(), [t](benchmark::State& state) {
            for (auto _ : state)
                if (OurText(*t) < 0) state.SkipWithError("the load failed");
        })->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark((s + "/nlohmann").c_str(), [t](benchmark::State& state) {
            for (auto _ : state) NlohmannDom(t->Json);
        })->Unit(benchmark::kMillisecond);
    }
}

// The ratios of the Google Benchmark entries, whatever flags ran them.
void PrintRatios(const TRatioReporter& r) {
    std::printf("Ratios of the entries above (CPU time, in process, repetitions paired by order; median, lowest-highest):\n");
    for (TShape shape : kShapes) {
        const std::string p = std::string("BM_") + ShapeName(shape) + "/";
        if (r.Times.find(p + "text") == r.Times.end()) continue;
        std::printf("    %-11s text / nlohmann %s (goal <= 1.0), / RapidJSON DOM %s, / in situ %s, / records %s (goal <= 1.5); "
                    "text / binary %s; text / object model floor %s\n",
                    ShapeName(shape), r.Ratio(p + "text", p + "nlohmann").c_str(), r.Ratio(p + "text", p + "rapidjson_dom").c_str(),
                    r.Ratio(p + "text", p + "rapidjson_insitu").c_str(), r.Ratio(p + "text", p + "rapidjson_records").c_str(),
                    r.Ratio(p + "text", p + "binary").c_str(), r.Ratio(p + "text", p + "floor").c_str());
    }
}

// Each goal with its ratio now and the object model's bound on it: the best the ratio could be
// were reading free (the floor over the same reference; for the cache, the driver's text load
// over the floor). A bound past its goal means the goal needs cheaper objects, not a faster reader.
void PrintGoals(const std::vector<TShapeTimes>& goals) {
    if (goals.empty()) return;
    std::printf("Goals (fresh process; warm in brackets): goal | now | object model's bound\n");
    const auto median = [](const TPairedTimes& t, const char* a, const char* b) {
        const std::vector<double> r = t.Ratios(a, b);
        return r.empty() ? -1.0 : MedianOf(r);
    };
    // Marks a bound that misses its goal (a ceiling for "at least" goals, a floor for "at most").
    const auto reach = [](double bound, double goal, bool atMost) {
        return bound > 0 && (atMost ? bound > goal : bound < goal) ? "  (out of reach with these objects)" : "";
    };
    // A ratio's median, or "n/a" where a side failed or was not timed.
    const auto text = [&median](const TPairedTimes& t, const char* a, const char* b) {
        const double r = median(t, a, b);
        char buf[16];
        std::snprintf(buf, sizeof buf, "%.2f", r);
        return r > 0 ? std::string(buf) : std::string("n/a");
    };
    for (const TShapeTimes& g : goals) {
        const double domFloor = std::max(median(g.Fresh, kFloor, kNlohmann), median(g.Warm, kFloor, kNlohmann));
        const double recordsFloor = std::max(median(g.Fresh, kFloor, kRapidRecords), median(g.Warm, kFloor, kRapidRecords));
        const double cacheCeiling = median(g.Fresh, kDriverText, kFloor);
        std::printf("    %-11s %7d  text / nlohmann DOM <= 1.0 | %s [%s] | %s [%s]%s\n", ShapeName(g.Shape), g.Records,
                    text(g.Fresh, kText, kNlohmann).c_str(), text(g.Warm, kText, kNlohmann).c_str(), text(g.Fresh, kFloor, kNlohmann).c_str(),
                    text(g.Warm, kFloor, kNlohmann).c_str(), reach(domFloor, 1.0, true));
        std::printf("    %-11s %7d  text / RapidJSON records <= 1.5 | %s [%s] | %s [%s]%s\n", "", g.Records,
                    text(g.Fresh, kText, kRapidRecords).c_str(), text(g.Warm, kText, kRapidRecords).c_str(),
                    text(g.Fresh, kFloor, kRapidRecords).c_str(), text(g.Warm, kFloor, kRapidRecords).c_str(), reach(recordsFloor, 1.5, true));
        std::printf("    %-11s %7d  driver text / cached binary >= 10 | %s | %s%s\n", "", g.Records,
                    text(g.Fresh, kDriverText, kDriverBinary).c_str(), text(g.Fresh, kDriverText, kFloor).c_str(), reach(cacheCeiling, 10, false));
    }
}

void RunPaired(const std::vector<int>& sizes) {
    std::printf("Paired rounds, each side in a fresh process, release included; ratios are time over time, "
                "median (lowest-highest) of the rounds\n");
    std::vector<TPerRecord> flatness;
    std::vector<TShapeTimes> goals;
    for (int n : sizes)
        for (TShape shape : kShapes) CompareShape(shape, n, gRounds > 0 ? gRounds : n <= 10000 ? 5 : 3, flatness, goals);
    PrintGoals(goals);
    if (gOnlySides.empty()) {
        std::printf("One construct at a time, the plain records with it (paired rounds, fresh process and warm):\n");
        for (TConstruct c : kConstructs) CompareConstruct(c, sizes.front(), gRounds > 0 ? gRounds : 5);
    }
    std::printf("QDL text ns/record by shape and size, and the largest size's over the smallest's (goal: within 1.3x "
                "from 10k to 1M):\n");
    for (TShape shape : kShapes) {
        std::printf("    %-11s", ShapeName(shape));
        double first = -1, last = -1;
        for (const TPerRecord& f : flatness)
            if (f.Shape == shape) {
                std::printf(" %d: %.0f,", f.Records, f.Ns);
                if (first < 0) first = f.Ns;
                last = f.Ns;
            }
        if (first > 0 && last > 0) std::printf(" growth %.2f", last / first);
        std::printf("\n");
    }
}

}  // namespace

int main(int argc, char** argv) {
    // The data language's slots of the foundation's import table, as the game fills them.
    const TDataLanguageImports dataLanguage;
    Setup();
    DriverRoot();
    // --sizes=10000,100000,1000000 picks the sizes (a default run stays under a minute: the
    // slower shapes take seconds per load at 100,000 records).
    std::vector<int> sizes{10000};
    bool gbench = false;
    std::vector<char*> args{argv[0]};
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--sizes=", 8) == 0) {
            sizes.clear();
            for (const char* p = argv[i] + 8; *p;) {
                char* end = nullptr;
                const long v = std::strtol(p, &end, 10);
                if (end == p || v <= 0) return std::fprintf(stderr, "--sizes: a list of record counts\n"), 1;
                sizes.push_back(int(v));
                p = *end == ',' ? end + 1 : end;
            }
        } else if (std::strncmp(argv[i], "--only=", 7) == 0) {
            for (std::string_view rest = argv[i] + 7; !rest.empty();) {
                const size_t comma = rest.find(',');
                gOnlySides.emplace_back(rest.substr(0, comma));
                rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
            }
        } else if (std::strncmp(argv[i], "--rounds=", 9) == 0) {
            gRounds = std::atoi(argv[i] + 9);
        } else {
            gbench = gbench || std::strncmp(argv[i], "--benchmark_", 12) == 0;
            args.push_back(argv[i]);
        }
    }
    if (gbench) {
        RegisterUnpaired(sizes.front());
        int n = int(args.size());
        benchmark::Initialize(&n, args.data());
        if (benchmark::ReportUnrecognizedArguments(n, args.data())) return 1;
        TRatioReporter reporter;
        benchmark::RunSpecifiedBenchmarks(&reporter);
        PrintRatios(reporter);
        benchmark::Shutdown();
    } else {
        RunPaired(sizes);
    }
    const std::string& root = DriverRoot();
    DeleteFolderTree(root.substr(0, root.size() - std::string("Kardun/").size()));
    return 0;
}
