/*
 * Marks the ground as occupied, either by attaching a service to a unit's position or by building
 * a rectangle for a building. The first class passes its values straight to the occupation service
 * and builds no mobile. The second gathers its corners and flags into a shape and gives it to a
 * builder that it creates on first use and then keeps. Both check their data in XalLoaded and
 * report bad values in dialogs, without correcting them.
 */
#include "render/world/occupation/GraphicCaracOccupation.h"

#include "platform/Dialog.h"
#include "qdl/loading/XalRessource.h"
#include "render/world/models/XalRessourceXFile.h"
#include "world/floors/PlancherDescriptor.h"
#include "world/mobiles/MobilePosition.h"
#include "world/occupation/MobileSonOccupeCaseAuSol.h"
#include "world/occupation/ServiceGridOccupationPlancher.h"

XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TGraphicCaracOccupationPlancher)
void TGraphicCaracOccupationPlancher::BindProperties(TPropertyBinder<TGraphicCaracOccupationPlancher>& b) {
    using C = TGraphicCaracOccupationPlancher;
    b.prop("Occupation", &C::Occupation);
    b.prop("Cout", &C::Cout);
    b.prop("HauteurDeBloquageDeLaVision", &C::HauteurDeBloquageDeLaVision);
    b.prop("TransparentSiProche", &C::TransparentSiProche);
}
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TGraphicCaracOccupeRectangleAuSol)
void TGraphicCaracOccupeRectangleAuSol::BindProperties(TPropertyBinder<TGraphicCaracOccupeRectangleAuSol>& b) {
    using C = TGraphicCaracOccupeRectangleAuSol;
    b.prop("AutoriseAuxSoldats", &C::AutoriseAuxSoldats);
    b.prop("LaisseLePassageLibre", &C::LaisseLePassageLibre);
    b.prop("HauteurDeBloquageDeLaVision", &C::HauteurDeBloquageDeLaVision);
    b.prop("TransparentSiProche", &C::TransparentSiProche);
    b.prop("ASEPointDiagonal1", &C::ASEPointDiagonal1);
    b.prop("ASEPointDiagonal2", &C::ASEPointDiagonal2);
    b.prop("CaseEntiere", &C::CaseEntiere);
    b.prop("MinX", &C::MinX);
    b.prop("MaxX", &C::MaxX);
    b.prop("MinY", &C::MinY);
    b.prop("MaxY", &C::MaxY);
}

void AppendOccupationCaracClasses(std::vector<TXalClassRef>& list) {
    list.push_back(TGraphicCaracOccupationPlancher::StaticClass());
    list.push_back(TGraphicCaracOccupeRectangleAuSol::StaticClass());
}

namespace {
// Returns once the dialog is done, so the caller goes on to its next check and one badly filled
// object can bring up several messages.
void OccupationCaracError(const std::string& text) {
    platform::ShowDialog(platform::TDialogIcon::Error, platform::TDialogButtons::Ok, "", text);
}
}  // namespace

// ---- a unit on the ground ----
TMobile* TGraphicCaracOccupationPlancher::CreateMobile(TMobile* parent) {
    // A null parent, or one without a position, is passed over silently: there is nothing to
    // attach the service to.
    TMobilePosition* position = parent ? parent->GetMobilePosition() : nullptr;
    if (position)
        TServiceGridOccupationPlancher::CreateWithOccupation(position, Occupation, Cout, HauteurDeBloquageDeLaVision,
                                                             TransparentSiProche);
    // Null on both paths, so the result does not tell the caller whether an occupation was
    // created.
    return nullptr;
}

void TGraphicCaracOccupationPlancher::XalLoaded() {
    inherited::XalLoaded();
    // Both ends are allowed: 10 and 100 pass, 9 and 101 are reported. The default of 0 is reported
    // too, so data must set Occupation.
    if (Occupation < 10 || Occupation > 100)
        OccupationCaracError("Il faut (Occupation >= 10) et (Occupation <= 100) dans " + ClassName() +
                             ", 10 signifiant que l'unité occupe entierement une petite case");
    // Written as a negated >= so that NaN is reported as well: every ordered comparison with NaN
    // is false, and a plain Cout < 0 would let it through.
    if (!(Cout >= 0)) OccupationCaracError("Il faut Cout >= 0 dans " + ClassName());
    if (!(HauteurDeBloquageDeLaVision >= 0))
        OccupationCaracError("Il faut HauteurDeBloquageDeLaVision >= 0 dans " + ClassName());
}

