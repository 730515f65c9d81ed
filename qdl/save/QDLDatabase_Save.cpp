/*
 * Turns live objects into QDL text, or into an image built by the FForms helper, and puts the
 * result on disk. The file-saving entry points build a list of objects and meet in SaveObjects,
 * which picks the packed, text or image form. For text, ObjectsToText collects one block of lines
 * per object; WriteObjectBlock fills such a block from published and extra properties, whose
 * values lead through WriteValueAs and WriteListItem back to nested objects. During a write the
 * saver shares its object manager, the stack of objects being written and the dump helper's
 * reference records, so guards restore or pop this state when an exception passes.
 */
#include "qdl/save/QDLDatabase_Save.h"
#include "qdl/save/QDLKeptComments.h"

#include <cxxabi.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <typeinfo>

#include "foundation/containers/ColBlock.h"
#include "foundation/containers/FormationListBase.h"
#include "foundation/containers/NewList.h"
#include "foundation/containers/XalDico.h"
#include "foundation/memory/HeapStatusAnalysor.h"
#include "foundation/object/XalTypeInfo.h"
#include "foundation/services/XalMemoryStream.h"
#include "foundation/text/NewStringList.h"
#include "foundation/text/XalUtils.h"
#include "platform/Dialog.h"
#include "platform/FileSystem.h"
#include "qdl/db/QDLDatabase.h"
#include "qdl/model/QDLTables.h"
#include "qdl/model/XALBObjects.h"
#include "qdl/save/QDLDatabase_SaveQDLBinTxtHelper.h"
#include "qdl/save/QDLSaveFilter.h"

XAL_IMPLEMENT_CLASS(TQDLDatabase_Save)
XAL_MARK_INTERNAL(TQDLDatabase_Save)

namespace {

// Collects the objects a save writes, once each; a semantic group's members are its own
// business, so collecting pauses inside it until its block is done.
class TQDLWrittenObjectCollector : public TSuperXalObject, public IIQDLSavedObjectManager {
    XAL_CLASS(TQDLWrittenObjectCollector, TSuperXalObject)
public:
    TQDLWrittenObjectCollector() = default;
    void NameSharedObjects(std::vector<TSuperXalObject*>&) override {}
    void CollectWritten(TSuperXalObject* o) override {
        // Without a list from the caller there is nothing to collect into; inside a semantic group
        // the flag holds collecting back.
        if (!Written || !FCollecting) return;
        // The group itself is not added to the list either.
        if (dynamic_cast<TGroupeSemantique*>(o)) {
            FCollecting = false;
            return;
        }
        if (Written->IndexOf(o) < 0) Written->Add(o);
    }
    void ObjectDone() override { FCollecting = true; }

    TNewList* Written = nullptr;  // the caller's

private:
    bool FCollecting = true;
};

}  // namespace

XAL_IMPLEMENT_CLASS(TQDLWrittenObjectCollector)
XAL_MARK_INTERNAL(TQDLWrittenObjectCollector)

namespace {

// Set by RegisterVarGlobal and cleared when that saver releases its resources. The free functions
// below refuse to work while it is null.
TQDLDatabase_Save* gSaver = nullptr;
TSavedObjectManagerFactory gManagerFactory = nullptr;

const char* const kCRLF = "\r\n";

// Gives unique_ptr the release call that matches XalNew. It serves blocks, lists and packets
// alike, so they are freed when a writer throws halfway.
struct TFreeBlock {
    void operator()(TSuperXalObject* o) const { XalFree(o); }
};
using TBlockPtr = std::unique_ptr<TColBlock, TFreeBlock>;

TBlockPtr Line(const std::string& text) { return TBlockPtr(TColBlock::FromLines({text})); }
TBlockPtr Take(TColBlock* b) { return TBlockPtr(b); }
// Null and a block without lines mean the same to the writers: no value.
bool IsEmptyBlock(const TColBlock* b) { return !b || b->GetCount() == 0; }

// Lines of a text whose lines end with CR LF (the multi-line value texts).
TBlockPtr LinesOf(const std::string& text) {
    auto block = TBlockPtr(XalNew<TColBlock>());
    size_t start = 0;
    // A closing CR LF ends the last line and does not start an empty one: "a\r\nb\r\n" gives "a"
    // and "b", while "a\r\n\r\nb" gives "a", "" and "b". An empty text gives a block without
    // lines.
    while (start < text.size()) {
        size_t end = text.find(kCRLF, start);
        if (end == std::string::npos) end = text.size();
        block->Add(text.substr(start, end - start));
        start = end + 2;
    }
    return block;
}

}  // namespace

// The caller owns the returned block. Without a registered saver this throws, since there is no
// block to answer with.
TColBlock* SaveObjectAsQDLText(TSuperXalObject* o, const std::string& name) {
    if (!gSaver) throw EXalClassError("no QDL text writer");
    return gSaver->WriteObjectBlock(o, name);
}

// A dictionary met as an unnamed value is its MAP literal; a named one is an object block.
TColBlock* SaveDicoAsQDLText(TXalDico* dico, const std::string& name) {
    if (!gSaver) throw EXalClassError("no QDL text writer");
    if (!name.empty()) return gSaver->WriteObjectBlock(dico, name);
    return dico->GetCount() ? gSaver->WriteDictionary(dico) : TColBlock::FromLines({"MAP[]"});
}

// The heap census: the analyser, its class infos in their order and an empty list.
bool WriteHeapCensusAsQDLText(const std::string& path, THeapStatusAnalysor* analysor,
                              const std::vector<TXalClassInfo*>& infos) {
    // Saves three objects in a fixed order: the analyser, the list of class infos and the empty
    // list. The three temporary lists are freed after SaveObjects, which turns standard exceptions
    // into false, so a failed save still reaches the frees.
    if (!gSaver) return false;
    auto* objects = XalNew<TNewList>();
    auto* list = XalNew<TNewList>();
    auto* empty = XalNew<TNewList>();
    for (TXalClassInfo* i : infos) list->Add(i);
    objects->Add(analysor);
    objects->Add(list);
    objects->Add(empty);
    const bool ok = gSaver->SaveObjects(path, objects);
    XalFree(empty);
    XalFree(list);
    XalFree(objects);
    return ok;
}

