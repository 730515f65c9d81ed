#pragma once
// Chat lines: sent to every player as a text message of kind 20010. No machine shows what it
// receives; the editor's session panel shows its own lines as chat messages.

#include <string>

#include "foundation/object/SuperXalObject.h"

class TGameNetApplication;

// Through the hosting face when this machine hosts, else the joining face; guaranteed.
// Answers the transport's result (1 when there is no face).
uint32_t SendChat(TGameNetApplication* application, const std::string& text);

class TChatMessage : public TSuperXalObject {
    XAL_CLASS(TChatMessage, TSuperXalObject)
public:
    TChatMessage() = default;
    explicit TChatMessage(const std::string& text) : Text(text) {}
    std::string Text;
};
