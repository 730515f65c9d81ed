#pragma once
// What the loading side gives the text writer: whether a pack is being made (saves then go
// into it as generated binaries), whether files come from a pack, and the generated image of
// saved objects, stamped as the standard data-language kind stamps its binaries.

#include <string>

#include "qdl/save/QDLDatabase_Save.h"

class TQDLSaveBinaryForms : public IIQDLSaveBinaryForms {
public:
    bool IsPacking() override;
    bool TextFilesRequired() override { return FTextFiles; }
    bool IsDataPackMode() override;
    // The binary form of the objects under a 48-byte header stamped with the file's date on
    // disk (-1 when it does not exist) and the standard kind's tag.
    std::string BuildGeneratedImage(const std::string& fileName, TNewList* objects) override;
    // Into the pack being made, under the generated name of the file below the pack's base.
    void WritePackedFile(const std::string& fileName, const std::string& image) override;

    // False: saves write the generated binary beside the named file instead of its text.
    void SetTextFilesRequired(bool on) { FTextFiles = on; }

private:
    bool FTextFiles = true;
};

// The program's instance, installed in the text writer at start-up.
TQDLSaveBinaryForms& QDLSaveBinaryForms();
