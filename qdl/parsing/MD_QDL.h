#pragma once
// The data module that carries the QDL parser's tables inside the program: its store holds
// the items "parse.llr" and "parse.dfa", built from the images the table generator packs.

#include "foundation/object/SuperXalObject.h"

class TRessourceStore;

class TMD_QDL : public TSuperXalObject {
    XAL_CLASS(TMD_QDL, TSuperXalObject)
public:
    TMD_QDL();
    void ReleaseResources() override;

    // The one data module, made on first use; lives until FreeInstance.
    static TMD_QDL* Instance();
    static void FreeInstance();

    TRessourceStore* GetRessourceStore() const { return FRessourceStore; }

private:
    TRessourceStore* FRessourceStore = nullptr;
};