namespace {

std::string ExceptionClassName(const std::exception& e) {
    int status = 0;
    // The demangled name comes from malloc, hence the free below, which accepts null. When
    // demangling fails the raw type name is used.
    char* s = abi::__cxa_demangle(typeid(e).name(), nullptr, nullptr, &status);
    std::string r = (status == 0 && s) ? s : typeid(e).name();
    std::free(s);
    return r;
}

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

// The separator the path already uses ("\" for data names, "/" for native paths).
char SeparatorOf(const std::string& path) {
    // Answers "/" when forward slashes are the sole kind in the path: "a/b" gives "/", while
    // "a\\b/c" and a bare "a" give "\\".
    return path.find('/') != std::string::npos && path.find('\\') == std::string::npos ? '/' : '\\';
}

std::string JoinPath(const std::string& folder, const std::string& name) {
    if (folder.empty()) return name;
    if (IsSeparator(folder.back())) return folder + name;
    return folder + SeparatorOf(folder) + name;
}

std::string ParentFolder(const std::string& path) {
    // A bare file name has no parent and gives an empty string, which callers take as "no folder
    // to create".
    const size_t p = path.find_last_of("/\\");
    return p == std::string::npos ? std::string() : path.substr(0, p);
}

// A group name stays inside the folder it is saved in.
bool IsSafeRelativeName(const std::string& name) {
    // Refuses names that start at a root or with a drive letter, and further down names with an
    // empty or ".." part. "cars/red" passes; "/cars", "c:cars", "cars//red" and "../cars" do not.
    if (name.empty() || IsSeparator(name.front())) return false;
    if (name.size() >= 2 && name[1] == ':') return false;
    size_t start = 0;
    // With <=, a name that ends in a separator gets one more pass: for "a/" start reaches 2, the
    // size, and the empty last part is refused.
    while (start <= name.size()) {
        size_t end = name.find_first_of("/\\", start);
        if (end == std::string::npos) end = name.size();
        const std::string part = name.substr(start, end - start);
        if (part.empty() || part == "..") return false;
        start = end + 1;
    }
    return true;
}

bool ReadsBack(const std::string& s, long double& v) {
    // The whole text must be consumed, not just a numeric beginning. The value is read in extended
    // precision because the reader does the same; callers then narrow it and compare.
    const auto r = std::from_chars(s.data(), s.data() + s.size(), v, std::chars_format::general);
    return r.ec == std::errc() && r.ptr == s.data() + s.size();
}

// The reader takes a float token only with a "." or an exponent; "3" would come back an integer.
std::string WithPoint(std::string s) {
    // "3" becomes "3.0"; "0.5" and "1e+20" stay as they are.
    if (s.find_first_of(".eE") == std::string::npos) s += ".0";
    return s;
}

template <class T> std::string ToChars(T x, std::chars_format fmt, int precision) {
    // A negative precision asks for the shortest text that reads back. The buffer is sized for the
    // longest request, 1100 decimals in scientific form, which with sign, first digit, point and
    // exponent stays under 1200 characters.
    char buf[1200];
    auto r = precision < 0 ? std::to_chars(buf, buf + sizeof buf, x) : std::to_chars(buf, buf + sizeof buf, x, fmt, precision);
    return WithPoint(std::string(buf, r.ptr));
}

// A component of a compound value: the language has no literal for infinities and NaN, and
// an empty place would break the whole value, so those are written 0.
std::string Component(float x) {
    std::string s = SingleToQDLText(x);
    return s.empty() ? "0.0" : s;
}

std::string VectorText(const float v[3]) {
    return "VECTOR[" + Component(v[0]) + ", " + Component(v[1]) + ", " + Component(v[2]) + "]";
}
std::string RGBText(const float v[3]) {
    return "RGB[" + Component(v[0]) + ", " + Component(v[1]) + ", " + Component(v[2]) + "]";
}
std::string RGBAText(const float v[4]) {
    return "RGBA[" + Component(v[0]) + ", " + Component(v[1]) + ", " + Component(v[2]) + ", " +
           Component(v[3]) + "]";
}
std::string VertexText(const uint32_t w[8]) {
    std::string r = "VERTEX[";
    for (int i = 0; i < 8; ++i) r += (i ? ", " : "") + FormatHexDollar(w[i]);
    return r + "]";
}
// Rows of four, the layout of MatrixToQDLBlock, with floats that read back equal.
TBlockPtr MatrixBlock(const float m[16]) {
    auto rows = TBlockPtr(XalNew<TColBlock>());
    for (int r = 0; r < 4; ++r) {
        std::string row = "[";
        for (int c = 0; c < 4; ++c) row += (c ? "," : "") + Component(m[r * 4 + c]);
        rows->Add(row + (r < 3 ? "]," : "]"));
    }
    // The rows go to the right of the head, and the closing bracket joins the last one, so the
    // block ends in "]]".
    auto block = Line("MATRIX_4x4[");
    block->AppendBlock(*rows);
    block->AppendToLastLine("]");
    return block;
}

// Compares bytes, not values, so a word such as 0x80000000, which is -0.0 as a float, counts as
// set. AllZeroFloats compares values and takes -0.0 for zero.
bool AllZero(const void* p, size_t n) {
    const auto* b = static_cast<const uint8_t*>(p);
    return std::all_of(b, b + n, [](uint8_t x) { return x == 0; });
}
bool AllZeroFloats(const float* f, int n) {
    return std::all_of(f, f + n, [](float x) { return x == 0.0f; });
}

// "Name = " with the value block joined to its right, added to `out`.
void AddAssignment(TColBlock& out, const std::string& name, TBlockPtr value) {
    // An absent value drops the whole assignment. The property writers rely on this: they leave a
    // value empty to omit the property.
    if (IsEmptyBlock(value.get())) return;
    if (value->GetCount() == 1) {
        out.Add(name + " = " + value->GetString(0));
        return;
    }
    auto line = Line(name + " = ");
    line->AppendBlock(*value);
    out.AddStrings(*line);
}
// The same for a one-line value (the usual case), without a block.
void AddAssignment(TColBlock& out, const std::string& name, const std::string& value) {
    if (!value.empty()) out.Add(name + " = " + value);
}

// Keeps the objects whose blocks, and the containers whose items, are being written, so that
// unnamed objects or containers that hold themselves are refused instead of written for ever.
// A list's own object block writes its items as well: the two kinds are told apart.
// Nesting deeper than this is refused too: every level copies the lines below it.
constexpr size_t kMaxNesting = 200;

// Lives for the duration of one block or container body. The entry is pushed last in the
// constructor, so when a check throws nothing was pushed, and the destructor, which then does not
// run, has nothing to pop.
class TWritingGuard {
public:
    TWritingGuard(std::vector<std::pair<TSuperXalObject*, bool>>& stack, TSuperXalObject* o, bool items)
        : FStack(stack) {
        // Looks for the pair, not the object alone: a list whose own object block is open may
        // still open its items once.
        if (std::find(stack.begin(), stack.end(), std::make_pair(o, items)) != stack.end())
            throw EQDLSaveError("l'objet de type [" + o->ClassName() +
                                "] se contient lui-meme par des objets sans nom : il ne peut pas etre ecrit en texte");
        // Object blocks and container bodies count together: with 200 open, the next one is
        // refused. An unnamed object holding a list of unnamed objects uses two entries per level.
        if (stack.size() >= kMaxNesting)
            throw EQDLSaveError("plus de " + std::to_string(kMaxNesting) + " objets sans nom imbriques");
        stack.emplace_back(o, items);
    }
    ~TWritingGuard() { FStack.pop_back(); }

private:
    std::vector<std::pair<TSuperXalObject*, bool>>& FStack;
};

}  // namespace

