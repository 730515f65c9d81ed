#pragma once
// Reading any property, published or extra, as a typed value or a variant, and storing typed
// values and variants into properties. None of these report: a missing property answers nil,
// 0 or stores nothing; callers word their own messages.

#include <string>
#include <string_view>

#include "foundation/object/BuiltObject.h"
#include "foundation/object/XalTypeInfo.h"

class TXALBBase;

// A typed value (integer, float, string, vector, matrix, colour) made for this call and owned
// by the caller, or the object a class property holds, borrowed. With `keepLinks`, a value made
// here carries the reference "QDL name.property".
TBuiltObject GetPropertyAsValueEx(const TSuperXalObject* o, std::string_view name, bool keepLinks);
TBuiltObject GetPropertyAsValue(const TSuperXalObject* o, std::string_view name);
// Integer and enumeration properties as integers, floats, strings; every other kind and a
// missing property as the integer 0.
TXalVariant GetPropertyAsVariant(const TSuperXalObject* o, std::string_view name);

// True when the property took the value; false for a value of another kind, a read-only or
// missing property.
bool SetPropertyFromValue(TSuperXalObject* o, const TXalPropInfo* p, const TSuperXalObject* value);
bool SetExtraPropertyFromValue(TSuperXalObject* o, const TXalExtraPropInfo* x, const TSuperXalObject* value);
// The published property of that name, else the extra one.
bool SetPropertyByName(TSuperXalObject* o, std::string_view name, const TSuperXalObject* value);
// By the property's kind; ordinals are truncated and clamped to their type's range, an
// enumeration or a set also takes names.
void SetPropValueFromVariant(TSuperXalObject* o, const TXalPropInfo* p, const TXalVariant& v);

// The declared default of a published property, 0 without one.
int64_t EffectivePropDefault(const TXalPropInfo* p);

// Default tests of the writers.
bool IsZeroVector(const float v[3]);
bool IsZeroMatrix(const float m[16]);
bool IsZeroRGB(const float c[3]);
bool IsZeroRGBA(const float c[4]);
bool IsBlackD3DColor(uint32_t argb);
bool IsZeroWord(uint32_t w);
