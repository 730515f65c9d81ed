/*
 * Joins blocks of text lines side by side or one under the other, measuring columns in UTF-8
 * characters rather than bytes. AppendBlock glues the first line of one block to the last line of
 * another and indents the rest to that column. The other methods add to, shorten or build such
 * blocks.
 */
#include "foundation/containers/ColBlock.h"

XAL_IMPLEMENT_CLASS(TColBlock)

namespace {
// Characters of UTF-8 text (continuation bytes do not start one), so columns line up.
int CharCount(const std::string& s) {
    int n = 0;
    for (char c : s)
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++n;
    return n;
}
}  // namespace

void TColBlock::AppendToLastLine(const std::string& text) {
    if (GetCount() == 0) Add(text);
    else PutString(GetCount() - 1, GetString(GetCount() - 1) + text);
}

void TColBlock::AppendBlock(const TColBlock& other) {
    const int n = other.GetCount();
    if (n == 0) return;
    // Line n - 1 gains text before it is read, so a block joined to itself needs a copy: "a", "b"
    // would end in " ba" instead of " b".
    if (&other == this) {
        TColBlock* copy = static_cast<TColBlock*>(StaticClass()->Create());
        copy->AddStrings(other);
        AppendBlock(*copy);
        XalFree(copy);
        return;
    }
    if (GetCount() == 0) {
        for (int i = 0; i < n; ++i) AddObject(other.GetString(i), other.GetObject(i));
        return;
    }
    // Measured before the join lengthens the line: "ab" joined with "x", "y" gives "abx" and "
    // y". Unlike on an empty block, the objects of the other lines are not carried over.
    const std::string indent(size_t(CharCount(GetString(GetCount() - 1))), ' ');
    AppendToLastLine(other.GetString(0));
    for (int i = 1; i < n; ++i) Add(indent + other.GetString(i));
}

void TColBlock::AppendBlockAndFree(TColBlock* other) {
    if (!other) return;
    AppendBlock(*other);
    XalFree(other);
}

void TColBlock::AddIndentedLines(int column, const TColBlock& other) {
    const std::string indent(size_t(column > 1 ? column - 1 : 0), ' ');
    const int n = other.GetCount();
    for (int i = 0; i < n; ++i) Add(indent + other.GetString(i));
}

void TColBlock::RemoveLastChar() {
    std::string s = GetString(GetCount() - 1);
    // One character, not one byte of it.
    while (!s.empty() && (static_cast<unsigned char>(s.back()) & 0xC0) == 0x80) s.pop_back();
    // The continuation bytes are gone, so this takes the character's first byte; an empty line
    // stays empty.
    if (!s.empty()) s.pop_back();
    PutString(GetCount() - 1, s);
}

TColBlock* TColBlock::FromLines(const std::vector<std::string>& lines) {
    auto* b = XalNew<TColBlock>();
    for (const std::string& l : lines) b->Add(l);
    return b;
}
