/*
 * Hands out one shared container per mesh name, level and modifier, and keeps mesh memory near a
 * budget. A request tries the cached hits, then the dictionary key; failing both, it parses a
 * namer, registers a new container and gives it a box. The container fetches its asset when first
 * asked for it, and changes in its loading, references or display move its node between the
 * manager's lists. The manager's turn step then unloads from the heads of two of them. All three
 * classes meet through MeshCache(), and a container that goes must clear its dictionary entry and
 * the cached hits.
 */
#include "render/scene/meshcache/LodContainer.h"

#include "app/graphics/OptionGraphic_Config.h"
#include "app/graphics/OptionGraphic_Divers.h"
#include "app/graphics/OptionGraphic_General.h"
#include "foundation/containers/NewList.h"
#include "foundation/object/XalException.h"
#include "foundation/services/CFFlags.h"
#include "foundation/services/XalLogger.h"
#include "foundation/text/TextCase.h"
#include "platform/Dialog.h"
#include "render/scene/ase/ASEGenerate.h"
#include "render/scene/ase/ASEParse.h"
#include "render/scene/meshcache/MeshCacheContext.h"
#include "render/scene/meshcache/NamerXalXFile.h"
#include "render/scene/meshcache/NewXalXFile.h"
#include "render/scene/meshcache/XalXFileBoundingBox.h"

XAL_IMPLEMENT_CLASS(TNewXalXFile_LodContainer)
XAL_MARK_INTERNAL(TNewXalXFile_LodContainer)
XAL_IMPLEMENT_CLASS(TNewXalXFile_LodContainer_Dico)
XAL_MARK_INTERNAL(TNewXalXFile_LodContainer_Dico)
XAL_IMPLEMENT_CLASS(TNewXalXFile_LodContainer_Managor)
XAL_MARK_INTERNAL(TNewXalXFile_LodContainer_Managor)

// ---- the container ----

TNewXalXFile_LodContainer::TNewXalXFile_LodContainer(const TNamerXalXFile* namer) {
    // The clone belongs to the container, so the caller may free its own namer. PlaceNode comes
    // last because it reads the node and FUnloaded.
    FNamer = namer->CloneNamer();
    FKey = FNamer->GetContainerKey();
    FNode = TXalListNode::CreateFor(this);
    FUnloaded = true;
    PlaceNode();
}

// Built after construction so that a box that needs the mesh finds a whole container.
static TXalXFile_BoundingBox* BuildBoxInfo(TNewXalXFile_LodContainer* c);

void TNewXalXFile_LodContainer::ReleaseResources() {
    if (!FUnloaded) Unload();
    // Read directly, not through Global(), so that a container outliving the dictionary does not
    // create a new one. The key is removed only if it still leads here; the hits are bare pointers
    // and are dropped either way.
    if (TNewXalXFile_LodContainer_Dico* dico = MeshCache().ContainerDico) {
        if (dico->Find(FKey) == this) dico->Remove(FKey);
        dico->ForgetHits();
    }
    XalFreeAndNil(FNode);
    XalFreeAndNil(FNamer);
    XalFreeAndNil(FBoxInfo);
    inherited::ReleaseResources();
}

void TNewXalXFile_LodContainer::PlaceNode() {
    // The order of the tests matters: display beats the unloaded state, which beats the count.
    // Joining at the end leaves at each head the node that joined earliest.
    if (!FNode) return;
    TNewXalXFile_LodContainer_Managor* m = TNewXalXFile_LodContainer_Managor::Global();
    // A displayed mesh stays in the displayed list whatever its count: the budget never
    // unloads what is on screen.
    if (FDisplayCount > 0) m->DisplayedList->AddLast(FNode);
    else if (FUnloaded) m->UnloadedList->AddLast(FNode);
    else if (GetRefCount() < 2) m->UnreferencedList->AddLast(FNode);
    else m->ReferencedList->AddLast(FNode);
}

void TNewXalXFile_LodContainer::SetRefCount(int n) {
    const int old = GetRefCount();
    inherited::SetRefCount(n);
    // The dictionary holds one reference, so 2 means that somebody else has the container too. A
    // step from 2 to 3 leaves the node alone, and with it its place in the unloading order.
    if ((old == 1 && n == 2) || (old == 2 && n == 1)) PlaceNode();
}