// ---- names ----
bool IsQDLNameText(std::string_view name) {
    // The character goes through unsigned char because isalpha and isalnum are undefined for
    // negative values. A slash is accepted after the first character, so "cars/red" is a name
    // while "/red" and "3cars" are not.
    auto first = [](unsigned char c) { return std::isalpha(c) || c == '_' || c == '.' || c == '<'; };
    auto next = [](unsigned char c) { return std::isalnum(c) || c == '_' || c == '.' || c == '/' || c == '<' || c == '>'; };
    if (name.empty() || !first(static_cast<unsigned char>(name[0]))) return false;
    for (char c : name.substr(1))
        if (!next(static_cast<unsigned char>(c))) return false;
    // A whole name that is a word of the language would be read as that word.
    static const char* const kAnyCase[] = {"or", "and", "not", "div", "HEADER", "end", "DATE", "AUTEURS",
                                           "COMMENTAIRE", "VERSION", "NAMESPACE", "PUBLIC", "PRIVATE", "object",
                                           "CONST", "prototype", "TRUE", "FALSE", "STRINGLIST", "template", "map",
                                           "GroupPrototype", "inherited", "nil"};
    // These words count in this exact spelling: "VECTOR" is refused as a name but "Vector" is
    // accepted. The words above are refused in any case, so "Nil" and "END" fail too.
    static const char* const kExact[] = {"VECTOR", "VERTEX", "RGB", "RGBA", "D3DRGB", "D3DRGBA", "INTEGERLIST",
                                         "SINGLELIST", "MATRIX_3x3", "MATRIX_4x4", "BYTEPACKET", "TRIPLEINT",
                                         "GROUPE_SEMANTIQUE"};
    for (const char* k : kAnyCase)
        if (SameTextCI(name, k)) return false;
    for (const char* k : kExact)
        if (name == k) return false;
    return true;
}

namespace {
// A name the reader would not read back as written fails the save instead of spoiling the file.
const std::string& CheckedName(const std::string& name) {
    if (!IsQDLNameText(name)) throw EQDLSaveError("le nom [" + name + "] ne peut pas etre relu en QDL");
    return name;
}
}  // namespace

// ---- number and string texts ----
std::string FloatToQDLText(double x) {
    // Infinities and NaN give an empty text. AddAssignment then omits the property, while
    // Component and WriteListItem put 0.0 in its place.
    if (!std::isfinite(x)) return {};
    long double back = 0;
    // Tries the shortest text first, so 0.1 is written "0.1" and not with all its digits. Later
    // attempts run when reading it back through long double misses x.
    std::string s = ToChars(x, std::chars_format::general, -1);
    if (ReadsBack(s, back) && double(back) == x) return s;
    // The reader goes through extended precision: the rare shortest text that rounds twice
    // the wrong way gets all its digits.
    s = ToChars(x, std::chars_format::scientific, 17);
    if (ReadsBack(s, back) && double(back) == x) return s;
    // No double has more than 767 significant decimal digits, so this text is the exact value and
    // reading it cannot round.
    return ToChars(x, std::chars_format::scientific, 1100);
}

std::string SingleToQDLText(float x) {
    if (!std::isfinite(x)) return {};
    long double back = 0;
    const std::string s = ToChars(x, std::chars_format::general, -1);
    // Repeats the reader's narrowing, long double to double to float, before trusting the short
    // text. Otherwise the value is written as a double, which holds any float exactly.
    if (ReadsBack(s, back) && float(double(back)) == x) return s;
    return FloatToQDLText(double(x));
}

std::string StringListItemToQDLText(const std::string& s) {
    // A text with a line feed is left to QuoteStr. Others are wrapped in double quotes with inner
    // ones doubled: a"b becomes "a""b".
    if (s.find('\n') != std::string::npos) return QuoteStr(s);
    return "\"" + ReplaceAll(s, "\"", "\"\"") + "\"";
}

// ---- the singleton ----
void TQDLDatabase_Save::RegisterVarGlobal() {
    // The last saver registered wins; an earlier one loses its place but is not freed here.
    gSaver = this;
}

void TQDLDatabase_Save::ReleaseResources() {
    // Another saver may have registered since, and its place must survive the release of this one.
    if (gSaver == this) gSaver = nullptr;
    XalFreeAndNil(FOwnDump);
    TSuperXalObjectSingleton::ReleaseResources();
}

TQDLDatabase_Save* TQDLDatabase_Save::Global() { return gSaver; }

// Creates what is missing, so calling it again keeps the existing objects. The new pointers are
// not kept here: the globals are the way to reach them.
void CreateQDLTextSaveSingletons() {
    if (!TQDLDatabase_SaveQDLBinTxtHelper::Global()) XalNew<TQDLDatabase_SaveQDLBinTxtHelper>();
    if (!gSaver) XalNew<TQDLDatabase_Save>();
}

void TQDLDatabase_Save::SetSavedObjectManagerFactory(TSavedObjectManagerFactory factory) { gManagerFactory = factory; }

// Prefers the global helper. Without one, a private helper is made at first use and kept until
// ReleaseResources frees it.
TQDLDatabase_SaveQDLBinTxtHelper* TQDLDatabase_Save::DumpHelper() {
    if (TQDLDatabase_SaveQDLBinTxtHelper* g = TQDLDatabase_SaveQDLBinTxtHelper::Global()) return g;
    if (!FOwnDump) FOwnDump = XalNew<TQDLDatabase_SaveQDLBinTxtHelper>();
    return FOwnDump;
}

// ---- saving ----
bool TQDLDatabase_Save::SaveObjects(const std::string& fileName, TNewList* objects, TNewList* written) {
    // Picks one of three outputs: a packed file, text, or a generated image. Standard exceptions
    // end here as a reported error and false. `written` is passed on by the text branch alone; the
    // two image branches leave it untouched.
    FLastError.clear();
    try {
        // Packing is tested first and takes precedence over the text setting.
        if (FForms && FForms->IsPacking()) {
            FForms->WritePackedFile(fileName, FForms->BuildGeneratedImage(fileName, objects));
            return true;
        }
        // Without the FForms helper text is the form that can be written. The text is complete
        // before the file is opened, so an object that cannot be written leaves the earlier file
        // as it was.
        if (!FForms || FForms->TextFilesRequired()) {
            std::string text;
            ObjectsToText(objects, written, text);
            // A file written by hand keeps its comments when the program saves it again.
            std::string previous;
            // The earlier content has to be read before WriteTextFile replaces it. If it cannot be
            // read, the new text is saved without the merge.
            if (platform::FileExists(fileName) && platform::ReadWholeFile(fileName, previous))
                text = QDLTextWithKeptComments(previous, text);
            if (WriteTextFile(fileName, text)) return true;
            ReportSaveError(fileName, nullptr);
            return false;
        }
        // The image goes to a path derived from the asked one, and an error must name the path
        // really written.
        const std::string path = GeneratedBinaryPath(fileName);
        if (WriteImageFile(path, FForms->BuildGeneratedImage(fileName, objects))) return true;
        ReportSaveError(path, nullptr);
        return false;
    } catch (const std::exception& e) {
        ReportSaveError(fileName, &e);
        return false;
    }
}

bool TQDLDatabase_Save::SaveObject(const std::string& fileName, TSuperXalObject* o, TNewList* written) {
    auto list = std::unique_ptr<TNewList, TFreeBlock>(XalNew<TNewList>());
    list->Add(o);
    return SaveObjects(fileName, list.get(), written);
}

bool TQDLDatabase_Save::SaveObjectArray(const std::string& fileName, TSuperXalObject* const* array, int highest) {
    auto list = std::unique_ptr<TNewList, TFreeBlock>(XalNew<TNewList>());
    // `highest` is the last index, not a count: 2 saves three objects and -1 saves an empty list.
    for (int i = 0; i <= highest; ++i) list->Add(array[i]);
    return SaveObjects(fileName, list.get(), nullptr);
}

