#pragma once
// The saved-game screens of the in-game interface: a page of save names over a fixed set of
// buttons (one enable flag and one caption each), the load menu (load, erase, the date, time and
// picture of the checked save) and the save menu (a typed name, save and quick save, a picture
// taken when the menu is refreshed). The interface data says which controls show the flags and
// texts; the menus only set them. The menus' events are the menus' own objects, bound to their
// handlers when made; the data's controls refer to them ("Menu/Load.Reset").

#include <string>
#include <vector>

#include "foundation/object/SuperXalObject.h"
#include "ui/menus/SaveMenuIndex.h"

class TAutomateInfoForCheckBox_OneButton;
class TEffetDescriptor;
class TIFControl;
class TNewList;
class TTarga;
class TXALBBoolean;
class TXALBString;
class TXalNotifyEventObject_WithEvent;
class TXalWinControlStateMachineEdit;

class TMenu_LoadSave_Vargant : public TSuperXalObject {
    XAL_CLASS(TMenu_LoadSave_Vargant, TSuperXalObject)
public:
    void AfterConstruction() override;
    void XalLoaded() override;
    void ReleaseResources() override;

    virtual void Refresh();
    virtual void PageUp();
    virtual void PageDown();
    virtual void FillList();
    virtual void UpdateButtons();

    void SetFirstIndex(int index);
    int GetFirstIndex() const { return FFirstIndex; }
    int GetPageSize() const { return FPageSize; }
    int GetSaveCount() const { return int(FSaves.size()); }
    bool ContainsSave(const std::string& name) const;
    const std::vector<TSaveMenuEntry>& GetSaves() const { return FSaves; }
    // "Erreur dans [name] de type [class]" and the text; Abort ends the game.
    void ReportError(const std::string& text);

    TXalNotifyEventObject_WithEvent* GetReset() const { return Reset; }
    TXalNotifyEventObject_WithEvent* GetPageUpEvent() const { return PageUpEvent; }
    TXalNotifyEventObject_WithEvent* GetPageDownEvent() const { return PageDownEvent; }

    TXalNotifyEventObject_WithEvent* Reset = nullptr;  // owned, as are the other events
    TXalNotifyEventObject_WithEvent* PageUpEvent = nullptr;
    TXALBBoolean* PageUpEnable = nullptr;
    TXalNotifyEventObject_WithEvent* PageDownEvent = nullptr;
    TXALBBoolean* PageDownEnable = nullptr;
    TNewList* XalbBoolean_BoutonEnable_List = nullptr;
    TNewList* XalbString_BoutonCaption_List = nullptr;

protected:
    IISaveMenuIndex* Index() const { return FindSaveMenuIndex(); }
    // The checked button's save name (its parameter text), empty when none.
    std::string CheckedName(TAutomateInfoForCheckBox_OneButton* automate) const;

    std::vector<TSaveMenuEntry> FSaves;
    int FFirstIndex = 0;
    int FPageSize = 0;
    bool FListsChecked = false;

private:
    void OnReset(TSuperXalObject* sender, int32_t value);
    void OnPageUp(TSuperXalObject* sender, int32_t value);
    void OnPageDown(TSuperXalObject* sender, int32_t value);
};

class TMenuLoad_Vargant : public TMenu_LoadSave_Vargant {
    XAL_CLASS(TMenuLoad_Vargant, TMenu_LoadSave_Vargant)
public:
    void AfterConstruction() override;
    void XalLoaded() override;
    void ReleaseResources() override;

    void Refresh() override;
    void PageUp() override;
    void PageDown() override;

    void OnLoadCurrentSave(TSuperXalObject* sender, int32_t value);
    void OnEraseCurrentSave(TSuperXalObject* sender, int32_t value);
    void OnUpdateDateHeureEtScreenShot(TSuperXalObject* sender, int32_t value);
    void OnEnter(TSuperXalObject* sender, int32_t value);
    void OnExit(TSuperXalObject* sender, int32_t value);
    bool IsMounted() const { return FMounted; }

