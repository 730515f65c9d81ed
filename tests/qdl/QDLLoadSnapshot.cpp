/*
 * Turns one load of a text into a report that can be compared as a string with the report of
 * another load. Snapshot sets up a fresh state, loads the optional prelude, loads the text along
 * the chosen path, resolves references and then has TSnapshotWriter describe the result, while
 * TSnapshotState releases everything on the way out. DiffReaderAndParser takes the parser's report
 * as the reference and compares the others with it. Reports must depend only on the load, so
 * objects appear by position or name and not by address.
 */
#include "tests/qdl/QDLLoadSnapshot.h"

#include <exception>
#include <vector>

#include "foundation/containers/NewList.h"
#include "foundation/object/XalClass.h"
#include "platform/Dialog.h"
#include "qdl/db/DependencyPacket.h"
#include "qdl/db/QDLBinHelper.h"
#include "qdl/db/QDLDatabase.h"
#include "qdl/db/QDLLoadInstance.h"
#include "qdl/db/QDLPlainText.h"
#include "qdl/parsing/QDLParser.h"
#include "qdl/save/QDLDatabase_Save.h"
#include "qdl/save/QDLDatabase_SaveQDLBinTxtHelper.h"
#include "tests/qdl/QDLTestThing.h"

namespace {

void RegisterClassesOnce() {
    // The initialiser of a function static runs once, so later snapshots skip the registration.
    static const bool registered = [] {
        RegisterDataLanguageClasses();
        RegisterClassForQDL(TModelThing::StaticClass());
        return true;
    }();
    (void)registered;
}

// Line ends of the saved text and of messages written visibly, so a diff shows them.
std::string Visible(const std::string& s) {
    std::string out;
    for (char c : s) {
        if (c == '\r') out += "\\r";
        else if (c == '\n') out += "\\n";
        else out += c;
    }
    return out;
}

// Releases what a snapshot made, in reverse order, whatever way the snapshot leaves.
struct TSnapshotState {
    // A pointer left null means this snapshot did not make that object, so the destructor leaves
    // it alone. This matters for the saver and the dump helper, which may already exist globally.
    TQDLDatabase* Db = nullptr;
    TQDLDatabase_Save* Saver = nullptr;
    TQDLDatabase_SaveQDLBinTxtHelper* Dump = nullptr;
    TQDLLoadInstance* Prelude = nullptr;
    TQDLLoadInstance* Instance = nullptr;
    bool ReaderWas = true;

    ~TSnapshotState() {
        SetPlainQDLReaderEnabled(ReaderWas);
        if (Instance) {
            // The instance is the argument here, so its text must be released before the instance
            // itself is freed. The prelude goes after the main load, whose objects may refer to
            // the prelude's, and the database goes last.
            ReleaseLoadedText(Instance);
            XalFree(Instance);
        }
        if (Prelude) {
            ReleaseLoadedText(Prelude);
            XalFree(Prelude);
        }
        if (Saver) XalFree(Saver);
        if (Dump) XalFree(Dump);
        if (Db) XalFree(Db);
    }
};

// Borrows the instance and the database, which must both outlive it; Snapshot's state owns them.
// Its methods append to the report and change neither list.
class TSnapshotWriter {
public:
    TSnapshotWriter(TQDLLoadInstance* instance, TQDLDatabase* db) : FInstance(instance), FDb(db) {}

    // "#i" for the i-th loaded object, else its class and name (the prelude's, templates, groups).
    std::string Label(TSuperXalObject* o) const {
        // Positions are used because addresses differ between two loads of the same text. The
        // search is linear and the first match wins, so an object listed twice keeps its lower
        // number.
        if (!o) return "nil";
        for (size_t i = 0; i < FInstance->LoadedObjects.size(); ++i)
            if (FInstance->LoadedObjects[i] == o) return "#" + std::to_string(i);
        return o->ClassName() + " [" + FDb->GetObjectName(o) + "]";
    }

