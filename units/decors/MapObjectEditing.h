#pragma once
// What decors and markers share as objects the editor places: a unique name under their
// namespace, the rule that moves them on their floor, the selection and highlight boxes, and
// the collection of their save records once per pass.

#include <cstdint>
#include <string>

#include "foundation/math/D3DVector.h"
#include "foundation/object/SuperXalObject.h"

class TMobile;
class TNewList;
class TSaveKardunObject;
class TunitBalise;

// The two boxes the editor shows on a placed object, as sons of its model mobile.
struct TMapObjectEditBoxes {
    TMobile* Selection = nullptr;
    TMobile* Highlight = nullptr;
    bool Selected = false;
    bool Highlighted = false;
    // Showing a shown box or hiding a hidden one does nothing; hiding kills the son (a dying
    // one is only forgotten).
    void Set(bool highlight, bool on, TMobile* parent);
    // Both boxes hidden.
    void Clear();
};

// The editor's box of a placed object as a son of `parent`: the selection box (green) or the
// wider, taller highlight box (blue), drawn with the default box model.
TMobile* MakeMapObjectEditBox(TMobile* parent, bool highlight);

// The namespaces of the two kinds: a decor's and a marker's database name.
inline constexpr const char* kDecorsPrefix = "Decors/";
inline constexpr const char* kVignettePrefix = "Vignette/";

// Renames `object` (whose current name is `current`) under `prefix`. A name another object holds
// already gives an error box naming it and changes nothing (false). Else the old entry goes, the
// new one is filed when not empty, and `current` takes it (true).
bool RenameMapObject(TSuperXalObject* object, const char* prefix, std::string& current, const std::string& name);

// The peers file a local object under its name: an on-target effect for the object's unit
// identifier (only a local object with an identifier, in a network game).
void BroadcastMapObjectName(TunitBalise* unit, const std::string& dbName);

// A name a peer asks this machine to give one of its objects: the object's own namespace and one
// plain name after it (no separator, no "." or "..", nothing empty). Anything else is refused
// with a debug message naming it, and the object keeps its name.
bool IsAcceptableReceivedName(const std::string& dbName, const char* prefix);
// Applies such a name to a decor or a marker, without announcing it again; false when refused.
bool ApplyReceivedMapObjectName(TunitBalise* unit, const std::string& dbName);

// Moves the unit to the point on its floor, the point's height being the floor's there plus
// `altitude`; false, and nothing moves, when the point is outside the floor.
bool MoveMapObjectOnFloor(TunitBalise* unit, const TD3DVector& point, float altitude);

// The unit's save record, made on first use by its type's saver and kept; nil without one.
TSaveKardunObject* MapObjectSaveRecord(TunitBalise* unit);
// Adds the record to the list once (nothing when the pass equals `lastPass`); true when the pass
// was new, so that a marker goes on with its members.
bool CollectMapObjectRecord(TunitBalise* unit, int32_t pass, int32_t& lastPass, TNewList* records);
