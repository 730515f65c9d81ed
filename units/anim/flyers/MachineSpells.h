#pragma once
// What the posture and flight machines share: the spells a machine keeps on its unit while a
// state plays, and the start of a state that ends with its animation.

class TAnimStateLanceEffet;
class TKillableList_OneKillableXalObject;
class TKillableXalObject;
class TSuperXalObject;

// One spell a machine keeps on its unit, held weakly: the spell dies with the unit's handler.
class TMachineSpellSlot {
public:
    TMachineSpellSlot() = default;
    TMachineSpellSlot(const TMachineSpellSlot&) = delete;
    TMachineSpellSlot& operator=(const TMachineSpellSlot&) = delete;
    ~TMachineSpellSlot();

    // Kills the spell held before; a nil spell only empties the slot.
    void Put(TKillableXalObject* spell);
    void Kill();
    bool IsOn() const { return Get() != nullptr; }
    TKillableXalObject* Get() const;

private:
    TKillableList_OneKillableXalObject* FHolder = nullptr;  // owned
};

// Launches the state's effect. A state that ends with its animation but has none (the data only
// warn) still ends, on the next turn, so the machine never stays in it; `launching` is the
// state's own launching flag, which keeps an end reached during the start for the next turn.
void LaunchSelfEndingState(TAnimStateLanceEffet* state, bool& launching);

// The names of the posture actions.
inline constexpr const char* kActionSeCoucher = "Se coucher";
inline constexpr const char* kActionSeRelever = "Se relever";
inline constexpr const char* kActionEnvol = "Envol";
inline constexpr const char* kActionAtterrissage = "Atterrissage";

// Whether `action` is an animation action named `nom`.
bool IsAnimActionNamed(TSuperXalObject* action, const char* nom);
// The built-in animation action named `nom`; nil when there is none.
TSuperXalObject* FindAnimAction(const char* nom);
