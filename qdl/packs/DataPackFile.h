#pragma once
// The pack file as the pack code uses it: reads and writes at given offsets, a cut, and a
// flush to the disk that orders the writes (entries and table reach the disk before the
// header that points at them). Every failure raises; tests can make the n-th write-side
// operation fail to see what an interrupted write leaves.

#include <cstddef>
#include <cstdint>
#include <string>

#include "foundation/object/XalException.h"

// A pack that cannot be read as one: bad header, table or entry, lying sizes or checksums.
class EDataPackError : public EXalReadError {
public:
    using EXalReadError::EXalReadError;
};

class TDataPackFile {
public:
    // CreateTemp and ReopenTemp: the file written beside a pack before it is renamed over it
    // (platform::CreateTempFile, ReopenTempFile).
    enum class TMode { Read, ReadWrite, CreateTemp, ReopenTemp };
    // EStreamError when the file cannot be opened or created.
    TDataPackFile(const std::string& path, TMode mode);
    ~TDataPackFile();
    TDataPackFile(const TDataPackFile&) = delete;
    TDataPackFile& operator=(const TDataPackFile&) = delete;

    int64_t Size() const;
    // Exactly count bytes at offset, or EDataPackError (the file is shorter than it says).
    void ReadAt(int64_t offset, void* buffer, size_t count) const;
    // EXalWriteError on failure.
    void WriteAt(int64_t offset, const void* buffer, size_t count);
    void Truncate(int64_t size);
    void Sync();

    // The n-th write, cut or sync from now on fails (1 = the next); 0 never.
    static void FailNthWriteForTest(int n);

private:
    void CountWriteStep(const char* what);
    int FFd = -1;
    std::string FPath;
};

// Renames the file over the target in one step; EXalWriteError on failure.
void ReplaceDataPackFile(const std::string& from, const std::string& to);