    // Which object each object property holds: the saved text shows an anonymous one by its
    // content only, and two objects may have the same.
    std::string Links(TSuperXalObject* o) const {
        std::string out;
        for (const TXalPropInfo* p : o->GetClassType()->Properties()) {
            // Properties without an accessor cannot be read here and are skipped, and those that
            // hold null add nothing. A Child property holding the third loaded object gives "
            // Child=#2".
            if (p->Kind != TXalPropKind::Object || !p->Accessor) continue;
            if (TSuperXalObject* v = p->Accessor->GetObj(o)) out += " " + p->Name + "=" + Label(v);
        }
        return out;
    }

    void List(std::string& out, const char* title, const std::vector<TSuperXalObject*>& list) const {
        out += title;
        out += ":";
        for (TSuperXalObject* o : list) out += " " + Label(o);
        out += "\n";
    }

    // The saved text of each loaded object, then again with the references written as the load
    // recorded them.
    void Objects(std::string& out) const {
        // Both helpers are taken from their global place, so they must exist before this runs;
        // Snapshot creates whichever is absent.
        TQDLDatabase_Save* saver = TQDLDatabase_Save::Global();
        TQDLDatabase_SaveQDLBinTxtHelper* dump = TQDLDatabase_SaveQDLBinTxtHelper::Global();
        struct TEndDump {
            TQDLDatabase_SaveQDLBinTxtHelper* D;
            ~TEndDump() {
                if (D) D->End();
            }
        };
        for (int pass = 0; pass < 2; ++pass) {
            out += pass == 0 ? "objects:\n" : "objects with recorded references:\n";
            if (pass == 1) dump->Begin(FInstance, std::string());
            // Ends the dump when the second pass leaves its scope, by an exception too. In the
            // first pass the pointer is null and the destructor does nothing, since Begin was not
            // called.
            const TEndDump ending{pass == 1 ? dump : nullptr};
            for (size_t i = 0; i < FInstance->LoadedObjects.size(); ++i) {
                TSuperXalObject* o = FInstance->LoadedObjects[i];
                // The release-watched bit is masked out, so it cannot make two reports differ.
                // Links are written in the first pass only, as the second would repeat them.
                out += "  #" + std::to_string(i) + " " + o->ClassName() + " [" + FDb->GetObjectName(o) + "] flags " +
                       std::to_string(o->GetFlags() & ~uint32_t(TSuperXalObject::FLAG_RELEASE_WATCHED)) + (pass == 0 ? Links(o) : std::string()) + "\n";
                auto* one = XalNew<TNewList>();
                one->Add(o);
                std::string text;
                // An object that cannot be saved is part of the result: its error replaces the
                // text and the remaining objects are still written.
                try {
                    saver->ObjectsToText(one, nullptr, text);
                } catch (const std::exception& e) {
                    text = std::string("not saved: ") + e.what();
                } catch (...) {
                    text = "not saved";
                }
                XalFree(one);
                size_t start = 0;
                // Cuts the text at each CR LF pair, and Visible then shows any lone CR or LF left
                // in a line. For "a\r\nb" the first line ends at 1 and the next starts at 3; there
                // the end is set to the size, 4, and the start becomes 6, which stops the loop.
                while (start < text.size()) {
                    size_t end = text.find("\r\n", start);
                    if (end == std::string::npos) end = text.size();
                    out += "    " + Visible(text.substr(start, end - start)) + "\n";
                    start = end + 2;
                }
            }
        }
    }

    void Names(std::string& out) const {
        std::vector<TDatabaseElement*> entries;
        FDb->GetContent()->CollectEntries(entries);
        out += "database:\n";
        for (TDatabaseElement* e : entries)
            out += "  " + e->Nom + " -> " + Label(e->Object) + " file [" + e->FullFileName() + "]" +
                   (e->Dropped ? " dropped" : "") + "\n";
    }

