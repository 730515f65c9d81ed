#pragma once
// Byte streams in place of the platform's stream classes: an abstract stream with a
// position, and a growable memory stream whose bytes the program reaches directly.

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>

// Raised by stream operations that cannot be done (short reads, files that cannot be opened).
class EStreamError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

enum class TSeekOrigin { Beginning, Current, End };

class TStream {
public:
    virtual ~TStream() = default;

    // Reads up to `count` bytes; returns the number read (less only at the end).
    virtual size_t Read(void* buffer, size_t count) = 0;
    virtual size_t Write(const void* buffer, size_t count) = 0;
    virtual int64_t Seek(int64_t offset, TSeekOrigin origin) = 0;
    virtual int64_t GetSize() const = 0;
    virtual void SetSize(int64_t size) = 0;

    int64_t GetPosition() { return Seek(0, TSeekOrigin::Current); }
    void SetPosition(int64_t pos) { Seek(pos, TSeekOrigin::Beginning); }

    // Exactly `count` bytes, or EStreamError.
    void ReadBuffer(void* buffer, size_t count);
    void WriteBuffer(const void* buffer, size_t count);
    // Copies `count` bytes of `source` from its position (all of it from 0 when count is 0).
    int64_t CopyFrom(TStream& source, int64_t count);
};

// The bytes live in one block that grows by doubling; Memory() stays valid until the size
// changes. Capacity is never below the size.
class TMemoryStream : public TStream {
public:
    TMemoryStream() = default;
    ~TMemoryStream() override;
    TMemoryStream(const TMemoryStream&) = delete;
    TMemoryStream& operator=(const TMemoryStream&) = delete;

    size_t Read(void* buffer, size_t count) override;
    size_t Write(const void* buffer, size_t count) override;
    int64_t Seek(int64_t offset, TSeekOrigin origin) override;
    int64_t GetSize() const override { return int64_t(FSize); }
    void SetSize(int64_t size) override;

    uint8_t* Memory() { return FMemory; }
    const uint8_t* Memory() const { return FMemory; }
    void Clear();

    void LoadFromStream(TStream& source);
    void SaveToStream(TStream& dest) const;
    // Raise EStreamError when the file cannot be read or written. SaveToFile writes through
    // platform::WriteWholeFile (temporary file, flushed, renamed over the target).
    void LoadFromFile(const std::string& path);
    void SaveToFile(const std::string& path) const;

private:
    void Reserve(size_t capacity);

    uint8_t* FMemory = nullptr;
    size_t FSize = 0;
    size_t FCapacity = 0;
    size_t FPosition = 0;
};
