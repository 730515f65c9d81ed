/*
 * Finds, for a bitmap path, the holder that tells where its picture lies: in a texture of its own
 * or in a rectangle of a shared container. CreateTextureGrouperHandler loads the group files, and
 * RegisterTexture adds a holder for a single texture; both fill a map keyed by the normalised
 * path, which FindTextureSmall reads. A holder without a small texture builds one on first
 * request. The handler owns the holders, and a reload retires them instead of freeing them.
 * Manager, handler and defaults are reached through the render core context.
 */
#include "render/core/textures/TextureGrouper.h"

#include <algorithm>

#include "foundation/math/D3DVector.h"
#include "foundation/services/XalLigneCommande.h"
#include "foundation/services/XalLogger.h"
#include "foundation/text/NewStringList.h"
#include "qdl/db/QDLDatabase.h"
#include "qdl/db/QDLDatabase_Load.h"
#include "qdl/db/QDLBinHelper.h"
#include "qdl/files/DirectoryManager.h"
#include "render/core/RenderCoreContext.h"
#include "render/core/textures/TextureManagor.h"

XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TTextureSmallContainer)
void TTextureSmallContainer::BindProperties(TPropertyBinder<TTextureSmallContainer>& b) {
    b.prop("BitmapFile", &TTextureSmallContainer::BitmapFile);
    b.prop("Width", &TTextureSmallContainer::Width);
    b.prop("Height", &TTextureSmallContainer::Height);
}
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TTextureSmall)
void TTextureSmall::BindProperties(TPropertyBinder<TTextureSmall>& b) {
    b.prop("BitmapFile", &TTextureSmall::BitmapFile);
    b.prop("Container", &TTextureSmall::Container);
    b.prop("minU", &TTextureSmall::minU);
    b.prop("minV", &TTextureSmall::minV);
    b.prop("maxU", &TTextureSmall::maxU);
    b.prop("maxV", &TTextureSmall::maxV);
    b.prop("OriginalTGAWidth", &TTextureSmall::OriginalTGAWidth);
    b.prop("OriginalTGAHeight", &TTextureSmall::OriginalTGAHeight);
    b.prop("WidthPixel", &TTextureSmall::WidthPixel);
    b.prop("HeightPixel", &TTextureSmall::HeightPixel);
    b.prop("WidthPixelOptim", &TTextureSmall::WidthPixelOptim);
    b.prop("HeightPixelOptim", &TTextureSmall::HeightPixelOptim);
    b.prop("XPixelOptimMin", &TTextureSmall::XPixelOptimMin);
    b.prop("XPixelOptimMax", &TTextureSmall::XPixelOptimMax);
    b.prop("YPixelOptimMin", &TTextureSmall::YPixelOptimMin);
    b.prop("YPixelOptimMax", &TTextureSmall::YPixelOptimMax);
    b.prop("RatioWidth", &TTextureSmall::RatioWidth);
    b.prop("RatioHeight", &TTextureSmall::RatioHeight);
    b.prop("Hide", &TTextureSmall::Hide);
    b.prop("absX", &TTextureSmall::absX);
    b.prop("absY", &TTextureSmall::absY);
}
XAL_IMPLEMENT_CLASS(TQDLTextureSmallList)
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TTextureSmallComposedPart)
void TTextureSmallComposedPart::BindProperties(TPropertyBinder<TTextureSmallComposedPart>& b) {
    b.prop("TextureSmall", &TTextureSmallComposedPart::TextureSmall);
    b.prop("PositionX", &TTextureSmallComposedPart::PositionX);
    b.prop("PositionY", &TTextureSmallComposedPart::PositionY);
}
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TTextureSmallComposed)
void TTextureSmallComposed::BindProperties(TPropertyBinder<TTextureSmallComposed>& b) {
    b.prop("Nom", &TTextureSmallComposed::Nom);
    b.prop("TexturePartCollection", &TTextureSmallComposed::TexturePartCollection)
        .owned()
        .items(TXalItemOwnership::Owns);
}
void TTextureSmallComposed::ReleaseResources() {
    XalReleaseOwnedProperties(this, StaticClass());
    TSuperXalObject::ReleaseResources();
}
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TGGroupDescription)
void TGGroupDescription::BindProperties(TPropertyBinder<TGGroupDescription>& b) {
    b.prop("GroupName", &TGGroupDescription::GroupName);
    b.prop("Width", &TGGroupDescription::Width);
    b.prop("Height", &TGGroupDescription::Height);
    b.prop("Fonte", &TGGroupDescription::Fonte);
    b.prop("MiniGroupList", &TGGroupDescription::MiniGroupList).owned();
    b.prop("Comportement", &TGGroupDescription::Comportement).enums(XalEnumInfo<TGDEnumComportement>());
    b.prop("FileList", &TGGroupDescription::FileList).owned();
    b.prop("FileMiniGroupIndexList", &TGGroupDescription::FileMiniGroupIndexList).owned();
    b.prop("UseContraste", &TGGroupDescription::UseContraste);
    b.prop("Contraste", &TGGroupDescription::Contraste);
    b.prop("UseReduction", &TGGroupDescription::UseReduction);
    b.prop("Reduction", &TGGroupDescription::Reduction);
    b.prop("Force254Max", &TGGroupDescription::Force254Max);
    b.prop("PourcentageReduction", &TGGroupDescription::PourcentageReduction);
}
void TGGroupDescription::ReleaseResources() {
    XalReleaseOwnedProperties(this, StaticClass());
    TSuperXalObject::ReleaseResources();
}
XAL_IMPLEMENT_CLASS(TTSEncaps)
XAL_IMPLEMENT_CLASS(TTSEncapsWithPath)
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TTexGrouperFilter)
void TTexGrouperFilter::BindProperties(TPropertyBinder<TTexGrouperFilter>& b) {
    b.prop("RegExSL", &TTexGrouperFilter::RegExSL).owned();
}
XAL_IMPLEMENT_CLASS(TTextureGrouperManager)
XAL_IMPLEMENT_CLASS(TCompTextureGrouperHandler)