    void Dependencies(std::string& out) const {
        TDependencyPacket* p = FInstance->GetDependencyPacket();
        out += "dependencies:";
        TNewList* entries = p->GetDatabaseEntries();
        for (int i = 0; i < entries->GetCount(); ++i) {
            // An entry of another type gives a null cast and is written as "?" so that the count
            // of entries still shows.
            auto* e = dynamic_cast<TDatabaseElement*>(entries->GetItem(i));
            out += " [" + (e ? e->Nom : std::string("?")) + "]";
        }
        out += " groups " + std::to_string(p->GetSemanticGroups()->GetCount()) + " templates " +
               std::to_string(p->GetTemplates()->GetCount()) + " files";
        TNewStringList* files = p->GetSourceFiles();
        for (int i = 0; i < files->GetCount(); ++i) out += " [" + files->GetString(i) + "]";
        out += "\n";
    }

private:
    TQDLLoadInstance* FInstance;
    TQDLDatabase* FDb;
};

void Dialogs(std::string& out, const char* title, platform::THeadlessDialogs& dialogs) {
    for (const platform::TDialogRequest& d : dialogs.Shown())
        out += std::string(title) + ": " + Visible(d.Text) + " (caption [" + d.Caption + "] icon " +
               std::to_string(int(d.Icon)) + " buttons " + std::to_string(int(d.Buttons)) + ")\n";
    // Clearing after each stage keeps a dialog from being reported again under the title of the
    // next one.
    dialogs.ClearShown();
}

// With load false every stage runs except the load of the text itself, which gives the report
// expected from a reader that refused.
std::string Snapshot(const std::string& text, TQDLLoadPath path, const std::string& prelude, bool load) {
    RegisterClassesOnce();
    // Kept for the run, as the loaders keep theirs; held here too, since a later parser takes
    // the global place.
    static TQDLParser* parser = nullptr;
    if (!TQDLParser::Global()) parser = XalNew<TQDLParser>();
    (void)parser;
    // Declared before the state, so it is destroyed after it and dialogs raised during the release
    // are still captured.
    platform::TScopedDialogs dialogs;
    TSnapshotState state;
    // Read before the first return, because the destructor of the state writes this value back.
    state.ReaderWas = PlainQDLReaderEnabled();
    std::string out;
    if (TQDLDatabase::Global()) return "a database already exists: no fresh state\n";
    state.Db = XalNew<TQDLDatabase>();
    if (!TQDLDatabase_SaveQDLBinTxtHelper::Global()) state.Dump = XalNew<TQDLDatabase_SaveQDLBinTxtHelper>();
    if (!TQDLDatabase_Save::Global()) state.Saver = XalNew<TQDLDatabase_Save>();

    if (!prelude.empty()) {
        // The prelude takes the parser on every path, so that all the compared loads start from
        // the same database.
        SetPlainQDLReaderEnabled(false);
        state.Prelude = XalNew<TQDLLoadInstance>();
        state.Prelude->FileName = "prelude.qdl";
        std::string message;
        if (!LoadQDLText(prelude, state.Prelude, &message)) out += "prelude failed: " + message + "\n";
        // The names returned here are dropped; the report lists unresolved names for the main load
        // only.
        state.Prelude->ResolveCorrectors();
        Dialogs(out, "prelude dialog", dialogs.Headless);
    }

    state.Instance = XalNew<TQDLLoadInstance>();
    state.Instance->FileName = "plain.qdl";
    TQDLLoadInstance* instance = state.Instance;
    std::string result;
    // An exception becomes the result line, so two paths that throw differently show up as a
    // difference and the rest of the report is still written.
    try {
        if (!load) {
            result = "not plain";
        } else if (path == TQDLLoadPath::DirectReader) {
            // Every outcome other than Loaded is reported as "not plain".
            result = LoadPlainQDLText(text, instance) == TPlainTextLoad::Loaded ? "loaded" : "not plain";
        } else {
            SetPlainQDLReaderEnabled(path == TQDLLoadPath::Reader);
            std::string message;
            result = LoadQDLText(text, instance, &message) ? "loaded" : "failed " + Visible(message);
        }
    } catch (const std::exception& e) {
        result = std::string("exception ") + e.what();
    } catch (...) {
        result = "exception";
    }
    // The setting goes back as soon as the text is loaded, so resolving and saving run under the
    // caller's value on every path.
    SetPlainQDLReaderEnabled(state.ReaderWas);
    out += "result: " + result + "\n";
    Dialogs(out, "dialog", dialogs.Headless);

    // Written before resolution, so the corrector count is the one the load left.
    out += "built: loaded " + std::to_string(instance->LoadedObjects.size()) + " named " +
           std::to_string(instance->NamedObjects.size()) + " top " + std::to_string(instance->TopLevelObjects.size()) +
           " named top " + std::to_string(instance->NamedTopLevelObjects.size()) + " correctors " +
           std::to_string(instance->GetCorrectorCount()) + "\n";
    // The loading driver's next step; the names it cannot find are collected instead of shown.
    try {
        out += "unresolved:";
        for (const std::string& name : instance->ResolveCorrectors()) out += " [" + name + "]";
        out += "\n";
    } catch (const std::exception& e) {
        // The line break comes first because "unresolved:" was already written when the exception
        // arrived.
        out += std::string("\nresolution exception ") + e.what() + "\n";
    }
    out += std::string("failed: ") + (instance->HasFailed() ? "yes" : "no") + "\n";
    Dialogs(out, "resolution dialog", dialogs.Headless);

    // The objects are described after resolution, so their links show the references that were
    // filled in.
    const TSnapshotWriter writer(instance, state.Db);
    writer.List(out, "loaded", instance->LoadedObjects);
    writer.List(out, "named", instance->NamedObjects);
    writer.List(out, "top", instance->TopLevelObjects);
    writer.List(out, "named top", instance->NamedTopLevelObjects);
    out += "shared names:";
    for (const std::string& s : instance->SharedNames) out += " [" + s + "]";
    out += "\n";
    writer.Objects(out);
    writer.Names(out);
    writer.Dependencies(out);
    Dialogs(out, "dialog while saving", dialogs.Headless);
    return out;
}

}  // namespace

