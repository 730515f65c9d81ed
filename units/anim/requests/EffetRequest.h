#pragma once
// The request effects: data and peers ask a unit's requestor through them. Each is a terminal
// effect whose order acts once on the unit carrying the effect and finishes. They are also the
// form in which a local unit's requests travel to its mirrors.
//
// A received message (TReceivedRequestScope) acts on mirrors only (a use request marked
// ExecuteOnlyEnLocal excepted: a mirror asks its owner through it), its position nodes only on
// units of the player who sent it, and never with non-finite or negative values.

#include "effects/descriptors/EffetDescriptor.h"
#include "effects/targetparam/EffetDescriptorAvecCibleParam.h"

class TNewList;
class TUnitID;
class TXalPosition;

// One submitted position of a unit: where, turned how, on which floor, and how long the
// movement to it took in seconds.
class TSubmitPositionNode : public TSuperXalObject {
    XAL_CLASS(TSubmitPositionNode, TSuperXalObject)
public:
    // Owns a copy of `id` and a new position of (position, floor, orientation).
    static TSubmitPositionNode* Create(const TUnitID* id, const TD3DVector& position, const TD3DVector& orientation,
                                       float ecart, TPlancher* floor);
    void ReleaseResources() override;
    TUnitID* UnitId = nullptr;            // owned
    TXalPosition* XalPosition = nullptr;  // owned
    float Ecart = 0;
};

class TEffet_RequestFollowFormation : public TEffetDescriptorTerminal {
    XAL_CLASS(TEffet_RequestFollowFormation, TEffetDescriptorTerminal)
public:
    void CreateOrders(TEffetDescriptor* owner, TContainerOrder* order, TEffetContextParam* context,
                      TSuperXalObject* param) override;
};

// CibleParam selects the target unit.
class TEffet_RequestShootEnnemy : public TEffetDescriptorAvecCibleParam {
    XAL_CLASS(TEffet_RequestShootEnnemy, TEffetDescriptorAvecCibleParam)
public:
    TXalClassRef CibleParamOrderClass() const override;
};

// CibleParam selects the position.
class TEffet_RequestShootPosition : public TEffetDescriptorAvecCibleParam {
    XAL_CLASS(TEffet_RequestShootPosition, TEffetDescriptorAvecCibleParam)
public:
    TXalClassRef CibleParamOrderClass() const override;
};

// CibleParam selects the other unit.
class TEffet_RequestUtilise : public TEffetDescriptorAvecCibleParam {
    XAL_CLASS(TEffet_RequestUtilise, TEffetDescriptorAvecCibleParam)
public:
    TXalClassRef CibleParamOrderClass() const override;
    bool AsksTheOwnersUnit() const override { return ExecuteOnlyEnLocal; }
    bool ExecuteOnlyEnLocal = false;
};

class TEffet_RequestAction : public TEffetDescriptorTerminal {
    XAL_CLASS(TEffet_RequestAction, TEffetDescriptorTerminal)
public:
    void CreateOrders(TEffetDescriptor* owner, TContainerOrder* order, TEffetContextParam* context,
                      TSuperXalObject* param) override;
    TSuperXalObject* AnimAction = nullptr;  // a TAnimAction, referred to
};

class TEffet_RequestEnchantement : public TEffetDescriptorTerminal {
    XAL_CLASS(TEffet_RequestEnchantement, TEffetDescriptorTerminal)
public:
    void CreateOrders(TEffetDescriptor* owner, TContainerOrder* order, TEffetContextParam* context,
                      TSuperXalObject* param) override;
    TSuperXalObject* AnimAction = nullptr;  // a TAnimAction, referred to
};

class TEffet_RequestSubmitPosition : public TEffetDescriptorTerminal {
    XAL_CLASS(TEffet_RequestSubmitPosition, TEffetDescriptorTerminal)
public:
    void ReleaseResources() override;
    void CreateOrders(TEffetDescriptor* owner, TContainerOrder* order, TEffetContextParam* context,
                      TSuperXalObject* param) override;
    TSubmitPositionNode* SubmitPositionNode = nullptr;  // owned
};

