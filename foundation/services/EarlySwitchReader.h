#pragma once
// The start-up switches read straight from the program's arguments before the memory manager
// is chosen: fixed buffers, no allocation, no runtime string type. Arguments are written
// "-Name=Value"; names are compared without regard to the case of a to z.
//
// An argument longer than the buffers (999 characters, or a name or value of more than 49) is
// skipped whole rather than cut, so a truncated switch can never pass for another.

#include <cstddef>
#include <cstdint>

constexpr size_t kEarlyArgSize = 1000;   // an argument of up to 999 characters
constexpr size_t kEarlyPartSize = 50;    // a name part or a value of up to 49 characters

// The argument vector the reader works on; kept by pointer (main's argv lives to the end).
// Until it is given, the reader sees no argument.
void SetEarlyArguments(int argc, const char* const* argv);

// Number of arguments after the program's name (empty arguments, a lone "" on the command
// line, are not counted).
int CommandLineArgCount();
// Copies argument `index` (1-based; 0 gives the program file's full path) into `buffer`.
// False, with an empty buffer, when there is no such argument or it does not fit.
bool CommandLineArg(int index, char* buffer, size_t size);

// The value of switch `name` (with its leading "-"); the last argument naming it wins; `def`
// when none does. The value lives in one static buffer that the next call overwrites. A value
// of two characters or more enclosed in double quotes loses them.
const char* FindSwitchValue(const char* name, const char* def);
// `def` when the switch is absent or empty; else true when the value's low 32 bits read 1.
bool ReadSwitchBool(const char* name, bool def);
// FindSwitchValue(name, def) equals `text`, without regard to the case of a to z.
bool SwitchValueEquals(const char* name, const char* def, const char* text);

// Developer messages asked for on the command line itself ("-noxaldebug=0" with "-directx=1",
// the only arguments a plain start keeps), so the first modules' messages show before the
// engine base resolves the options.
bool EarlyDebugMessagesAsked();

// ---- text helpers on zero-terminated texts ----
// 0 when equal, mapping a to z to upper case; else the sign of the first difference.
int CStrCompareCI(const char* a, const char* b);
// Compares at most n bytes exactly.
int CStrCompareN(const char* a, const char* b, size_t n);
// 0-based position of `part` in `text`, -1 when absent.
int CStrFind(const char* part, const char* text);
// Copies `count` bytes from `offset` (or up to the text's end) into `buffer` of `size` bytes,
// ended by a zero; false when the part does not fit (the buffer is then empty).
bool CStrCopyPart(const char* text, size_t offset, size_t count, char* buffer, size_t size);
bool CStrCopyFrom(const char* text, size_t offset, char* buffer, size_t size);

// The value of a hexadecimal digit (0-9, A-F, a-f), -1 for any other character.
int HexDigitValue(char c);
// Reads an integer: blanks, one sign, "$" or "0x" for hexadecimal, else decimal; stops at the
// first other character or at a digit that would overflow. `stop` is 0 when the whole text was
// read, else the 1-based position where reading stopped (1 for an empty text).
int64_t ParseInt64Text(const char* text, int* stop = nullptr);
