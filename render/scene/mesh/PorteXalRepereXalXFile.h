#pragma once
// The carrier of a display mesh: one draw command per part of the mesh it carries, kept while
// it is visible and freed while hidden.

#include <cstdint>
#include <vector>

#include "render/core/layers/CalqueIM.h"

class TXalXFile;
class TMeshDisplayCommand;
class IIMeshMatrixProvider;
class IIMeshLightProvider;

class TPorteXalRepere_XalXFile : public TPorteXalRepere {
    XAL_CLASS(TPorteXalRepere_XalXFile, TPorteXalRepere)
public:
    TPorteXalRepere_XalXFile() = default;
    // The matrix provider, the light provider and the layer-set array (the level is the user
    // datum) go unchanged to every command.
    TPorteXalRepere_XalXFile(IIMeshMatrixProvider* first, IIMeshLightProvider* second, TMultiCalqueIMArray* datum)
        : FFirst(first), FSecond(second), FDatum(datum) {}
    void ReleaseResources() override;

    void SetXFile(TXalXFile* mesh);
    void SetXFileWithUserDatum(TXalXFile* mesh, int32_t userDatum);
    TXalXFile* GetXFile() const { return FMesh; }
    bool IsUpToDate() override;
    void VisibleChanged() override;

    int32_t UserDatum = 0;
    const std::vector<TMeshDisplayCommand*>& Commands() const { return FCommands; }

private:
    void Rebuild();
    void FreeCommands(size_t from);

    std::vector<TMeshDisplayCommand*> FCommands;
    TXalXFile* FMesh = nullptr;
    IIMeshMatrixProvider* FFirst = nullptr;
    IIMeshLightProvider* FSecond = nullptr;
    TMultiCalqueIMArray* FDatum = nullptr;
};
