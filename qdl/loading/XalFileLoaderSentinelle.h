#pragma once
// Marker-file kinds: a kind whose products are other files (sound information, mesh bounding
// boxes) proves they are current with a 48-byte marker that carries the source's stamp. The
// marker is the kind's generated file, so that Load validates it like any cache.

#include <string>

#include "qdl/loading/XalFileLoaderQDL.h"

class TXalFileLoaderSentinelle : public TXalFileLoader {
    XAL_CLASS(TXalFileLoaderSentinelle, TXalFileLoader)
public:
    // Where the marker of a source goes; empty for this base.
    virtual std::string GetSentinelName(const std::string& name) const { (void)name; return {}; }
    // Writes the marker of the source (its age through the file sources and the kind's tag)
    // under the data root. EXalError when it cannot be written or when the kind names none.
    void WriteSentinel(const std::string& sourceName);

protected:
    bool NeedsWholeHeader() const override { return false; }
};

// The marker beside the source: folder\ZZGEN\name.Sentinelle.
class TXalFileLoaderSentinellePlus : public TXalFileLoaderSentinelle {
    XAL_CLASS(TXalFileLoaderSentinellePlus, TXalFileLoaderSentinelle)
public:
    std::string GetSentinelName(const std::string& name) const override;
    std::string GetGeneratedFileName(const std::string& name) const override { return GetSentinelName(name); }
};
