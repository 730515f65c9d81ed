/*
 * Records the date, size and precise time of the files something was built from, and later tells
 * whether they have changed. A status comes from the disk or from the data file sources, depending
 * on how the name is written. The record is kept as text properties, which DependencyListText
 * writes and ReadDependencyList loads back through the QDL loader. Record turns those texts into
 * numbers again, and DependencyRecordUpToDate compares them with the current status.
 */
#include "qdl/db/DependencyFile.h"

#include <cstdio>

#include "foundation/services/FileUtils.h"
#include "foundation/services/XalLogger.h"
#include "platform/FileSystem.h"
#include "qdl/db/QDLDatabase.h"
#include "qdl/db/QDLLoadInstance.h"
#include "qdl/files/DataFatComponent.h"
#include "qdl/files/NewMultiDat.h"

XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TDependencyFile)
void TDependencyFile::BindProperties(TPropertyBinder<TDependencyFile>& b) {
    // These names must match the ones DependencyListText writes; renaming one on a single side
    // makes saved lists unreadable or incomplete.
    b.prop("FullFileName", &TDependencyFile::FullFileName);
    b.prop("FileAgeIntegerString", &TDependencyFile::FileAgeIntegerString);
    b.prop("FileAgeString", &TDependencyFile::FileAgeString);
    b.prop("FileStamp", &TDependencyFile::FileStamp);
}
XAL_IMPLEMENT_CLASS(TAssertQDLLoadedListNoDoublon)

namespace {
TAssertQDLLoadedListNoDoublon* gNoDoublon = nullptr;

// A quote inside the text is doubled: it's becomes 'it''s'.
std::string QuoteQDL(const std::string& s) {
    std::string r = "'";
    for (char c : s) {
        r += c;
        if (c == '\'') r += '\'';
    }
    return r + "'";
}
}  // namespace

int32_t DependencyFileAge(const std::string& fullFileName) {
    if (fullFileName.empty()) return -1;
    // A data name (relative) is found through the file sources; a disk path may mix the disk
    // root with a "\" data name.
    const std::string path = platform::ToSlashes(fullFileName);
    // A leading slash or a colon in second place marks a disk path, such as C:/a/b.qdl. Anything
    // else, such as a/b.qdl, is asked of the file sources under its original spelling.
    if (path.front() != '/' && !(path.size() > 1 && path[1] == ':')) return TNewMultiDat::Global()->FileAge(fullFileName);
    return GetFileDate(platform::ResolvePath(path));
}

TDataFileStatus DependencyFileStatus(const std::string& fullFileName) {
    if (fullFileName.empty()) return {};
    const std::string path = platform::ToSlashes(fullFileName);
    if (path.front() != '/' && !(path.size() > 1 && path[1] == ':')) return TNewMultiDat::Global()->FileStatus(fullFileName);
    const platform::TFileStatus s = platform::GetFileStatus(platform::ResolvePath(path));
    TDataFileStatus r;
    if (!s.Exists || s.IsFolder) return r;
    // The DOS format counts seconds in steps of two, so two quick saves can share an age. The size
    // and the nanosecond time are kept as well to tell them apart.
    r.Age = int32_t(PackDosDateTime(platform::LocalTimeOf(s.ModifiedUnix)));
    r.Size = s.Size;
    r.Ns = s.ModifiedNs;
    return r;
}

std::string FormatDependencyStamp(const TDataFileStatus& s) {
    return s.IsFine() ? std::to_string(s.Size) + ":" + std::to_string(s.Ns) : std::string();
}

TDataFileStatus ParseDependencyStamp(const std::string& text) {
    TDataFileStatus s;
    const size_t colon = text.find(':');
    if (colon == std::string::npos) return s;
    try {
        size_t used = 0;
        const int64_t size = std::stoll(text.substr(0, colon), &used);
        // stoll stops at the first character it cannot use, so the count read must cover the whole
        // part: "12x:5" reads 2 characters where the colon is at 3 and is refused. The fields are
        // filled once both parts are good, never by half.
        if (used != colon) return s;
        const int64_t ns = std::stoll(text.substr(colon + 1), &used);
        if (used != text.size() - colon - 1 || size < 0) return s;
        s.Size = size;
        s.Ns = ns;
    } catch (const std::exception&) {
        return TDataFileStatus{};  // a damaged stamp tells nothing
    }
    return s;
}

std::string FormatDependencyAge(int32_t age) {
    const platform::TLocalDateTime t = UnpackDosDateTime(uint32_t(age));
    char b[40];
    std::snprintf(b, sizeof b, "%02d/%02d/%02d %02d:%02d:%02d:%03d", t.Day, t.Month, t.Year % 100, t.Hour, t.Minute,
                  t.Second, t.Millisecond);
    return b;
}

TDependencyFile::TDependencyFile(const std::string& fileName) : TDependencyFile(fileName, DependencyFileStatus(fileName)) {}

TDependencyFile::TDependencyFile(const std::string& fileName, const TDataFileStatus& status) : FullFileName(fileName) {
    FFileAge = status.Age;
    FileAgeString = FormatDependencyAge(FFileAge);
    FileAgeIntegerString = std::to_string(FFileAge);
    FileStamp = FormatDependencyStamp(status);
    // The age was just set as a number, so the text need not be parsed back. Age and stamp come
    // from one status and describe the same moment.
    FConverted = 1;
}

TDependencyRecord TDependencyFile::Record() {
    if (!FConverted) ConvertAge();
    TDependencyRecord r{FullFileName, FFileAge, ParseDependencyStamp(FileStamp)};
    // The stamp text holds just size and time, so the age is added from its own field.
    r.Stamp.Age = FFileAge;
    return r;
}

