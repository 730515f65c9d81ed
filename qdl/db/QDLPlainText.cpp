#include "qdl/db/QDLPlainText.h"

namespace {
bool gEnabled = true;
}  // namespace

TPlainTextLoad LoadPlainQDLText(const std::string&, TQDLLoadInstance*) { return TPlainTextLoad::NotPlain; }

void SetPlainQDLReaderEnabled(bool enabled) { gEnabled = enabled; }
bool PlainQDLReaderEnabled() { return gEnabled; }
