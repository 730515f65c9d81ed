// fuzz-libs: xal_session xal_effects xal_world xal_app xal_qdl xal_foundation xal_platform
// Network messages from peers: control messages, enumeration datagrams and batch payloads.
// Seed corpus: fuzz/corpus/net_messages (one of each control kind, an enumeration query and
// answer, and the hostile batch payloads of the codec tests, "batch_*").
#include "fuzz/NetMessageFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    RunNetMessageFuzz(data, size);
    return 0;
}
