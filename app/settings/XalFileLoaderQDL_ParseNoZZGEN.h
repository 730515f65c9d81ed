#pragma once
// A loader kind for files that must be read from their text every time and leave nothing
// behind: the configuration file named on the command line. It always parses the source and
// drops the binaries a parse queues instead of writing them, so no "zzGen" folder appears.

#include "qdl/loading/XalFileLoaderQDL.h"

class TXalFileLoaderQDL_ParseNoZZGEN : public TXalFileLoaderQDL {
    XAL_CLASS(TXalFileLoaderQDL_ParseNoZZGEN, TXalFileLoaderQDL)
public:
    void RegisterVarGlobal() override;
    void ReleaseResources() override;
    static TXalFileLoaderQDL_ParseNoZZGEN* Global();  // made on first use

    bool ForceGeneration() const override { return true; }
    // The queued binaries are released with the job, never written.
    void RunRegenerations(TNewXalFileLoaderQDL* job) override { (void)job; }
    bool WantsBinTxtDump() const override { return false; }
};