TCompTextureGrouperHandler* TextureGrouperHandler() { return RenderCore().TextureGrouperHandler; }

// ---- holders ----

void TTSEncaps::ReleaseResources() {
    // FOwnsSmall is set where CreateUV or Resolve makes the small texture itself; one that came
    // from a group file is kept by the handler, so here its pointer is just dropped.
    if (FOwnsSmall) XalFreeAndNil(FSmall);
    FSmall = nullptr;
    TSuperXalObject::ReleaseResources();
}

TTSEncaps* TTSEncaps::CreateUV(float minU, float minV, float maxU, float maxV) {
    auto* h = XalNew<TTSEncaps>();
    auto* s = XalNew<TTextureSmall>();
    s->minU = minU;
    s->minV = minV;
    s->maxU = maxU;
    s->maxV = maxV;
    s->RatioWidth = s->RatioHeight = 0;
    h->FSmall = s;
    h->FOwnsSmall = true;
    return h;
}

void TTSEncaps::Resolve() {
    auto* s = XalNew<TTextureSmall>();
    s->WidthPixel = s->HeightPixel = s->WidthPixelOptim = s->HeightPixelOptim = 256;
    s->XPixelOptimMax = s->YPixelOptimMax = 255;
    FSmall = s;
    FOwnsSmall = true;
}

TTextureSmall* TTSEncaps::GetTextureSmall() {
    if (!FSmall) Resolve();
    return FSmall;
}

std::string TTSEncaps::GetBitmapFile(TTSEncaps* holder, const std::string& fallback) {
    if (!holder) return fallback;
    TTextureSmall* s = holder->GetTextureSmall();
    if (!s) return fallback;
    // A grouped picture is drawn from its container's bitmap, so that file name comes before its
    // own.
    return s->Container ? s->Container->BitmapFile : s->BitmapFile;
}

TTSEncapsWithPath::TTSEncapsWithPath(TDXSurfaceForTextureIm* texture) : FTexture(texture) {
    if (texture) texture->AddRef();
}

void TTSEncapsWithPath::ReleaseResources() {
    // The reference is given back last, when this holder no longer points to the texture: it may
    // be the final one, and what its release sets off must not find a stale pointer here.
    TDXSurfaceForTextureIm* t = FTexture;
    FTexture = nullptr;
    TTSEncaps::ReleaseResources();
    if (t) t->ReleaseRef();
}