// ---- a building's rectangle ----
void TGraphicCaracOccupeRectangleAuSol::ReleaseResources() {
    // Clearing the pointer matters as much as the free, since CreateMobile tests it to decide
    // whether to make a builder.
    XalFreeAndNil(FBuilder);
    inherited::ReleaseResources();
}

TMobile* TGraphicCaracOccupeRectangleAuSol::CreateMobile(TMobile* parent) {
    TOccupeRectangleShape shape;
    // Helper points win over the bounds when data gives both.
    shape.Corner1 = ASEPointDiagonal1.empty() ? TD3DVector{MinX, MinY, 0} : FindPlancherHelperPoint(ASEPointDiagonal1);
    // Each corner is chosen on its own. With only ASEPointDiagonal1 set, Corner1 comes from the
    // helper mesh while Corner2 is still (MaxX, MaxY, 0).
    shape.Corner2 = ASEPointDiagonal2.empty() ? TD3DVector{MaxX, MaxY, 0} : FindPlancherHelperPoint(ASEPointDiagonal2);
    shape.AutoriseAuxSoldats = AutoriseAuxSoldats;
    shape.LaisseLePassageLibre = LaisseLePassageLibre;
    shape.HauteurDeBloquageDeLaVision = HauteurDeBloquageDeLaVision;
    shape.TransparentSiProche = TransparentSiProche;
    shape.CaseEntiere = CaseEntiere;
    // One builder serves every later build of this carac, so whatever belongs to a single build
    // has to travel in the shape.
    if (!FBuilder) FBuilder = XalNew<TOccupeRectangleBuilder>();
    return FBuilder->Build(parent, this, shape);
}

TMobileSonForGraphicCarac* TGraphicCaracOccupeRectangleAuSol::BuildOnMobile(TMobile* mobile) {
    // The cast gives null both when nothing was built and when the mobile is of another class, so
    // callers have one case to test.
    return dynamic_cast<TMobileSonForGraphicCarac*>(BuildMobile(mobile));
}

void TGraphicCaracOccupeRectangleAuSol::EnumerateRessources(TNewList* list) {
    inherited::EnumerateRessources(list);
    // Any other kind of list gets the inherited entries only. Both names are handed over as they
    // are, even when the rectangle is given by bounds and they are empty.
    if (auto* resources = dynamic_cast<TRessourceList*>(list)) {
        TXalRessource::AddToList(TXalRessourceXFile::StaticClass(), resources, ASEPointDiagonal1);
        TXalRessource::AddToList(TXalRessourceXFile::StaticClass(), resources, ASEPointDiagonal2);
    }
}

void TGraphicCaracOccupeRectangleAuSol::XalLoaded() {
    inherited::XalLoaded();
    const std::string where = "dans l'objet [" + GetQDLName(this) + "] de type [" + ClassName() + "]";
    // One bound other than zero is enough to count as a rectangle given by bounds; four zeros mean
    // that none was given. With only MaxX = 4, the X test passes (0 < 4) but MinY >= MaxY is
    // reported, as 0 >= 0.
    if (MinX != 0 || MinY != 0 || MaxX != 0 || MaxY != 0) {
        if (MinX >= MaxX) OccupationCaracError("MinX >= MaxX " + where);
        if (MinY >= MaxY) OccupationCaracError("MinY >= MaxY " + where);
        if (!ASEPointDiagonal1.empty())
            OccupationCaracError("Il faut definir ASEPointDiagonal1 ou bien MinX,MinY,maxX,maxY ( pas les deux ) " + where);
        if (!ASEPointDiagonal2.empty())
            OccupationCaracError("Il faut definir ASEPointDiagonal2 ou bien MinX,MinY,maxX,maxY ( pas les deux )  " +
                                 where);
    } else {
        // Without bounds both helper points are required, and each missing one gets its own
        // message.
        if (ASEPointDiagonal1.empty())
            OccupationCaracError("Il faut definir ASEPointDiagonal1 ou bien MinX,MinY,maxX,maxY " + where);
        if (ASEPointDiagonal2.empty())
            OccupationCaracError("Il faut definir ASEPointDiagonal2 ou bien MinX,MinY,maxX,maxY " + where);
    }
}
