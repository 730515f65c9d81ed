#pragma once
// An enumeration and its published names written once:
//   XAL_ENUM(TMode, Off, Slow, Fast)
// declares `enum class TMode { Off, Slow, Fast };` and makes XalEnumInfo<TMode>() the names
// table the property binding takes (`.enums(XalEnumInfo<TMode>())`), so a renamed or added
// value cannot leave the names behind. The values run from 0 in order: no "= n".

#include <string_view>

#include "foundation/object/XalClass.h"

// The table of a type named `typeName` whose names are the comma-separated `names`.
inline TXalEnumInfo XalEnumInfoFromList(const char* typeName, std::string_view names) {
    TXalEnumInfo info;
    info.TypeName = typeName;
    while (!names.empty()) {
        const size_t comma = names.find(',');
        std::string_view name = names.substr(0, comma);
        while (!name.empty() && name.front() == ' ') name.remove_prefix(1);
        while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
        info.Names.emplace_back(name);
        names = comma == std::string_view::npos ? std::string_view() : names.substr(comma + 1);
    }
    return info;
}

#define XAL_ENUM(Type, ...)                                                       \
    enum class Type { __VA_ARGS__ };                                              \
    inline const TXalEnumInfo& XalEnumInfoOf(Type) {                              \
        static const TXalEnumInfo info = XalEnumInfoFromList(#Type, #__VA_ARGS__); \
        return info;                                                              \
    }

template <class E> const TXalEnumInfo& XalEnumInfo() { return XalEnumInfoOf(E{}); }
