/*
 * Keeps the command-line options in a sorted table that maps an upper-case name to an object
 * holding its text. Names have to be declared before arguments are parsed, since parsing and
 * setting fill existing entries and ignore unknown names. Values stay text, and the integer and
 * boolean calls convert them at each read. Defaults are written into the table, so later reads see
 * them too.
 */
#include "foundation/services/XalLigneCommande.h"

#include "foundation/services/EarlySwitchReader.h"
#include "foundation/text/NewStringList.h"
#include "foundation/text/TextCase.h"
#include "platform/SystemInfo.h"

XAL_IMPLEMENT_CLASS(TXalOptionValeur)
XAL_IMPLEMENT_CLASS(TXalLigneCommande)

namespace {
TXalLigneCommande* gLigneCommande = nullptr;
}  // namespace

TXalLigneCommande* XalLigneCommande() { return gLigneCommande; }

// Reads leading spaces, one optional sign, an optional hexadecimal prefix, then digits up to the
// first character that is not one. "12abc" gives 12, "-$10" gives -16, and text without digits
// gives 0.
int32_t XalTextToInt(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && text[i] == ' ') ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
    int base = 10;
    if (i < text.size() && (text[i] == '$' || text[i] == 'x' || text[i] == 'X')) {
        base = 16;
        ++i;
    } else if (i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
        base = 16;
        i += 2;
    }
    // Hexadecimal spans the 32 bits ($FFFFFFFF is -1); decimal stops before overflowing.
    const int64_t limit = base == 16 ? 0xFFFFFFFFLL : (negative ? 2147483648LL : 2147483647LL);
    int64_t v = 0;
    for (; i < text.size(); ++i) {
        const int d = base == 16 ? HexDigitValue(text[i]) : ((text[i] >= '0' && text[i] <= '9') ? text[i] - '0' : -1);
        if (d < 0) break;
        const int64_t next = v * base + d;
        // The digit that would pass the limit ends the number and the earlier ones stand:
        // "2147483648" gives 214748364.
        if (next > limit) break;
        v = next;
    }
    if (negative) v = -v;
    // Going through unsigned types keeps the low 32 bits, so $80000000 becomes -2147483648.
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(v)));
}

TXalLigneCommande::TXalLigneCommande() {
    gLigneCommande = this;
    FTable = XalNew<TNewStringList>();
    // Sorting is switched on while the table is still empty, so every name is placed in order as
    // it is added.
    FTable->SetSorted(true);
}

void TXalLigneCommande::ReleaseResources() {
    if (FTable) {
        TNewStringList::FreeWithObjects(FTable);
        FTable = nullptr;
    }
    if (gLigneCommande == this) gLigneCommande = nullptr;
    TSuperXalObject::ReleaseResources();
}

// Names are upper-cased here as they are in Declare, so the case of the letters A to Z does not
// matter. The result is null for an undeclared name and once the table has been released.
TXalOptionValeur* TXalLigneCommande::Find(std::string_view name) const {
    int i;
    if (!FTable || !FTable->Find(XalUpperAZ(name), i)) return nullptr;
    return static_cast<TXalOptionValeur*>(FTable->GetObject(i));
}

void TXalLigneCommande::Declare(std::initializer_list<std::string_view> names) {
    // A name declared twice keeps its first entry, along with any value already set.
    for (std::string_view n : names)
        if (!IsDeclared(n)) FTable->AddObject(XalUpperAZ(n), XalNew<TXalOptionValeur>());
}

void TXalLigneCommande::Declare(const std::vector<std::string>& names) {
    for (const std::string& n : names)
        if (!IsDeclared(n)) FTable->AddObject(XalUpperAZ(n), XalNew<TXalOptionValeur>());
}

void TXalLigneCommande::ParseArguments() { ParseArguments(platform::ProcessArguments()); }

// Element 0 is the program itself. The dash belongs to the name and the first '=' splits the
// argument: "-Log=a=b" sets "-Log" to "a=b". Arguments without a dash or an '=' are passed over,
// and a repeated option keeps its last value.
void TXalLigneCommande::ParseArguments(const std::vector<std::string>& args) {
    for (size_t k = 1; k < args.size(); ++k) {
        const std::string& a = args[k];
        if (a.empty() || a[0] != '-') continue;
        const size_t eq = a.find('=');
        if (eq == std::string::npos) continue;
        std::string value = a.substr(eq + 1);
        // A value still in its quotes (an argument list from elsewhere can hold one).
        if (!value.empty() && value[0] == '"') value = value.size() >= 2 ? value.substr(1, value.size() - 2) : std::string();
        SetValue(std::string_view(a).substr(0, eq), value);
    }
}

bool TXalLigneCommande::IsDeclared(std::string_view name) const { return Find(name) != nullptr; }

// An undeclared name leaves text as the caller set it, whereas a declared one without a value
// empties it.
void TXalLigneCommande::GetValue(std::string_view name, std::string& text) const {
    if (const TXalOptionValeur* v = Find(name)) text = v->FValue;
}

int32_t TXalLigneCommande::GetInt(std::string_view name) const {
    std::string text;
    GetValue(name, text);
    return XalTextToInt(text);
}

// Only the number 1 counts as true; "2" and "true" both read as false.
bool TXalLigneCommande::GetBool(std::string_view name) const { return GetInt(name) == 1; }

void TXalLigneCommande::SetValue(std::string_view name, std::string_view text) {
    if (TXalOptionValeur* v = Find(name)) v->FValue = std::string(text);
}

void TXalLigneCommande::SetInt(std::string_view name, int32_t n) { SetValue(name, std::to_string(n)); }
void TXalLigneCommande::SetBool(std::string_view name, bool b) { SetInt(name, b ? 1 : 0); }

// Empty text counts as unset, so an option given as "-Name=" takes the default as well.
void TXalLigneCommande::SetDefault(std::string_view name, std::string_view text) {
    if (TXalOptionValeur* v = Find(name); v && v->FValue.empty()) v->FValue = std::string(text);
}

// With n = 5 an unset option stores "5" and returns 5. An undeclared name has nowhere to store it
// and returns 0.
int32_t TXalLigneCommande::GetIntDefault(std::string_view name, int32_t n) {
    SetDefault(name, std::to_string(n));
    return GetInt(name);
}

void TXalLigneCommande::GetValueDefault(std::string_view name, std::string_view text, std::string& result) {
    SetDefault(name, text);
    GetValue(name, result);
}

// The names stay declared, so defaults can take hold again afterwards.
void TXalLigneCommande::ClearValues() {
    for (int i = 0; i < FTable->GetCount(); ++i) static_cast<TXalOptionValeur*>(FTable->GetObject(i))->FValue.clear();
}

// The names come back in their upper-case form, not as they were passed to Declare.
std::vector<std::string> TXalLigneCommande::DeclaredNames() const {
    std::vector<std::string> out;
    for (int i = 0; i < FTable->GetCount(); ++i) out.push_back(FTable->GetString(i));
    return out;
}
