#pragma once
// A data pack as the data-pack switch of the loading driver sees it: entries read back whole,
// and entries written plain-substituted, not compressed, with age and checksum 0, the table
// and header written after each one.

#include "qdl/db/QDLDatabase_DataPackerEnabler.h"

class TDataBigFile;

class TDataBigFilePack : public IQDLDataPack {
public:
    explicit TDataBigFilePack(TDataBigFile* pack) : FPack(pack) {}  // not owned
    bool HasEntry(const std::string& name) override;
    std::unique_ptr<TStream> ReadEntry(const std::string& name) override;
    void AddEntry(const std::string& name, TStream& content) override;
    void Flush() override;

private:
    TDataBigFile* FPack;
};