std::vector<TDependencyRecord> DependencyRecords(const std::vector<TDependencyFile*>& files) {
    std::vector<TDependencyRecord> r;
    r.reserve(files.size());
    for (TDependencyFile* f : files) r.push_back(f->Record());
    return r;
}

void TDependencyFile::ConvertAge() {
    // Set before parsing, so a damaged text is tried once and then stays at -1.
    FConverted = 1;
    try {
        FFileAge = int32_t(std::stol(FileAgeIntegerString));
    } catch (const std::exception&) {
        FFileAge = -1;  // a damaged list makes the file stale, as a missing one does
    }
}

void TDependencyFile::XalLoaded() {
    TSuperXalObject::XalLoaded();
    if (FullFileName.empty()) SendDebugMessage("Erreur de Xalloaded du TDependencyFile : FullFileName = []");
    if (!FConverted) ConvertAge();
}

namespace {
// A text of a data pack cannot change under its pack, and another pack gets a cache folder of
// its own: its date needs no two-second doubt.
bool IsPackedDataName(const std::string& fullFileName) {
    const std::string path = platform::ToSlashes(fullFileName);
    // Disk paths are never packed; only a relative name can come from a data pack.
    if (path.empty() || path.front() == '/' || (path.size() > 1 && path[1] == ':')) return false;
    TSuperDataFatComponent* source = nullptr;
    return TNewMultiDat::Global()->FindSourceOf(fullFileName, source) && source && source->IsDataPack();
}
}  // namespace

bool DependencyRecordUpToDate(const TDependencyRecord& r, const std::string& context, int32_t listAge,
                              const TDataFileStatus* current) {
    const TDataFileStatus status = current ? *current : DependencyFileStatus(r.FullFileName);
    const int32_t now = status.Age;
    // Recorded in the two seconds of the list: the same age does not tell that the file was
    // left alone since, its size and precise time do.
    const bool racy = !r.FullFileName.empty() && listAge != -1 && r.Age == listAge &&
                      !r.Stamp.SameContentStamp(status) && !IsPackedDataName(r.FullFileName);
    // With record, file and list all at age 1000, equal ages prove nothing: the file is refused if
    // its content stamp differs, unless it sits in a data pack. With a list age of 1002 or -1 that
    // doubt does not arise, and the age and ShowsChangeFrom decide. An empty name passes, though
    // it is logged below.
    const bool ok = r.FullFileName.empty() || (now == r.Age && !racy && !r.Stamp.ShowsChangeFrom(status));
    if (r.Age == -1 || now == -1 || r.FullFileName.empty())
        SendDebugMessage(context + "Erreur de calcul du FichierAJour d'un TDependencyFile : FileAge =[" + std::to_string(r.Age) +
                         "] CurrentFileAge =[" + std::to_string(now) + "] FullFileName =[" + r.FullFileName + "]");
    if (!ok)
        SendDebugMessage("Dependency check failed : " + r.FullFileName + " (maintenant =" + std::to_string(now) +
                         ", avant =" + std::to_string(r.Age) + (racy ? ", date de la liste" : "") + ") " + context);
    return ok;
}

bool TDependencyFile::IsUpToDate(const std::string& context, int32_t listAge) {
    return DependencyRecordUpToDate(Record(), context, listAge);
}

std::string DependencyListText(const std::vector<TDependencyFile*>& files) {
    std::string text;
    for (const TDependencyFile* f : files) {
        text += "object : TDependencyFile\n";
        text += "  FullFileName = " + QuoteQDL(f->FullFileName) + "\n";
        text += "  FileAgeIntegerString = " + QuoteQDL(f->FileAgeIntegerString) + "\n";
        text += "  FileAgeString = " + QuoteQDL(f->FileAgeString) + "\n";
        // A file without a stamp gets no line; read back, its stamp is empty and parses to a
        // default status.
        if (!f->FileStamp.empty()) text += "  FileStamp = " + QuoteQDL(f->FileStamp) + "\n";
        text += "end\n";
    }
    return text;
}

bool ReadDependencyList(const std::string& path, std::vector<TDependencyFile*>& files) {
    std::string text;
    if (!platform::ReadWholeFile(platform::ResolvePath(path), text)) return false;
    auto* instance = XalNew<TQDLLoadInstance>(path);
    const bool ok = LoadQDLText(text, instance);
    // References are resolved before the notifications go out, so notified objects already have
    // them filled in.
    if (ok) {
        instance->ResolveReferences();
        instance->SendLoadNotifications();
    }
    // Every top-level object is a file of the list; anything else in it is dropped.
    for (TSuperXalObject* o : instance->TakeObjectList()) {
        // The caller's vector is added to, not cleared, and the caller then owns the files in it.
        // After a failed load every object is freed and the vector stays as it was.
        if (auto* f = dynamic_cast<TDependencyFile*>(o); f && ok) files.push_back(f);
        else XalFree(o);
    }
    XalFree(instance);
    return ok;
}

void TAssertQDLLoadedListNoDoublon::RegisterVarGlobal() { gNoDoublon = this; }
void TAssertQDLLoadedListNoDoublon::ReleaseResources() {
    // A newer instance may have registered since; releasing an older one must not unregister it.
    if (gNoDoublon == this) gNoDoublon = nullptr;
    TSuperXalObjectSingleton::ReleaseResources();
}
TAssertQDLLoadedListNoDoublon* TAssertQDLLoadedListNoDoublon::Global() { return gNoDoublon; }