void TNewXalXFile_LodContainer::Load() {
    // The asset is fetched before any field changes: if that raises, the container is still
    // unloaded and owes no reference.
    TNewXalXFile* asset = TNewXalXFile_Dico::Global()->GetAsset(FNamer);
    asset->AddRef();
    FMesh = asset;
    FUnloaded = false;
    PlaceNode();
}

// Drops this container's reference only, so an asset held elsewhere stays in memory. A mesh on
// display ends up back in the displayed list, and the next GetXFile loads it again.
void TNewXalXFile_LodContainer::Unload() {
    TNewXalXFile* asset = FMesh;
    FMesh = nullptr;
    FUnloaded = true;
    if (asset) asset->ReleaseRef();
    if (FNode) TNewXalXFile_LodContainer_Managor::Global()->UnloadedList->AddLast(FNode);
    if (FDisplayCount > 0) PlaceNode();
}

// The pointer is not counted for the caller: the turn step may unload a mesh that is not on
// display, so AddRef the asset to keep it.
TNewXalXFile* TNewXalXFile_LodContainer::GetXFile() {
    if (FUnloaded) Load();
    return FMesh;
}

void TNewXalXFile_LodContainer::AddDisplayRef() {
    if (++FDisplayCount == 1) PlaceNode();
}

void TNewXalXFile_LodContainer::ReleaseDisplayRef() {
    // An extra release is ignored, so the count stays at zero or above. On reaching zero the node
    // joins the end of its new list, behind those already waiting there.
    if (FDisplayCount <= 0) return;
    if (--FDisplayCount == 0) PlaceNode();
}

void TNewXalXFile_LodContainer::SetBoxInfo(TXalXFile_BoundingBox* box) {
    if (box != FBoxInfo) XalFree(FBoxInfo);
    FBoxInfo = box;
}

int32_t TNewXalXFile_LodContainer::GetFrameCount() const { return FUnloaded || !FMesh ? 1 : FMesh->GetFrameCount(); }

// These three answer from the box alone and never load the mesh. Without a box the mesh counts as
// empty, in a cube of 1000 units a side centred on the origin.
bool TNewXalXFile_LodContainer::GetEstVide() const { return FBoxInfo ? FBoxInfo->EstVide : true; }
TD3DVector TNewXalXFile_LodContainer::GetBoundingBoxMin() const {
    return FBoxInfo ? FBoxInfo->BoundingBoxMinPoint : TD3DVector{-500, -500, -500};
}
TD3DVector TNewXalXFile_LodContainer::GetBoundingBoxMax() const {
    return FBoxInfo ? FBoxInfo->BoundingBoxMaxPoint : TD3DVector{500, 500, 500};
}

void TNewXalXFile_LodContainer::Reload() {
    GetXFile();
    // The asset leaves the dictionary so that the next load reads its cache again; containers
    // that hold the old asset keep it until they unload.
    if (FMesh && !FMesh->GeneratedFileName.empty()) {
        // Taken out before Unload, which may free the asset.
        TNewXalXFile_Dico::Global()->RemoveAsset(FMesh);
        Unload();
        Load();
    }
}

void TNewXalXFile_LodContainer::EnumerateRessources(TNewList* list) {
    if (TNewXalXFile* asset = GetXFile()) EnumRessourcesIfAny(asset, list);
}

static TXalXFile_BoundingBox* BuildBoxInfo(TNewXalXFile_LodContainer* c) {
    TNewXalXFile* asset = c->GetXFile();
    auto* box = XalNew<TXalXFile_BoundingBox>();
    box->EstVide = asset->NewXalXFileVide;
    box->Matrix = MeshAssetFirstMatrix(asset);
    box->BoundingBoxMinPoint = asset->BoundingBoxMinPoint;
    box->BoundingBoxMaxPoint = asset->BoundingBoxMaxPoint;
    return box;
}

// ---- the dictionary ----

TNewXalXFile_LodContainer_Dico::TNewXalXFile_LodContainer_Dico() { FDico = XalNew<TXalDico>(DicoHashSizeFor(1024)); }

void TNewXalXFile_LodContainer_Dico::RegisterVarGlobal() { MeshCache().ContainerDico = this; }

