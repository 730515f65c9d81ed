/*
 * Loads one object from a text in the data language and checks that its own fields and its three
 * nested parts take the written values. The classes have to be registered and a parser has to
 * exist before the load; the database then gives the object back by its name.
 */
#include <gtest/gtest.h>

#include "app/settings/DiversMetaData.h"
#include "platform/Dialog.h"
#include "qdl/db/QDLBinHelper.h"
#include "qdl/db/QDLDatabase.h"
#include "qdl/db/QDLLoadInstance.h"
#include "qdl/parsing/QDLParser.h"

namespace {

TEST(DiversMetaData, TheConstantsFileFillsTheObjectAndItsParts) {
    platform::TScopedDialogs dialogs;
    RegisterDataLanguageClasses();
    // The classes of the nested parts are registered as well, because the text names them after
    // "object :".
    RegisterClassArray({TDiversMetaData::StaticClass(), TLODCameraMoving::StaticClass(),
                        TOptimCameraMoving::StaticClass(), TProfilerMetaData::StaticClass()});
    // The parser is global and may remain from an earlier test, so one is made only when there is
    // none.
    if (!TQDLParser::Global()) XalNew<TQDLParser>();
    auto* db = XalNew<TQDLDatabase>();
    auto* instance = XalNew<TQDLLoadInstance>();
    std::string message;
    // An assertion, since the lookups below are meaningless after a failed load; the message then
    // tells why.
    ASSERT_TRUE(LoadQDLText("object Divers : TDiversMetaData\n"
                            "  DureeEnSecondeCadavre = 30 FacteurMultiplicateur_AnimMarine = 0.5\n"
                            "  PorteeProtectionArbre = 12.0 MalusProtectionArbre = 0.25\n"
                            "  LODCameraMoving = object : TLODCameraMoving Active = true FacteurMultiplicateur = 2.0\n"
                            "    NBToursPourMiseEnPlace = 4 end\n"
                            "  OptimCameraMoving = object : TOptimCameraMoving DistanceSeuilPourRefreshLand = 8.0\n"
                            "    PourcentageCasePareil = 0.75 PourcentageCasePareil_CasRotation = 0.5 end\n"
                            "  ProfilerMetaData = object : TProfilerMetaData SeuilTour = 0.05 end\n"
                            "end\n",
                            instance, &message))
        << message;
    EXPECT_TRUE(dialogs.Headless.Shown().empty());
    // The cast also gives null when the name belongs to an object of another class, so one check
    // covers both cases.
    auto* d = dynamic_cast<TDiversMetaData*>(db->FindObject("Divers"));
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->FDureeEnSecondeCadavre, 30);
    EXPECT_FLOAT_EQ(d->FFacteurMultiplicateur_AnimMarine, 0.5f);
    EXPECT_FLOAT_EQ(d->FMalusProtectionArbre, 0.25f);
    ASSERT_NE(d->FLODCameraMoving, nullptr);
    EXPECT_TRUE(d->FLODCameraMoving->FActive);
    EXPECT_EQ(d->FLODCameraMoving->FNBToursPourMiseEnPlace, 4);
    ASSERT_NE(d->FOptimCameraMoving, nullptr);
    EXPECT_FLOAT_EQ(d->FOptimCameraMoving->FPourcentageCasePareil, 0.75f);
    ASSERT_NE(d->FProfilerMetaData, nullptr);
    EXPECT_FLOAT_EQ(d->FProfilerMetaData->FSeuilTour, 0.05f);
    // The parts belong to the object: only the top object is freed.
    for (TSuperXalObject* o : instance->LoadedObjects)
        if (o == d) XalFree(o);
    // The load instance is freed only after the loop above has finished reading its list of
    // objects.
    XalFree(instance);
    XalFree(db);
}

}  // namespace
