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
    b.prop("FullFileName", &TDependencyFile::FullFileName);
    b.prop("FileAgeIntegerString", &TDependencyFile::FileAgeIntegerString);
    b.prop("FileAgeString", &TDependencyFile::FileAgeString);
}
XAL_IMPLEMENT_CLASS(TAssertQDLLoadedListNoDoublon)

namespace {
TAssertQDLLoadedListNoDoublon* gNoDoublon = nullptr;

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
    if (path.front() != '/' && !(path.size() > 1 && path[1] == ':')) return TNewMultiDat::Global()->FileAge(fullFileName);
    return GetFileDate(platform::ResolvePath(path));
}

std::string FormatDependencyAge(int32_t age) {
    const platform::TLocalDateTime t = UnpackDosDateTime(uint32_t(age));
    char b[40];
    std::snprintf(b, sizeof b, "%02d/%02d/%02d %02d:%02d:%02d:%03d", t.Day, t.Month, t.Year % 100, t.Hour, t.Minute,
                  t.Second, t.Millisecond);
    return b;
}

TDependencyFile::TDependencyFile(const std::string& fileName) : FullFileName(fileName) {
    FFileAge = DependencyFileAge(fileName);
    FileAgeString = FormatDependencyAge(FFileAge);
    FileAgeIntegerString = std::to_string(FFileAge);
    FConverted = 1;
}

void TDependencyFile::ConvertAge() {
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
    if (path.empty() || path.front() == '/' || (path.size() > 1 && path[1] == ':')) return false;
    TSuperDataFatComponent* source = nullptr;
    return TNewMultiDat::Global()->FindSourceOf(fullFileName, source) && source && source->IsDataPack();
}
}  // namespace

bool TDependencyFile::IsUpToDate(const std::string& context, int32_t listAge) {
    if (!FConverted) ConvertAge();
    const int32_t now = DependencyFileAge(FullFileName);
    const bool racy =
        !FullFileName.empty() && listAge != -1 && FFileAge == listAge && !IsPackedDataName(FullFileName);
    const bool ok = FullFileName.empty() || (now == FFileAge && !racy);
    if (FFileAge == -1 || now == -1 || FullFileName.empty())
        SendDebugMessage(context + "Erreur de calcul du FichierAJour d'un TDependencyFile : FileAge =[" + std::to_string(FFileAge) +
                         "] CurrentFileAge =[" + std::to_string(now) + "] FullFileName =[" + FullFileName + "]");
    if (!ok)
        SendDebugMessage("Dependency check failed : " + FullFileName + " (maintenant =" + std::to_string(now) +
                         ", avant =" + std::to_string(FFileAge) + (racy ? ", date de la liste" : "") + ") " + context);
    return ok;
}

std::string DependencyListText(const std::vector<TDependencyFile*>& files) {
    std::string text;
    for (const TDependencyFile* f : files) {
        text += "object : TDependencyFile\n";
        text += "  FullFileName = " + QuoteQDL(f->FullFileName) + "\n";
        text += "  FileAgeIntegerString = " + QuoteQDL(f->FileAgeIntegerString) + "\n";
        text += "  FileAgeString = " + QuoteQDL(f->FileAgeString) + "\n";
        text += "end\n";
    }
    return text;
}

bool ReadDependencyList(const std::string& path, std::vector<TDependencyFile*>& files) {
    std::string text;
    if (!platform::ReadWholeFile(platform::ResolvePath(path), text)) return false;
    auto* instance = XalNew<TQDLLoadInstance>(path);
    const bool ok = LoadQDLText(text, instance);
    if (ok) {
        instance->ResolveReferences();
        instance->SendLoadNotifications();
    }
    // Every top-level object is a file of the list; anything else in it is dropped.
    for (TSuperXalObject* o : instance->TakeObjectList()) {
        if (auto* f = dynamic_cast<TDependencyFile*>(o); f && ok) files.push_back(f);
        else XalFree(o);
    }
    XalFree(instance);
    return ok;
}

void TAssertQDLLoadedListNoDoublon::RegisterVarGlobal() { gNoDoublon = this; }
void TAssertQDLLoadedListNoDoublon::ReleaseResources() {
    if (gNoDoublon == this) gNoDoublon = nullptr;
    TSuperXalObjectSingleton::ReleaseResources();
}
TAssertQDLLoadedListNoDoublon* TAssertQDLLoadedListNoDoublon::Global() { return gNoDoublon; }
