#pragma once
// The loading layer's own state in one place: the data-language loader kinds, each made once
// and kept here by its set-up, and the registry of terrain characteristic objects.

class TNewList;
class TSuperXalObject;
class TXalFileLoaderQDL;
class TXalFileLoaderQDL_DependencyQDL;
class TXalFileLoaderQDL_NoDependency;
class TXalFileLoaderQDL_NoQDLBinTxt;

struct TQDLLoadingContext {
    TXalFileLoaderQDL* DefaultKind = nullptr;
    TXalFileLoaderQDL_NoQDLBinTxt* NoBinTxtKind = nullptr;
    TXalFileLoaderQDL_DependencyQDL* DependencyKind = nullptr;
    TXalFileLoaderQDL_NoDependency* NoDependencyKind = nullptr;
    // Not owning its items.
    TNewList* CaracRegistry = nullptr;
};

TQDLLoadingContext& QDLLoadingContext();

// Made at engine start: the list in which every terrain characteristic object adds itself when
// it is made (and from which it removes itself when it goes). Making it again answers the same
// list.
TNewList* CreateCaracRegistry();
// The list, nil before CreateCaracRegistry.
TNewList* CaracRegistry();
// Releases the list (not its items).
void ReleaseCaracRegistry();