void TTSEncapsWithPath::Resolve() {
    auto* s = XalNew<TTextureSmall>();
    FSmall = s;
    FOwnsSmall = true;
    if (!FTexture) return;
    s->BitmapFile = FTexture->BitmapFile();
    if (FTexture->IsRenderTarget()) {
        s->WidthPixel = s->WidthPixelOptim = s->XPixelOptimMax = float(FTexture->GetWidth());
        s->HeightPixel = s->HeightPixelOptim = s->YPixelOptimMax = float(FTexture->GetHeight());
        return;
    }
    TFacadeMipMapSystemTexture* f = FTexture->GetSystemTexture();
    const int32_t dw = f ? f->DocumentWidth : 0, dh = f ? f->DocumentHeight : 0;
    s->WidthPixel = s->WidthPixelOptim = float(dw);
    s->HeightPixel = s->HeightPixelOptim = float(dh);
    s->XPixelOptimMax = float(dw - 1);
    s->YPixelOptimMax = float(dh - 1);
    // The picture inside its padded texture.
    s->maxU = dw > 0 ? float(dw) / float(NextPowerOfTwo(dw)) : 1;
    // A height of 100 in a texture padded to 128 gives maxV = 100 / 128 = 0.78125; a height of 0
    // takes the full range instead.
    s->maxV = dh > 0 ? float(dh) / float(NextPowerOfTwo(dh)) : 1;
}

// ---- the filter ----

void TTexGrouperFilter::ReleaseResources() {
    XalReleaseOwnedProperties(this, StaticClass());
    TSuperXalObject::ReleaseResources();
}

void TTexGrouperFilter::XalLoaded() {
    TSuperXalObject::XalLoaded();
    // Emptied first so that a second load does not double the masks; masks added through AddMask
    // before this point are lost.
    FMasks.clear();
    if (RegExSL)
        for (int i = 0; i < RegExSL->GetCount(); ++i) AddMask(RegExSL->GetString(i));
}

// Mask and path are both put in capitals, so the match ignores case. Slashes are not converted,
// unlike in the handler's Key, so a mask has to use the separator of the paths it is tested with.
void TTexGrouperFilter::AddMask(const std::string& mask) {
    std::string m = mask;
    std::transform(m.begin(), m.end(), m.begin(), [](unsigned char c) { return char(std::toupper(c)); });
    FMasks.push_back(m);
}

namespace {
// Iterative wildcard match: no recursion, so no mask and path make it deep or slow.
bool WildMatch(const std::string& mask, const std::string& text) {
    // star is the place of the last '*' met in the mask, mark the text position up to which it has
    // swallowed. On a mismatch the star takes one more character and the rest of the mask is tried
    // again. With A*C and ABCC, B is swallowed and the first C matches, but text is left over, so
    // the star takes that C too and the second C ends the match.
    size_t m = 0, t = 0, star = std::string::npos, mark = 0;
    while (t < text.size()) {
        if (m < mask.size() && (mask[m] == '?' || mask[m] == text[t])) {
            ++m;
            ++t;
        } else if (m < mask.size() && mask[m] == '*') {
            star = m++;
            mark = t;
        } else if (star != std::string::npos) {
            m = star + 1;
            t = ++mark;
        } else {
            return false;
        }
    }
    while (m < mask.size() && mask[m] == '*') ++m;
    // Trailing stars may match nothing; other characters left in the mask mean the text ended too
    // early.
    return m == mask.size();
}
}  // namespace

bool TTexGrouperFilter::Matches(const std::string& path) const {
    std::string p = path;
    std::transform(p.begin(), p.end(), p.begin(), [](unsigned char c) { return char(std::toupper(c)); });
    for (const std::string& m : FMasks)
        if (WildMatch(m, p)) return true;
    return false;
}

// ---- the manager ----

TTextureGrouperManager::TTextureGrouperManager() {
    if (TXalLigneCommande* cl = XalLigneCommande()) {
        ChoiceNumber = cl->GetInt("-ChoixForKVO");
        std::string mode;
        cl->GetValue("-texgroupmode", mode);
        ModeB = mode == "b" || mode == "B";
    }
    Filter = XalNew<TTexGrouperFilter>();
    // The first manager made becomes the shared one; a later one does not displace it, and
    // ReleaseResources clears the pointer just when it is its own.
    if (RenderCore().TextureGrouperManager == nullptr) RenderCore().TextureGrouperManager = this;
    // Comes last because it needs ModeB and replaces the empty filter made above, which stays in
    // use when the file is absent or holds no filter.
    LoadModeBFilter();
}

