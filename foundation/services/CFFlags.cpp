/*
 * Holds the chain of flags objects and fills one from the command line. The flag list is expanded
 * here for compile-time checks, for publishing and for copying, so each expansion sees the same
 * rows in the same order. Creating a flags object puts it in the global slot and remembers the one
 * before it; releasing it restores or relinks that chain. The start-up copy writes each row's
 * field by its copy rule and leaves alone those with no source.
 */
#include "foundation/services/CFFlags.h"

#include <string_view>
#include <type_traits>

#include "foundation/services/XalLigneCommande.h"
#include "foundation/services/XalLogger.h"
#include "foundation/text/TextCase.h"

namespace {
TCFFlags* gFlags = nullptr;

// Checked for every row at compile time: the copy suits the field's type, and a row names an
// option (with its default) exactly when its copy reads one.
template <class T> constexpr bool CopyFits(TFlagCopy c) {
    if (c == TFlagCopy::None) return true;
    if constexpr (std::is_same_v<T, bool>)
        return c == TFlagCopy::Bool || c == TFlagCopy::NotBool || c == TFlagCopy::AlwaysOn ||
               c == TFlagCopy::ModeWord || c == TFlagCopy::ModeWordDeferred;
    else if constexpr (std::is_same_v<T, std::string>)
        return c == TFlagCopy::TextIfGiven || c == TFlagCopy::IntText;
    else
        return false;
}
constexpr bool ReadsOwnOption(TFlagCopy c) {
    return c == TFlagCopy::Bool || c == TFlagCopy::NotBool || c == TFlagCopy::TextIfGiven || c == TFlagCopy::IntText;
}
#define XAL_CHECK_FLAG_ROW(Type, Name, FieldDefault, Copy, Option, OptionDefault)                    \
    static_assert(CopyFits<Type>(TFlagCopy::Copy), "flag " #Name ": copy does not suit the type"); \
    static_assert(ReadsOwnOption(TFlagCopy::Copy) == ((Option) != nullptr) &&                       \
                      ((Option) != nullptr) == ((OptionDefault) != nullptr),                          \
                  "flag " #Name ": option and copy disagree");
XAL_CF_FLAGS(XAL_CHECK_FLAG_ROW)
#undef XAL_CHECK_FLAG_ROW

// Published defaults exist for numbers and Booleans only.
template <class T> void PublishDefault(TPropBuilder<TCFFlags>&& p, const T& v) {
    // bool is tested first because it also counts as an integral type; a string matches no branch
    // and is published without a default.
    if constexpr (std::is_same_v<T, bool>) p.def(v);
    else if constexpr (std::is_floating_point_v<T>) p.def(double(v));
    else if constexpr (std::is_integral_v<T>) p.def(int64_t(v));
}

void CopyFlag(const TXalLigneCommande& o, const TFlagRow& row, bool& field, std::string_view mode) {
    switch (row.Copy) {
        case TFlagCopy::Bool: field = o.GetBool(row.Option); break;
        case TFlagCopy::NotBool: field = !o.GetBool(row.Option); break;
        case TFlagCopy::AlwaysOn: field = true; break;
        // With the mode text "nevercleangc", NeverCleanGC becomes true and GCAfterLoading false; a
        // text naming neither clears both.
        case TFlagCopy::ModeWord: field = XalSameTextAZ(mode, row.Name); break;
        case TFlagCopy::ModeWordDeferred: field = XalSameTextAZ(mode, row.Name) && !XalIsImmediateFreeMode(); break;
        default: break;
    }
}
void CopyFlag(const TXalLigneCommande& o, const TFlagRow& row, std::string& field, std::string_view) {
    if (row.Copy == TFlagCopy::IntText) {
        field = std::to_string(o.GetInt(row.Option));
    } else if (row.Copy == TFlagCopy::TextIfGiven) {
        std::string text;
        o.GetValue(row.Option, text);
        // An empty text keeps what the field held, so a fresh Language stays "UK" when the option
        // gives none.
        if (!text.empty()) field = text;
    }
}
// The clocks and counters: no option fills them.
template <class T> void CopyFlag(const TXalLigneCommande&, const TFlagRow&, T&, std::string_view) {}
}  // namespace

TCFFlags* CFFlags() { return gFlags; }

XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TCFFlags)
void TCFFlags::BindProperties(TPropertyBinder<TCFFlags>& b) {
#define XAL_BIND_FLAG(Type, Name, FieldDefault, ...) PublishDefault(b.prop(#Name, &TCFFlags::F##Name), Type(FieldDefault));
    XAL_CF_FLAGS(XAL_BIND_FLAG)
#undef XAL_BIND_FLAG
}

// The initialiser saves the old slot before the body overwrites it.
TCFFlags::TCFFlags() : FPrevious(gFlags) { gFlags = this; }

void TCFFlags::ReleaseResources() {
    // Flags released out of order leave the chain whole: whoever took the slot from these
    // now hands it back to the ones before them.
    if (gFlags == this) {
        gFlags = FPrevious;
    } else {
        // Looks for the newer flags that point at these. With C over B over A, releasing B makes C
        // point at A, so a later release of C restores A.
        for (TCFFlags* f = gFlags; f; f = f->FPrevious)
            if (f->FPrevious == this) {
                f->FPrevious = FPrevious;
                break;
            }
    }
    FPrevious = nullptr;
    TSuperXalObject::ReleaseResources();
}

void CopyOptionsToFlags(TXalLigneCommande& o, TCFFlags& f) {
    std::string mode;
    o.GetValue(kModeDesallocOption, mode);
    // Advances once per expanded line; row and field match only because kFlagRows is built from
    // the same list.
    const TFlagRow* row = kFlagRows;
#define XAL_COPY_FLAG(Type, Name, ...) CopyFlag(o, *row++, f.F##Name, mode);
    XAL_CF_FLAGS(XAL_COPY_FLAG)
#undef XAL_COPY_FLAG
    SetDebugMessagesOn(!o.GetBool(kNoXalDebugOption));
}

void SendResolvedOptionsToDebug() {
    if (!DebugMessagesOn()) return;
    if (TXalLigneCommande* o = XalLigneCommande())
        for (const std::string& name : o->DeclaredNames()) {
            std::string v;
            o->GetValue(name, v);
            SendDebugMessage("option " + name + " = " + v);
        }
    // Reads values through the published names, so flags without an option, such as the clocks,
    // are listed too.
    if (TCFFlags* f = CFFlags())
        for (const TXalPropInfo* p : TCFFlags::StaticClass()->Properties())
            SendDebugMessage("flag " + p->Name + " = " + GetPropValue(f, p->Name).AsString());
}
