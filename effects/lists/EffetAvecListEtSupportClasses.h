#pragma once
// The list effects: a sequence, a simultaneous list, a competition and random combinations of
// their elements. Each launch makes one list order, which may carry its own support mobile and
// run-time context, and which may skip itself (build nothing, finish at once) when its mobile is
// out of sight or the game runs outside the list's frame-rate band: decorative effects then cost
// nothing on slow machines or off screen.

#include "effects/descriptors/EffetDescriptor.h"

class TOrder_NewEffetForEffetAvecList;

// The lists that make an order of their own; the order's class is the concrete list's.
class TEffetAvecListEtSupport_SuperConcrete : public TEffetAvecListEtSupport {
    XAL_CLASS(TEffetAvecListEtSupport_SuperConcrete, TEffetAvecListEtSupport)
public:
    // The class of the list order (a TOrder_NewEffetForEffetAvecList); nil: nothing is made.
    virtual TXalClassRef ListOrderClass() const { return nullptr; }
    // The list order under `order`, without a mobile of its own: it finds one up the chain.
    void CreateOrders(TEffetDescriptor* owner, TContainerOrder* order, TEffetContextParam* context,
                      TSuperXalObject* param) override;
    // The list order under `order` on `mobile`.
    void Launch(TContainerOrder* order, TMobile* mobile, TEffetContextParam* context, TSuperXalObject* param) override;
};

class TEffetSequentiel : public TEffetAvecListEtSupport_SuperConcrete {
    XAL_CLASS(TEffetSequentiel, TEffetAvecListEtSupport_SuperConcrete)
public:
    TXalClassRef ListOrderClass() const override;
};

class TEffetSimultane : public TEffetAvecListEtSupport_SuperConcrete {
    XAL_CLASS(TEffetSimultane, TEffetAvecListEtSupport_SuperConcrete)
public:
    TXalClassRef ListOrderClass() const override;
};

class TEffetCompetition : public TEffetAvecListEtSupport_SuperConcrete {
    XAL_CLASS(TEffetCompetition, TEffetAvecListEtSupport_SuperConcrete)
public:
    TXalClassRef ListOrderClass() const override;
};

// A random draw of NbElement elements (plus 0 … RandomNbElement more), weighted by each
// element's PoidsPourProba, with or without repetition.
class TEffetRandomCombinaison : public TEffetAvecListEtSupport_SuperConcrete {
    XAL_CLASS(TEffetRandomCombinaison, TEffetAvecListEtSupport_SuperConcrete)
public:
    // None or one element asked for becomes exactly one, drawn with repetition allowed; the
    // working list starts as EffetList.
    void XalLoaded() override;
    void ReleaseResources() override;
    void CreateChildOrders(TContainerOrder* order, TEffetContextParam* context, TSuperXalObject* param) override;

    int32_t NbElement = 0;
    int32_t RandomNbElement = 0;
    bool DoublonPossible = false;
    // At most this many elements are built by one launch (more is reported and cut).
    static constexpr int64_t kMaxElementsPerLaunch = 1000;

    // An index among the first `count` elements of `list`: a draw a in 0 .. (sum of their
    // weights) - 1 picks the first element whose span [t, t + w) holds a, or whose span starts at
    // a (t: the weights before it); an element of weight 0 is thus drawn when a equals the weights
    // before it, and with every weight 0 the first element is.
    static int PickByWeight(TNewList* list, int count);

private:
    void BuildElement(TSuperXalObject* element, TContainerOrder* order, TEffetContextParam* context,
                      TSuperXalObject* param);
    // Drawing without repetition permutes it; it keeps the permutation from launch to launch.
    TNewList* FWorkingList = nullptr;
};

class TEffetRandomCombinaisonSequentiel : public TEffetRandomCombinaison {
    XAL_CLASS(TEffetRandomCombinaisonSequentiel, TEffetRandomCombinaison)
public:
    TXalClassRef ListOrderClass() const override;
};

class TEffetRandomCombinaisonSimultane : public TEffetRandomCombinaison {
    XAL_CLASS(TEffetRandomCombinaisonSimultane, TEffetRandomCombinaison)
public:
    TXalClassRef ListOrderClass() const override;
};

// ---- list orders ----

// The order of one launch of a list: itself the sequence of its children.
class TOrder_NewEffetForEffetAvecList : public TOrder_NewEffet {
    XAL_CLASS(TOrder_NewEffetForEffetAvecList, TOrder_NewEffet)
    XAL_CELL_ALLOCATED(TOrder_NewEffetForEffetAvecList, TCellPages::Page4K)
public:
    // A list order of class `cls` under `pere`.
    static TOrder_NewEffetForEffetAvecList* Create(TXalClassRef cls, TContainerOrder* pere, TSuperXalObject* param,
                                                   TEffetContextParam* context, TEffetAvecListEtSupport* descriptor,
                                                   IIMobileFactory* support, TMobile* mobile);
    // The gates, the support, the run-time context, then the children (none when skipped).
    void OnStart() override;
    // A restored order: the support and the run-time context again; its children came with it.
    void OnResume() override;

    // The run-time context of the nearest enclosing list order of `descriptor` (of any list
    // when nil); an effect run for another unit's selection goes on into the tree that selected.
    static TContextRunTimeForEffet* FindRunTimeContext(const TContainerOrder* order, const TEffetDescriptor* descriptor);

    // The frame rate the gate uses: from the previous turn's duration.
    static float CurrentFPS();
    bool WasSkipped() const { return FSkipped; }

    TEffetAvecListEtSupport* _Published_EffetDescriptor = nullptr;
    TEffetContextParam* _Published_EffetContextParam = nullptr;
    TSuperXalObject* _Published_Param = nullptr;

private:
    TMobile* ReferenceMobile() const;
    void BuildRunTimeContext();
    TContainerOrder* FParentOrder = nullptr;
    bool FSkipped = false;
};

class TOrder_NewEffetSequentiel : public TOrder_NewEffetForEffetAvecList {
    XAL_CLASS(TOrder_NewEffetSequentiel, TOrder_NewEffetForEffetAvecList)
};

// Every child at once; done when none is left.
class TOrder_NewEffetSimultanee : public TOrder_NewEffetForEffetAvecList {
    XAL_CLASS(TOrder_NewEffetSimultanee, TOrder_NewEffetForEffetAvecList)
public:
    TContainerOrder* GetCurrentFils() const override { return nullptr; }
    void StartFirstFils() override {}
    void Start() override;
    void Resume() override;
    void OnFilsFinished(TContainerOrder* fils) override { OnFilsFinishedParallel(fils); }
};

// Every child at once; done with the first that is done, whose end kills the others.
class TOrder_NewEffetCompetition : public TOrder_NewEffetSimultanee {
    XAL_CLASS(TOrder_NewEffetCompetition, TOrder_NewEffetSimultanee)
public:
    void OnFilsFinished(TContainerOrder* fils) override;
};
