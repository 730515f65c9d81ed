#pragma once
// Free routines every subsystem calls: text pieces (1-based positions), number texts that
// ignore the user's locale, the CRC of the data packs, the cycle counter, per-user settings,
// the program folder and the user's name.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/object/XalClass.h"

class TNewStringList;

// ---- text (positions count from 1; "case" means a to z only) ----
std::string StrLeft(std::string_view text, int n);
std::string StrRight(std::string_view text, int n);
std::string StrMid(std::string_view text, int start, int n);
// From one position to the other, both included.
std::string StrMidRange(std::string_view text, int start, int end);
std::string CopyRange(std::string_view text, int from, int to);
std::string StrFrom(std::string_view text, int pos);
std::string StrTail(std::string_view text, unsigned pos);
std::string StrTruncate(std::string_view text, int n);
std::string RepeatChar(char c, int n);
// Without its leading and trailing spaces and tabs.
std::string TrimBlanks(std::string_view text);
// A decimal number a person typed, with a point or a comma, blanks around: false for anything
// else, "nan", "inf" and what overflows included.
bool ParseUserDecimal(std::string_view text, double& value);
// Zeros in front up to `width` characters (a minus sign stays after the zeros).
std::string IntToStrZeroPad(int64_t value, int width);
int IntTextLength(int64_t value);
const char* BoolToText(bool b);
inline bool IntIsOne(int64_t value) { return value == 1; }
inline bool ByteToBool(uint8_t b) { return b != 0; }
bool SameTextCI(std::string_view a, std::string_view b);
bool StartsWithText(std::string_view prefix, std::string_view text);
bool TextInArray(std::string_view text, const std::vector<std::string>& array);
// Position of the first occurrence ignoring case, 0 when absent.
int PosText(std::string_view part, std::string_view text);
// Position of the last exact occurrence, 0 when absent.
int LastPos(std::string_view part, std::string_view text);
// 0-based position of a byte pattern, -1 when absent.
int64_t MemPos(const void* pattern, size_t patternLen, const void* buffer, size_t bufferLen);
std::string ReplaceAll(std::string_view text, std::string_view pattern, std::string_view replacement);
std::string ReplaceAllText(std::string_view text, std::string_view pattern, std::string_view replacement);
std::string ReplaceAllTextFound(std::string_view text, std::string_view pattern, std::string_view replacement,
                                bool& found);
// Clears `lines` and adds the pieces between separators (a missing final separator is
// implied; an empty text gives one empty line).
void SplitText(std::string_view text, std::string_view separator, TNewStringList* lines);
std::vector<std::string> SplitText(std::string_view text, std::string_view separator);
// Between single quotes, inner single quotes doubled.
std::string QuoteStr(std::string_view text);
bool IsNumericText(std::string_view text);
bool IsZeroTriple(const void* p);
TXalVariant ChooseVariant(bool condition, const TXalVariant& a, const TXalVariant& b);
std::vector<std::string> ArrayToDynArray(const std::vector<std::string>& array);
inline char CharAt(const void* buffer, size_t i) { return static_cast<const char*>(buffer)[i]; }
inline void PokeByte(void* buffer, size_t i, uint8_t b) { static_cast<uint8_t*>(buffer)[i] = b; }

// ---- numbers in text, "." whatever the locale ----
// Up to 15 significant digits, exponent form for very large or small values ("1E20").
std::string FloatToStrDot(double x);
// Up to `decimals` decimals (at most 20), no trailing zeros, no point for whole numbers.
std::string FormatFloatFixedDot(double x, int decimals);
// The pattern "0.####": up to four decimals, no trailing zeros, no point for whole numbers.
std::string FormatFloat4Dot(double x);
// Leading and trailing blanks allowed; EXalError when the text is not a number.
double StrToFloatDot(std::string_view text);
// False (and `value` untouched) when the text is not a number.
bool TryStrToFloatDot(std::string_view text, double& value);

// ---- numbers and bits ----
// 2 to the power n, n taken modulo 32.
uint32_t PowerOfTwo(int n);
inline void IncCounter(int32_t& counter) { ++counter; }
// A running number that goes from 200000001 back to -199999999.
int32_t NextSequenceNumber();
void SetSequenceNumber(int32_t n);
// CRC-32 (reflected polynomial 0xEDB88320) started at 0xFFFFFFFF, without the final
// inversion: the complement of the usual CRC-32. 0xFFFFFFFF for an empty or nil block.
uint32_t ComputeCRC(const void* data, size_t length);
// Mask or unmask the invalid-operation and division-by-zero floating-point traps.
void MaskFloatTraps();
void UnmaskFloatTraps();
// Seeds the program's random generator with the milliseconds (0 to 999) of the local time.
void RandomizeFromClock();

// ---- the cycle counter (the platform's monotonic clock, in nanoseconds) ----
double ReadCycleCounter();
int64_t ReadCycleCounterInt();
void CalibrateCycleCounter();
double CycleTicksPerMicrosecond();
float CyclesToMs(double ticks);
int64_t CyclesToMsTrunc(double ticks);
int64_t MicrosecondsToCycles(double us);

// ---- program, user and per-user settings ----
// The program file's folder, with a trailing "/".
std::string GetExeDir();
// With FUseRegistry, the per-user value "ExeLocation" of "Kardun" (the program's folder when
// the value is absent); otherwise GetExeDir().
std::string GetExeFolder();
// Reads the value under "Software\Xalvor Systems\" + product. When absent: false, and `text`
// holds kUserSettingMarker.
bool ReadUserSetting(std::string_view product, std::string_view valueName, std::string& text);
bool WriteUserSetting(std::string_view product, std::string_view valueName, std::string_view text);
extern const char* const kUserSettingMarker;
// The logged-on user's name, "_NoUser_" when it cannot be read.
std::string GetLoginName();
// The computer's network name, empty when it cannot be read.
std::string GetComputerNameText();
