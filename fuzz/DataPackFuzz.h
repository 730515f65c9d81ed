#pragma once
// The one entry point that runs the data-pack reader over arbitrary bytes: the libFuzzer
// target calls it, and the test suite replays mutations of real packs through it.
//
// The first byte chooses what the rest is: even, a whole pack file; odd, the plain table of a
// pack whose header, compression and substitution are made sound around it, so the fuzzer
// reaches the table reader, the record checks and the entry reads behind the checksum.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "foundation/services/XalLZO.h"
#include "foundation/services/XalMemoryStream.h"
#include "foundation/text/XalUtils.h"
#include "platform/Stream.h"
#include "qdl/packs/CaesarCode.h"
#include "qdl/packs/Cipher_Blowfish.h"
#include "qdl/packs/DataBigFile.h"
#include "qdl/packs/DataPackKeys.h"

// A scratch file of this process, removed at exit.
inline const std::string& XalFuzzDataPackPath() {
    static const std::string path = [] {
        std::string tmpl = "/tmp/xalfuzz-pack-XXXXXX";
        const int fd = ::mkstemp(tmpl.data());
        if (fd >= 0) ::close(fd);
        static std::string keep;
        keep = tmpl;
        std::atexit([] { std::remove(keep.c_str()); });
        return tmpl;
    }();
    return path;
}

// A pack file whose table is `plain`, stored after `entries` (which start at offset 52).
inline std::string XalFuzzWrapTable(const std::string& entries, const std::string& plain) {
    std::string stored(TXalLZO::WorstCaseSize(plain.size()), '\0');
    stored.resize(GetXalLZO()->CompressBuffer(plain.data(), plain.size(), stored.size(), stored.data()));
    CaesarCode()->EncodeBuffer(stored.data(), int64_t(stored.size()));
    std::string h(52, '\0');
    auto put = [&h](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) h[at + size_t(i)] = char(v >> (8 * i));
    };
    put(0, uint32_t(52 + entries.size()));
    put(4, uint32_t(stored.size()));
    put(8, uint32_t(plain.size()));
    h.replace(12, 4, "TCRC");
    put(16, ComputeCRC(stored.data(), stored.size()));
    TCipher_Blowfish* c = NewCipher<TCipher_Blowfish>(DataPackPassPhrase(TDataPackPassPhrase::Header));
    c->EncodeBuffer(h.data(), h.data(), 52);
    c->Release();
    return h + entries + stored;
}

inline int XalFuzzDataPack(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    std::string rest(reinterpret_cast<const char*>(data + 1), size - 1);
    if (data[0] & 1) {
        // Half of the rest stands for entry bytes, half for the plain table.
        const size_t cut = rest.size() / 2;
        rest = XalFuzzWrapTable(rest.substr(0, cut), rest.substr(cut));
    }
    const std::string& path = XalFuzzDataPackPath();
    if (std::FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(rest.data(), 1, rest.size(), f);
        std::fclose(f);
    }
    TDataBigFile* pack = nullptr;
    try {
        pack = TDataBigFile::CreateOnFile(path);
        TDataFatComponent* t = pack->GetFatComponent();
        for (int i = 0; i < t->Count(); ++i) {
            const std::string name = t->Record(i)->FileName;
            try {
                XalFree(pack->ReadEntry(name));
                std::unique_ptr<TStream> s(pack->OpenEntryStream(name));
                char buffer[256];
                while (s->Read(buffer, sizeof buffer) > 0) {
                }
            } catch (const EXalError&) {
            }
        }
    } catch (const EXalError&) {
    } catch (const EStreamError&) {
    }
    XalFree(pack);
    return 0;
}
