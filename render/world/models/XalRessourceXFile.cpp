/*
 * Loads model files through the global container dictionary: a path gives a number of levels, each
 * level gives a container, and the virtual LoadLevel decides whether that container is held,
 * loaded or both. Containers that go through Hold stay referenced in FHeld until ReleaseResources.
 * The modifier variants skip the level loop and ask for the current level alone, handing their
 * modifier to the dictionary. The resource list at the end turns paths into mesh resources and
 * lets the meshes it holds add their own dependencies.
 */
#include "render/world/models/XalRessourceXFile.h"

#include <cxxabi.h>

#include <cstdlib>
#include <exception>
#include <typeinfo>

#include "foundation/text/TextCase.h"
#include "platform/Dialog.h"
#include "render/scene/meshcache/LodContainer.h"
#include "render/world/models/Model3DModifior.h"

XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TXalRessourceXFile)
void TXalRessourceXFile::BindProperties(TPropertyBinder<TXalRessourceXFile>& b) {
    b.prop("Kvo2FileName", &TXalRessourceXFile::Kvo2FileName);
}
XAL_IMPLEMENT_CLASS(TXalRessourceXFileAlone)
XAL_IMPLEMENT_CLASS(TXalRessourceXFile_BoundingBox)
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TXalRessourceXFileModifior)
void TXalRessourceXFileModifior::BindProperties(TPropertyBinder<TXalRessourceXFileModifior>& b) {
    using C = TXalRessourceXFileModifior;
    b.prop("Modifior", &C::Modifior);
    b.prop("ModifiorName", &C::ModifiorName);
    b.prop("ModifiorQDLName", &C::ModifiorQDLName);
}
XAL_IMPLEMENT_CLASS(TXalRessourceXFileAloneModifior)
XAL_IMPLEMENT_CLASS(TRessourceListKardun)

namespace {
// __cxa_demangle returns a malloc'ed buffer, so the text is copied into out before the free. When
// it fails the raw type name is used, and free accepts the null pointer.
std::string ResourceExceptionClass(const std::exception& e) {
    int status = 0;
    char* name = abi::__cxa_demangle(typeid(e).name(), nullptr, nullptr, &status);
    std::string out = status == 0 && name ? name : typeid(e).name();
    std::free(name);
    return out;
}
}  // namespace

// ---- the plain mesh resource ----

void TXalRessourceXFile::ReleaseResources() {
    LetGo();
    TXalRessource::ReleaseResources();
}

// Takes one reference per call, duplicates included: a container held by PreLoad and again by Load
// sits twice in FHeld and is released twice. Null is dropped here, so LetGo can release each entry
// without a test.
void TXalRessourceXFile::Hold(TNewXalXFile_LodContainer* container) {
    if (!container) return;
    container->AddRef();
    FHeld.push_back(container);
}

// FHeld is emptied by the swap before the first release, so a second call, even one made during
// the releases, finds nothing left to release twice.
void TXalRessourceXFile::LetGo() {
    std::vector<TNewXalXFile_LodContainer*> held;
    held.swap(FHeld);
    for (TNewXalXFile_LodContainer* c : held) c->ReleaseRef();
}

// Without a dictionary the answer is 0, which makes the loops over the levels do nothing.
int32_t TXalRessourceXFile::LevelCount() {
    TNewXalXFile_LodContainer_Dico* dico = TNewXalXFile_LodContainer_Dico::Global();
    return dico ? dico->GetLodFileCount(GetPath()) : 0;
}

TNewXalXFile_LodContainer* TXalRessourceXFile::ContainerForLevel(int32_t level) {
    TNewXalXFile_LodContainer_Dico* dico = TNewXalXFile_LodContainer_Dico::Global();
    return dico ? dico->GetContainerForLod(GetPath(), level, nullptr) : nullptr;
}

void TXalRessourceXFile::LoadLevel(TNewXalXFile_LodContainer* container) { Hold(container); }

void TXalRessourceXFile::Load() {
    const int32_t levels = LevelCount();
    for (int32_t i = 0; i < levels; ++i) {
        // The try sits inside the loop, so levels already loaded stay held. With three levels and
        // a failure at level 1, level 0 is kept, level 1 is reported and level 2 is not tried.
        try {
            LoadLevel(ContainerForLevel(i));
        } catch (const std::exception& e) {
            platform::ShowMessage("CTRL+Z: PB avec " + GetPath() + ", exception: " + ResourceExceptionClass(e) + "," +
                                  e.what());
            break;
        }
    }
}

