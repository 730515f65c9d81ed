/*
 * Keeps a list of draw commands in step with the parts of one mesh. SetXFile swaps the held mesh,
 * and Rebuild then updates the commands that exist, creates those still lacking and frees the
 * surplus. Commands are built only while the object is visible: hiding frees them, and showing
 * builds them again from the mesh held at that moment.
 */
#include "render/scene/mesh/PorteXalRepereXalXFile.h"

#include "render/scene/mesh/MeshDisplayCommand.h"
#include "render/scene/mesh/MeshForXFile.h"
#include "render/scene/mesh/XalXFile.h"

XAL_IMPLEMENT_CLASS(TPorteXalRepere_XalXFile)
XAL_MARK_INTERNAL(TPorteXalRepere_XalXFile)

void TPorteXalRepere_XalXFile::ReleaseResources() {
    MeshReleaseRef(FMesh);
    FreeCommands(0);
    inherited::ReleaseResources();
}

void TPorteXalRepere_XalXFile::FreeCommands(size_t from) {
    for (size_t i = from; i < FCommands.size(); ++i) XalFree(FCommands[i]);
    // The test lets resize only shrink the list; a start beyond its end would otherwise append
    // null commands.
    if (from < FCommands.size()) FCommands.resize(from);
}

void TPorteXalRepere_XalXFile::Rebuild() {
    if (!FMesh) {
        FreeCommands(0);
        return;
    }
    const auto count = size_t(FMesh->GetMeshCount());
    for (size_t i = 0; i < count; ++i) {
        ZIDMeshForXFile* part = FMesh->GetMesh(int32_t(i));
        if (!part) continue;
        if (i < FCommands.size()) {
            FCommands[i]->Update(part->GetTexture(), part->GetEnvTexture(), part->GetRenderState(), part,
                                 part->GetMaterial());
        } else {
            auto* c = XalNew<TMeshDisplayCommand>();
            c->Setup(FDatum, FSecond, FFirst, part, part->GetMaterial(), part->GetRenderState(), part->GetEnvTexture(),
                     part->GetTexture(), UserDatum);
            c->SetActive(Visible());
            FCommands.push_back(c);
        }
    }
    FreeCommands(count);
}

void TPorteXalRepere_XalXFile::SetXFile(TXalXFile* mesh) {
    if (mesh == FMesh) return;
    MeshAddRef(mesh);
    MeshReleaseRef(FMesh);
    FMesh = mesh;
    if (Visible()) Rebuild();
}

void TPorteXalRepere_XalXFile::SetXFileWithUserDatum(TXalXFile* mesh, int32_t userDatum) {
    // Stored first, because SetXFile may build commands at once and Rebuild hands UserDatum to
    // each new one.
    UserDatum = userDatum;
    SetXFile(mesh);
}

bool TPorteXalRepere_XalXFile::IsUpToDate() {
    for (TMeshDisplayCommand* c : FCommands)
        if (c->Active() != Visible()) return false;
    return true;
}

void TPorteXalRepere_XalXFile::VisibleChanged() {
    inherited::VisibleChanged();
    if (Visible()) Rebuild();
    else FreeCommands(0);
}
