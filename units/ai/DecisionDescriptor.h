/*
 * Declares the database nodes from which a unit's decision tree is built. Each concrete class
 * holds the parameters of one kind of decision, and its CreateDecision makes the matching decision
 * object through Make, which passes the descriptor along with the setup. BuildTree is the entry
 * for a whole tree, and CreateDecision covers a single node. The cycle check learns the edges from
 * GetChildren and cuts one through RefuseChild, so the parent, not the child, remembers what was
 * cut.
 */
#pragma once
// The data side of a decision tree: one descriptor per node, each making its own decision class
// for a unit. Containers and conditions refer to their children, so a tree is a graph of
// database objects: a cycle is found once, at load or at the first build, reported, and the edge
// that closes it is left out of every build.

#include <cstdint>
#include <vector>

#include "foundation/object/SuperXalObject.h"
#include "units/ai/Decision.h"

// This header holds only pointers to these three types, so forward declarations are enough; code
// that looks inside them needs their own headers.
class TCondition;
class TNewList;
class TPathControlerCaseEvaluator;

// A leaf only has to override CreateDecision. A node with children must override GetChildren and
// RefuseChild as a pair, because a refused child is named by its index among the children. With
// the base versions a node shows no children and ignores a refusal.
class TDecisionDescriptor : public TSuperXalObject {
    XAL_CLASS(TDecisionDescriptor, TSuperXalObject)
public:
    // The node's decision for a unit (nil in the base); children come from BuildTree.
    virtual TDecision* CreateDecision(const TDecisionSetup& setup);
    // The children in order; nil or foreign items are left out by the owner's check.
    virtual void GetChildren(std::vector<TDecisionDescriptor*>& out) const { (void)out; }
    // The `index`th child closes a cycle: never built.
    virtual void RefuseChild(int index) { (void)index; }

    // The whole tree for a unit: checked for cycles the first time, then built without
    // recursion on the input's shape (an explicit stack).
    TDecision* BuildTree(const TDecisionSetup& setup);
    // Walks the graph below this node once; reports and cuts each cycle. True when none.
    bool CheckTree();
    bool IsTreeChecked() const { return FTreeChecked; }

protected:
    void Report(const std::string& text, bool yesButton = false) const;
    // Makes a T and ties it to this descriptor in one call. T needs a Create that takes a
    // descriptor and the setup, or the call does not compile. Here `this` is a plain
    // TDecisionDescriptor pointer whatever the derived class, so a decision that reads derived
    // fields must cast it back. No pointer to the new object is kept: it belongs to the caller.
    template <class T> T* Make(const TDecisionSetup& setup) {
        T* d = XalNew<T>();
        d->Create(this, setup);
        return d;
    }
    // Remembers the check per node, so that the graph is not walked again for each unit that gets
    // a tree.
    bool FTreeChecked = false;
};

// A node with an ordered list of children. The cut edges are recorded in the parent, so a
// descriptor refused here can still be built under another parent.
class TDecisionDescriptorContainer : public TDecisionDescriptor {
    XAL_CLASS(TDecisionDescriptorContainer, TDecisionDescriptor)
public:
    void XalLoaded() override;
    void ReleaseResources() override;
    void GetChildren(std::vector<TDecisionDescriptor*>& out) const override;
    void RefuseChild(int index) override;
    // The list type does not say what its items are; typed children are to be had from
    // GetChildren, not by casting the items directly.
    TNewList* DecisionDescriptorList = nullptr;

private:
    // One flag per child index. It starts empty and operator[] checks nothing, so an index must be
    // compared with the size, or the vector grown, before a flag is read or set.
    std::vector<bool> FRefused;
};

// Adds nothing to the container but the decision class; how the children are used at run time is
// up to TDecisionPriorite.
class TDecisionDescriptorPriorite : public TDecisionDescriptorContainer {
    XAL_CLASS(TDecisionDescriptorPriorite, TDecisionDescriptorContainer)
public:
    TDecision* CreateDecision(const TDecisionSetup& setup) override { return Make<TDecisionPriorite>(setup); }
};

// A node with at most one child, so a single flag does the work of the container's vector.
class TDecisionDescriptorCondition : public TDecisionDescriptor {
    XAL_CLASS(TDecisionDescriptorCondition, TDecisionDescriptor)
public:
    void XalLoaded() override;
    void ReleaseResources() override;
    TDecision* CreateDecision(const TDecisionSetup& setup) override { return Make<TDecisionCondition>(setup); }
    void GetChildren(std::vector<TDecisionDescriptor*>& out) const override;
    // The index is ignored because the one edge that can close a cycle here is the one to
    // DecisionDescriptor. That pointer stays as it was loaded; only the flag marks it as cut.
    void RefuseChild(int) override { FRefused = true; }
    TDecisionDescriptor* DecisionDescriptor = nullptr;
    TCondition* Condition = nullptr;

private:
    // For example, when A's child is B and B's child is A, a walk from A meets A again below B:
    // B's flag is set, A's stays false, and A is built with B under it and nothing under B.
    bool FRefused = false;
};