// Every node names its unit: the list is sent without a target selector.
class TEffet_RequestSubmitPositionList : public TEffetDescriptorTerminal {
    XAL_CLASS(TEffet_RequestSubmitPositionList, TEffetDescriptorTerminal)
public:
    void ReleaseResources() override;
    void CreateOrders(TEffetDescriptor* owner, TContainerOrder* order, TEffetContextParam* context,
                      TSuperXalObject* param) override;
    // The list is made on the first node.
    void AddNode(TSubmitPositionNode* node);
    int NodeCount() const;
    TSubmitPositionNode* NodeAt(int i) const;
    TNewList* SubmitPositionNodeList = nullptr;  // owned, with its nodes
};

// ---- orders: each acts when it starts and finishes ----

class TOrderNewEffet_RequestTerminal : public TSuperOrder_NewEffet {
    XAL_CLASS(TOrderNewEffet_RequestTerminal, TSuperOrder_NewEffet)
public:
    void Start() override;
    void Resume() override { Finish(); }
    virtual void Act(TunitBalise* unit) { (void)unit; }
    TEffetDescriptor* _Published_Effet = nullptr;
};

class TOrderNewEffet_RequestFollowFormation : public TOrderNewEffet_RequestTerminal {
    XAL_CLASS(TOrderNewEffet_RequestFollowFormation, TOrderNewEffet_RequestTerminal)
public:
    void Act(TunitBalise* unit) override;
};
class TOrderNewEffet_RequestAction : public TOrderNewEffet_RequestTerminal {
    XAL_CLASS(TOrderNewEffet_RequestAction, TOrderNewEffet_RequestTerminal)
public:
    void Act(TunitBalise* unit) override;
};
class TOrderNewEffet_RequestEnchantement : public TOrderNewEffet_RequestTerminal {
    XAL_CLASS(TOrderNewEffet_RequestEnchantement, TOrderNewEffet_RequestTerminal)
public:
    void Act(TunitBalise* unit) override;
};
class TOrderNewEffet_RequestSubmitPosition : public TOrderNewEffet_RequestTerminal {
    XAL_CLASS(TOrderNewEffet_RequestSubmitPosition, TOrderNewEffet_RequestTerminal)
public:
    void Act(TunitBalise* unit) override;
};
class TOrderNewEffet_RequestSubmitPositionList : public TOrderNewEffet_RequestTerminal {
    XAL_CLASS(TOrderNewEffet_RequestSubmitPositionList, TOrderNewEffet_RequestTerminal)
public:
    void Act(TunitBalise* unit) override;
};

class TOrderNewEffet_RequestShootEnnemy : public TOrderNewEffet_WithCibleParam {
    XAL_CLASS(TOrderNewEffet_RequestShootEnnemy, TOrderNewEffet_WithCibleParam)
public:
    void Act() override;
};
class TOrderNewEffet_RequestShootPosition : public TOrderNewEffet_WithCibleParam {
    XAL_CLASS(TOrderNewEffet_RequestShootPosition, TOrderNewEffet_WithCibleParam)
public:
    void Act() override;
};
class TOrderNewEffet_RequestUtilise : public TOrderNewEffet_WithCibleParam {
    XAL_CLASS(TOrderNewEffet_RequestUtilise, TOrderNewEffet_WithCibleParam)
public:
    void Act() override;
};

// A node's values can be trusted: finite position and orientation, a finite gap not below 0,
// and, inside a received message, a unit of the sender's player.
bool IsAcceptableSubmitPositionNode(const TSubmitPositionNode* node);
// Hands the node's position to its unit's requestor when the node is acceptable and the unit
// is found by its identifier (a received message reaches only the sender's mirrors).
void SubmitPositionNodeToUnit(const TSubmitPositionNode* node);
// Frees a request effect and the parts it holds (the unit's selector, the request it wraps,
// their target selectors): one the requestor built for the peers, or one read from a peer's
// message. A part the database names is the data's and stays.
void FreeRequestEffet(TEffetDescriptor* effet);