TNewXalXFile_LodContainer_Dico* TNewXalXFile_LodContainer_Dico::Global() {
    if (!MeshCache().ContainerDico) XalNew<TNewXalXFile_LodContainer_Dico>()->RegisterVarGlobal();
    return MeshCache().ContainerDico;
}

void TNewXalXFile_LodContainer_Dico::ReleaseResources() {
    // Containers still registered lose the dictionary's reference; those nobody else holds go.
    FHits.clear();
    if (FDico) {
        TNewList* all = FDico->GetObjectList();
        // The list keeps the containers reachable. FDico and the global are cleared before the
        // releases below, so that a container freed by the loop finds no dictionary to remove
        // itself from.
        XalFreeAndNil(FDico);
        if (MeshCache().ContainerDico == this) MeshCache().ContainerDico = nullptr;
        for (int i = 0; i < all->GetCount(); ++i) all->GetItem(i)->ReleaseRef();
        XalFree(all);
    }
    if (MeshCache().ContainerDico == this) MeshCache().ContainerDico = nullptr;
    inherited::ReleaseResources();
}

TNewXalXFile_LodContainer* TNewXalXFile_LodContainer_Dico::Find(const std::string& key) {
    return FDico ? static_cast<TNewXalXFile_LodContainer*>(FDico->Find(key)) : nullptr;
}

void TNewXalXFile_LodContainer_Dico::Remove(const std::string& key) {
    // The container may be cached under several spellings, such as with and without a leading
    // slash, so all the hits go.
    FHits.clear();
    if (FDico) FDico->Store(key, nullptr);
}

int32_t TNewXalXFile_LodContainer_Dico::CurrentLod() {
    TOptionGraphic_Config* detail = CurrentGraphicDetail();
    return detail ? detail->LodASEMin : 0;
}

TNewXalXFile_LodContainer* TNewXalXFile_LodContainer_Dico::GetContainer(const std::string& name) {
    return GetContainerForLod(name, CurrentLod(), nullptr);
}

TNewXalXFile_LodContainer* TNewXalXFile_LodContainer_Dico::GetContainerWithData(const std::string& name,
                                                                                 IIXalXFileModifior* modifior) {
    return GetContainerForLod(name, CurrentLod(), modifior);
}

TNewXalXFile_LodContainer* TNewXalXFile_LodContainer_Dico::GetContainerForNamer(const TNamerXalXFile* namer) {
    return GetContainerForLod(namer->FileName_ASEPoint, CurrentLod(), namer->GetModifior());
}

