#include "effects/EffectsClasses.h"

#include "effects/functions/XalFunctionClasses.h"
#include "effects/values/XALBModificator.h"
#include "effects/values/XalNotifyPositionEventObject.h"
#include "effects/values/XalValueAccesseur.h"
#include "effects/values/XalValueAccesseurClasses.h"
#include "effects/values/XalValueModificatorClasses.h"
#include "qdl/db/QDLBinHelper.h"
// launchers group
#include "effects/context/EffetContextParamKardun.h"
#include "effects/descriptors/EffetDescriptor.h"
#include "effects/descriptors/Launchers.h"
#include "effects/timed/OrderPatternWithTimer.h"
// rectangle floors group
#include "effects/lifts/OrderPassage.h"

const std::vector<TXalClassRef>& EffectsClassList() {
    static const std::vector<TXalClassRef> list = [] {
        std::vector<TXalClassRef> l;
        // function objects
        for (TXalClassRef c : {
                 TXalUnaryFunction::StaticClass(), TXalBinaryFunction::StaticClass(),
                 TXalUnaryFunctionIdentity::StaticClass(), TXalUnaryFunctionCompose::StaticClass(),
                 TXalUnaryFunctionBinder::StaticClass(), TXalUnaryFunctionBinderFirst::StaticClass(),
                 TXalUnaryFunctionBinderSecond::StaticClass(), TXalFunctionInputStream::StaticClass(),
                 TXalUnaryFunctionUnitUseTab::StaticClass(), TXalUnaryFunctionNegate::StaticClass(),
                 TXalUnaryFunctionSqr::StaticClass(), TXalUnaryFunctionSqrt::StaticClass(),
                 TXalUnaryFunctionOneMinusX::StaticClass(), TXalUnaryFunctionOneOverX::StaticClass(),
                 TXalUnaryFunctionExp::StaticClass(), TXalUnaryFunctionLog::StaticClass(),
                 TXalUnaryFunctionCos::StaticClass(), TXalUnaryFunctionAtan::StaticClass(),
                 TXalUnaryFunctionUnitClamp::StaticClass(), TXalUnaryFunctionUnitAssert::StaticClass(),
                 TXalUnaryFunctionUnitSigmoid::StaticClass(), TXalUnaryFunctionWithOperand::StaticClass(),
                 TXalUnaryFunctionAdd::StaticClass(), TXalUnaryFunctionSub::StaticClass(),
                 TXalUnaryFunctionMul::StaticClass(), TXalUnaryFunctionDiv::StaticClass(),
                 TXalUnaryFunctionPow::StaticClass(), TXalBinaryFunctionAdd::StaticClass(),
                 TXalBinaryFunctionSub::StaticClass(), TXalBinaryFunctionMul::StaticClass(),
                 TXalBinaryFunctionDiv::StaticClass(), TXalBinaryFunctionPow::StaticClass()})
            l.push_back(c);
        // value accessors and modificators
        for (TXalClassRef c : {TXalValueModificator::StaticClass(), TXalValueAccesseur::StaticClass(),
                               TXalNotifyPositionEventObject::StaticClass(),
                               TXalNotifyPositionEventObject_WithConversion::StaticClass(),
                               TXalValueAccesseurFromXalValue::StaticClass(),
                               TXalValueAccesseur_ConvertSecondesToHeureMinuteSecondes::StaticClass(),
                               TXalValueModificatorInvert::StaticClass(), TXalValueComparator::StaticClass(),
                               TXalValueComparator_EgalA::StaticClass(), TXalValueComparator_DifferenteDe::StaticClass(),
                               TXalValueComparator_PlusGrandQue::StaticClass(),
                               TXalValueComparator_MoinsGrandQue::StaticClass(),
                               TXalValueComparator_PlusGrandOuEgalQue::StaticClass(),
                               TXalValueComparator_MoinsGrandOuEgalQue::StaticClass(),
                               TXalValueAccesseurFormat::StaticClass(),
                               TXalValueModificatorBinaryOperation::StaticClass(),
                               TXalValueModificatorMultiply::StaticClass(), TXalValueModificatorDivide::StaticClass(),
                               TXalValueModificatorAdd::StaticClass(),
                               TXalValueModificator_Traduction::StaticClass(), TXALBModificator::StaticClass(),
                               TXALBBooleanModificator::StaticClass(), TXALBStringModificator::StaticClass(),
                               TXALBExtendedModificator::StaticClass()})
            l.push_back(c);
        // launchers group: contexts, descriptors, effect orders, timed orders
        for (TXalClassRef c :
             {TEffetContextParamKardun::StaticClass(), TContextDescriptorForEffet::StaticClass(),
              TContextRunTimeForEffet::StaticClass(), TEffetDescriptor::StaticClass(),
              TEffetDescriptorTerminal::StaticClass(), TEffetDescriptor_EffetInstantane::StaticClass(),
              TEffetAssert::StaticClass(), TEffetAvecListEtSupport::StaticClass(), TEffetAction::StaticClass(),
              TEffetDescriptorAction::StaticClass(), TEffetSuicide::StaticClass(),
              TOrderForEffetInstantane::StaticClass(), TSuperOrder_NewEffet::StaticClass(),
              TOrder_NewEffet::StaticClass(), TOrder_NewEffet_FireAndForget::StaticClass(),
              TOrderFreeEffetContextParam::StaticClass(), TOrderExecuteEffetAction::StaticClass(),
              TOrderNewEffet_EffetSuicide::StaticClass(), TOrderPatternWithTimer::StaticClass(),
              TOrderPatternWithTimerWithNumeroCalque::StaticClass(), TOrder_NewEffet_WithTimer::StaticClass(),
              TOrder_NewEffet_WaitPrecis::StaticClass(), TOrder_NewEffet_WaitOneTurn::StaticClass(),
              TOrder_DoNothingForEver::StaticClass(), TMobileSonHighLight::StaticClass()})
            l.push_back(c);
        // rectangle floors group: the passage orders of lifts
        for (TXalClassRef c : {TOrderPassage::StaticClass(), TOrderAscenseur::StaticClass()}) l.push_back(c);
        return l;
    }();
    return list;
}

const std::vector<TXalClassRef>& EffectsInternalClassList() {
    static const std::vector<TXalClassRef> list;
    return list;
}

void RegisterEffectsClasses() {
    RegisterClassArray(EffectsClassList());
    // launchers group: units make the game's effect context from now on
    InstallEffetContextParamKardun();
}
