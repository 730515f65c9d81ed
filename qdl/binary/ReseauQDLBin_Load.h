#pragma once
// The network form's reader, the counterpart of the network writer: one-byte tags, 16-bit class
// and property numbers resolved by this process's class registry, one-byte string lengths, no
// dictionaries. A received object registers no name in the database and no load notification
// runs (the caller decides what the objects may do), and only the classes the installed
// allow-list accepts can be built: with no list installed, none.

#include "qdl/binary/QDLDatabaseHelperBinaireVersionNonOptim_Load.h"

class TReseauQDLBin_Load : public TQDLDatabaseHelperBinaireVersionNonOptim_Load {
    XAL_CLASS(TReseauQDLBin_Load, TQDLDatabaseHelperBinaireVersionNonOptim_Load)
public:
    TReseauQDLBin_Load() = default;
    ~TReseauQDLBin_Load() override;
    void RegisterVarGlobal() override;
    static TReseauQDLBin_Load* Global();

    // SetClassAllowList gives the classes a peer may name; here nil means none.

    bool HasDictionaries() const override { return false; }
    int ReadTag(TContext& x) override { return x.C.ReadByte(); }
    int ReadClassIndex(TContext& x) override { return x.C.ReadWord(); }
    int ReadPropertyIndex(TContext& x) override { return x.C.ReadWord(); }
    std::string ReadString(TContext& x) override { return x.C.ReadString8(); }
    std::string_view ReadStringView(TContext& x) override { return x.C.ReadView8(); }
    size_t TagSize() const override { return 1; }
    TXalClassRef ClassOfIndex(TContext& x, int index) override;
    const TQDLBinPropertyInfo* PropertyOfIndex(TContext& x, int index) override;

protected:
    void PrepareContext(TContext& x) override;
};
