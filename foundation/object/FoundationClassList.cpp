/*
 * Holds the foundation's two class tables: the classes registered for data to name, and the
 * runtime and profiling classes kept out of registration. Both are built the same way, from the
 * StaticClass of each class on the first call, and later calls return the same vector. No class
 * stands in both tables, and nothing here looks for duplicates or checks the order, so both are up
 * to whoever edits them. Which table a class goes into decides whether data can name it.
 */
#include "foundation/object/FoundationClassList.h"

#include "foundation/containers/ColBlock.h"
#include "foundation/containers/Doublet.h"
#include "foundation/memory/HeapStatusAnalysor.h"
#include "foundation/containers/NewList.h"
#include "foundation/containers/NewList_Class.h"
#include "foundation/text/NewStringList.h"
#include "foundation/containers/XalDico.h"
#include "foundation/object/XalNotifyEventObject.h"
#include "foundation/object/ObjectPropertyExplorer.h"
#include "foundation/object/PublishedPropertyCopier.h"
#include "foundation/object/SuperXalObject.h"
#include "foundation/math/ModelForSupport3DForLien.h"
#include "foundation/containers/NewDicoEtranger.h"
#include "foundation/memory/SystemDataBuffer.h"
#include "foundation/math/XalSingleTable.h"
#include "foundation/math/XalSingleTableComponent.h"
#include "foundation/services/XalProfile.h"
#include "foundation/services/ListProfile.h"
#include "foundation/services/ProfileAnalysor.h"
#include "foundation/services/DicoProfile.h"
#include "foundation/containers/XalAnneau.h"
#include "foundation/text/WideStringList.h"
#include "foundation/math/NewD3DVectorList.h"
#include "foundation/containers/FormationListBase.h"
#include "foundation/object/KillableXalObject.h"
#include "foundation/containers/DicoOrdreInsertion.h"
#include "foundation/math/D3DVector.h"
#include "foundation/math/CubicCurve.h"
#include "foundation/services/CFFlags.h"
#include "foundation/containers/XalList.h"
#include "foundation/services/SimpleCounter.h"
#include "foundation/services/XalLogger.h"