void TTextureGrouperManager::ReleaseResources() {
    XalFreeAndNil(Filter);
    if (RenderCore().TextureGrouperManager == this) RenderCore().TextureGrouperManager = nullptr;
    TSuperXalObjectSingleton::ReleaseResources();
}

void TTextureGrouperManager::LoadModeBFilter() {
    if (!ModeB) return;
    TDirectoryManager* dm = DirectoryManager();
    if (!dm || !dm->FileExists(kModeBFilterFile)) {
        SendDebugMessage(std::string("TexGrouperFilter_ModeB : no ") + kModeBFilterFile + ", nothing filtered");
        return;
    }
    const TObjectVector loaded = TQDLDatabase_Load::Global()->LoadFileObjectsNow(kModeBFilterFile);
    TQDLDatabase* db = TQDLDatabase::Global();
    TTexGrouperFilter* filter = nullptr;
    for (TSuperXalObject* o : loaded) {
        // The database must stop tracking these objects: the first filter passes to the manager
        // and the others are freed here.
        if (db) db->ForgetObject(o);
        if (auto* f = dynamic_cast<TTexGrouperFilter*>(o); f && !filter) filter = f;
        else XalFree(o);
    }
    if (!filter) {
        SendDebugMessage(std::string("TexGrouperFilter_ModeB : ") + kModeBFilterFile + " holds no TTexGrouperFilter");
        return;
    }
    XalFree(Filter);
    Filter = filter;
}

TTextureGrouperManager* TTextureGrouperManager::Global() {
    // The result of XalNew is not needed: the constructor stores the manager in the context, where
    // the next line reads it.
    if (!RenderCore().TextureGrouperManager) XalNew<TTextureGrouperManager>();
    return RenderCore().TextureGrouperManager;
}

// ---- the handler ----

TCompTextureGrouperHandler::TCompTextureGrouperHandler() { RenderCore().TextureGrouperHandler = this; }

void TCompTextureGrouperHandler::ReleaseResources() {
    Clear();
    if (RenderCore().TextureGrouperHandler == this) RenderCore().TextureGrouperHandler = nullptr;
    TSuperXalObject::ReleaseResources();
}

std::string TCompTextureGrouperHandler::Key(const std::string& path) {
    std::string k = path;
    // Paths written with either slash and in upper or lower case meet under one key:
    // textures/wall.tga becomes TEXTURES\WALL.TGA. The cast matters because toupper is undefined
    // for negative char values.
    for (char& c : k) {
        if (c == '/') c = '\\';
        c = char(std::toupper(static_cast<unsigned char>(c)));
    }
    return k;
}

void TCompTextureGrouperHandler::Put(const std::string& path, TTSEncaps* holder, bool replace) {
    std::vector<TTSEncaps*>& slot = FSmall[Key(path)];
    // The slot owns its holders, in order of arrival, and the lookup takes the first. Replacing
    // frees those already there, so pointers to them held elsewhere end with this call.
    if (replace) {
        for (TTSEncaps* h : slot) XalFree(h);
        slot.clear();
    }
    slot.push_back(holder);
}

void TCompTextureGrouperHandler::RegisterEntry(TSuperXalObject* object) {
    if (auto* s = dynamic_cast<TTextureSmall*>(object)) Put(s->BitmapFile, XalNew<TTSEncaps>(s), false);
    // emplace keeps the first object of a name and ignores later ones. The map holds plain
    // pointers; LoadGroupFile puts the top-level objects in FLoaded, which frees them.
    if (auto* c = dynamic_cast<TTextureSmallComposed*>(object)) FComposed.emplace(Key(c->Nom), c);
}

TTextureSmallComposed* TCompTextureGrouperHandler::FindTextureSmallComposed(const std::string& name) const {
    auto it = FComposed.find(Key(name));
    return it == FComposed.end() ? nullptr : it->second;
}

void TCompTextureGrouperHandler::RegisterTexture(TDXSurfaceForTextureIm* texture) {
    // In mode B the texture's own holder pushes out a group entry of the same path. Otherwise it
    // is added behind, and a group entry that came earlier stays the one found.
    const bool modeB = RenderCore().TextureGrouperManager && RenderCore().TextureGrouperManager->ModeB;
    Put(texture->BitmapFile(), XalNew<TTSEncapsWithPath>(texture), modeB);
}

