#pragma once
// The option table: every option the program accepts is declared once at start-up; the
// arguments "-Name=value" fill it; defaults fill what the arguments left empty. Names keep
// their leading "-" and are compared without regard to the case of a to z.

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/object/SuperXalObject.h"

class TNewStringList;

// The value of one declared option (empty until an argument or a default gives one).
class TXalOptionValeur : public TSuperXalObject {
    XAL_CLASS(TXalOptionValeur, TSuperXalObject)
public:
    std::string FValue;
};

class TXalLigneCommande : public TSuperXalObject {
    XAL_CLASS(TXalLigneCommande, TSuperXalObject)
public:
    // Takes the global command-line slot.
    TXalLigneCommande();
    void ReleaseResources() override;

    // Adds each name not declared yet, with an empty value.
    void Declare(std::initializer_list<std::string_view> names);
    void Declare(const std::vector<std::string>& names);
    // Fills values from the process's arguments.
    void ParseArguments();
    // Fills values from an argument list whose first entry is the program's name.
    void ParseArguments(const std::vector<std::string>& args);

    bool IsDeclared(std::string_view name) const;
    // Leaves `text` unchanged when the name is not declared.
    void GetValue(std::string_view name, std::string& text) const;
    // The value read as an integer (XalTextToInt); an undeclared name reads as 0.
    int32_t GetInt(std::string_view name) const;
    // True exactly when GetInt is 1.
    bool GetBool(std::string_view name) const;

    // The setters change declared options only.
    void SetValue(std::string_view name, std::string_view text);
    void SetInt(std::string_view name, int32_t n);
    void SetBool(std::string_view name, bool b);
    // Gives a declared option `text` when its value is empty.
    void SetDefault(std::string_view name, std::string_view text);
    int32_t GetIntDefault(std::string_view name, int32_t n);
    void GetValueDefault(std::string_view name, std::string_view text, std::string& result);
    void ClearValues();

    // Declared names (upper case, with their "-"), in table order.
    std::vector<std::string> DeclaredNames() const;

private:
    TXalOptionValeur* Find(std::string_view name) const;
    TNewStringList* FTable = nullptr;
};

// The instance in the global slot; nil before one is created or after it is released.
TXalLigneCommande* XalLigneCommande();

// The platform's text-to-integer rule: leading blanks, an optional sign, "$", "x", "X" or
// "0x" for hexadecimal, else decimal; the digits before the first other character give the
// value (0 when there is none); a digit that would overflow 32 bits ends the number.
int32_t XalTextToInt(std::string_view text);
