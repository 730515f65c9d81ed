// fuzz-libs: xal_session xal_app xal_qdl xal_foundation xal_platform
// Network messages from peers: control messages and enumeration datagrams. Seed corpus:
// fuzz/corpus/net_messages (one of each control kind, an enumeration query and answer).
#include "fuzz/NetMessageFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    RunNetMessageFuzz(data, size);
    return 0;
}
