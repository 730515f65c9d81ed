/*
 * Builds exact-count transfers on the virtual Read and Write, and implements the memory stream
 * over one block from realloc. Reads and writes start at FPosition, which may stand beyond FSize;
 * a write there grows the block first and then fills the gap. The load functions replace the
 * contents and leave the position at 0, while the save functions write everything whatever the
 * position.
 */
#include "platform/Stream.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string_view>

#include "platform/FileSystem.h"

void TStream::ReadBuffer(void* buffer, size_t count) {
    if (count && Read(buffer, count) != count) throw EStreamError("stream read error: unexpected end of data");
}

void TStream::WriteBuffer(const void* buffer, size_t count) {
    if (count && Write(buffer, count) != count) throw EStreamError("stream write error");
}

// Moves the data through a fixed buffer, so 100000 bytes go as 65536 and then 34464. A source that
// runs short throws, with the earlier pieces already written.
int64_t TStream::CopyFrom(TStream& source, int64_t count) {
    if (count == 0) {
        source.SetPosition(0);
        count = source.GetSize();
    }
    if (count < 0) throw EStreamError("stream copy of a negative count");
    const int64_t total = count;
    uint8_t buf[65536];
    while (count > 0) {
        size_t n = count > int64_t(sizeof buf) ? sizeof buf : size_t(count);
        source.ReadBuffer(buf, n);
        WriteBuffer(buf, n);
        count -= int64_t(n);
    }
    return total;
}

TMemoryStream::~TMemoryStream() { std::free(FMemory); }

void TMemoryStream::Reserve(size_t capacity) {
    if (capacity <= FCapacity) return;
    // Doubling from 64 keeps repeated small writes cheap: a request for 200 gives 256. Once
    // doubling would overflow, the exact request is taken instead.
    size_t c = FCapacity ? FCapacity : 64;
    while (c < capacity) c = c > (SIZE_MAX / 2) ? capacity : c * 2;
    void* p = std::realloc(FMemory, c);
    // A failed realloc leaves the old block alive, and the fields still describe it because they
    // change only after this test.
    if (!p) throw std::bad_alloc();
    FMemory = static_cast<uint8_t*>(p);
    FCapacity = c;
}

size_t TMemoryStream::Read(void* buffer, size_t count) {
    // Must come before the subtraction, which would wrap for a position past the end.
    if (FPosition >= FSize) return 0;
    size_t n = FSize - FPosition;
    if (n > count) n = count;
    std::memcpy(buffer, FMemory + FPosition, n);
    FPosition += n;
    return n;
}

size_t TMemoryStream::Write(const void* buffer, size_t count) {
    // An empty write changes nothing, even with the position past the end.
    if (!count) return 0;
    size_t end = FPosition + count;
    // The unsigned sum has wrapped around if it is below its first term.
    if (end < FPosition) throw EStreamError("memory stream too large");
    if (end > FSize) {
        Reserve(end);
        // A position past the end leaves a gap that reads back as zeros.
        if (FPosition > FSize) std::memset(FMemory + FSize, 0, FPosition - FSize);
        FSize = end;
    }
    std::memcpy(FMemory + FPosition, buffer, count);
    FPosition = end;
    return count;
}

int64_t TMemoryStream::Seek(int64_t offset, TSeekOrigin origin) {
    int64_t base = 0;
    if (origin == TSeekOrigin::Current) base = int64_t(FPosition);
    else if (origin == TSeekOrigin::End) base = int64_t(FSize);
    int64_t p = base + offset;
    // Only the lower bound is checked; a position past the end is allowed and the size stays as it
    // was.
    if (p < 0) throw EStreamError("seek before the start of a memory stream");
    FPosition = size_t(p);
    return p;
}

void TMemoryStream::SetSize(int64_t size) {
    if (size < 0) throw EStreamError("negative memory stream size");
    size_t s = size_t(size);
    Reserve(s);
    if (s > FSize) std::memset(FMemory + FSize, 0, s - FSize);
    FSize = s;
    // Shrinking keeps the capacity but pulls the position back to the new end.
    if (FPosition > FSize) FPosition = FSize;
}

void TMemoryStream::Clear() {
    // Gives the block back, which SetSize(0) does not.
    std::free(FMemory);
    FMemory = nullptr;
    FSize = FCapacity = FPosition = 0;
}

void TMemoryStream::LoadFromStream(TStream& source) {
    source.SetPosition(0);
    int64_t n = source.GetSize();
    SetSize(n);
    source.ReadBuffer(FMemory, size_t(n));
    FPosition = 0;
}

void TMemoryStream::SaveToStream(TStream& dest) const { dest.WriteBuffer(FMemory, FSize); }

namespace {
// Closes the file on every way out, including the throws.
struct TFileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
}  // namespace

void TMemoryStream::LoadFromFile(const std::string& path) {
    std::unique_ptr<std::FILE, TFileCloser> f(std::fopen(path.c_str(), "rb"));
    if (!f) throw EStreamError("cannot open file \"" + path + "\"");
    if (std::fseek(f.get(), 0, SEEK_END) != 0) throw EStreamError("cannot read file \"" + path + "\"");
    long len = std::ftell(f.get());
    if (len < 0 || std::fseek(f.get(), 0, SEEK_SET) != 0) throw EStreamError("cannot read file \"" + path + "\"");
    // Until here a failure leaves the old contents untouched; from here on they are being
    // replaced.
    SetSize(len);
    if (len && std::fread(FMemory, 1, size_t(len), f.get()) != size_t(len))
        throw EStreamError("cannot read file \"" + path + "\"");
    FPosition = 0;
}

void TMemoryStream::SaveToFile(const std::string& path) const {
    // Through a temporary file renamed over the target: a crash leaves the old file or the new
    // one, and a link planted at the name is replaced, never written through.
    if (!platform::WriteWholeFile(path, std::string_view(reinterpret_cast<const char*>(FMemory), FSize)))
        throw EStreamError("cannot write file \"" + path + "\"");
}
