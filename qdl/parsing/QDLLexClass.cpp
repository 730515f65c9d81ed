/*
 * Maps QDL token numbers to the names used in messages. The table is indexed by the token number
 * less 52, so its order must follow the numbering.
 */
#include "qdl/parsing/QDLLexClass.h"

XAL_IMPLEMENT_CLASS(TQDLLexClass)

namespace {
// Names of tokens 52 to 118, in number order; nullptr for the skipped kinds.
const char* const kNames[] = {
    "Float", "IntegerHexa", "IntegerDec", "Name", "[", "]", ",", "=", ":",  // 52-60
    nullptr, nullptr, "STRINGSTART", nullptr,                               // 61-64
    "(", ")", "+", "-", "*", "%", "**", "or", "and", "not", "/",            // 65-75
    "HEADER", "end", "DATE", "AUTEURS", "COMMENTAIRE", "VERSION", "NAMESPACE", "PUBLIC",  // 76-83
    "PRIVATE", "OBJECT", "VECTOR", "CONST", "prototype", "TRUE", "FALSE", "STRINGLIST",   // 84-91
    "VERTEX", "RGB", "RGBA", "D3DRGB", "D3DRGBA", "INTEGERLIST", "SINGLELIST",            // 92-98
    "MATRIX_3x3", "MATRIX_4x4", "BYTEPACKET", "FATHERLINK", "template", "tripleint",      // 99-104
    "map", "GroupPrototype", "inherited", "GROUPE_SEMANTIQUE", "nil",                     // 105-109
    nullptr, nullptr, nullptr, nullptr, nullptr,                                          // 110-114
    "STRINGPART", "Hyphen", "STRINGEND", "APOS",                                          // 115-118
};
// The last number follows from the table's length: 67 entries from 52 end at 118. The assertion
// stops the build when an entry is added or dropped without adjusting the range.
constexpr int32_t kFirst = 52;
constexpr int32_t kLast = kFirst + int32_t(sizeof kNames / sizeof kNames[0]) - 1;
static_assert(kLast == 118);
}  // namespace

// Token 75 reads entry 23, "/". Token 61 lies in the range but has a null entry, so it gives
// "Token Not Found" and false, as a number outside the range does.
bool TQDLLexClass::TokenName(int32_t token, std::string& name) const {
    const char* n = nullptr;
    if (token == -1) n = "eof";
    else if (token == -2) n = "%error";
    else if (token >= kFirst && token <= kLast) n = kNames[token - kFirst];
    name = n ? n : "Token Not Found";
    return n != nullptr;
}
