/*
 * Writes marker files that carry only a source's stamp, under the name GetSentinelName gives.
 * WriteSentinel takes its name from that virtual method, so a derived kind chooses the place while
 * the writing stays in one method.
 */
#include "qdl/loading/XalFileLoaderSentinelle.h"

#include <cstring>

#include "foundation/object/XalException.h"
#include "foundation/services/FileUtils.h"
#include "platform/FileSystem.h"
#include "qdl/files/NewMultiDat.h"
#include "qdl/loading/LoaderFiles.h"

XAL_IMPLEMENT_CLASS(TXalFileLoaderSentinelle)
XAL_IMPLEMENT_CLASS(TXalFileLoaderSentinellePlus)

void TXalFileLoaderSentinelle::WriteSentinel(const std::string& sourceName) {
    const std::string name = GetSentinelName(sourceName);
    if (name.empty()) XalRaiseWriteError("Pas de marqueur pour [" + sourceName + "]");
    const TXalLoaderStamp stamp = MakeLoaderStamp(TNewMultiDat::Global()->FileAge(sourceName), VersionTag());
    // Only the 30 stamp bytes are filled; the zero sizes make ReadGeneratedHeader refuse a marker,
    // while ReadGeneratedStamp accepts it.
    char marker[kGeneratedHeaderSize] = {};
    std::memcpy(marker, stamp.data(), 30);
    TSuperDataFatComponent* source = nullptr;
    TNewMultiDat::Global()->FindSourceOf(sourceName, source);
    const std::string path = platform::ResolvePath(platform::ToSlashes(LoaderGeneratedRoot(source) + name));
    ForceFolderOf(path);
    if (!platform::WriteWholeFile(path, std::string_view(marker, sizeof marker)))
        XalRaiseWriteError("Impossible d'ecrire le marqueur [" + path + "]");
    platform::ClearFolderCache();
}

std::string TXalFileLoaderSentinellePlus::GetSentinelName(const std::string& name) const {
    const size_t sep = name.find_last_of("\\/");
    const std::string folder = sep == std::string::npos ? std::string() : name.substr(0, sep);
    // Snd\a.wav gives Snd\ZZGEN\a.Sentinelle; a name without a folder gets a leading backslash.
    return folder + "\\ZZGEN\\" + RemoveFileExt(sep == std::string::npos ? name : name.substr(sep + 1)) + ".Sentinelle";
}