bool TQDLDatabase_Save::SaveNamespace(const std::string& fileName, const std::string& ns, TNewList* written) {
    TQDLDatabase* db = TQDLDatabase::Global();
    // The list from the database is released here, like the empty list that stands in when there
    // is no database.
    auto list = std::unique_ptr<TNewList, TFreeBlock>(db ? db->ListNamespace(ns, true) : XalNew<TNewList>());
    return SaveObjects(fileName, list.get(), written);
}

bool TQDLDatabase_Save::SaveNamespaceByFile(const std::string& folder, const std::string& ns, TNewList* written,
                                            const std::string& extension, const TQDLSaveGroupRoutine& group) {
    TQDLDatabase* db = TQDLDatabase::Global();
    // Ends without a dialog: nothing can be grouped without a database and a grouping routine.
    if (!db || !group) return false;

    struct TGroup {
        std::string Name;
        std::vector<std::pair<std::string, TSuperXalObject*>> Objects;
    };
    std::vector<TGroup> groups;
    std::vector<TDatabaseElement*> entries;
    db->GetContent()->CollectEntries(entries);
    // The slash belongs to the search text, so that the namespace "Car" does not take in
    // "Cargo/x".
    const std::string needle = ns + "/";
    for (TDatabaseElement* e : entries) {
        if (e->Dropped || !e->Object || PosText(needle, e->Nom) == 0) continue;
        const std::string g = group(e->Object, e->Nom);
        // Group names become file names, so "Cars" and "cars" share one group. The spelling met
        // first names the file.
        auto it = std::find_if(groups.begin(), groups.end(), [&](const TGroup& x) { return SameTextCI(x.Name, g); });
        if (it == groups.end()) it = groups.insert(groups.end(), TGroup{g, {}});
        auto& objs = it->Objects;
        // An object registered under several names is written once, under the first name met in
        // this group.
        if (std::none_of(objs.begin(), objs.end(), [&](const auto& p) { return p.second == e->Object; }))
            objs.emplace_back(e->Nom, e->Object);
    }

    bool ok = true;
    std::vector<std::string> files;
    // A group whose name would leave the folder is reported and removed, and the others are still
    // saved. Removing it here, before its file name is added, keeps files[i] in step with
    // groups[i] for the save loop.
    for (auto it = groups.begin(); it != groups.end();) {
        if (!IsSafeRelativeName(it->Name)) {
            ReportSaveError(JoinPath(folder, it->Name + "." + extension),
                            nullptr);
            ok = false;
            it = groups.erase(it);
            continue;
        }
        files.push_back(it->Name + "." + extension);
        ++it;
    }

    // Backups concern separate files in the folder, so they are skipped when the output is packed.
    const bool packed = FForms && (FForms->IsDataPackMode() || FForms->IsPacking());
    if (!packed) {
        std::string messages;
        // A failed backup leaves the choice to the user. Any answer but yes returns before a new
        // file is written; the current files are still in place, since the last rotation step
        // copies them.
        if (!RotateBackups(folder, files, messages)) {
            const auto answer = platform::ShowDialog(platform::TDialogIcon::Warning, platform::TDialogButtons::YesNo,
                                                     platform::kProgramTitle,
                                                     messages + "Voulez vous tout de meme continuer?");
            if (answer != platform::TDialogAnswer::Yes) return false;
        }
    }

    for (size_t i = 0; i < groups.size(); ++i) {
        auto& objs = groups[i].Objects;
        // Descending by name, so "b" comes before "a". The order in the file then follows the
        // names and not the order in which the entries were collected.
        std::sort(objs.begin(), objs.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
        auto list = std::unique_ptr<TNewList, TFreeBlock>(XalNew<TNewList>());
        for (const auto& p : objs) list->Add(p.second);
        // One file that fails makes the result false but does not stop the others.
        if (!SaveObjects(JoinPath(folder, files[i]), list.get(), written)) ok = false;
    }
    return ok;
}

bool TQDLDatabase_Save::WriteBinTxtDump(const std::string& fileName, TNewList* objects, const std::string& ns,
                                        TSuperXalObject* loadInstance) {
    TQDLDatabase_SaveQDLBinTxtHelper* dump = DumpHelper();
    // Ends the dump on every way out, exceptions included. It is declared before Begin, so End
    // also runs if Begin itself throws.
    struct TEnd {
        TQDLDatabase_SaveQDLBinTxtHelper* D;
        ~TEnd() { D->End(); }
    } end{dump};
    dump->Begin(loadInstance, ns);
    return SaveObjects(fileName, objects, nullptr);
}

// Builds the complete text in memory and lets exceptions pass to the caller. SaveObjects reports
// them; SaveToStream does not catch them.
void TQDLDatabase_Save::ObjectsToText(TNewList* objects, TNewList* written, std::string& text) {
    text.clear();
    std::vector<TSuperXalObject*> work;
    if (objects)
        for (int i = 0; i < objects->GetCount(); ++i) work.push_back(objects->GetItem(i));

    // The factory is optional and may answer null; the plain collector, which names no shared
    // objects, then takes its place.
    IIQDLSavedObjectManager* manager = gManagerFactory ? gManagerFactory(written) : nullptr;
    if (!manager) {
        auto* c = XalNew<TQDLWrittenObjectCollector>();
        c->Written = written;
        manager = c;
    }
    // The current manager is put aside, so a save started within another one gives the outer
    // manager back when it ends.
    IIQDLSavedObjectManager* previous = FManager;
    FManager = manager;
    // Restores the previous manager before freeing this one, so FManager does not point to a freed
    // object. The manager is held by its interface and has to be freed through the object behind
    // it.
    struct TRelease {
        TQDLDatabase_Save* S;
        IIQDLSavedObjectManager* M;
        IIQDLSavedObjectManager* Previous;
        ~TRelease() {
            S->FManager = Previous;
            XalFree(M->GetXalObject());
        }
    } release{this, manager, previous};

    // Runs before the first block, because a name decides whether an object is written as a
    // reference or in full. It receives the work vector by reference, so a manager can also change
    // which objects are written.
    manager->NameSharedObjects(work);
    // The blocks first, then the text in one allocation: growing a text of megabytes step by
    // step costs more than writing it.
    std::vector<TBlockPtr> blocks;
    size_t size = 0;
    for (TSuperXalObject* o : work) {
        // Null entries are skipped, and so are objects that answer no block.
        if (!o) continue;
        TBlockPtr block = Take(o->SaveToQDL(GetQDLName(o)));
        if (!block) continue;
        // The 2 stands for the CR LF added to each line below: "end" counts for 5.
        for (int k = 0; k < block->GetCount(); ++k) size += block->GetString(k).size() + 2;
        blocks.push_back(std::move(block));
    }
    text.reserve(size);
    for (const TBlockPtr& block : blocks)
        for (int k = 0; k < block->GetCount(); ++k) {
            text += block->GetString(k);
            text += kCRLF;
        }
}

// Produces the text form whatever FForms says. The caller owns the stream, which is wound back so
// that reading starts at the first byte.
TXalMemoryStream* TQDLDatabase_Save::SaveToStream(TNewList* objects, TNewList* written) {
    std::string text;
    ObjectsToText(objects, written, text);
    auto* s = new TXalMemoryStream();
    s->Write(text.data(), text.size());
    s->Seek(0, TSeekOrigin::Beginning);
    return s;
}

bool TQDLDatabase_Save::WriteTextFile(const std::string& fileName, const std::string& text) {
    // Missing folders are created first; the image writer depends on this for its zzGen folder.
    const std::string folder = ParentFolder(fileName);
    if (!folder.empty() && !platform::CreateFolders(folder)) return false;
    // A read-only file would refuse the write, so the mark is removed and is not put back
    // afterwards.
    if (platform::FileExists(fileName) && platform::IsReadOnly(fileName)) platform::SetReadOnly(fileName, false);
    return platform::WriteWholeFile(fileName, text);
}

bool TQDLDatabase_Save::WriteImageFile(const std::string& path, const std::string& image) { return WriteTextFile(path, image); }

std::string TQDLDatabase_Save::GeneratedBinaryPath(const std::string& fileName) {
    // Adds a zzGen folder level and swaps the last extension: "data\\cars.qdl" gives
    // "data\\zzGen\\cars.qdlBin". The separator is the last one found in the name, or a backslash
    // for a bare name, so "cars.qdl" gives "zzGen\\cars.qdlBin".
    const size_t sep = fileName.find_last_of("/\\");
    const std::string folder = sep == std::string::npos ? std::string() : fileName.substr(0, sep + 1);
    std::string base = sep == std::string::npos ? fileName : fileName.substr(sep + 1);
    const size_t dot = base.find_last_of('.');
    if (dot != std::string::npos) base.erase(dot);
    const char s = sep == std::string::npos ? '\\' : fileName[sep];
    return folder + "zzGen" + s + base + ".qdlBin";
}

// Keeps the message as the last error and shows it in a dialog. The cause is deduced from the
// file's state after the failure: absent, read-only, or writable, where the user is told to look
// at the disk space.
std::string TQDLDatabase_Save::ReportSaveError(const std::string& fileName, const std::exception* e) {
    std::string m = "Impossible de sauvegarder le fichier [" + fileName + "]." + kCRLF;
    if (e) m += "Une exception de type : [" + ExceptionClassName(*e) + "] avec le message : [" + e->what() + "]" + kCRLF;
    if (!platform::FileExists(fileName)) m += "Cause : Inconnue.";
    else if (platform::IsReadOnly(fileName)) m += "Cause : Le fichier existe et est en lecture seule.";
    else m += "Cause : Le fichier existe en lecture ecriture. Verifiez si vous avez assez de place.";
    FLastError = m;
    platform::ShowDialog(platform::TDialogIcon::Error, platform::TDialogButtons::Ok, platform::kProgramTitle, m);
    return m;
}

// ---- backups ----
bool TQDLDatabase_Save::DeleteFiles(const std::string& folder, const std::vector<std::string>& files) {
    // A missing file counts as deleted, so a backup folder that was never filled is no error.
    // After a failure the remaining files are still tried.
    bool ok = true;
    for (const std::string& f : files) {
        const std::string path = JoinPath(folder, f);
        if (!platform::FileExists(path)) continue;
        if (platform::IsReadOnly(path)) platform::SetReadOnly(path, false);
        if (!platform::DeleteFileAt(path)) ok = false;
    }
    return ok;
}

bool TQDLDatabase_Save::MoveFiles(const std::string& from, const std::string& to, const std::vector<std::string>& files,
                                  bool keepSource) {
    // Moves by writing a copy and then deleting the source. The order matters: a file that could
    // not be read or written is skipped before the delete, so its source stays.
    bool ok = true;
    for (const std::string& f : files) {
        const std::string src = JoinPath(from, f);
        if (!platform::FileExists(src)) continue;
        const std::string dst = JoinPath(to, f);
        std::string bytes;
        // A file name may hold subfolders, as in "cars/red.qdl", so the folder to create is that
        // of the file and not just `to`.
        const std::string parent = ParentFolder(dst);
        if (!platform::ReadWholeFile(src, bytes) || (!parent.empty() && !platform::CreateFolders(parent))) {
            ok = false;
            continue;
        }
        if (platform::FileExists(dst) && platform::IsReadOnly(dst)) platform::SetReadOnly(dst, false);
        if (!platform::WriteWholeFile(dst, bytes)) {
            ok = false;
            continue;
        }
        if (keepSource) continue;
        if (platform::IsReadOnly(src)) platform::SetReadOnly(src, false);
        if (!platform::DeleteFileAt(src)) ok = false;
    }
    return ok;
}

bool TQDLDatabase_Save::RotateBackups(const std::string& folder, const std::vector<std::string>& files,
                                      std::string& messages) {
    // Shifts the backup generations by one, BAK being the newest and BAK5 the oldest, and handles
    // just the files listed. Returns false if a step failed, with a line for it in `messages`.
    messages.clear();
    std::string base = folder;
    if (base.empty() || !IsSeparator(base.back())) base += SeparatorOf(base);
    const std::string bare = base.substr(0, base.size() - 1);
    const std::string bak = std::string("NOCVS") + base.back() + "BAK";
    // For the folder "data" the base is "data\\", so step("") is "data\\NOCVS\\BAK" and step("2")
    // is "data\\NOCVS\\BAK2".
    auto step = [&](const std::string& n) { return base + bak + n; };
    bool ok = true;
    // Records the failure and goes on: the later steps still run.
    auto fail = [&](const std::string& m) {
        messages += m + kCRLF;
        ok = false;
    };
    const std::string moving = "Une erreur s'est produit pendant le deplacement des fichiers de ";
    // Starts at the oldest generation so that each folder is emptied before the next newer one
    // moves in. In the other order one copy would be carried through all the folders and overwrite
    // the older ones.
    if (!DeleteFiles(step("5"), files))
        fail("Une erreur s'est produit pendant la suppression des fichiers de " + bare + "\\NOCVS\\BAK5");
    if (!MoveFiles(step("4"), step("5"), files))
        fail(moving + bare + "\\NOCVS\\BAK4 vers " + bare + "\\NOCVS\\BAK5");
    if (!MoveFiles(step("3"), step("4"), files)) fail(moving + base + "NOCVS\\BAK3 vers " + base + "NOCVS\\BAK4");
    if (!MoveFiles(step("2"), step("3"), files)) fail(moving + base + "NOCVS\\BAK2 vers " + base + "NOCVS\\BAK3");
    if (!MoveFiles(step(""), step("2"), files)) fail(moving + base + "NOCVS\\BAK  vers " + base + "NOCVS\\BAK2");
    // The current files are copied, not moved: should the save then fail, they are still there.
    if (!MoveFiles(bare, step(""), files, true)) fail(moving + base + " vers " + base + "NOCVS\\BAK");
    return ok;
}

// ---- block writers ----
std::string TQDLDatabase_Save::NameForHead(const std::string& name) {
    // Outside an active dump the name is left alone. Within one, the namespace and the separator
    // after it are cut: with the namespace "Cars", "Cars/Red" becomes "Red". The comparison
    // ignores case, and a name no longer than the namespace is kept whole.
    TQDLDatabase_SaveQDLBinTxtHelper* dump = TQDLDatabase_SaveQDLBinTxtHelper::Global();
    if (!dump || !dump->IsActive()) return name;
    const std::string& ns = dump->Namespace();
    if (ns.empty() || name.size() <= ns.size() || !SameTextCI(std::string_view(name).substr(0, ns.size()), ns))
        return name;
    return name.substr(ns.size() + 1);
}

// Writes the head, the published properties, the extra ones and "end". CollectWritten and
// ObjectDone bracket the work, so the manager learns when an object starts and finishes. The
// caller owns the block.
TColBlock* TQDLDatabase_Save::WriteObjectBlock(TSuperXalObject* o, const std::string& name) {
    if (FManager) FManager->CollectWritten(o);
    // Entered as an object block, not as items; a list written here can therefore open its items
    // in turn.
    TWritingGuard guard(FWriting, o, false);
    // Gives "object Red: TCar" for a named object and "object : TCar" for an unnamed one. The name
    // is checked after the namespace was cut, since the shortened form is what the reader meets.
    auto block = Line(name.empty() ? "object : " + o->ClassName()
                                   : "object " + CheckedName(NameForHead(name)) + ": " + o->ClassName());
    TBlockPtr props = Take(WritePublishedProperties(o));
    block->AddIndentedLines(3, *props);
    if (const TXalTypeInfo* info = o->GetClassType()->FindTypeInfo()) {
        TBlockPtr extras = Take(WriteExtraProperties(o, info));
        block->AddIndentedLines(3, *extras);
    }
    block->Add("end");
    if (FManager) FManager->ObjectDone();
    return block.release();
}

// The empty name asks for an unnamed block, written in place.
TColBlock* TQDLDatabase_Save::ObjectToBlock(TSuperXalObject* o) { return o->SaveToQDL(std::string()); }

// Writes one assignment per property whose value differs from its default. An empty text means
// "leave it out", which the AddAssignment at the end of the loop carries out.
TColBlock* TQDLDatabase_Save::WritePublishedProperties(TSuperXalObject* o) {
    auto out = TBlockPtr(XalNew<TColBlock>());
    TQDLDatabase_SaveQDLBinTxtHelper* dump = TQDLDatabase_SaveQDLBinTxtHelper::Global();
    IIQDLReferenceRecords* records = dump ? dump->Records() : nullptr;
    for (const TXalPropInfo* p : o->GetClassType()->Properties()) {
        // A property the loader cannot set back (read-only: made by the object itself) is not
        // written: its load would refuse the whole text's assignment.
        if (p->Special || !p->CanWrite()) continue;
        std::string ref;
        // A recorded reference comes before both the stored test and the value, so it is written
        // even for a property that would be omitted otherwise.
        if (records && records->FindPropertyReference(o, p, ref)) {
            AddAssignment(*out, p->Name, ref);
            continue;
        }
        if (!p->IsStored(o)) continue;
        const TXalPropAccessor& a = *p->Accessor;
        // A property without a declared default is compared with 0. This default serves the
        // ordinal kinds; floats below are compared with 0 and strings with the empty text.
        const int64_t ordDefault = p->HasDefault ? p->OrdDefault : 0;
        std::string text;
        switch (p->Kind) {
            case TXalPropKind::Integer:
            case TXalPropKind::Char:
            case TXalPropKind::Set:
            case TXalPropKind::Int64: {
                const int64_t v = a.GetOrd(o);
                if (v != ordDefault) text = std::to_string(v);
                break;
            }
            case TXalPropKind::Boolean:
            case TXalPropKind::Enumeration: {
                const int64_t v = a.GetOrd(o);
                if (v == ordDefault) break;
                if (p->Kind == TXalPropKind::Boolean) text = v ? "True" : "False";
                else if (p->EnumInfo) text = p->EnumInfo->NameOf(v);
                // A value without a name, or an enumeration without a name table, falls back to
                // its number instead of being lost.
                if (text.empty()) text = std::to_string(v);
                break;
            }
            case TXalPropKind::Single: {
                const double v = a.GetFloat(o);
                // NaN also differs from 0, but its text comes back empty, so the property is
                // omitted.
                if (v != 0) text = SingleToQDLText(float(v));
                break;
            }
            case TXalPropKind::Double: {
                const double v = a.GetFloat(o);
                if (v != 0) text = FloatToQDLText(v);
                break;
            }
            case TXalPropKind::String: {
                const std::string v = a.GetStr(o);
                if (!v.empty()) text = QuoteStr(v);
                break;
            }
            case TXalPropKind::Object:
                // An object's value can span several lines and is added here as a block, so the
                // one-line assignment after the switch is skipped.
                AddAssignment(*out, p->Name, Take(WriteObjectProperty(o, p)));
                continue;
            case TXalPropKind::Variant: {
                // Written by its tag, so a string stays a string and a number a number.
                const TXalVariant v = a.GetVariant(o);
                switch (v.Tag()) {
                    case TXalVariant::TTag::Empty: break;
                    case TXalVariant::TTag::Int: text = std::to_string(v.AsInt()); break;
                    case TXalVariant::TTag::Float: text = FloatToQDLText(v.AsFloat()); break;
                    case TXalVariant::TTag::Bool: text = v.AsBool() ? "True" : "False"; break;
                    case TXalVariant::TTag::String: text = QuoteStr(v.AsString()); break;
                    case TXalVariant::TTag::Object:
                        // The block is added here and `text` stays empty, so the common assignment
                        // below adds nothing more.
                        if (TSuperXalObject* obj = v.AsObject()) AddAssignment(*out, p->Name, Take(WriteValue(obj)));
                        break;
                }
                break;
            }
        }
        AddAssignment(*out, p->Name, text);
    }
    return out.release();
}

TColBlock* TQDLDatabase_Save::WriteObjectProperty(TSuperXalObject* o, const TXalPropInfo* p) {
    const TXalTypeInfo* info = o->GetClassType()->FindTypeInfo();
    // The link back to the owner is written as a marker, without reading it. Following it from an
    // unnamed owner would enter the block already being written, and the guard would refuse the
    // save.
    if (info && info->IsFatherProperty(p)) return TColBlock::FromLines({"@fatherLink@"});
    TSuperXalObject* v = p->Accessor->GetObj(o);
    return v ? WriteValue(v) : nullptr;
}

TColBlock* TQDLDatabase_Save::WriteValue(TSuperXalObject* v) { return WriteValueAs(v, false); }

// Tries three forms in order: a container literal, the object's name, then a full unnamed block.
// As containers come first, a plain list is written with its content even if it has a name. Null
// means there is nothing to write; `emptyLiteral` asks for a literal for empty containers.
TColBlock* TQDLDatabase_Save::WriteValueAs(TSuperXalObject* v, bool emptyLiteral) {
    bool isContainer = false;
    TColBlock* c = WriteContainer(v, isContainer, emptyLiteral);
    if (isContainer) return c;
    const std::string name = GetQDLName(v);
    if (!name.empty()) return TColBlock::FromLines({CheckedName(name)});
    if (v->ReservedFunc30()) return nullptr;
    return ObjectToBlock(v);
}

// Callers deal with empty lists first, so there is at least one item.
TColBlock* TQDLDatabase_Save::NumberListBlock(const char* head, const std::vector<std::string>& items) {
    auto rows = TBlockPtr(XalNew<TColBlock>());
    std::string row;
    for (size_t i = 0; i < items.size(); ++i) {
        row += items[i];
        if (i + 1 < items.size()) row += ",";
        // Closes a row after ten items or at the end: twelve items give a row of ten that ends in
        // a comma and a row of two.
        if (i % 10 == 9 || i + 1 == items.size()) {
            rows->Add(row);
            row.clear();
        }
    }
    auto block = Line(head);
    block->AppendBlock(*rows);
    block->AppendToLastLine("]");
    return block.release();
}

TColBlock* TQDLDatabase_Save::StringListBlock(const TNewStringList* list, bool emptyLiteral) {
    // A missing list is treated as an empty one.
    if (!list || list->GetCount() == 0) return emptyLiteral ? TColBlock::FromLines({"STRINGLIST[]"}) : nullptr;
    auto rows = TBlockPtr(XalNew<TColBlock>());
    const int n = list->GetCount();
    for (int i = 0; i < n; ++i) rows->Add(StringListItemToQDLText(list->GetString(i)) + (i + 1 < n ? "," : ""));
    auto block = Line("STRINGLIST[");
    block->AppendBlock(*rows);
    block->AppendToLastLine("]");
    return block.release();
}

TColBlock* TQDLDatabase_Save::WriteContainer(TSuperXalObject* v, bool& isContainer, bool emptyLiteral) {
    // The flag tells two null results apart: true with null is an empty container to leave out,
    // false with null means that `v` is no container and the caller must write it another way.
    isContainer = true;
    // The classes below are compared exactly, so a descendant of TNewList falls through and is
    // written by name or as an object block, with its properties. The formation lists are tested
    // by cast, which takes in their descendants.
    const TXalClassRef cls = v->GetClassType();
    if (auto* fl = dynamic_cast<TFormationListBase*>(v)) {
        if (fl->IsEmpty() && !emptyLiteral) return nullptr;
        return WriteFormationList(fl);
    }
    if (cls == TIntegerList::StaticClass()) {
        auto* l = static_cast<TIntegerList*>(v);
        if (l->GetCount() == 0) return emptyLiteral ? TColBlock::FromLines({"INTEGERLIST[]"}) : nullptr;
        std::vector<std::string> items;
        for (int i = 0; i < l->GetCount(); ++i) items.push_back(std::to_string(l->GetItem(i)));
        return NumberListBlock("INTEGERLIST[", items);
    }
    if (cls == TSingleList::StaticClass()) {
        auto* l = static_cast<TSingleList*>(v);
        if (l->GetCount() == 0) return emptyLiteral ? TColBlock::FromLines({"SINGLELIST[]"}) : nullptr;
        std::vector<std::string> items;
        for (int i = 0; i < l->GetCount(); ++i) items.push_back(Component(l->GetItem(i)));
        return NumberListBlock("SINGLELIST[", items);
    }
    if (cls == TNewList::StaticClass()) {
        auto* l = static_cast<TNewList*>(v);
        if (l->GetCount() == 0) return emptyLiteral ? TColBlock::FromLines({"[]"}) : nullptr;
        return WriteList(l);
    }
    if (cls == TNewStringList::StaticClass()) return StringListBlock(static_cast<TNewStringList*>(v), emptyLiteral);
    if (cls == TXalDico::StaticClass()) {
        auto* d = static_cast<TXalDico*>(v);
        if (d->GetCount() == 0) return emptyLiteral ? TColBlock::FromLines({"MAP[]"}) : nullptr;
        return WriteDictionary(d);
    }
    isContainer = false;
    return nullptr;
}

namespace {
// Items stacked one a line or block, "," after every one but the last, joined right of `head`.
TColBlock* JoinItems(const char* head, std::vector<TBlockPtr>& items) {
    auto body = TBlockPtr(XalNew<TColBlock>());
    for (size_t i = 0; i < items.size(); ++i) {
        // The comma goes on the last line of the item, since a nested object or matrix takes
        // several lines. The items are changed in place.
        if (i + 1 < items.size()) items[i]->AppendToLastLine(",");
        body->AddStrings(*items[i]);
    }
    auto block = Line(head);
    block->AppendBlock(*body);
    block->AppendToLastLine("]");
    return block.release();
}
}  // namespace

TColBlock* TQDLDatabase_Save::WriteList(TSuperNewList_TSuperXalObject* list) {
    // Entered as items. A list that reaches itself again through its own items is refused here
    // instead of recursing without end.
    TWritingGuard guard(FWriting, list, true);
    TQDLDatabase_SaveQDLBinTxtHelper* dump = TQDLDatabase_SaveQDLBinTxtHelper::Global();
    IIQDLReferenceRecords* records = dump ? dump->Records() : nullptr;
    std::vector<TBlockPtr> items;
    for (int i = 0; i < list->GetCount(); ++i) {
        TSuperXalObject* item = list->GetItem(i);
        std::string ref;
        TBlockPtr b;
        // A null item is written as NIL, a recorded reference comes next, and the item's own text
        // last.
        if (!item) b = Line("NIL");
        else if (records && records->FindListReference(list, i, ref)) b = Line(ref);
        else b = Take(WriteListItem(item));
        // Every item keeps its place, so the list reads back with the same count.
        if (IsEmptyBlock(b.get())) b = Line("NIL");
        items.push_back(std::move(b));
    }
    return JoinItems("[", items);
}

TColBlock* TQDLDatabase_Save::WriteFormationList(TFormationListBase* list) {
    TWritingGuard guard(FWriting, list, true);
    std::vector<TBlockPtr> items;
    // The class name goes first, as an item of its own, because the literal has the same brackets
    // as a plain list. An empty formation list therefore still holds one item.
    auto className = std::unique_ptr<TXALBString, TFreeBlock>(TXALBString::CreateValue(list->ClassName()));
    items.push_back(Line(className->GetAsQDLText()));
    // This list is made for the call and released here.
    std::unique_ptr<TNewList, TFreeBlock> members(list->ToNewList());
    for (int i = 0; i < members->GetCount(); ++i) {
        TBlockPtr b = Take(WriteListItem(members->GetItem(i)));
        if (IsEmptyBlock(b.get())) b = Line("NIL");
        items.push_back(std::move(b));
    }
    return JoinItems("[", items);
}

// Writes one item of a list or dictionary. In contrast to WriteValue, a place must be filled here,
// so null becomes NIL and an empty container becomes its empty literal.
TColBlock* TQDLDatabase_Save::WriteListItem(TSuperXalObject* v) {
    if (!v) return TColBlock::FromLines({"NIL"});
    // The name is tested before the type: a named object is a reference here, even when it is a
    // container.
    const std::string name = GetQDLName(v);
    if (!name.empty()) return TColBlock::FromLines({CheckedName(name)});
    // Typed values, in-memory ones included, are written as their literal: written as objects
    // they would come back as objects of the value classes instead of values.
    if (auto* ref = dynamic_cast<TXALBSuperXalObject*>(v); ref && !ref->HasDynamicReference())
        return ref->FValue ? WriteListItem(ref->FValue) : TColBlock::FromLines({"NIL"});
    if (auto* typed = dynamic_cast<TXALBBase*>(v)) {
        // A value with a dynamic reference skips the number forms and is written with its own text
        // below, which may have several lines.
        if (!typed->HasDynamicReference()) {
            // Floats in the form that reads back equal; the typed values' own texts keep six decimals.
            if (auto* f = dynamic_cast<TXALBExtended*>(typed)) {
                const std::string s = FloatToQDLText(double(f->FValue));
                return TColBlock::FromLines({s.empty() ? "0.0" : s});
            } else if (auto* vec = dynamic_cast<TXALBVector*>(typed)) {
                const float xyz[3] = {vec->FValue.x, vec->FValue.y, vec->FValue.z};
                return TColBlock::FromLines({VectorText(xyz)});
            } else if (auto* rgba = dynamic_cast<TXALBRGBA*>(typed)) {
                return TColBlock::FromLines({RGBAText(rgba->FValue)});
            } else if (auto* rgb = dynamic_cast<TXALBRGB*>(typed)) {
                return TColBlock::FromLines({RGBText(rgb->FValue)});
            } else if (auto* m = dynamic_cast<TXALBMatrix4x4*>(typed)) {
                float f16[16];
                // Copies the matrix as sixteen floats in memory order, the order in which
                // MatrixBlock fills its rows.
                std::memcpy(f16, &m->FValue, sizeof f16);
                return MatrixBlock(f16).release();
            }
        }
        return LinesOf(typed->GetAsQDLText()).release();
    }
    return WriteValueAs(v, true);
}

TColBlock* TQDLDatabase_Save::WriteDictionary(TXalDico* dico) {
    TWritingGuard guard(FWriting, dico, true);
    TQDLDatabase_SaveQDLBinTxtHelper* dump = TQDLDatabase_SaveQDLBinTxtHelper::Global();
    IIQDLReferenceRecords* records = dump ? dump->Records() : nullptr;
    std::vector<std::pair<std::string, TSuperXalObject*>> entries;
    // The entries are copied first, so writing the values, which can recurse deeply, does not
    // happen inside the dictionary's own walk.
    dico->ForEachNode([&](TStDictNode* n) {
        entries.emplace_back(n->Name, static_cast<TSuperXalObject*>(n->Data));
        return true;
    });
    std::vector<TBlockPtr> items;
    for (const auto& [key, value] : entries) {
        std::string ref;
        if (records && records->FindDicoReference(dico, key, ref)) {
            items.push_back(Line("( " + QuoteStr(key) + ", " + ref + ")"));
            continue;
        }
        // The value starts on the line under its key. The closing parenthesis joins the value's
        // last line, and the whole is then set to the right of "( ".
        auto inner = Line(QuoteStr(key) + ",");
        TBlockPtr v = Take(WriteListItem(value));
        if (IsEmptyBlock(v.get())) v = Line("NIL");
        inner->AddStrings(*v);
        inner->AppendToLastLine(")");
        auto entry = Line("( ");
        entry->AppendBlock(*inner);
        items.push_back(std::move(entry));
    }
    return JoinItems("MAP[", items);
}

TColBlock* TQDLDatabase_Save::WriteExtraProperties(TSuperXalObject* o, const TXalTypeInfo* info) {
    auto out = TBlockPtr(XalNew<TColBlock>());
    TQDLDatabase_SaveQDLBinTxtHelper* dump = TQDLDatabase_SaveQDLBinTxtHelper::Global();
    IIQDLReferenceRecords* records = dump ? dump->Records() : nullptr;
    // Handles the properties described by the type info rather than the published ones. Each kind
    // reads into a buffer of its own shape and leaves `value` null when all is zero, which omits
    // the assignment.
    for (const TXalExtraPropInfo* xp : info->Props()) {
        std::string ref;
        if (records && records->FindExtraPropertyReference(o, xp, ref)) {
            AddAssignment(*out, xp->Name, ref);
            continue;
        }
        TBlockPtr value;
        switch (xp->Kind) {
            case TXalExtraKind::Vector: {
                float v[3];
                XalReadExtraProp(o, xp, v);
                if (!AllZeroFloats(v, 3)) value = Line(VectorText(v));
                break;
            }
            case TXalExtraKind::ObjectList:
                // Goes straight to WriteList, without the empty test of WriteContainer: an empty
                // list is written here, and just a missing one is left out.
                if (auto* l = dynamic_cast<TSuperNewList_TSuperXalObject*>(GetObjectExtraProp(o, xp)))
                    value = Take(WriteList(l));
                break;
            case TXalExtraKind::Matrix: {
                float m[16];
                XalReadExtraProp(o, xp, m);
                if (!AllZeroFloats(m, 16)) value = MatrixBlock(m);
                break;
            }
            case TXalExtraKind::BytePacket: {
                // The getter makes a new packet: ours to release.
                auto packet = std::unique_ptr<TSuperXalObject, TFreeBlock>(GetObjectExtraProp(o, xp));
                auto* bytes = dynamic_cast<TXALBBytePacket*>(packet.get());
                // With the filter switched on, a block made from the packet's checksum replaces
                // its bytes; a missing packet then counts as 0. Without the filter a missing
                // packet is left out.
                if (FFilter && FFilter->Switch) value = Take(TQDLSaveFilter::MakeFilterBlock(bytes ? bytes->GetCRC() : 0));
                else if (bytes) value = Take(BytePacketToQDLBlock(bytes->Bytes(), bytes->Size()));
                break;
            }
            case TXalExtraKind::ClassRef:
                if (TXalClassRef cls = GetClassRefProp(o, xp)) value = Line(cls->ClassName());
                break;
            case TXalExtraKind::BytePacketCount:
                break;
            case TXalExtraKind::TripleInt: {
                int32_t v[3];
                XalReadExtraProp(o, xp, v);
                if (!AllZero(v, sizeof v)) value = Line(TripleIntToQDLText(v));
                break;
            }
            case TXalExtraKind::StringList:
                value = Take(StringListBlock(dynamic_cast<TNewStringList*>(GetObjectExtraProp(o, xp)), false));
                break;
            case TXalExtraKind::RGB: {
                // Has room for four floats, but three are tested and written.
                float v[4];
                XalReadExtraProp(o, xp, v);
                if (!AllZeroFloats(v, 3)) value = Line(RGBText(v));
                break;
            }
            case TXalExtraKind::RGBA: {
                float v[4];
                XalReadExtraProp(o, xp, v);
                if (!AllZeroFloats(v, 4)) value = Line(RGBAText(v));
                break;
            }
            case TXalExtraKind::D3DColorNoAlpha: {
                uint32_t w = 0;
                XalReadExtraProp(o, xp, &w);
                // The top byte is masked out of the test: 0xFF000000 counts as unset here, whereas
                // the D3DColor kind below writes it.
                if (w & 0xFFFFFFu) value = Line(D3DColorToQDLText(w));
                break;
            }
            case TXalExtraKind::D3DColor: {
                uint32_t w = 0;
                XalReadExtraProp(o, xp, &w);
                if (w) value = Line(D3DColorToQDLText(w));
                break;
            }
            case TXalExtraKind::Vertex: {
                uint32_t w[8];
                XalReadExtraProp(o, xp, w);
                if (!AllZero(w, sizeof w)) value = Line(VertexText(w));
                break;
            }
        }
        AddAssignment(*out, xp->Name, std::move(value));
    }
    return out.release();
}

bool TQDLDatabase_Save::SaveObjectWithAnySaver(const std::string& fileName, TSuperXalObject* o) {
    // Without a registered saver a temporary one does the work. It is freed on both ways out, and
    // an exception goes on to the caller after the free.
    if (TQDLDatabase_Save* saver = Global()) return saver->SaveObject(fileName, o);
    auto* saver = XalNew<TQDLDatabase_Save>();
    try {
        const bool saved = saver->SaveObject(fileName, o);
        XalFree(saver);
        return saved;
    } catch (...) {
        XalFree(saver);
        throw;
    }
}
