// fuzz-libs: xal_ui xal_render_scene xal_platform
// The recorded input scripts ("-InputScript", sceneview's --input) on arbitrary text: parsed or
// refused with a line, and every event of a parsed script becomes window messages whose keys
// and buttons are real virtual keys. Seed corpus: fuzz/corpus/input_script (the demo scripts).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "render/scene/movers/CameraReplay.h"
#include "ui/input/UserInputScript.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    TCameraInputScript script;
    std::string error;
    if (!script.Parse(text, error)) {
        if (error.empty()) std::abort();
        return 0;
    }
    float x = 0, y = 0;
    platform::TInputState held;
    for (const TCameraScriptEvent& e : script.Events())
        for (const platform::TAppMessage& m : MessagesFromInputEvent(e.Event, x, y, held))
            if (m.Id == 0x0100 || m.Id == 0x0101)
                if (m.WParam <= 0 || m.WParam > 255) std::abort();
    return 0;
}
