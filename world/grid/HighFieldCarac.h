#pragma once
// Where a map's ground height field comes from: a constant field or a height-field file. The
// characteristic builds its array on first use and keeps it.

#include <cstdint>
#include <string>

#include "foundation/object/SuperXalObject.h"

class TXalArraySingle;

class THighFieldCarac : public TSuperXalObject {
    XAL_CLASS(THighFieldCarac, TSuperXalObject)
public:
    virtual std::string GetHighFieldName() const { return {}; }
    // The array, owned by the characteristic; nil in the base.
    virtual TXalArraySingle* GetHighField() { return nullptr; }
};

class THighFieldCaracConstant : public THighFieldCarac {
    XAL_CLASS(THighFieldCaracConstant, THighFieldCarac)
public:
    std::string GetHighFieldName() const override { return HighFieldName; }
    // Width × Height samples of Value. A size beyond any arena (more than 2^26 samples) raises
    // EXalReadError rather than exhausting memory.
    TXalArraySingle* GetHighField() override;
    void ReleaseResources() override;

    int32_t Width = 0;
    int32_t Height = 0;
    float Value = 0;
    std::string HighFieldName;

private:
    TXalArraySingle* FArray = nullptr;
};

class THighFieldCaracFromFile : public THighFieldCarac {
    XAL_CLASS(THighFieldCaracFromFile, THighFieldCarac)
public:
    std::string GetHighFieldName() const override { return HighFieldFileName; }
    // Reads the file through the directory manager on first call. A missing or damaged file raises
    // EXalReadError naming the file, and the next call tries again.
    TXalArraySingle* GetHighField() override;
    void ReleaseResources() override;

    std::string HighFieldFileName;

private:
    TXalArraySingle* FArray = nullptr;
};