// The list is a function-local static, so the StaticClass calls run when the list is first asked
// for and not while the program's globals are being set up. The vector is const and lives until
// the program ends, so a caller may keep the reference or walk it without a copy.
const std::vector<TXalClassRef>& FoundationClassList() {
    // The place in this list counts, not just the presence. TIntegerList stands at index 13; a
    // class put in front of it moves it to 14 and shifts each later one too, along with the class
    // and property numbers that follow from the order. Two programs that exchange such numbers
    // need the same list. A class also has to come after its base, as TNewList_Class does after
    // TSuperNewList_Class.
    static const std::vector<TXalClassRef> list = {
        TSuperXalObject::StaticClass(),
        TSuperXalObjectSingleton::StaticClass(),
        TSuperXalObjectNoMemCount::StaticClass(),
        TSuperDemoFlaggerForRessourceGenerator::StaticClass(),
        TSuperXalObjectFlaged::StaticClass(),
        TSuperXalContainer::StaticClass(),
        TSuperNewList::StaticClass(),
        TSuperNewList_TSuperXalObject::StaticClass(),
        TNewListTpl::StaticClass(),
        TNewList::StaticClass(),
        TNewListNoMemCount::StaticClass(),
        TSuperNewList_Class::StaticClass(),
        TNewList_Class::StaticClass(),
        TIntegerList::StaticClass(),
        TSingleList::StaticClass(),
        TNewStringList::StaticClass(),
        TColBlock::StaticClass(),
        TStContainer::StaticClass(),
        TStDictionary::StaticClass(),
        TXalDico::StaticClass(),
        TXalDicoString::StaticClass(),
        TObjectPropertyExplorer::StaticClass(),
        TObjectDependancyAnalysor::StaticClass(),
        TPublishedPropertyCopier::StaticClass(),
        TPublishedPropertyCopier_WithCloning::StaticClass(),
        TNonStreambleClassList::StaticClass(),
        TSystemDataBuffer::StaticClass(),
        TStandardAllocSystemDataBuffer::StaticClass(),
        TMemoryStreamInfo::StaticClass(),
        TPointHauteurPourTableComponentWithInterpolation::StaticClass(),
        TXalSingleTableComponent::StaticClass(),
        TXalSingleTableComponentWithInterpolation::StaticClass(),
        TXalSingleTableBitmapComponent::StaticClass(),
        TModelForSupport3DForLien::StaticClass(),
        TDicoEtrangerEntry::StaticClass(),
        TDicoEtrangerIndex::StaticClass(),
        TNewDicoEtranger::StaticClass(),
        TXalNotifyEventObject::StaticClass(),
        TXalNotifyEventObject_NoEventForQDL::StaticClass(),
        TDoublet::StaticClass(),
        TDougLeaMallocInfo::StaticClass(),
        TXalHeapStatus::StaticClass(),
        TXalClassInfo::StaticClass(),
        THeapStatusAnalysor::StaticClass(),
        TCFFlags::StaticClass(),
        TIntegerObject::StaticClass(),
        TNewList_Object::StaticClass(),
        TXalDicoForFlag::StaticClass(),
        TObjectToIntegerDico::StaticClass(),
        TXalSet::StaticClass(),
        TDicoOrdreInsertion::StaticClass(),
        TWideStrings::StaticClass(),
        TWideStringList::StaticClass(),
        TXalAnneau::StaticClass(),
        TXalAnneauSingle::StaticClass(),
        TKillableSuperXalObject::StaticClass(),
        TKillableXalObject::StaticClass(),
        TFormationListBase::StaticClass(),
        TKillableList::StaticClass(),
        TVirtualCurve::StaticClass(),
        TCubicCurve::StaticClass(),
        TBSplineCurve::StaticClass(),
        TListVectDeg::StaticClass(),
        TSuperNewD3DVectorList::StaticClass(),
        TNewD3DVectorList::StaticClass(),
        TXalSingleTable::StaticClass(),
        TXalD3DColorTable::StaticClass(),
    };
    return list;
}

// Kept apart so that the registry self-test can leave these classes alone. A class that data must
// name from now on belongs in the list above, and should then be taken out of this one.
const std::vector<TXalClassRef>& FoundationInternalClassList() {
    // With no registration there are no numbers to keep stable, so a new entry here does not
    // renumber the classes of the other list.
    static const std::vector<TXalClassRef> list = {
        TXalList::StaticClass(),
        TXalListWithAdd::StaticClass(),
        TXalListWithEvent::StaticClass(),
        TXalListWithAdd_FormationList::StaticClass(),
        TXalList_SelfRefInOtherFormationList::StaticClass(),
        TSimpleCounter::StaticClass(),
        TSimpleAccumulationCounter::StaticClass(),
        TSimpleCounterObjectCounter::StaticClass(),
        TSimpleCounterWithFrameDate::StaticClass(),
        TSimpleCounterWithFrameDateNewList::StaticClass(),
        TNTComputerName::StaticClass(),
        TXalProfile::StaticClass(),
        TXalProfileInInspector::StaticClass(),
        TXalProfileWithMS::StaticClass(),
        TXalProfileAlways::StaticClass(),
        TXalProfileTour::StaticClass(),
        TXalProfileRecursif::StaticClass(),
        TXalProfileOrder::StaticClass(),
        TXalProfileCluster::StaticClass(),
        TListProfile::StaticClass(),
        TListProfileNoSort::StaticClass(),
        TListProfile_Calque::StaticClass(),
        TListOfListProfile::StaticClass(),
        TAuditProfileMauvais::StaticClass(),
        TProfileAnalysor::StaticClass(),
        TDicoProfile::StaticClass(),
    };
    return list;
}