void TXalRessourceXFile::PreLoad() {
    if (!CanPreLod) return;
    TNewXalXFile_LodContainer_Dico* dico = TNewXalXFile_LodContainer_Dico::Global();
    TNewXalXFile_LodContainer* c = dico ? dico->GetContainer(GetPath()) : nullptr;
    if (!c) return;
    // Held before the mesh is asked for, so the reference is already in FHeld for LetGo should
    // GetXFile throw. Unlike Load, nothing is caught here.
    Hold(c);
    c->GetXFile();
}

bool TXalRessourceXFile::SameResource(const TXalRessource* other) const {
    if (!TXalRessource::SameResource(other)) return false;
    const auto* o = dynamic_cast<const TXalRessourceXFile*>(other);
    return o && XalSameTextAZ(Kvo2FileName, o->Kvo2FileName);
}

// Asks the dictionary for the containers again instead of reading FHeld, so it also works for a
// resource that has not been loaded or that keeps nothing.
void TXalRessourceXFile::EnumerateSubRessources(TRessourceList* list) {
    const int32_t levels = LevelCount();
    for (int32_t i = 0; i < levels; ++i)
        if (TNewXalXFile_LodContainer* c = ContainerForLevel(i)) EnumRessourcesIfAny(c, list);
}

// ---- variants ----

void TXalRessourceXFileAlone::LoadLevel(TNewXalXFile_LodContainer* container) {
    if (!container) return;
    // The temporary reference keeps the container alive while its mesh loads. It never enters
    // FHeld, so ReleaseResources has nothing to undo for it.
    container->AddRef();
    container->GetXFile();
    container->ReleaseRef();
}

void TXalRessourceXFile_BoundingBox::Load() {
    TXalRessourceXFile::Load();
    if (TNewXalXFile_LodContainer_Dico* dico = TNewXalXFile_LodContainer_Dico::Global()) dico->GetContainer(GetPath());
}

// A modifier that is null or not a TModel3DModifiorGeneric leaves ModifiorName empty, because the
// cast then gives null. That name is what SameResource compares.
TXalRessourceXFileModifior::TXalRessourceXFileModifior(const std::string& path, TModel3DModifiorCarac* modifior)
    : TXalRessourceXFile(path), Modifior(modifior) {
    if (auto* named = dynamic_cast<TModel3DModifiorGeneric*>(modifior)) ModifiorName = named->ModifiorName;
    ModifiorQDLName = GetQDLName(modifior);
}

IIXalXFileModifior* TXalRessourceXFileModifior::GetXFileModifior() const {
    return Modifior ? Modifior->GetModifior() : nullptr;
}

void TXalRessourceXFileModifior::Load() {
    TNewXalXFile_LodContainer_Dico* dico = TNewXalXFile_LodContainer_Dico::Global();
    if (!dico) return;
    try {
        // Goes through the virtual LoadLevel, so the derived class changes what happens to the
        // container without repeating the error handling.
        LoadLevel(dico->GetContainerForLod(GetPath(), TNewXalXFile_LodContainer_Dico::CurrentLod(), GetXFileModifior()));
    } catch (const std::exception& e) {
        platform::ShowMessage("CTRL+Z: PB avec " + GetPath() + ", exception: " + ResourceExceptionClass(e) + "," +
                              e.what());
    }
}

// Modifiers are compared by name, not by pointer, so two data objects with the same name count as
// one resource. This comparison respects case, unlike the one on Kvo2FileName.
bool TXalRessourceXFileModifior::SameResource(const TXalRessource* other) const {
    const auto* o = dynamic_cast<const TXalRessourceXFileModifior*>(other);
    return TXalRessourceXFile::SameResource(other) && o && ModifiorName == o->ModifiorName;
}

// Keeps its reference after loading, where TXalRessourceXFileAlone drops it. Hold ignores null by
// itself, but the GetXFile call needs its own test.
void TXalRessourceXFileAloneModifior::LoadLevel(TNewXalXFile_LodContainer* container) {
    Hold(container);
    if (container) container->GetXFile();
}

// ---- the game's list ----

void TRessourceListKardun::AddDependencies() {
    // Only the items present now: the textures added meanwhile are no meshes.
    const int32_t n = GetCount();
    for (int32_t i = 0; i < n; ++i)
        if (auto* mesh = dynamic_cast<TXalRessourceXFile*>(Ressource(i))) mesh->EnumerateSubRessources(this);
}

void TRessourceListKardun::AddPath(const std::string& path) {
    TXalRessource::AddToList(TXalRessourceXFile::StaticClass(), this, path);
}
