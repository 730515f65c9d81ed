#pragma once
// The read-me window: "ReadMe.rtf" from the program's folder shown as text, and "OK" below it.
// A missing file leaves it empty; a damaged one shows what could be read; a huge one its
// beginning.

#include <string>

#include "platform/forms/Form.h"

class TfmReadMeFirst : public platform::forms::TForm {
public:
    static constexpr const char* kFileName = "ReadMe.rtf";
    // Bytes of the file read at most.
    static constexpr size_t kMaxFileBytes = 8u << 20;

    // `folder` (with a trailing "/") holds the file; empty: the program's folder.
    explicit TfmReadMeFirst(const std::string& folder = {});
    const std::string& Text() const;

private:
    platform::forms::TMemo* FText = nullptr;
};
