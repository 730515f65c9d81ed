#include "foundation/FoundationClassList.h"

#include "foundation/ObjectPropertyExplorer.h"
#include "foundation/PublishedPropertyCopier.h"
#include "foundation/SuperXalObject.h"

const std::vector<TXalClassRef>& FoundationClassList() {
    static const std::vector<TXalClassRef> list = {
        TSuperXalObject::StaticClass(),
        TSuperXalObjectSingleton::StaticClass(),
        TSuperXalObjectNoMemCount::StaticClass(),
        TSuperDemoFlaggerForRessourceGenerator::StaticClass(),
        TObjectPropertyExplorer::StaticClass(),
        TObjectDependancyAnalysor::StaticClass(),
        TPublishedPropertyCopier::StaticClass(),
        TPublishedPropertyCopier_WithCloning::StaticClass(),
        TNonStreambleClassList::StaticClass(),
    };
    return list;
}