TNewXalXFile_LodContainer* TNewXalXFile_LodContainer_Dico::GetContainerForLod(const std::string& name, int32_t lod,
                                                                               IIXalXFileModifior* modifior) {
    if (!modifior) {
        // The level is added as raw bytes of fixed length, so two different pairs of name and
        // level cannot give the same hit key. The modifier has no part in it, hence the test
        // above.
        FHitKey.assign(name);
        FHitKey.append(reinterpret_cast<const char*>(&lod), sizeof lod);
        if (auto it = FHits.find(FHitKey); it != FHits.end()) return it->second;
    }
    // A hit needs only the key: the namer is made for a container that does not exist yet.
    std::string key = MeshNameWithoutLeadingSlash(name) + "lod" + std::to_string(lod);
    // Must match GetContainerKey, under which the container later removes itself.
    // "\Data\XFiles3\Util\Rien" at level 1 gives "Data\XFiles3\Util\Rienlod1"; a modifier adds ";"
    // and its name.
    if (modifior) key += ";" + modifior->GetModifiorName();
    if (TNewXalXFile_LodContainer* found = Find(key)) {
        // A new container is not recorded when made: the second request finds it by key and
        // records it, and the third is a hit.
        if (!modifior) FHits.emplace(FHitKey, found);
        return found;
    }
    auto* namer = XalNew<TNamerXalXFile>(name, lod, modifior, nullptr);
    // Frees the namer on each way out, exceptions included. The code below still reads it after
    // the container, which has its own clone, has been released.
    struct TFree {
        TNamerXalXFile* N;
        ~TFree() { XalFree(N); }
    } freeNamer{namer};
    namer->Parse();
    if (namer->GetLodCount() > 0) {
        auto* c = XalNew<TNewXalXFile_LodContainer>(namer);
        // Registered before the box is read: a box built from the mesh loads it through the
        // dictionary's own container.
        c->AddRef();
        FDico->Add(key, c);
        std::string error;
        try {
            c->SetBoxInfo(TXalFileLoaderXFile_BoundingBox::Global()->GetBoxInfo(
                *c->GetNamer(), [c] { return BuildBoxInfo(c); }));
        } catch (const EASEParseError& e) {
            error = e.what();
        } catch (const EASEGenerationError& e) {
            error = e.what();
        } catch (...) {
            // Gives back the dictionary's reference. If it was the last one, the container takes
            // its key out as it goes, and a later request starts afresh.
            c->ReleaseRef();
            throw;
        }
        if (error.empty()) return c;
        // A source the mesh cannot be made from: Abort stops the program, Ignore draws the
        // placeholder in its place.
        c->ReleaseRef();
        SendDebugMessage(error);
        // For the placeholder itself even Ignore ends the program, since falling back on it would
        // ask for it again without end.
        if (platform::AskAbortIgnore(platform::kProgramTitle, error) != platform::TDialogAnswer::Ignore ||
            XalSameTextAZ(namer->FileName_SansGroup, kEmptyMesh))
            throw EQuitGame(error, 0, true);
        return GetEmptyXFileContainer();
    }
    const std::string text = "Le fichier : " + namer->FileName_ASEPoint + " n'existe pas.";
    if (XalSameTextAZ(namer->FileName_SansGroup, kEmptyMesh)) throw EXalError(text);
    // Not the data's fault but the pack's: a developer message names it, and the placeholder
    // stands in without asking the player.
    if (MeshSourceOnlyInPack(MeshNameWithoutSelectors(MeshNameWithoutLeadingSlash(name)), 0)) {
        SendDebugMessage("Maillage [" + namer->FileName_ASEPoint +
                         "] : le pack n'a que sa source, sans ses formes generees (meshconv --pack avant de le faire)");
        return GetEmptyXFileContainer();
    }
    TCFFlags* flags = CFFlags();
    // With FNoWarningDialog set, nobody is asked and the placeholder is returned at once.
    if (!(flags && flags->FNoWarningDialog) &&
        platform::AskAbortIgnore(platform::kProgramTitle, text) != platform::TDialogAnswer::Ignore)
        throw EXalError(text);
    return GetEmptyXFileContainer();
}

TNewXalXFile_LodContainer* TNewXalXFile_LodContainer_Dico::GetContainerChecked(const std::string& name,
                                                                               IIXalXFileModifior* modifior) {
    while (!HasLodFiles(name)) {
        const std::string text =
            "Le fichier : " + MeshLevelName(MeshNameWithoutLeadingSlash(name), 0) + ".ASE n'existe pas.";
        const platform::TDialogAnswer a =
            platform::ShowDialog(platform::TDialogIcon::Error, platform::TDialogButtons::AbortRetry,
                                 platform::kProgramTitle, text);
        // Without a user nothing can bring the file: asking again would never end.
        if (a != platform::TDialogAnswer::Retry || !platform::HasDisplay()) throw EXalError(text);
    }
    return GetContainerWithData(name, modifior);
}

bool TNewXalXFile_LodContainer_Dico::HasLodFiles(const std::string& name) { return GetLodFileCount(name) > 0; }

int32_t TNewXalXFile_LodContainer_Dico::GetLodFileCount(const std::string& name) {
    const std::string base = MeshNameWithoutSelectors(MeshNameWithoutLeadingSlash(name));
    // Counts from level 0 to the first gap: levels 0, 1 and 3 give 2, and a mesh without level 0
    // gives 0.
    int32_t n = 0;
    while (MeshLevelExists(base, n)) ++n;
    return n;
}

TNewList* TNewXalXFile_LodContainer_Dico::GetContainerList() {
    return FDico ? FDico->GetObjectList() : XalNew<TNewList>();
}

TNewXalXFile_LodContainer* TNewXalXFile_LodContainer_Dico::GetEmptyXFileContainer() {
    return GetContainerForLod(kEmptyMesh, CurrentLod(), nullptr);
}

// ---- the manager ----

TNewXalXFile_LodContainer_Managor::TNewXalXFile_LodContainer_Managor() {
    UnloadedList = XalNew<TXalListWithAdd>();
    UnreferencedList = XalNew<TXalListWithAdd>();
    ReferencedList = XalNew<TXalListWithAdd>();
    DisplayedList = XalNew<TXalListWithAdd>();
}

