#pragma once
// The mesh scale table: artists give a scale and two level-of-detail distances to groups of
// meshes by file-name pattern; the table holds one entry per mesh file, found by its mesh key.

#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "foundation/containers/NewList.h"
#include "foundation/object/SuperXalObject.h"

// One pattern entry of "XFiles\ScaleXFileRegEx.qdl".
class TScaleXFileRegEx : public TSuperXalObject {
    XAL_CLASS(TScaleXFileRegEx, TSuperXalObject)
public:
    TScaleXFileRegEx();
    // A zero DistanceLOD takes the default; a scale that is not a finite positive number stops
    // the program (EQuitGame) with the data error.
    void XalLoaded() override;

    std::string FichierRegEx;
    float Scale = 0;
    float DistanceLOD = 0;
    float DistanceMaxVisible = 0;
};

// One mesh entry of the generated table.
class TScaleXFile : public TSuperXalObject {
    XAL_CLASS(TScaleXFile, TSuperXalObject)
public:
    TScaleXFile();

    std::string Fichier;
    float Scale = 0;
    float DistanceLOD = 0;
    float DistanceMaxVisible = 0;
};

class TDicoScale : public TSuperXalObject {
    XAL_CLASS(TDicoScale, TSuperXalObject)
public:
    TDicoScale();
    void ReleaseResources() override;
    // Rebuilds the dictionary from ScaleList.
    void XalLoaded() override;
    // Letters a to z compared without regard to case; nil when the mesh has no entry.
    TScaleXFile* Find(std::string_view key) const;

    TNewList* ScaleList = nullptr;

private:
    std::unordered_map<std::string, TScaleXFile*> FByKey;
};

inline constexpr float kDefaultDistanceLOD = 12000.0f;

// The key of a mesh file path: folder, "\", and the file name without extension, cut before
// its first "$" and without a trailing "LOD" and one character.
std::string ScaleMeshKey(std::string_view path);

// The data files (as the file sources list them) whose whole path matches `regex`, letters in
// any case, without those under a "\CVS\" folder. Raises std::regex_error for a bad pattern.
std::vector<std::string> ScaleFilesMatching(const std::string& regex, const std::vector<std::string>& files);

// The table's entries from the pattern entries, in pattern order: each pattern's ".ASE" files,
// then its ".ASE2qdlbin" files; the first pattern that matches a mesh wins. A pattern that
// matches nothing, or that is no pattern at all, warns and the others still apply. The caller
// owns the list and its entries.
TNewList* BuildScaleEntries(const TNewList* patterns, const std::vector<std::string>& files);

// The warning of a pattern that matches no file.
std::string ScaleNoMatchWarning(const std::string& pattern);

// Where the table comes from and goes, as data names.
struct TScaleTableFiles {
    std::string Patterns = "DataLight\\GlobalParam\\XFiles\\ScaleXFileRegEx.qdl";
    std::string Table = "DataLight\\GlobalParam\\XFiles\\NePasEditer\\ScaleXFile.qdl";
    // The age of the pattern file the table was built from: an edited pattern file rebuilds it.
    std::string Record = "DataLight\\GlobalParam\\XFiles\\NePasEditer\\ScaleXFile.patterns.Q$D$L";
};

// Builds the run's table (the library's, released by ReleaseScaleTable): regenerates the table
// file from the patterns and the mesh files of the data sources when its cached binary is
// missing or the pattern file changed since it was built (never with -NoWritingOnDisk nor from
// a data pack), then loads it. `regenerated` tells whether it was rebuilt.
TDicoScale* BuildScaleTable(const TScaleTableFiles& files = {}, bool* regenerated = nullptr);
// The run's table; nil before BuildScaleTable.
TDicoScale* DicoScale();
void ReleaseScaleTable();
