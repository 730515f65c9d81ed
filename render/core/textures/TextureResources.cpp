/*
 * Finds the group bitmap a texture path belongs to and, when a developer flag is set, keeps a
 * saved list of the paths that belong to none. TextureGroupOf does the look-up and hands a miss to
 * the analysor's Report, which filters it, adds it to FList and rewrites the list file. The
 * analysor is a singleton whose pointer lives in the render core's context. The two handlers at
 * the end bring textures in through the texture dictionary, the pre-load one only after a file is
 * found.
 */
#include "render/core/textures/TextureResources.h"

#include <algorithm>

#include "foundation/services/CFFlags.h"
#include "foundation/services/FileUtils.h"
#include "foundation/text/NewStringList.h"
#include "platform/FileSystem.h"
#include "platform/UserStore.h"
#include "qdl/files/NewMultiDat.h"
#include "qdl/save/QDLDatabase_Save.h"
#include "render/core/RenderCoreContext.h"
#include "render/core/textures/TextureGrouper.h"
#include "render/core/textures/TextureManagor.h"
#include "render/core/textures/XalFileLoaderB16.h"

XAL_IMPLEMENT_CLASS(TNotTextureGroupedAnalysor)

namespace {
std::string Upper(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::toupper(c)); });
    return s;
}
// A string shorter than the prefix compares unequal, so it gives false and does not throw.
bool StartsWith(const std::string& s, const std::string& prefix) { return s.compare(0, prefix.size(), prefix) == 0; }
}  // namespace

void TNotTextureGroupedAnalysor::RegisterVarGlobal() { RenderCore().NotGroupedAnalysor = this; }

void TNotTextureGroupedAnalysor::ReleaseResources() {
    // The slot is cleared only while it still points here, so releasing a replaced instance leaves
    // its successor registered.
    if (RenderCore().NotGroupedAnalysor == this) RenderCore().NotGroupedAnalysor = nullptr;
    XalFreeAndNil(FList);
    inherited::ReleaseResources();
}

TNotTextureGroupedAnalysor* TNotTextureGroupedAnalysor::Global() {
    // The result of XalNew is not kept: RegisterVarGlobal puts the new instance in the slot that
    // the return reads.
    if (!RenderCore().NotGroupedAnalysor) XalNew<TNotTextureGroupedAnalysor>();
    return RenderCore().NotGroupedAnalysor;
}

std::string TNotTextureGroupedAnalysor::OutputFile() {
    return platform::UserDataFolder() + "Mode Generation/TextureNonGrouped.qdl";
}

void TNotTextureGroupedAnalysor::Report(const std::string& path) {
    const TCFFlags* flags = CFFlags();
    if (!flags || !flags->FDetectNotTexGroup) return;
    TTextureGrouperManager* m = TTextureGrouperManager::Global();
    if (m->ChoiceNumber == TTextureGrouperManager::kNoChoice) return;
    const size_t slash = path.find_last_of("\\/");
    // Either kind of slash ends the folder part, and upper case makes the tests below ignore case:
    // "Data\repeat_a.tga" gives "REPEAT_A.TGA", which is skipped.
    const std::string file = Upper(slash == std::string::npos ? path : path.substr(slash + 1));
    const std::string up = Upper(path);
    if (StartsWith(file, "REPEAT_") || RemoveFileExt(file) == "MATERIALINCOMPATIBLE") return;
    // TextureGroupOf has already removed one leading backslash, so a path that still starts with
    // one had two.
    if (StartsWith(up, "DATA\\IMTEXTURE\\NEWGT_RMTEXTURE\\") || StartsWith(up, Upper(m->GetChoiceFolderName())) ||
        StartsWith(up, "\\"))
        return;
    // The list is made at the first path that passes the filters; Save uses it unchecked and so
    // must not run earlier.
    if (!FList) {
        FList = XalNew<TNewStringList>();
        FList->SetSorted(true);
    }
    int at;
    // The path is stored as it was given, not in the upper case used for the filters.
    if (FList->Find(path, at)) return;
    FList->Add(path);
    Save();
}

void TNotTextureGroupedAnalysor::Save() const {
    std::string qdl = "object TextureNonGrouped : TNewStringList\n  ContentList = STRINGLIST[";
    for (int i = 0; i < FList->GetCount(); ++i)
        qdl += (i ? ",\n    " : "\n    ") + StringListItemToQDLText(FList->GetString(i));
    qdl += "]\nend\n";
    const std::string out = OutputFile();
    // The folder is the output path up to its last "/", and it must exist before the file is
    // written.
    platform::CreateFolders(out.substr(0, out.find_last_of('/')));
    platform::WriteWholeFile(out, qdl);
}

std::string TextureGroupOf(const std::string& path) {
    std::string p = path;
    if (!p.empty() && p.front() == '\\') p.erase(0, 1);
    TCompTextureGrouperHandler* h = TextureGrouperHandler();
    std::string group = TTSEncaps::GetBitmapFile(h ? h->FindTextureSmall(p) : nullptr, p);
    // A look-up that gives back the path itself, whatever its case, counts as "no group": the
    // result becomes empty and the path is reported.
    if (Upper(group) == Upper(p)) {
        group.clear();
        TNotTextureGroupedAnalysor::Global()->Report(p);
    }
    return group;
}

namespace {
void LoadTextureRessource(TXalRessource& r) {
    TDXSurfaceForTextureImDico* dico = TextureDico();
    if (!dico || r.GetPath().empty()) return;
    if (TDXSurfaceForTextureIm* t = dico->GetGroupedTextureNoReduce(r.GetPath())) t->EnsureLoaded();
}
void PreLoadTextureRessource(TXalRessource& r) {
    TNewMultiDat* files = TNewMultiDat::Global();
    TXalFileLoaderB16* kind = TXalFileLoaderB16::Global();
    // Either file is enough, since the texture can be read from its cache or generated from its
    // picture; with neither, the pre-load does nothing.
    if (files && (files->FileExists(kind->GetGeneratedFileName(r.GetPath())) ||
                  files->FileExists(kind->GetSourceFileName(r.GetPath()))))
        LoadTextureRessource(r);
}
}  // namespace

TRessourceHandlers TextureRessourceHandlers() {
    TRessourceHandlers h;
    h.Load = &LoadTextureRessource;
    h.PreLoad = &PreLoadTextureRessource;
    return h;
}