std::string SnapshotQDLLoad(const std::string& text, TQDLLoadPath path, const std::string& prelude) {
    return Snapshot(text, path, prelude, true);
}

std::string QDLSnapshotResult(const std::string& snapshot) {
    static const std::string head = "result: ";
    // The result line is not always first, since prelude messages may precede it. For "prelude
    // failed: x\nresult: not plain\n" the match is at 17, and adding 1 for the line break and 8
    // for the head gives 26, where "not plain" starts.
    const size_t at = snapshot.compare(0, head.size(), head) == 0 ? 0 : snapshot.find("\n" + head);
    if (at == std::string::npos) return {};
    const size_t start = at + (at == 0 ? 0 : 1) + head.size();
    return snapshot.substr(start, snapshot.find('\n', start) - start);
}

std::string UntouchedQDLSnapshot(const std::string& prelude) {
    return Snapshot(std::string(), TQDLLoadPath::DirectReader, prelude, false);
}

std::string DiffReaderAndParser(const std::string& text, const std::string& prelude, bool* refused) {
    const std::string parser = SnapshotQDLLoad(text, TQDLLoadPath::Parser, prelude);
    const std::string reader = SnapshotQDLLoad(text, TQDLLoadPath::Reader, prelude);
    // This return comes before refused is written, so the caller's variable keeps its old value
    // when the two reports differ.
    if (reader != parser) return "---- parser\n" + parser + "---- reader on\n" + reader;
    const std::string direct = SnapshotQDLLoad(text, TQDLLoadPath::DirectReader, prelude);
    // An exception counts as refused too, but its result line then differs from the untouched
    // report and is returned as a difference.
    if (refused) *refused = QDLSnapshotResult(direct) != "loaded";
    if (QDLSnapshotResult(direct) == "loaded") {
        if (direct != parser) return "---- parser\n" + parser + "---- reader alone\n" + direct;
    } else if (const std::string untouched = UntouchedQDLSnapshot(prelude); direct != untouched) {
        return "---- untouched\n" + untouched + "---- reader alone, refusing\n" + direct;
    }
    return {};
}
