#pragma once
// The developer's resource-list generation: walks what the match uses, loads every resource
// once so that every cached file gets built, and writes per unit type, per terrain object and
// per group of objects a QDL list of the resources they need, under one output root.
//
// The objects come from sources that later subsystems register (unit types of the world,
// terrain objects, interface frames, effect-map objects); an unregistered source gives
// nothing. The all-objects pass walks the QDL database itself.

#include <functional>
#include <string>
#include <vector>

#include "effects/types/UnitTypeHelpers.h"

class TSuperXalObject;
class TXalRessource;
class TRessourceList;

struct TResourceGenerationSources {
    using TObjects = std::function<std::vector<TSuperXalObject*>()>;
    TObjects WorldUnitTypes;    // the unit type of every unit of the world, in order
    TObjects TerrainObjects;    // every terrain characteristic object
    TObjects InterfaceObjects;  // every interface frame and the minimap manager when present
    TObjects EffectMapObjects;  // every object the effect-map loader loaded
    // The unit type a resource reference stands for; nil for any other resource.
    std::function<TSuperXalObject*(const TXalRessource&)> UnitTypeOf;
    // The object's name for its output file; empty: its database name without namespace.
    std::function<std::string(const TSuperXalObject*)> NameOf;
};

// The sources the generation reads; later subsystems fill their members.
TResourceGenerationSources& ResourceGenerationSources();

class TResourceListGenerator {
public:
    // UserDataFolder() + "Mode Generation/".
    static std::string DefaultRoot();
    explicit TResourceListGenerator(std::string root = DefaultRoot());

    // Empties the root, then writes every list. The visit filter stands for the whole run, so
    // an object's resources are listed once, under the first list that reaches it.
    void GenerateResourceFiles();

    // Drops duplicates, loads every entry (building its cached files), adds what the entries
    // depend on, then drops duplicates and loads again.
    static void CompleteResourceList(TRessourceList& list);

    // Enumerates, completes and saves the type's list; answers the unit types its references
    // name, in order, duplicates kept.
    std::vector<TSuperXalObject*> EnumerateUnitType(TSuperXalObject* type);

    // Deletes what lies below `root` without following links: a link is removed, never what
    // it points to. Answers how many entries could not be deleted (they are left).
    static int EmptyFolder(const std::string& root);

    const std::string& Root() const { return FRoot; }
    // The unit types of each round of the last run.
    const std::vector<std::vector<TSuperXalObject*>>& Rounds() const { return FRounds; }
    // The names refused for an output file in the last run (not one plain file name).
    const std::vector<std::string>& Refused() const { return FRefused; }
    bool InAllObjectsPass() const { return FAllObjects; }

private:
    std::string NameOf(const TSuperXalObject* o) const;
    // Saves the list as dir + "/" + prefix + name + ".QDL", when the name is one plain file
    // name; otherwise reports it and writes nothing.
    bool SaveNamed(TSuperXalObject* list, const std::string& dir, const std::string& prefix, const std::string& name);
    bool Save(TSuperXalObject* list, const std::string& relative);
    void EnumerateGroup(const std::vector<TSuperXalObject*>& objects, const std::string& relative);

    std::string FRoot;
    std::vector<std::vector<TSuperXalObject*>> FRounds;
    std::vector<std::string> FRefused;
    bool FAllObjects = false;
};

// The resource-list generation mode: a singleton made on first use (by the developer key, or at
// start-up with -modeGeneration, where every unit type that loads gets its list). It stands in
// the base class's global, which is also its own.
class TTypeWarriorModeGeneration_RessourcesEnumerationSkullRing
    : public TTypeWarriorModeGeneration_RessourcesEnumeration {
    XAL_CLASS(TTypeWarriorModeGeneration_RessourcesEnumerationSkullRing, TTypeWarriorModeGeneration_RessourcesEnumeration)
public:
    static TTypeWarriorModeGeneration_RessourcesEnumerationSkullRing* Global();
    static TTypeWarriorModeGeneration_RessourcesEnumerationSkullRing* Ensure();
    // Every list of the match, under the output root.
    void GenerateResourceFiles();
    // The type's own list (the per-type hook of unit loading in generation mode).
    void EnumerateType(TTypeWarrior* type) override;
    // Set only while the all-objects pass runs.
    bool IsAllObjects() const { return FGenerator.InAllObjectsPass(); }
    const TResourceListGenerator& Generator() const { return FGenerator; }

private:
    TResourceListGenerator FGenerator;
};

// Fills the sources from the match (the world's units, the database's terrain descriptions and
// interface frames, the minimap manager, the map scripts) and binds the developer key
// (Ctrl + Shift + Z) to a generation under DefaultRoot(); Uninstall empties both.
void InstallResourceGeneration();
void UninstallResourceGeneration();