void TNewXalXFile_LodContainer_Managor::RegisterVarGlobal() { MeshCache().ContainerManagor = this; }

TNewXalXFile_LodContainer_Managor* TNewXalXFile_LodContainer_Managor::Global() {
    if (!MeshCache().ContainerManagor) {
        auto* m = XalNew<TNewXalXFile_LodContainer_Managor>();
        m->RegisterVarGlobal();
        m->StartTask(nullptr);
    }
    return MeshCache().ContainerManagor;
}

void TNewXalXFile_LodContainer_Managor::ReleaseResources() {
    if (FTask) {
        // The watch is lifted first, so that killing the task does not call back into a manager
        // being torn down.
        XalUnwatchRelease(FTask, &ForgetReleasedTask);
        FTask->Kill();
    }
    FTask = nullptr;
    // The nodes belong to their containers: the lists only let them go.
    for (TXalListWithAdd* l : {UnloadedList, UnreferencedList, ReferencedList, DisplayedList}) {
        l->UnlinkAll();
        XalFree(l);
    }
    UnloadedList = UnreferencedList = ReferencedList = DisplayedList = nullptr;
    if (MeshCache().ContainerManagor == this) MeshCache().ContainerManagor = nullptr;
    inherited::ReleaseResources();
}

void TNewXalXFile_LodContainer_Managor::StartTask(TGameBigMode* mode) {
    // With neither a mode nor a turn layer FTask stays null, so a later call can still start the
    // task. Once there is one, further calls do nothing.
    if (FTask || (!mode && !CalqueTourInfo())) return;
    FTask = XalNew<TTourInfoThingsToDo_IIOnTourInfo>(mode, this);
    XalWatchRelease(FTask, &ForgetReleasedTask);
}

void TNewXalXFile_LodContainer_Managor::ForgetReleasedTask(TSuperXalObject* task) {
    TNewXalXFile_LodContainer_Managor* m = MeshCache().ContainerManagor;
    // The manager may be gone or have another task by now. Clearing a match keeps ReleaseResources
    // from killing a task already released.
    if (m && m->FTask == task) m->FTask = nullptr;
}

int64_t TNewXalXFile_LodContainer_Managor::Budget() {
    TOptionGraphic_General* g = CurrentGraphicConfig();
    if (g && g->OptionGraphic_Divers) return g->OptionGraphic_Divers->SizeCacheVertexAndIndex;
    // 15 * 1024 * 1024 bytes, that is 15 MB.
    return 15728640;
}

void TNewXalXFile_LodContainer_Managor::OnTourInfo() {
    // One above the present use lets the first round run; each later round needs the one before to
    // have freed something. With 20,000,000 bytes in use and a budget of 15,728,640, an unload
    // that frees 5,000,000 ends the loop within budget. One that frees nothing, as when the asset
    // is held elsewhere, ends it until the next call.
    int64_t previous = MeshSystemBytesInUse() + 1;
    while (Budget() < MeshSystemBytesInUse() && MeshSystemBytesInUse() < previous) {
        previous = MeshSystemBytesInUse();
        // Unload moves the node to another list, so each round sees a new head. Containers that
        // only the dictionary holds go before the referenced ones.
        TXalListNode* n = UnreferencedList->Head();
        if (!n) n = ReferencedList->Head();
        if (!n) break;
        static_cast<TNewXalXFile_LodContainer*>(n->GetData())->Unload();
    }
}

void TNewXalXFile_LodContainer_Managor::FreeAllUnreferenced() {
    SendDebugMessage("NewXalXFile_LodContainer_Managor.XalFreeAllXalXFileUnReferenced");
    // The next node is taken before the current container goes with its own node.
    for (TXalListNode* n = UnreferencedList->Head(); n;) {
        TXalListNode* next = n->GetNext();
        n->GetData()->ReleaseRef();
        n = next;
    }
    for (TXalListNode* n = UnloadedList->Head(); n;) {
        TXalListNode* next = n->GetNext();
        // Unloaded containers sit here whatever their count, so it is tested: 1 means the
        // dictionary alone.
        if (n->GetData()->GetRefCount() == 1) n->GetData()->ReleaseRef();
        n = next;
    }
}
