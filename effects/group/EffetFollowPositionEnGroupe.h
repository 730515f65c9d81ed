#pragma once
// A whole group of warriors walked from position to position: at each position the group gets
// one grouped move order through the cohort helper, and the walk goes on once every unit has
// arrived, or once a waiting time after the first arrival has passed.

#include <vector>

#include "effects/targetparam/EffetDescriptorAvecCibleParam.h"

class TCibleSelectionneur;
class TFormationList;

class TEffetDescriptorAvecCibleParamEtGroupeParam : public TEffetDescriptorAvecCibleParam {
    XAL_CLASS(TEffetDescriptorAvecCibleParamEtGroupeParam, TEffetDescriptorAvecCibleParam)
public:
    TCibleSelectionneur* GroupeParam = nullptr;
};

class TEffetFollowPositionEnGroupe : public TEffetDescriptorAvecCibleParamEtGroupeParam {
    XAL_CLASS(TEffetFollowPositionEnGroupe, TEffetDescriptorAvecCibleParamEtGroupeParam)
public:
    void CreateOrders(TEffetDescriptor* owner, TContainerOrder* order, TEffetContextParam* context,
                      TSuperXalObject* param) override;
    TXalClassRef CibleParamOrderClass() const override;
    // A wait that is not above 0 becomes 10 seconds.
    void XalLoaded() override;

    static constexpr float kDefaultAttente = 10.0f;

    float AttenteEnSeconde = 0;
    bool _MoveSimple = false;
    bool FormationEnLigne = false;
};

class TOrderNewEffet_FollowPositionEnGroupe : public TOrderNewEffet_FollowPosition {
    XAL_CLASS(TOrderNewEffet_FollowPositionEnGroupe, TOrderNewEffet_FollowPosition)
public:
    // No unit counts as arrived this long after a move order.
    static constexpr double kDelaiAvantArrivee = 5.0;
    // Arrival distance, in cases.
    static constexpr float kCasesArrivee = 3.0f;
    // The formation the group walks in when FormationEnLigne is set ("Long line").
    static constexpr int32_t kFormationEnLigne = 1;

    static TOrderNewEffet_FollowPositionEnGroupe* Create(TContainerOrder* pere, TSuperXalObject* param,
                                                         TEffetContextParam* context,
                                                         TEffetFollowPositionEnGroupe* descriptor);
    void AfterConstruction() override;
    void ReleaseResources() override;
    // The group first, then the inherited start or resume.
    void Start() override;
    void Resume() override;
    void Step() override;
    bool IsArrived() override;

    TFormationList* GetGroupe() const { return FGroupe; }
    // Whether one unit of the group has arrived (its way-path handler idle at the goal, within
    // three cases, on the position's floor).
    bool IsUnitArrived(TunitBalise* unit, TXalPosition* position) const;

    TEffetFollowPositionEnGroupe* _Published_EffetFollowPositionEnGroupe = nullptr;
    double _Published_DateFirstArrive = 0;
    double _Published_DateDepart = 0;
    bool _Published_FirstArrive = false;

private:
    void SelectGroupe();
    TNewList* FSelected = nullptr;      // owned, refers to mobiles
    TFormationList* FGroupe = nullptr;  // owned
};

void AppendGroupEffectClasses(std::vector<TXalClassRef>& list);
