#pragma once
// How a pack's file table becomes plain bytes and back: the seam between the pack and the
// table's object form. The pack compresses and substitutes what Save produces; Load gets the
// plain bytes back and must reject anything it cannot read with EDataPackError.

#include <cstddef>
#include <cstdint>
#include <string>

class TDataFatComponent;

class IDataPackTableCodec {
public:
    virtual ~IDataPackTableCodec() = default;
    virtual std::string Save(const TDataFatComponent& table) = 0;
    // Fills an empty table: its version and its records in file order.
    virtual void Load(const uint8_t* data, size_t size, TDataFatComponent& table) = 0;
};

// The table in the data language's binary form: a list holding the one table object, its
// records in its FileInfoList. The reader takes nothing but the table's own classes, registers
// no name and follows no reference, so a table cannot reach or make anything else.
class TDataPackQDLTableCodec : public IDataPackTableCodec {
public:
    std::string Save(const TDataFatComponent& table) override;
    void Load(const uint8_t* data, size_t size, TDataFatComponent& table) override;
};

// The codec in force; nil installs the binary-form one again. The caller keeps ownership.
IDataPackTableCodec& DataPackTableCodec();
void SetDataPackTableCodec(IDataPackTableCodec* codec);
