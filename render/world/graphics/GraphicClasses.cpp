#include "render/world/graphics/GraphicClasses.h"

#include "render/world/graphics/GraphicCarac.h"

void AppendGraphicClasses(std::vector<TXalClassRef>& list) {
    list.push_back(TGraphicCarac::StaticClass());
    list.push_back(TGraphicCaracAutoBuild::StaticClass());
    list.push_back(TGraphicDescriptor::StaticClass());
}