// Writes a descriptor class without fields of its own. Name is pasted into both class names: Move
// gives TDecisionDescriptorMove, whose CreateDecision makes a TDecisionMove. That decision class
// must be fully defined before the macro is used, since the inline body creates one.
#define XAL_AI_PLAIN_DESCRIPTOR(Name)                                                                   \
    class TDecisionDescriptor##Name : public TDecisionDescriptor {                                      \
        XAL_CLASS(TDecisionDescriptor##Name, TDecisionDescriptor)                                       \
    public:                                                                                             \
        TDecision* CreateDecision(const TDecisionSetup& setup) override { return Make<TDecision##Name>(setup); } \
    };
// The macro ends with its own semicolon, so these uses carry none. A node that comes to need a
// field has to leave this list and be written out like the classes below.
XAL_AI_PLAIN_DESCRIPTOR(Move)
XAL_AI_PLAIN_DESCRIPTOR(MoveAndAttack)
XAL_AI_PLAIN_DESCRIPTOR(MoveAndAttackAlwaysTrue)
XAL_AI_PLAIN_DESCRIPTOR(Utilise)
XAL_AI_PLAIN_DESCRIPTOR(Action)
XAL_AI_PLAIN_DESCRIPTOR(UtiliseUnitInWarp)
XAL_AI_PLAIN_DESCRIPTOR(HoldPosition)
XAL_AI_PLAIN_DESCRIPTOR(EtreUtilise)
XAL_AI_PLAIN_DESCRIPTOR(AttentePourEtreUtilise)
XAL_AI_PLAIN_DESCRIPTOR(ArretDeJeu)
#undef XAL_AI_PLAIN_DESCRIPTOR

class TDecisionDescriptorApprochePourUtilisation : public TDecisionDescriptor {
    XAL_CLASS(TDecisionDescriptorApprochePourUtilisation, TDecisionDescriptor)
public:
    void XalLoaded() override;
    TDecision* CreateDecision(const TDecisionSetup& setup) override {
        return Make<TDecisionApprochePourUtilisation>(setup);
    }
    // Held by the descriptor and not by the setup: units whose trees come from this node share the
    // value, and a decision reaches it through the descriptor pointer given by Make.
    float DistanceLimiteEnCase = 0;
};

// Holds the two range fields and their load step once for the whole family made by the macro
// below. It does not override CreateDecision, so a node of exactly this class yields the base's
// nil decision.
class TDecisionDescriptorAvecPorteeTir : public TDecisionDescriptor {
    XAL_CLASS(TDecisionDescriptorAvecPorteeTir, TDecisionDescriptor)
public:
    void XalLoaded() override;
    float PorteeTirEnCase = 0;
    bool SelectHorsDePortee = false;
};

// Makes two classes per suffix, both with the range fields: a suffix X gives
// TDecisionDescriptorTirX and TDecisionDescriptorApprocheX, which create TDecisionTirX and
// TDecisionApprocheX. The descriptors depend on Suffix alone; List is a parameter because
// XAL_AI_RANGE_DECISIONS passes two arguments.
#define XAL_AI_RANGE_DESCRIPTOR_CLASSES(Suffix, List)                                                 \
    class TDecisionDescriptorTir##Suffix : public TDecisionDescriptorAvecPorteeTir {                  \
        XAL_CLASS(TDecisionDescriptorTir##Suffix, TDecisionDescriptorAvecPorteeTir)                   \
    public:                                                                                           \
        TDecision* CreateDecision(const TDecisionSetup& setup) override {                             \
            return Make<TDecisionTir##Suffix>(setup);                                                 \
        }                                                                                             \
    };                                                                                                \
    class TDecisionDescriptorApproche##Suffix : public TDecisionDescriptorAvecPorteeTir {             \
        XAL_CLASS(TDecisionDescriptorApproche##Suffix, TDecisionDescriptorAvecPorteeTir)              \
    public:                                                                                           \
        TDecision* CreateDecision(const TDecisionSetup& setup) override {                             \
            return Make<TDecisionApproche##Suffix>(setup);                                            \
        }                                                                                             \
    };
// Running the shared list here keeps descriptors and suffixes in step: a suffix added to the list
// gets its two descriptors without an edit here, and a missing decision class stops the build.
XAL_AI_RANGE_DECISIONS(XAL_AI_RANGE_DESCRIPTOR_CLASSES)
#undef XAL_AI_RANGE_DESCRIPTOR_CLASSES

class TDecisionDescriptorRejoindreCampQuiDomineLaZone : public TDecisionDescriptor {
    XAL_CLASS(TDecisionDescriptorRejoindreCampQuiDomineLaZone, TDecisionDescriptor)
public:
    void XalLoaded() override;
    TDecision* CreateDecision(const TDecisionSetup& setup) override {
        return Make<TDecisionRejoindreCampQuiDomineLaZone>(setup);
    }
    float RayonEnCase = 0;
    bool RequestActionAtEnd = false;
};

class TDecisionDescriptorDoNothing : public TDecisionDescriptor {
    XAL_CLASS(TDecisionDescriptorDoNothing, TDecisionDescriptor)
public:
    TDecision* CreateDecision(const TDecisionSetup& setup) override { return Make<TDecisionDoNothing>(setup); }
    bool AlwaysFalse = false;
};

class TDecisionDescriptorFuitMenace : public TDecisionDescriptor {
    XAL_CLASS(TDecisionDescriptorFuitMenace, TDecisionDescriptor)
public:
    void XalLoaded() override;
    TDecision* CreateDecision(const TDecisionSetup& setup) override { return Make<TDecisionFuitMenace>(setup); }
    float DistanceEnCasePourFuite = 0;
    float DistanceEnCasePourRetour = 0;
};

class TDecisionDescriptorApprocheBruitSuspect : public TDecisionDescriptor {
    XAL_CLASS(TDecisionDescriptorApprocheBruitSuspect, TDecisionDescriptor)
public:
    void XalLoaded() override;
    TDecision* CreateDecision(const TDecisionSetup& setup) override {
        return Make<TDecisionApprocheBruitSuspect>(setup);
    }
    // A whole number, unlike the float distances of the other nodes: 2.5 assigned from code
    // becomes 2.
    int32_t DistanceReactionEnCase = 0;
};

class TDecisionDescriptorSeDeplacerVersEmplacementLibre : public TDecisionDescriptor {
    XAL_CLASS(TDecisionDescriptorSeDeplacerVersEmplacementLibre, TDecisionDescriptor)
public:
    void XalLoaded() override;
    TDecision* CreateDecision(const TDecisionSetup& setup) override {
        return Make<TDecisionSeDeplacerVersEmplacementLibre>(setup);
    }
    // No ReleaseResources is declared beside it, unlike in the classes that hold a TCondition, so
    // this class takes no step of its own for the evaluator's lifetime.
    TPathControlerCaseEvaluator* PathControlerCaseEvaluator = nullptr;
};

// A leaf for the tree walk in spite of its condition: GetChildren is not overridden, so the cycle
// check finds nothing below it.
class TDecisionDescriptorConditionAction : public TDecisionDescriptor {
    XAL_CLASS(TDecisionDescriptorConditionAction, TDecisionDescriptor)
public:
    void XalLoaded() override;
    void ReleaseResources() override;
    TDecision* CreateDecision(const TDecisionSetup& setup) override { return Make<TDecisionConditionAction>(setup); }
    TCondition* Condition = nullptr;
    // Typed as the root class, which is also what IIDecisionOutput::Action takes, so it can be
    // passed on without a cast and without an animation header here.
    TSuperXalObject* AnimAction = nullptr;
};

class TDecisionDescriptorSePlacerPuisAtterrir : public TDecisionDescriptor {
    XAL_CLASS(TDecisionDescriptorSePlacerPuisAtterrir, TDecisionDescriptor)
public:
    void XalLoaded() override;
    TDecision* CreateDecision(const TDecisionSetup& setup) override {
        return Make<TDecisionSePlacerPuisAtterrir>(setup);
    }
    TPathControlerCaseEvaluator* PathControlerCaseEvaluator = nullptr;
    TSuperXalObject* AnimAction = nullptr;
};

class TDecisionDescriptorEnchantement : public TDecisionDescriptor {
    XAL_CLASS(TDecisionDescriptorEnchantement, TDecisionDescriptor)
public:
    void XalLoaded() override;
    TDecision* CreateDecision(const TDecisionSetup& setup) override { return Make<TDecisionEnchantement>(setup); }
    TSuperXalObject* AnimAction = nullptr;
};

class TDecisionDescriptorMovePourDebarquement : public TDecisionDescriptor {
    XAL_CLASS(TDecisionDescriptorMovePourDebarquement, TDecisionDescriptor)
public:
    void XalLoaded() override;
    TDecision* CreateDecision(const TDecisionSetup& setup) override {
        return Make<TDecisionMovePourDebarquement>(setup);
    }
    // The field of the same name in TDecisionDescriptorApprochePourUtilisation is unrelated: each
    // class has its own load step, and a change to one does not reach the other.
    float DistanceLimiteEnCase = 0;
};
