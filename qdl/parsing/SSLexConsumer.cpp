#include "qdl/parsing/SSLexConsumer.h"

#include <algorithm>
#include <cstring>

#include "platform/FileSystem.h"

XAL_IMPLEMENT_CLASS(SSLexConsumer)
XAL_IMPLEMENT_CLASS(SSLexStringConsumer)
XAL_IMPLEMENT_CLASS(SSLexFileConsumer)

bool SSLexConsumer::NextChar() {
    if (FPendingStart) {
        FPendingStart = false;
        FCurrent = -1;
        return true;
    }
    if (FRead >= FLimit) {
        // Characters already in the buffer are always delivered, even after the source
        // ended: a scan that ran to the end and then backed off must read them again.
        if (FExhausted) return false;
        const size_t n = Refill();
        if (n == 0) {
            FExhausted = true;
            return false;
        }
        FLimit += n;
    }
    FCurrent = static_cast<unsigned char>(FBuffer[FRead++]);
    return true;
}

void SSLexConsumer::Accept() {
    const char* p = FBuffer.data() + FStart;
    const size_t len = FEnd - FStart;
    const void* lastNl = nullptr;
    for (const char* q = p; q < p + len;) {
        const void* nl = std::memchr(q, '\n', size_t(p + len - q));
        if (!nl) break;
        ++FLine;
        lastNl = nl;
        q = static_cast<const char*>(nl) + 1;
    }
    if (lastNl) FOffset = int32_t(p + len - static_cast<const char*>(lastNl));
    else FOffset += int32_t(len);
    FStart = FEnd;
    FRead = FEnd;
    FTrail = FEnd;
}

void SSLexConsumer::AdjustStartOfLine() {
    if (FLine != 1 && FOffset != 1 && FStart < FEnd) {
        ++FStart;
        ++FLine;
        FOffset = 1;
    }
}

void SSLexStringConsumer::SetText(const std::string& text) {
    FBuffer.assign(text.begin(), text.end());
    FLimit = FBuffer.size();
    FExhausted = true;
}

SSLexFileConsumer::~SSLexFileConsumer() { Close(); }

void SSLexFileConsumer::Close() {
    if (FFile) {
        std::fclose(FFile);
        FFile = nullptr;
    }
}

void SSLexFileConsumer::ReleaseResources() {
    Close();
    TSuperXalObject::ReleaseResources();
}

void SSLexFileConsumer::Open(const std::string& fileName, bool removeControls, size_t growStep, size_t firstSize) {
    Close();
    // Data names mix "\\" and "/" and the case of their letters: the platform finds the file.
    FFile = platform::OpenFile(fileName, "rb");
    if (!FFile) throw ELexFileError("Cannot open the file \"" + fileName + "\"");
    const int64_t size = platform::FileSize(fileName);
    FRemoveControls = removeControls;
    FGrowStep = growStep ? growStep : 4096;
    size_t first = firstSize;
    if (size >= 0 && uint64_t(size) < first) first = size_t(size);
    FBuffer.assign(first, '\0');
    FLimit = FStart = FRead = FEnd = FTrail = 0;
    FExhausted = false;
}

size_t SSLexFileConsumer::Refill() {
    if (!FFile) return 0;
    if (FLimit == 0) {
        FStart = FRead = FEnd = FTrail = 0;
    } else if (FStart > 0) {
        // Keep only the current token: move it to the front with its marks.
        std::memmove(FBuffer.data(), FBuffer.data() + FStart, FLimit - FStart);
        FLimit -= FStart;
        FRead -= FStart;
        FEnd -= FStart;
        FTrail = FTrail >= FStart ? FTrail - FStart : 0;
        FStart = 0;
    }
    if (FLimit == FBuffer.size()) {
        if (FBuffer.size() > size_t(2147483647) - FGrowStep) throw ELexFileError("token too long");
        FBuffer.resize(FBuffer.size() + FGrowStep);
    }
    // A read that held only removed controls is not the end: read on until characters come.
    while (true) {
        const size_t room = FBuffer.size() - FLimit;
        const size_t got = std::fread(FBuffer.data() + FLimit, 1, room, FFile);
        if (got == 0) {
            const bool failed = std::ferror(FFile) != 0;
            Close();
            if (failed) throw ELexFileError("read error");
            return 0;
        }
        size_t kept = got;
        if (FRemoveControls) {
            char* b = FBuffer.data() + FLimit;
            char* e = std::remove_if(b, b + got, [](char c) { return c == 13 || c == 26; });
            kept = size_t(e - b);
        }
        if (kept > 0) return kept;
    }
}
