#pragma once
// The one bound on nesting in a data text. The tree walks (building objects and lists, keep
// marking, semantic groups, operations) recurse, so a text nested deeper than any real data is
// refused up front, and each walk keeps its own count as a second line of defence.

#include <stdexcept>
#include <string>

// Far above hand-written or generated data (a few dozen levels), and safe for every recursive
// walk on the default 8 MB stack, sanitizers included.
inline constexpr int kQDLMaxNesting = 1000;

class EQDLNestingError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The text of the refusal, with where it happened when that is known.
inline std::string QDLNestingMessage(const std::string& file, int line) {
    std::string where = file.empty() ? std::string() : "\"" + file + "\"";
    if (line > 0) where += (where.empty() ? "line " : ", line ") + std::to_string(line);
    return (where.empty() ? std::string() : where + ": ") + "nesting deeper than " + std::to_string(kQDLMaxNesting) +
           " levels";
}

// Counts the levels of the recursive walks on this thread; one more than the bound throws.
class TQDLNestingGuard {
public:
    explicit TQDLNestingGuard(const std::string& what = std::string()) {
        if (++Depth() > kQDLMaxNesting) {
            --Depth();
            throw EQDLNestingError(QDLNestingMessage(what, 0));
        }
    }
    ~TQDLNestingGuard() { --Depth(); }
    TQDLNestingGuard(const TQDLNestingGuard&) = delete;
    TQDLNestingGuard& operator=(const TQDLNestingGuard&) = delete;

private:
    static int& Depth() {
        thread_local int depth = 0;
        return depth;
    }
};
