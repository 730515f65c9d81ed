#pragma once
// The network form of the binary writer: the file form's records with one-byte tags, 16-bit
// class and property numbers taken from the class registry (the same on every machine running
// the same program), names upper-cased and strings with a one-byte length, and no dictionaries.
// A class or property the registry never numbered, a number above 65535 and a string longer
// than 255 bytes are refused (EQDLBinWriteError), never cut.

#include "qdl/binary/QDLDatabaseHelperBinaireVersionNonOptim_Save.h"

class TReseauQDLBin_Save : public TQDLDatabaseHelperBinaireVersionNonOptim_Save {
    XAL_CLASS(TReseauQDLBin_Save, TQDLDatabaseHelperBinaireVersionNonOptim_Save)
public:
    TReseauQDLBin_Save() = default;
    ~TReseauQDLBin_Save() override;
    // The first one made is the program's network writer.
    void RegisterVarGlobal() override;
    static TReseauQDLBin_Save* Global();

    void WriteTag(TXalBuffer*& buf, int tag) override;
    void WriteClassIndex(TXalBuffer*& buf, TXalClassRef cls) override;
    void WritePropertyIndex(TXalBuffer*& buf, const TXalPropInfo* p, TXalClassRef owner) override;
    void WriteExtraPropertyIndex(TXalBuffer*& buf, const TXalExtraPropInfo* x, TXalClassRef owner) override;
    void WriteName(TXalBuffer*& buf, const std::string& name) override;
    void WriteString(TXalBuffer*& buf, const std::string& text) override;
    bool HasDictionaries() const override { return false; }

    // Objects in the network form, as a new stream (the caller's); no shared-object naming.
    TXalMemoryStream* SaveObjects(const std::vector<TSuperXalObject*>& objects);
    // The same where the top-level objects refer to each other by their position: the reader
    // files no names.
    TXalMemoryStream* SaveRecords(const std::vector<TSuperXalObject*>& objects);
    // A class or property number on 16 bits; `what` names it in the refusal.
    void WriteNumber(TXalBuffer*& buf, int index, const std::string& what);

private:
    TXalMemoryStream* Write(const std::vector<TSuperXalObject*>& objects, bool byPosition);
};
