#include "render/scene/arena/ArenaClasses.h"

#include "render/scene/arena/QDLObjet3D.h"
#include "render/scene/arena/XalFileLoaderB16NonCarre.h"

const std::vector<TXalClassRef>& ArenaClassList() {
    static const std::vector<TXalClassRef> list = {
        TQDLObjet3D::StaticClass(),
        TQDLObjet3D_TestDecors::StaticClass(),
        TQDLObjet3DList::StaticClass(),
        TXalFileLoaderBMPCarrelage::StaticClass(),
        TMipMapDXSurfaceContainerNonCarre::StaticClass(),
        TNewXalFileLoaderB16NonCarre::StaticClass(),
        TXalFileLoaderB16NonCarre::StaticClass(),
    };
    return list;
}
