#pragma once
// What the unit types share for the program's run: the list of every loaded type and the
// helpers the unit start-up creates. Held by the effects context.

class TNewList;
class THackOnUB;
class TVirtualHelper_CreateAdditionalPropertyMobile;
class TTypeWarriorModeGeneration_RessourcesEnumeration;
class THelperTypeWarriorAfterXalLoad;
class TTypeWarrior_AsyncLoad;
class TUnitIACategory;

struct TUnitTypeState {
    // Every loaded type in load order (nil until the unit start-up makes it; refers to them).
    TNewList* TypeWarriorList = nullptr;
    // The helpers: each registers itself here when created and leaves when released.
    THackOnUB* HackOnUB = nullptr;
    TVirtualHelper_CreateAdditionalPropertyMobile* CreateAdditionalPropertyMobile = nullptr;
    TTypeWarriorModeGeneration_RessourcesEnumeration* ModeGeneration = nullptr;
    THelperTypeWarriorAfterXalLoad* AfterXalLoad = nullptr;
    TTypeWarrior_AsyncLoad* AsyncLoad = nullptr;
    // Whether the resource-generation mode runs.
    bool GeneratingRessources = false;
};
