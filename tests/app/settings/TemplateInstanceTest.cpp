/*
 * Loads a template and three objects from one text, then looks at what each object built from the
 * template. Parameters in the object's map replace the template's defaults, and an object without
 * a template builds nothing.
 */
#include <gtest/gtest.h>

#include <string>

#include "app/settings/DiversMetaData.h"
#include "app/settings/TemplateInstance.h"
#include "platform/Dialog.h"
#include "qdl/db/QDLBinHelper.h"
#include "qdl/db/QDLDatabase.h"
#include "qdl/db/QDLDatabase_Load.h"
#include "qdl/db/QDLLoadInstance.h"
#include "qdl/model/MemQDLTemplate.h"
#include "qdl/model/QDLTables.h"
#include "qdl/parsing/QDLParser.h"

namespace {

TEST(TemplateInstance, BuildsItsObjectFromTheTemplateWithItsParametersOrTheDefaults) {
    platform::TScopedDialogs dialogs;
    RegisterDataLanguageClasses();
    // TLODCameraMoving is registered too, since it is the class the template produces.
    RegisterClassArray({TTemplateInstance::StaticClass(), TLODCameraMoving::StaticClass()});
    if (!TQDLParser::Global()) XalNew<TQDLParser>();
    auto* db = XalNew<TQDLDatabase>();
    TQDLLoadInstance* instance = TQDLDatabase_Load::Global()->LoadText(
        "template T [STEPS = 3, ON = false] : TLODCameraMoving\n"
        "  NBToursPourMiseEnPlace = <STEPS> Active = <ON> FacteurMultiplicateur = 2.5\n"
        "end\n"
        "object Given : TTemplateInstance XalTemplate = T ParameterMap = MAP[('STEPS', 7), ('ON', true)] end\n"
        "object Defaults : TTemplateInstance XalTemplate = T end\n"
        "object NoTemplate : TTemplateInstance end\n");
    // The data name the template: the property takes it from the template table and the load
    // notification builds the object.
    auto* tmpl = dynamic_cast<TMemQDLTemplate*>(TQDLTemplateTable::Global()->Find("T"));
    ASSERT_NE(tmpl, nullptr);
    for (const char* name : {"Given", "Defaults"}) {
        auto* ti = dynamic_cast<TTemplateInstance*>(db->FindObject(name));
        ASSERT_NE(ti, nullptr);
        // Both objects point at the single template in the table; they do not hold copies of it.
        EXPECT_EQ(ti->FXalTemplate, tmpl);
    }
    struct TCase {
        const char* Name;
        int Steps;
        bool Active;
    };
    // "Given" overrides both parameters, so STEPS goes from 3 to 7 and ON from false to true.
    // "Defaults" has no map and keeps 3 and false. The factor 2.5 is fixed in the template body,
    // so it is the same for both.
    for (const TCase& c : {TCase{"Given", 7, true}, TCase{"Defaults", 3, false}}) {
        SCOPED_TRACE(c.Name);
        auto* ti = dynamic_cast<TTemplateInstance*>(db->FindObject(c.Name));
        ASSERT_NE(ti, nullptr);
        auto* built = dynamic_cast<TLODCameraMoving*>(ti->GetCreatedObject());
        ASSERT_NE(built, nullptr);
        EXPECT_EQ(built->FNBToursPourMiseEnPlace, c.Steps);
        EXPECT_EQ(built->FActive, c.Active);
        EXPECT_FLOAT_EQ(built->FFacteurMultiplicateur, 2.5f);
    }
    auto* none = dynamic_cast<TTemplateInstance*>(db->FindObject("NoTemplate"));
    ASSERT_NE(none, nullptr);
    // Having no template is a valid state: it gives null and shows no dialog.
    EXPECT_EQ(none->GetCreatedObject(), nullptr);
    EXPECT_TRUE(dialogs.Headless.Shown().empty());
    // This call needs the load instance, so it comes before the instance is freed, and the
    // database goes last.
    ReleaseLoadedText(instance);
    XalFree(instance);
    XalFree(db);
}

}  // namespace
