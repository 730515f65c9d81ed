#include "render/world/minimap/MinimapClasses.h"

#include "render/world/minimap/MinimapManager.h"

void AppendMinimapClasses(std::vector<TXalClassRef>& list) {
    list.push_back(TMinimapManager::StaticClass());
    list.push_back(TMinimapManagerVargants::StaticClass());
}