bool TCompTextureGrouperHandler::Contains(TDXSurfaceForTextureIm* texture) const {
    auto it = FSmall.find(Key(texture->BitmapFile()));
    if (it == FSmall.end()) return false;
    for (TTSEncaps* h : it->second)
        if (auto* p = dynamic_cast<TTSEncapsWithPath*>(h); p && p->Texture() == texture) return true;
    return false;
}

int TCompTextureGrouperHandler::CountTextureHolders(TDXSurfaceForTextureIm* texture) const {
    // Counts the references the handler has on the texture: one for the live map, one for each
    // retired holder.
    int n = Contains(texture) ? 1 : 0;
    for (TSuperXalObject* o : FRetired)
        if (auto* p = dynamic_cast<TTSEncapsWithPath*>(o); p && p->Texture() == texture) ++n;
    return n;
}

void TCompTextureGrouperHandler::Remove(TDXSurfaceForTextureIm* texture) {
    // Goes backwards, so that an erase does not shift entries still to be looked at. Each holder
    // freed gives back a reference, and the path is read from the texture after that, so the
    // caller must have a reference of its own.
    for (size_t i = FRetired.size(); i-- > 0;)
        if (auto* p = dynamic_cast<TTSEncapsWithPath*>(FRetired[i]); p && p->Texture() == texture) {
            FRetired.erase(FRetired.begin() + long(i));
            XalFree(p);
        }
    auto it = FSmall.find(Key(texture->BitmapFile()));
    if (it == FSmall.end()) return;
    std::vector<TTSEncaps*>& slot = it->second;
    for (size_t i = 0; i < slot.size(); ++i)
        if (auto* p = dynamic_cast<TTSEncapsWithPath*>(slot[i]); p && p->Texture() == texture) {
            XalFree(p);
            slot.erase(slot.begin() + long(i));
            break;
        }
    if (slot.empty()) FSmall.erase(it);
}

void TCompTextureGrouperHandler::Clear() {
    // The map is emptied before the holders are freed, so a texture release that comes back to the
    // handler finds nothing to remove. Holders go before FLoaded because they may point to small
    // textures there.
    auto all = std::move(FSmall);
    FSmall.clear();
    FComposed.clear();
    for (auto& [key, slot] : all)
        for (TTSEncaps* h : slot) XalFree(h);
    for (TSuperXalObject* o : FLoaded) XalFree(o);
    FLoaded.clear();
    for (TSuperXalObject* o : FRetired) XalFree(o);
    FRetired.clear();
}

void TCompTextureGrouperHandler::ClearForReload() {
    // Nothing is freed: objects already handed out stay usable until Clear, or until Remove for
    // the holders of a texture. Holders are put before the loaded objects, the same order in which
    // Clear frees them.
    for (auto& [key, slot] : FSmall)
        for (TTSEncaps* h : slot) FRetired.push_back(h);
    FSmall.clear();
    FComposed.clear();
    FRetired.insert(FRetired.end(), FLoaded.begin(), FLoaded.end());
    FLoaded.clear();
}

TTSEncaps* TCompTextureGrouperHandler::FindTextureSmall(const std::string& path) const {
    std::string p = path;
    if (!p.empty() && (p.front() == '\\' || p.front() == '/')) p.erase(0, 1);
    if (!Prefix.empty()) {
        // With the prefix P, the path a.tga is first sought as P;A.TGA, and a hit is returned
        // without passing the filter.
        auto it = FSmall.find(Key(Prefix + ";" + p));
        if (it != FSmall.end() && !it->second.empty()) return it->second.front();
    }
    auto it = FSmall.find(Key(p));
    if (it == FSmall.end() || it->second.empty()) return nullptr;
    TTSEncaps* hit = it->second.front();
    TTextureSmall* s = hit->GetTextureSmall();
    TTextureGrouperManager* m = RenderCore().TextureGrouperManager;
    // The filter is asked just for pictures inside a container; a refusal gives nil, as if the
    // path were not registered. A texture's own holder has no container and passes, and without a
    // manager nothing is refused.
    if (s && s->Container && m && !m->IsNotFiltered(p)) return nullptr;
    return hit;
}

