/*
 * Gives the text writer its access to the binary side. BuildGeneratedImage turns a list of objects
 * into the bytes of a generated file, and WritePackedFile hands such bytes to the packer under the
 * generated name. Both rely on the default loader kind, one for its version tag and the other for
 * its file naming.
 */
#include "qdl/loading/QDLSaveBinaryForms.h"

#include <vector>

#include "foundation/containers/NewList.h"
#include "foundation/object/XalException.h"
#include "foundation/services/FileUtils.h"
#include "foundation/services/XalMemoryStream.h"
#include "platform/Stream.h"
#include "qdl/binary/QDLDatabaseHelperBinaireVersionNonOptim_Save.h"
#include "qdl/db/QDLDatabase_DataPackerEnabler.h"
#include "qdl/files/NewMultiDat.h"
#include "qdl/loading/XalFileLoaderQDL.h"

bool TQDLSaveBinaryForms::IsPacking() { return TQDLDatabase_DataPackerEnabler::Global()->IsPacking(); }

bool TQDLSaveBinaryForms::IsDataPackMode() {
    TNewMultiDat* sources = TNewMultiDat::Global();
    return sources && sources->IsDataPackMode();
}

std::string TQDLSaveBinaryForms::BuildGeneratedImage(const std::string& fileName, TNewList* objects) {
    // A nil object list is treated as an empty one, and an image is still built.
    std::vector<TSuperXalObject*> list;
    if (objects)
        for (int i = 0; i < objects->GetCount(); ++i) list.push_back(objects->GetItem(i));
    TXalMemoryStream* binary = TQDLDatabaseHelperBinaireVersionNonOptim_Save::Global()->SaveToStream(list);
    TXalMemoryStream* image = nullptr;
    try {
        // The stamp joins the source file's date with the loader's version tag. The binary stream
        // must live until this call returns, as its memory is passed directly.
        image = TXalFileLoader_Utils::Global()->BuildGeneratedStream(
            MakeLoaderStamp(GetFileDate(fileName), TXalFileLoaderQDL::DefaultKind()->VersionTag()), nullptr, 0,
            int32_t(binary->GetSize()), binary->Memory(), kGeneratedHeaderSize);
    } catch (...) {
        XalFree(binary);
        throw;
    }
    XalFree(binary);
    // Copied with an explicit length, so zero bytes inside the image are kept.
    std::string bytes(reinterpret_cast<const char*>(image->Memory()), size_t(image->GetSize()));
    XalFree(image);
    return bytes;
}

void TQDLSaveBinaryForms::WritePackedFile(const std::string& fileName, const std::string& image) {
    TQDLDatabase_DataPackerEnabler* packer = TQDLDatabase_DataPackerEnabler::Global();
    if (!packer->IsPacking()) throw EXalError("Pas de pack en cours pour [" + fileName + "]");
    TMemoryStream s;
    if (!image.empty()) s.WriteBuffer(image.data(), image.size());
    // Writing leaves the position at the end; the packer is given the stream at its start.
    s.SetPosition(0);
    packer->WritePackedFile(TXalFileLoaderQDL::DefaultKind()->GetGeneratedFileName(fileName), s);
}

TQDLSaveBinaryForms& QDLSaveBinaryForms() {
    // Made on the first call and kept until the program ends, so its address can be stored by the
    // text writer.
    static TQDLSaveBinaryForms forms;
    return forms;
}
