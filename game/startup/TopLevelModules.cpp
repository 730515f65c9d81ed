/*
 * Holds a constant table that pairs each top-level module's slot, class name and role with a
 * function that creates it. Reading the table creates nothing: a module comes into being only when
 * a caller goes through the entries and calls Create. The order of the rows is the order such a
 * walk meets them, so moving a row changes the sequence as well as the numbering.
 */
#include "game/startup/TopLevelModules.h"

#include "app/forms/XalCluster_StartWindow.h"
#include "app/modules/XalCluster_ConfigForm.h"
#include "app/modules/XalCluster_GameBigModeSkullRing.h"
#include "app/modules/XalCluster_RealTime.h"
#include "app/modules/XalCluster_TourInfo.h"
#include "app/modules/XalCluster_XalvorBase.h"
#include "game/modules/XalCluster_2D.h"
#include "game/modules/XalCluster_3D.h"
#include "game/modules/XalCluster_3DBase.h"
#include "game/modules/XalCluster_3D_GraphicScene.h"
#include "game/modules/XalCluster_CampAndPlayerInfo.h"
#include "game/modules/XalCluster_DirectX8Init.h"
#include "game/modules/XalCluster_InAndOutGame.h"
#include "game/modules/XalCluster_Input.h"
#include "game/modules/XalCluster_LoadGameStatistique.h"
#include "game/modules/XalCluster_LoadTemplate.h"
#include "game/modules/XalCluster_MultiLangueBase.h"
#include "game/modules/XalCluster_PrimaryForms.h"
#include "game/modules/XalCluster_QDLDefault_3D.h"
#include "game/modules/XalCluster_QDLDefault_Const.h"
#include "game/modules/XalCluster_RegisterClass_SkullRing.h"
#include "game/modules/XalCluster_Son.h"
#include "game/modules/XalCluster_TemplateInterface2D.h"
#include "game/modules/XalCluster_UnitBaliseBase.h"
#include "session/reseau/XalCluster_Reseau.h"

namespace {
// Gives every module class the same plain signature, so its address fits the Create field. T must
// be a complete type that converts to TXalCluster, which is why each module's header is included
// above. Each call makes a new object; nothing is cached here.
template <class T> TXalCluster* Make() { return XalNew<T>(); }

// Slots count from 1 while the array counts from 0: slot 1 is at index 0 and slot 25 at index 24.
// The compiler does not compare Slot with the position, so keep them in step by hand. A row beyond
// kTopLevelModuleCount fails to compile, but a missing one leaves a zeroed entry at the end, with
// Slot 0 and a nil Create.
constexpr std::array<TTopLevelModule, kTopLevelModuleCount> kModules = {{
    {1, "TXalCluster_XalvorBase_SkullRing", "engine base", &Make<TXalCluster_XalvorBase_SkullRing>},
    {2, "TXalCluster_RealTime_SkullRing", "real time", &Make<TXalCluster_RealTime_SkullRing>},
    {3, "TXalCluster_RegisterClass_SkullRing", "class registration", &Make<TXalCluster_RegisterClass_SkullRing>},
    {4, "TXalCluster_PrimaryForms", "main window", &Make<TXalCluster_PrimaryForms>},
    {5, "TXalCluster_ReseauBase", "network base", &Make<TXalCluster_ReseauBase>},
    {6, "TXalCluster_DirectX8Init", "3D device start-up", &Make<TXalCluster_DirectX8Init>},
    {7, "TXalCluster_MultiLangueBase", "languages and version", &Make<TXalCluster_MultiLangueBase>},
    {8, "TXalCluster_CampAndPlayerInfo", "camps and player information", &Make<TXalCluster_CampAndPlayerInfo>},
    {9, "TXalCluster_ConfigForm", "developer configuration form", &Make<TXalCluster_ConfigForm>},
    {10, "TXalCluster_StartWindow", "start window", &Make<TXalCluster_StartWindow>},
    {11, "TXalCluster_QDLDefault_Const", "default constants", &Make<TXalCluster_QDLDefault_Const>},
    {12, "TXalCluster_LoadGameStatistique", "game statistics", &Make<TXalCluster_LoadGameStatistique>},
    {13, "TXalCluster_Input", "input", &Make<TXalCluster_Input>},
    {14, "TXalCluster_3DBase", "3D base", &Make<TXalCluster_3DBase>},
    {15, "TXalCluster_UnitBaliseBase", "unit base", &Make<TXalCluster_UnitBaliseBase>},
    {16, "TXalCluster_GameBigModeSkullRing", "the game's big mode", &Make<TXalCluster_GameBigModeSkullRing>},
    {17, "TXalCluster_Son", "sound", &Make<TXalCluster_Son>},
    {18, "TXalCluster_TourInfo", "per-turn information", &Make<TXalCluster_TourInfo>},
    {19, "TXalCluster_3D", "3D", &Make<TXalCluster_3D>},
    {20, "TXalCluster_2D", "2D, widget toolkit and interface scene", &Make<TXalCluster_2D>},
    {21, "TXalCluster_3D_GraphicScene", "3D graphic scenes", &Make<TXalCluster_3D_GraphicScene>},
    {22, "TXalCluster_QDLDefault_3D", "default 3D data", &Make<TXalCluster_QDLDefault_3D>},
    {23, "TXalCluster_LoadTemplate", "templates", &Make<TXalCluster_LoadTemplate>},
    {24, "TXalCluster_TemplateInterface2D", "interface templates", &Make<TXalCluster_TemplateInterface2D>},
    {25, "TXalCluster_InAndOutGame", "menus, loading and matches", &Make<TXalCluster_InAndOutGame>},
}};
}  // namespace

// Returns the table itself, not a copy. It is constant and lasts for the whole run, so callers may
// keep the reference or pointers to its rows.
const std::array<TTopLevelModule, kTopLevelModuleCount>& TopLevelModules() { return kModules; }
