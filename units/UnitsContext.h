#pragma once
// What the units library keeps for the program's run: its factories, the
// default soldier characteristics, and the one-time reports. One context for the library.

#include <cstdint>
#include <string>
#include <vector>

#include "units/UnitsImportTable.h"

class IISubmitPositionFacet;
class TSoldatCarac;
class TSuperXalObject;
class TUsineDFMComponentCollection;
class TWarriorKreator;
class TXalDico;
class TCamp;
class TMobile;

struct TUnitsContext {
    // The registered factories, in CreateAllKreators order; they live to the program's end.
    static constexpr int kKreatorCount = 16;
    TWarriorKreator* Kreators[kKreatorCount] = {};
    // The soldier characteristics of a unit whose type gives none: PV 1, the rest 0.
    TSoldatCarac* DefaultSoldatCarac = nullptr;
    // "EffetClick/EffetHighLightDefault", looked up once.
    TSuperXalObject* DefaultHighlightEffet = nullptr;
    bool DefaultHighlightLookedUp = false;
    // The camps loaded from the data: a start-up run again frees those of the run before.
    std::vector<TSuperXalObject*> LoadedCamps;
    // The map's camp units were asked for without their type: said once.
    bool CampUnitTypeMissingReported = false;
    // The four unit factories' entries, filled from the factories file, and the objects that
    // file loaded (copied into the entries; released with them).
    TUsineDFMComponentCollection* UsineCollections[4] = {};
    std::vector<TSuperXalObject*> LoadedUsine;

    // The click effects' launchers in TClickEffect order, nil for an effect the data lacks;
    // loaded once.
    TSuperXalObject* ClickLaunchers[10] = {};
    bool ClickEffectsLoaded = false;
    // What the click effects' files loaded (the launchers refer to them; released with them).
    std::vector<TSuperXalObject*> LoadedClickEffects;
    // The developer tools' debug action, for the program's run.
    TSuperXalObject* DebugAction = nullptr;
    // The start-up's trajectory helpers and random-seed record, for the program's run.
    class THelperTrajectoireLineaire* TrajectoireLineaire = nullptr;
    class THelperTrajectoireParabolique* TrajectoireParabolique = nullptr;
    TSuperXalObject* RandSeedRecord = nullptr;

    // ---- map objects ----
    // The folders the includes being realised are bringing in, outermost first (as compared by
    // IncludeFolderKey).
    std::vector<std::string> IncludeFolders;
    // The camp that stands for the player's in map objects (remembered at start-up): its markers
    // realise into the local player's current camp.
    TCamp* PlayerCamp = nullptr;

    // ---- save records ----
    // The seven map-object savers (made once by the unit-base start-up, filed under
    // "UBSauvegardor/"), the map-object saver and the loader. Owned.
    std::vector<TSuperXalObject*> MapObjectSavers;
    TSuperXalObject* SaveKardun = nullptr;
    TSuperXalObject* LoadObjets3D = nullptr;
    // While a save that says where each decider's next decision waits is rebuilt: the units it
    // builds and the orders it gives back wake no decider (the save puts each decision back).
    bool HoldDeciderWakes = false;

    // The fog of war's data switch (not owned: the start-up row makes it for the program's run).
    TSuperXalObject* FogOfWarManager = nullptr;

    // The seven built-in animation actions, made once for the program's run.
    std::vector<TSuperXalObject*> AnimActions;
    // The non-guaranteed message facet that carries submitted positions (nil: none is sent;
    // the session fills it). Not owned.
    IISubmitPositionFacet* SubmitPositionFacet = nullptr;
    // The helper that turns the player's mouse orders into order blocks (made by the unit-base
    // start-up for the program's run).
    TSuperXalObject* GiveOrderHelper = nullptr;

    // What the units ask of the libraries above (filled by the program; UnitsImports()).
    TUnitsImports Imports;
};

TUnitsContext& UnitsContext();
// The default soldier characteristics, made on first use.
TSoldatCarac* DefaultSoldatCarac();
