/*
 * Gathers the class references of the foundation types into one shared table. The table is built
 * on the first call, by asking each listed type for its StaticClass(), and later calls return the
 * same vector. A new foundation class needs both its header included above and an entry in the
 * list, since nothing here discovers classes by itself.
 */
#include "foundation/FoundationClassList.h"

#include "foundation/ColBlock.h"
#include "foundation/Doublet.h"
#include "foundation/HeapStatusAnalysor.h"
#include "foundation/NewList.h"
#include "foundation/NewList_Class.h"
#include "foundation/NewStringList.h"
#include "foundation/XalDico.h"
#include "foundation/XalNotifyEventObject.h"
#include "foundation/ObjectPropertyExplorer.h"
#include "foundation/PublishedPropertyCopier.h"
#include "foundation/SuperXalObject.h"
#include "foundation/ModelForSupport3DForLien.h"
#include "foundation/NewDicoEtranger.h"
#include "foundation/SystemDataBuffer.h"
#include "foundation/XalSingleTable.h"
#include "foundation/XalSingleTableComponent.h"
#include "foundation/XalProfile.h"
#include "foundation/XalAnneau.h"
#include "foundation/WideStringList.h"
#include "foundation/NewD3DVectorList.h"
#include "foundation/FormationListBase.h"
#include "foundation/KillableXalObject.h"
#include "foundation/DicoOrdreInsertion.h"
#include "foundation/D3DVector.h"
#include "foundation/CubicCurve.h"
#include "foundation/CFFlags.h"

// Hands out a const reference, so callers can read the table without copying it but cannot add to
// it. This differs from AppendValueEffetClasses, which adds its classes to a vector that the
// caller owns.
const std::vector<TXalClassRef>& FoundationClassList() {
    // As a function-local static, the list is initialised when control first gets here, not during
    // program start-up, so the StaticClass() calls do not depend on the initialisation order of
    // the source files. The language also makes this first initialisation happen once if several
    // threads arrive together. The entries keep the order written here, and a type entered twice
    // would appear twice.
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
    // The reference stays valid until static objects are destroyed at program exit, so it may be
    // kept but should not be used from destructors that run after that.
    return list;
}
