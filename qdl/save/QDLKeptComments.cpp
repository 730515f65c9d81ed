/*
 * Carries comments from an old text into a newly saved one in two passes. The first cuts the old
 * text into blocks of comment lines, each keyed by the folded name of the object that follows. The
 * second copies the new text line by line and puts a block ahead of the matching object line. The
 * blocks hold views into `previous`, so that text must outlive them.
 */
#include "qdl/save/QDLKeptComments.h"

#include <utility>
#include <vector>

namespace {

struct TCommentBlock {
    std::string Object;  // folded to lower case
    std::vector<std::string_view> Lines;
};

std::vector<std::string_view> SplitLines(std::string_view text) {
    std::vector<std::string_view> lines;
    // A final line feed adds no empty line: "a\nb\n" gives just a and b.
    while (!text.empty()) {
        const size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines.push_back(line);
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
    return lines;
}

std::string_view Trimmed(std::string_view s) {
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!s.empty() && blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && blank(s.back())) s.remove_suffix(1);
    return s;
}

std::string Folded(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return out;
}

// The name of the object a line opens ("object Name : Class", "object Name: Class"), empty
// for any other line and for an anonymous object.
std::string ObjectNameOf(std::string_view line) {
    line = Trimmed(line);
    // Seven characters are the least that hold the word and its separator; "objects X" fails on
    // the seventh.
    if (line.size() < 7 || Folded(line.substr(0, 6)) != "object" || (line[6] != ' ' && line[6] != '\t')) return {};
    line = Trimmed(line.substr(7));
    size_t end = 0;
    while (end < line.size() && line[end] != ' ' && line[end] != '\t' && line[end] != ':') ++end;
    // "object Foo: TBar" gives "foo", while "object : TBar" stops at once and gives an empty name.
    return Folded(line.substr(0, end));
}

// The blocks of comment lines of `text`: the first is the top of the file (no object), the
// others each stand right before the object they name. Blank lines inside a block stay; blank
// lines at its ends go.
std::vector<TCommentBlock> CommentBlocks(std::string_view text) {
    std::vector<TCommentBlock> blocks(1);
    std::vector<std::string_view> pending;
    bool top = true, inBrace = false;
    for (std::string_view line : SplitLines(text)) {
        const std::string_view t = Trimmed(line);
        bool comment = inBrace || t.empty() || t.substr(0, 2) == "//";
        if (!comment && t.front() == '{') {
            comment = true;
            inBrace = true;
        }
        // The closing brace is looked for on the opening line too, so a one-line brace comment
        // does not swallow the lines after it.
        if (inBrace) {
            if (t.find('}') != std::string_view::npos) inBrace = false;
        }
        if (comment) {
            pending.push_back(line);
            continue;
        }
        const std::string name = ObjectNameOf(line);
        // The first line that is neither blank nor comment closes the top block, even when it
        // opens an object. That block goes first in the output, whatever the object's name.
        if (top) {
            blocks[0].Lines = std::move(pending);
            top = false;
        } else if (!name.empty()) {
            blocks.push_back({name, std::move(pending)});
        }
        // Comments before any other line, such as a property, are dropped here so that they cannot
        // attach to a later object.
        pending.clear();
    }
    for (TCommentBlock& b : blocks) {
        while (!b.Lines.empty() && Trimmed(b.Lines.front()).empty()) b.Lines.erase(b.Lines.begin());
        while (!b.Lines.empty() && Trimmed(b.Lines.back()).empty()) b.Lines.pop_back();
    }
    return blocks;
}

}  // namespace

std::string QDLTextWithKeptComments(std::string_view previous, std::string_view saved) {
    std::vector<TCommentBlock> blocks = CommentBlocks(previous);
    bool any = false;
    for (const TCommentBlock& b : blocks) any = any || !b.Lines.empty();
    if (!any) return std::string(saved);
    const std::string eol = saved.find("\r\n") != std::string_view::npos ? "\r\n" : "\n";
    std::string out;
    auto put = [&](TCommentBlock& b) {
        for (std::string_view l : b.Lines) out.append(l).append(eol);
        b.Lines.clear();  // each block once
    };
    put(blocks[0]);
    std::string_view rest = saved;
    while (!rest.empty()) {
        const size_t end = rest.find('\n');
        const std::string_view line = rest.substr(0, end == std::string_view::npos ? rest.size() : end + 1);
        // ObjectNameOf trims the line, so the indent has to be tested apart: nested objects take
        // no block.
        if (const std::string name = ObjectNameOf(line); !name.empty() && line.front() != ' ' && line.front() != '\t')
            for (size_t i = 1; i < blocks.size(); ++i)
                if (blocks[i].Object == name) put(blocks[i]);
        out.append(line);
        rest.remove_prefix(line.size());
    }
    return out;
}
