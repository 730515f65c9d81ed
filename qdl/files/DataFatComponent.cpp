/*
 * Gives a file source its fallback answers and builds the age and status questions out of simpler
 * virtual calls. A source that overrides FileExists and FileAge gets FindFileAge and
 * FindFileStatus from them, with the record found by the first handed to the second.
 */
#include "qdl/files/DataFatComponent.h"

#include "qdl/files/VirtualFileStream.h"

EDataFileNotFound::EDataFileNotFound(const std::string& name, const std::string& detail)
    : EXalError("data file not found: \"" + name + "\"" + (detail.empty() ? "" : " (" + detail + ")")),
      FFileName(name) {}

std::string FillFileStamp(int32_t age, std::string_view text) {
    std::string b;
    b.reserve(4 + text.size() + 1);
    const uint32_t a = uint32_t(age);
    // Low byte first whatever the machine's byte order: age 1 with "ab" gives 01 00 00 00 61 62
    // 00. The unsigned copy makes a negative age shift in zeros.
    for (int i = 0; i < 4; ++i) b += char((a >> (8 * i)) & 0xFF);
    b.append(text);
    b += '\0';
    return b;
}

XAL_IMPLEMENT_CLASS(TSuperDataFatComponent)
XAL_MARK_INTERNAL(TSuperDataFatComponent)

void TSuperDataFatComponent::FindFiles(TNewStringList*, std::string_view, bool) {}
void TSuperDataFatComponent::FindFilesIn(TNewStringList*, std::string_view, std::string_view) {}
bool TSuperDataFatComponent::FileExists(std::string_view, void*& entryInfo) {
    entryInfo = nullptr;
    return false;
}
int32_t TSuperDataFatComponent::FileAge(std::string_view, void*) { return 0; }
bool TSuperDataFatComponent::FindFileAge(std::string_view name, int32_t& age) {
    void* info = nullptr;
    // age keeps the caller's value when the file is missing.
    if (!FileExists(name, info)) return false;
    age = FileAge(name, info);
    return true;
}
bool TSuperDataFatComponent::FindFileStatus(std::string_view name, TDataFileStatus& status) {
    // Size and Ns stay at -1 and 0, so ShowsChangeFrom reports no change for such a status even
    // when the ages differ.
    status = TDataFileStatus{};
    return FindFileAge(name, status.Age);
}
int32_t TSuperDataFatComponent::FileSize(std::string_view, void*) { return 0; }
TXalMemoryStream* TSuperDataFatComponent::OpenStream(std::string_view name, void*) {
    // Throws where OpenVirtualStream gives nil, so callers of the two need different checks.
    throw EDataFileNotFound(std::string(name), "no file source has it");
}
bool TSuperDataFatComponent::DirectoryExists(std::string_view) { return false; }
TVirtualFileStream* TSuperDataFatComponent::OpenVirtualStream(std::string_view, void*) { return nullptr; }