    TXalNotifyEventObject_WithEvent* GetLoadCurrentSave() const { return LoadCurrentSave; }
    TXalNotifyEventObject_WithEvent* GetEraseCurrentSave() const { return EraseCurrentSave; }
    TXalNotifyEventObject_WithEvent* GetUpdateDateHeureEtScreenShot() const { return UpdateDateHeureEtScreenShot; }
    TXalNotifyEventObject_WithEvent* GetOnEnterEvent() const { return OnEnterEvent; }
    TXalNotifyEventObject_WithEvent* GetOnExitEvent() const { return OnExitEvent; }

    TXalNotifyEventObject_WithEvent* LoadCurrentSave = nullptr;
    TXalNotifyEventObject_WithEvent* EraseCurrentSave = nullptr;
    TXalNotifyEventObject_WithEvent* UpdateDateHeureEtScreenShot = nullptr;
    TXalNotifyEventObject_WithEvent* OnEnterEvent = nullptr;
    TXalNotifyEventObject_WithEvent* OnExitEvent = nullptr;
    TAutomateInfoForCheckBox_OneButton* AutomateCurrentSave = nullptr;
    TXALBString* XalBString_DateCurrentSauvegarde = nullptr;
    TXALBString* XalBString_HeureCurrentSauvegarde = nullptr;
    TXALBString* XalBString_ScreenShotFileName = nullptr;
    std::string DefaultScreenShotFileName;

private:
    void ClearChecked();
    bool FMounted = false;
};

// The picture of a save: the main 3D scene drawn alone, for one frame, into the render target
// "Virtual_Data\ScreenShot_512x512.tga" (512 x 512, 256 x 256 on a display under 512 pixels)
// and read back. A new picture the caller frees; nil when there is no scene or device to draw
// with, or the device gives nothing back (the null device's frame holds no pixels).
TTarga* TakeSaveScreenShot();

class TMenu_Save_Vargant : public TMenu_LoadSave_Vargant {
    XAL_CLASS(TMenu_Save_Vargant, TMenu_LoadSave_Vargant)
public:
    void AfterConstruction() override;
    void ReleaseResources() override;

    void Refresh() override;
    // The main scene's picture, 512 x 512 (256 x 256 on a display under 512 pixels); kept until
    // the next one. Nothing without a scene to take it from.
    virtual void TakeScreenShot();
    void SaveUnder(const std::string& name);
    // The name in the edit box of EditControl's first live instance; without one (no box shown)
    // the name kept here.
    std::string GetTypedName() const;
    // Into that edit box (caret at the start), else kept here.
    void SetTypedName(const std::string& name);
    bool IsSaveNameCorrect() const { return !GetTypedName().empty(); }
    bool IsOverwriteConfirmationNeeded() const { return ContainsSave(GetTypedName()); }
    // The edit box's machine of EditControl's first live instance; nil when none is shown.
    TXalWinControlStateMachineEdit* GetEditMachine() const;

    void OnQuickSave(TSuperXalObject* sender, int32_t value);
    void OnSaveCurrent(TSuperXalObject* sender, int32_t value);
    void OnUpdateEditWithStringInSender(TSuperXalObject* sender, int32_t value);

    TIFControl* EditControl = nullptr;
    TXalNotifyEventObject_WithEvent* GetQuickSave() const { return QuickSave; }
    TXalNotifyEventObject_WithEvent* GetSaveCurrent() const { return SaveCurrent; }
    TXalNotifyEventObject_WithEvent* GetUpdateEditWithStringInSender() const { return UpdateEditWithStringInSender; }

    TXalNotifyEventObject_WithEvent* QuickSave = nullptr;
    TXalNotifyEventObject_WithEvent* SaveCurrent = nullptr;
    TXalNotifyEventObject_WithEvent* UpdateEditWithStringInSender = nullptr;
    TEffetDescriptor* EffetSaveDone = nullptr;
    TEffetDescriptor* EffetSaveFailed = nullptr;

    const TTarga* GetScreenShot() const { return FScreenShot; }
    // Launches counted, for the interface's tests.
    int GetSaveDoneCount() const { return FSaveDone; }
    int GetSaveFailedCount() const { return FSaveFailed; }

private:
    void Launch(TEffetDescriptor* effet);
    TTarga* FScreenShot = nullptr;  // owned
    std::string FTypedName;
    int FSaveDone = 0;
    int FSaveFailed = 0;
};