void TCompTextureGrouperHandler::LoadGroupFile(const std::string& file) {
    // The top-level objects only: what they own goes with them.
    const TObjectVector loaded = TQDLDatabase_Load::Global()->LoadFileObjectsNow(file);
    TQDLDatabase* db = TQDLDatabase::Global();
    for (TSuperXalObject* o : loaded) {
        RegisterEntry(o);
        // The group files' names are of no use once loaded.
        if (db)
            if (const std::string name = db->GetObjectName(o); !name.empty()) db->RemoveName(name);
        // A list's small textures stay (the handler holds them); the list goes.
        if (auto* list = dynamic_cast<TQDLTextureSmallList*>(o)) {
            for (int i = 0; i < list->GetCount(); ++i)
                if (auto* s = dynamic_cast<TTextureSmall*>(static_cast<TSuperXalObject*>(list->GetItem(i)))) {
                    RegisterEntry(s);
                    // The handler takes over a small texture that the list owned and gave up, or
                    // one without a database name. With a database, a named one the list did not
                    // own is registered, but this step does not make the handler its owner.
                    if (list->ForgetOwnedItem(s) || !db || db->GetObjectName(s).empty()) FLoaded.push_back(s);
                }
            // Emptied before the list is freed, so the list cannot take along the small textures
            // now registered.
            list->Clear();
        }
        // Containers are kept although they get no entry of their own, because small textures
        // point to them.
        if (dynamic_cast<TTextureSmall*>(o) || dynamic_cast<TTextureSmallContainer*>(o) ||
            dynamic_cast<TTextureSmallComposed*>(o))
            FLoaded.push_back(o);
        else
            XalFree(o);
    }
}

void TCompTextureGrouperHandler::LoadGroups() {
    TTextureGrouperManager* m = TTextureGrouperManager::Global();
    // Data without texture groups (a map made without them) draw every texture apart.
    const std::string listFile = m->GroupFolder() + "InfoTextureGrouper\\Groups.qdl";
    TDirectoryManager* dm = DirectoryManager();
    if (!dm || !dm->FileExists(listFile)) {
        SendDebugMessage("Pas de groupes de textures : " + listFile);
        return;
    }
    const TObjectVector lists = TQDLDatabase_Load::Global()->LoadFileObjectsNow(listFile);
    std::vector<std::string> names;
    for (TSuperXalObject* o : lists) {
        if (auto* l = dynamic_cast<TNewStringList*>(o))
            for (int i = 0; i < l->GetCount(); ++i) names.push_back(l->GetString(i));
        if (TQDLDatabase* db = TQDLDatabase::Global())
            if (const std::string name = db->GetObjectName(o); !name.empty()) db->RemoveName(name);
        XalFree(o);
    }
    // The names were copied out as strings, so the list objects are already freed when the group
    // files load. A name Walls gives Walls.QDL, joined directly to GroupFolder, which must
    // therefore end with a separator.
    for (const std::string& n : names) LoadGroupFile(m->GroupFolder() + n + ".QDL");
}

// ---- start-up ----

void RegisterTextureSmallClasses() {
    RegisterClassArray({TTextureSmallContainer::StaticClass(), TTextureSmall::StaticClass(),
                        TQDLTextureSmallList::StaticClass(), TTextureSmallComposed::StaticClass(),
                        TTextureSmallComposedPart::StaticClass()});
    TRenderCoreContext& rc = RenderCore();
    if (!rc.DefaultTSEncaps) rc.DefaultTSEncaps = TTSEncaps::CreateUV(0, 0, 1, 1);
    if (!rc.DefaultTextureSmall) {
        auto* s = XalNew<TTextureSmall>();
        s->WidthPixel = s->HeightPixel = s->WidthPixelOptim = s->HeightPixelOptim = 256;
        s->XPixelOptimMax = s->YPixelOptimMax = 255;
        rc.DefaultTextureSmall = s;
    }
}

void ReleaseTextureSmallDefaults() {
    // The pointers go back to nil, so a later RegisterTextureSmallClasses makes the defaults anew.
    XalFreeAndNil(RenderCore().DefaultTSEncaps);
    XalFreeAndNil(RenderCore().DefaultTextureSmall);
}

TCompTextureGrouperHandler* CreateTextureGrouperHandler() {
    // An existing handler is returned as it is, without loading the groups again.
    if (TCompTextureGrouperHandler* h = TextureGrouperHandler()) return h;
    auto* h = XalNew<TCompTextureGrouperHandler>();
    h->LoadGroups();
    return h;
}
