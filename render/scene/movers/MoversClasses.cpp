#include "render/scene/movers/MoversClasses.h"

#include "render/scene/input/XalVirtualKey.h"
#include "render/scene/movers/CameraDynamicProperty.h"
#include "render/scene/movers/InputFromUserRecorder.h"

const std::vector<TXalClassRef>& MoversClassList() {
    static const std::vector<TXalClassRef> list = {
        TXalVirtualKeyClavier::StaticClass(),
        TXalMultiVirtualKey::StaticClass(),
        TCameraDynamicProperty::StaticClass(),
        TInputFromUser_recorder::StaticClass(),
    };
    return list;
}
