#pragma once
// A block of text lines that can be joined to the right of another block's last line, so
// the QDL text writer builds aligned output: joined lines are indented to the column where
// the join happened.

#include "foundation/text/NewStringList.h"

class TColBlock : public TNewStringList {
    XAL_CLASS(TColBlock, TNewStringList)
public:
    // An empty block gets the text as its first line.
    void AppendToLastLine(const std::string& text);
    // The other block's first line continues the last line; its further lines are indented
    // by as many spaces as the last line had characters before the join. On an empty block
    // they get no indentation; an empty other block changes nothing.
    void AppendBlock(const TColBlock& other);
    void AppendBlockAndFree(TColBlock* other);
    // Every line of other with column - 1 spaces in front.
    void AddIndentedLines(int column, const TColBlock& other);
    // The block must not be empty.
    void RemoveLastChar();
    // A new block of the given lines, owned by the caller.
    static TColBlock* FromLines(const std::vector<std::string>& lines);
};
