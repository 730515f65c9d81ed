// Builds the lexer and parse tables of a table-driven language from its data files:
// the token definitions become one deterministic automaton per lexical mode ("dfa"
// layout), the grammar becomes LALR(1) tables ("llr" layout), and both are packed with
// LZO1X-999 into a C++ source that carries them inside the program.
//
//   xal_parsegen --lex FILE --grammar FILE --dfa OUT --llr OUT --cpp OUT
//                --symbol NAME [--dfa-item NAME] [--llr-item NAME] [--report OUT]
//
// Deliberately depends on nothing of the project (only the C++ library and liblzo2) so the
// project's libraries can be built from its output.

#include <lzo/lzo1x.h>

#include "tools/common/ToolOptions.h"

#include <algorithm>
#include <array>
#include <bitset>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

[[noreturn]] void Fail(const std::string& where, const std::string& what) {
    throw std::runtime_error(where + ": " + what);
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) Fail(path, "cannot open");
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void WriteFile(const std::string& path, const std::string& data) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) Fail(path, "cannot write");
    out.write(data.data(), std::streamsize(data.size()));
    if (!out) Fail(path, "write failed");
}

std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::string cur;
    for (char c : text) {
        if (c == '\n') { lines.push_back(cur); cur.clear(); }
        else if (c != '\r') cur += c;
    }
    if (!cur.empty()) lines.push_back(cur);
    return lines;
}

std::vector<std::string> Words(const std::string& s) {
    std::istringstream in(s);
    std::vector<std::string> w;
    std::string x;
    while (in >> x) w.push_back(x);
    return w;
}

void Put32(std::string& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out += char((v >> (8 * i)) & 0xFF);
}
void Set32(std::string& out, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) out[at + i] = char((v >> (8 * i)) & 0xFF);
}

// =====================================================================================
// Lexer: patterns -> NFA -> DFA per mode
// =====================================================================================

// Characters -1 (start of text) to 255; bit i stands for character i - 1.
using TCharSet = std::bitset<257>;
constexpr int kAlphabet = 257;

struct TNfaState {
    std::vector<std::pair<TCharSet, int>> Edges;
    std::vector<int> Eps;
    int Rule = -1;
};

struct TRule {
    int Token = 0;
    std::string Name;  // empty for skipped kinds
    bool Skip = false;
    bool Pop = false;
    int PushMode = -1;
    std::string PushName;
    int Line = 0;
};

struct TMode {
    std::string Name;
    std::vector<TRule> Rules;
    std::vector<std::string> Patterns;
    std::vector<int> PatternLines;
};

class TPatternParser {
public:
    TPatternParser(std::vector<TNfaState>& nfa, const std::string& text, size_t& pos, std::string where)
        : FNfa(nfa), FText(text), FPos(pos), FWhere(std::move(where)) {}

    // Builds the pattern into the NFA; answers (start, end).
    std::pair<int, int> Parse() {
        auto r = Alt();
        if (r.first < 0) Fail(FWhere, "empty pattern");
        return r;
    }

private:
    int NewState() {
        FNfa.emplace_back();
        return int(FNfa.size()) - 1;
    }
    bool AtEnd() const { return FPos >= FText.size() || FText[FPos] == ' ' || FText[FPos] == '\t'; }

    std::pair<int, int> Alt() {
        auto first = Seq();
        if (AtEnd() || FText[FPos] != '|') return first;
        int s = NewState(), e = NewState();
        FNfa[s].Eps.push_back(first.first);
        FNfa[first.second].Eps.push_back(e);
        while (!AtEnd() && FText[FPos] == '|') {
            ++FPos;
            auto next = Seq();
            if (next.first < 0) Fail(FWhere, "empty alternative");
            FNfa[s].Eps.push_back(next.first);
            FNfa[next.second].Eps.push_back(e);
        }
        return {s, e};
    }

    std::pair<int, int> Seq() {
        std::pair<int, int> r{-1, -1};
        while (!AtEnd() && FText[FPos] != '|' && FText[FPos] != ')') {
            auto p = Postfix();
            if (r.first < 0) r = p;
            else { FNfa[r.second].Eps.push_back(p.first); r.second = p.second; }
        }
        return r;
    }

    std::pair<int, int> Postfix() {
        auto a = Atom();
        while (!AtEnd() && (FText[FPos] == '*' || FText[FPos] == '+' || FText[FPos] == '?')) {
            char op = FText[FPos++];
            int s = NewState(), e = NewState();
            FNfa[s].Eps.push_back(a.first);
            FNfa[a.second].Eps.push_back(e);
            if (op != '+') FNfa[s].Eps.push_back(e);
            if (op != '?') FNfa[a.second].Eps.push_back(a.first);
            a = {s, e};
        }
        return a;
    }

    std::pair<int, int> Chars(const TCharSet& set) {
        int s = NewState(), e = NewState();
        FNfa[s].Edges.push_back({set, e});
        return {s, e};
    }

    static TCharSet One(int c) {
        TCharSet s;
        s.set(size_t(c + 1));
        return s;
    }

    int Escape() {
        // FPos is on the backslash.
        if (FPos + 1 >= FText.size()) Fail(FWhere, "dangling backslash");
        char c = FText[FPos + 1];
        FPos += 2;
        switch (c) {
        case 'n': return 10;
        case 't': return 9;
        case 'r': return 13;
        case 'x': {
            if (FPos + 2 > FText.size()) Fail(FWhere, "short \\x escape");
            int v = std::stoi(FText.substr(FPos, 2), nullptr, 16);
            FPos += 2;
            return v;
        }
        default: return (unsigned char)c;
        }
    }

    std::pair<int, int> Literal(bool fold) {
        // FPos is on the opening quote.
        ++FPos;
        std::pair<int, int> r{-1, -1};
        while (true) {
            if (FPos >= FText.size()) Fail(FWhere, "unterminated literal");
            char c = FText[FPos];
            if (c == '"') { ++FPos; break; }
            int ch = c == '\\' ? Escape() : (unsigned char)FText[FPos++];
            TCharSet set = One(ch);
            if (fold && ch >= 'a' && ch <= 'z') set |= One(ch - 32);
            if (fold && ch >= 'A' && ch <= 'Z') set |= One(ch + 32);
            auto p = Chars(set);
            if (r.first < 0) r = p;
            else { FNfa[r.second].Eps.push_back(p.first); r.second = p.second; }
        }
        if (r.first < 0) Fail(FWhere, "empty literal");
        return r;
    }

    std::pair<int, int> Class() {
        // FPos is on '['.
        ++FPos;
        bool negate = false;
        if (FPos < FText.size() && FText[FPos] == '^') { negate = true; ++FPos; }
        TCharSet set;
        bool first = true;
        while (true) {
            if (FPos >= FText.size()) Fail(FWhere, "unterminated class");
            char c = FText[FPos];
            if (c == ']' && !first) { ++FPos; break; }
            first = false;
            int lo = c == '\\' ? Escape() : (unsigned char)FText[FPos++];
            int hi = lo;
            if (FPos + 1 < FText.size() && FText[FPos] == '-' && FText[FPos + 1] != ']') {
                ++FPos;
                hi = FText[FPos] == '\\' ? Escape() : (unsigned char)FText[FPos++];
            }
            if (hi < lo) Fail(FWhere, "reversed range");
            for (int x = lo; x <= hi; ++x) set.set(size_t(x + 1));
        }
        if (negate) {
            set.flip();
            set.reset(0);  // the start-of-text pseudo-character is never in a class
        }
        return Chars(set);
    }

    std::pair<int, int> Atom() {
        char c = FText[FPos];
        if (c == '(') {
            ++FPos;
            auto r = Alt();
            if (FPos >= FText.size() || FText[FPos] != ')') Fail(FWhere, "missing )");
            ++FPos;
            if (r.first < 0) Fail(FWhere, "empty group");
            return r;
        }
        if (c == '[') return Class();
        if (c == '"') return Literal(false);
        if (c == 'i' && FPos + 1 < FText.size() && FText[FPos + 1] == '"') {
            ++FPos;
            return Literal(true);
        }
        if (FText.compare(FPos, 7, "<<SOT>>") == 0) {
            FPos += 7;
            return Chars(One(-1));
        }
        if (c == '\\') return Chars(One(Escape()));
        Fail(FWhere, std::string("unexpected character '") + c + "' in pattern");
    }

    std::vector<TNfaState>& FNfa;
    const std::string& FText;
    size_t& FPos;
    std::string FWhere;
};

struct TDfa {
    struct TState {
        int Rule = -1;
        std::vector<int> Next;  // kAlphabet entries, -1 none
    };
    std::vector<TState> States;
};

std::vector<TMode> ReadLexFile(const std::string& path) {
    std::vector<TMode> modes;
    auto lines = SplitLines(ReadFile(path));
    for (size_t ln = 0; ln < lines.size(); ++ln) {
        const std::string& line = lines[ln];
        std::string where = path + ":" + std::to_string(ln + 1);
        size_t p = line.find_first_not_of(" \t");
        if (p == std::string::npos || line[p] == '#') continue;
        if (line.compare(p, 5, "%mode") == 0) {
            auto w = Words(line.substr(p + 5));
            if (w.size() != 1) Fail(where, "%mode takes one name");
            modes.push_back(TMode{w[0], {}, {}, {}});
            continue;
        }
        if (modes.empty()) Fail(where, "pattern before the first %mode");
        // The pattern runs to the first blank outside quotes and classes.
        size_t q = p;
        bool inQuote = false, inClass = false;
        while (q < line.size()) {
            char c = line[q];
            if (c == '\\') { q += 2; continue; }
            if (inQuote) { if (c == '"') inQuote = false; }
            else if (inClass) { if (c == ']' && q > 0 && line[q - 1] != '[' && line[q - 1] != '^') inClass = false; }
            else if (c == '"') inQuote = true;
            else if (c == '[') inClass = true;
            else if (c == ' ' || c == '\t') break;
            ++q;
        }
        std::string pattern = line.substr(p, q - p);
        auto w = Words(line.substr(std::min(q, line.size())));
        TRule r;
        r.Line = int(ln + 1);
        size_t i = 0;
        if (w.size() >= 2 && w[0] == "skip") {
            r.Skip = true;
            r.Token = std::stoi(w[1]);
            i = 2;
        } else if (w.size() >= 2) {
            r.Token = std::stoi(w[0]);
            r.Name = w[1];
            i = 2;
        } else {
            Fail(where, "expected a token number and name, or skip and a number");
        }
        if (i < w.size()) {
            if (w[i] == "pop" && i + 1 == w.size()) r.Pop = true;
            else if (w[i] == "push" && i + 2 == w.size()) r.PushName = w[i + 1];
            else Fail(where, "expected push MODE or pop");
        }
        modes.back().Rules.push_back(r);
        modes.back().Patterns.push_back(pattern);
        modes.back().PatternLines.push_back(int(ln + 1));
    }
    if (modes.empty()) Fail(path, "no %mode");
    for (auto& m : modes)
        for (auto& r : m.Rules)
            if (!r.PushName.empty()) {
                auto it = std::find_if(modes.begin(), modes.end(), [&](const TMode& x) { return x.Name == r.PushName; });
                if (it == modes.end()) Fail(path + ":" + std::to_string(r.Line), "unknown mode " + r.PushName);
                r.PushMode = int(it - modes.begin());
            }
    return modes;
}

std::set<int> Closure(const std::vector<TNfaState>& nfa, std::set<int> s) {
    std::vector<int> work(s.begin(), s.end());
    while (!work.empty()) {
        int x = work.back();
        work.pop_back();
        for (int e : nfa[x].Eps)
            if (s.insert(e).second) work.push_back(e);
    }
    return s;
}

TDfa BuildDfa(const std::string& path, const TMode& mode) {
    std::vector<TNfaState> nfa;
    int start = int(nfa.size());
    nfa.emplace_back();
    for (size_t i = 0; i < mode.Patterns.size(); ++i) {
        size_t pos = 0;
        std::string where = path + ":" + std::to_string(mode.PatternLines[i]);
        TPatternParser parser(nfa, mode.Patterns[i], pos, where);
        auto r = parser.Parse();
        if (pos != mode.Patterns[i].size()) Fail(where, "trailing characters in pattern");
        nfa[start].Eps.push_back(r.first);
        nfa[r.second].Rule = int(i);
    }

    TDfa dfa;
    std::map<std::set<int>, int> index;
    std::vector<std::set<int>> sets;
    auto add = [&](std::set<int> s) {
        auto it = index.find(s);
        if (it != index.end()) return it->second;
        int id = int(sets.size());
        index.emplace(s, id);
        sets.push_back(s);
        dfa.States.emplace_back();
        return id;
    };
    add(Closure(nfa, {start}));
    for (size_t d = 0; d < sets.size(); ++d) {
        std::set<int> cur = sets[d];
        int rule = -1;
        for (int x : cur)
            if (nfa[x].Rule >= 0 && (rule < 0 || nfa[x].Rule < rule)) rule = nfa[x].Rule;
        dfa.States[d].Rule = rule;
        std::vector<int> next(kAlphabet, -1);
        for (int c = 0; c < kAlphabet; ++c) {
            std::set<int> moved;
            for (int x : cur)
                for (auto& e : nfa[x].Edges)
                    if (e.first.test(size_t(c))) moved.insert(e.second);
            if (moved.empty()) continue;
            next[c] = add(Closure(nfa, moved));
        }
        dfa.States[d].Next = next;
    }
    if (dfa.States[0].Rule >= 0) Fail(path, "mode " + mode.Name + " accepts the empty text");
    // Report patterns that can never win (shadowed by an earlier one of the same length).
    std::set<int> used;
    for (auto& st : dfa.States) if (st.Rule >= 0) used.insert(st.Rule);
    for (size_t i = 0; i < mode.Rules.size(); ++i)
        if (!used.count(int(i)))
            Fail(path + ":" + std::to_string(mode.Rules[i].Line), "pattern never matches (an earlier line takes it)");

    // Merge equivalent states (Moore refinement), keeping the start state first.
    size_t n = dfa.States.size();
    std::vector<int> block(n);
    {
        std::map<std::vector<int>, int> keys;
        for (size_t s = 0; s < n; ++s) {
            // States of different lines stay apart even when their records would be equal,
            // so every line of the definitions keeps a state of its own.
            std::vector<int> k{dfa.States[s].Rule};
            block[s] = keys.emplace(k, int(keys.size())).first->second;
        }
    }
    while (true) {
        std::map<std::vector<int>, int> keys;
        std::vector<int> nb(n);
        for (size_t s = 0; s < n; ++s) {
            std::vector<int> k{block[s]};
            for (int c = 0; c < kAlphabet; ++c) {
                int t = dfa.States[s].Next[size_t(c)];
                k.push_back(t < 0 ? -1 : block[size_t(t)]);
            }
            nb[s] = keys.emplace(k, int(keys.size())).first->second;
        }
        bool same = std::set<int>(nb.begin(), nb.end()).size() == std::set<int>(block.begin(), block.end()).size();
        block = nb;
        if (same) break;
    }
    // Number the blocks breadth first from the start state.
    std::map<int, int> order;
    std::vector<size_t> repr;
    std::vector<size_t> queue{0};
    order[block[0]] = 0;
    repr.push_back(0);
    for (size_t qi = 0; qi < queue.size(); ++qi) {
        size_t s = queue[qi];
        for (int c = 0; c < kAlphabet; ++c) {
            int t = dfa.States[s].Next[size_t(c)];
            if (t < 0) continue;
            if (order.emplace(block[size_t(t)], int(order.size())).second) {
                queue.push_back(size_t(t));
                repr.push_back(size_t(t));
            }
        }
    }
    TDfa out;
    for (size_t i = 0; i < repr.size(); ++i) {
        TDfa::TState st;
        st.Rule = dfa.States[repr[i]].Rule;
        st.Next.assign(kAlphabet, -1);
        for (int c = 0; c < kAlphabet; ++c) {
            int t = dfa.States[repr[i]].Next[size_t(c)];
            if (t >= 0) st.Next[size_t(c)] = order.at(block[size_t(t)]);
        }
        out.States.push_back(st);
    }
    return out;
}

std::string EncodeExpressionList(const TMode& mode, const TDfa& dfa) {
    const uint32_t n = uint32_t(dfa.States.size());
    std::string records, rows;
    std::vector<uint32_t> rowOffsets;
    const uint32_t recordsAt = 88;
    const uint32_t rowTableAt = recordsAt + 28 * n;
    const uint32_t rowsAt = rowTableAt + 4 * n;
    for (auto& st : dfa.States) {
        uint32_t token = 0, push = 0, flags = 0;
        if (st.Rule >= 0) {
            const TRule& r = mode.Rules[size_t(st.Rule)];
            token = uint32_t(r.Token);
            flags = 16;
            if (r.Skip) flags |= 64;
            if (r.Pop) flags |= 8;
            if (r.PushMode >= 0) { flags |= 32; push = uint32_t(r.PushMode); }
        }
        Put32(records, token);
        Put32(records, push);
        Put32(records, flags);
        records.append(16, '\0');

        rowOffsets.push_back(rowsAt + uint32_t(rows.size()));
        std::vector<std::array<int, 3>> triples;
        for (int c = 0; c < kAlphabet;) {
            int t = st.Next[size_t(c)];
            if (t < 0) { ++c; continue; }
            int e = c;
            while (e + 1 < kAlphabet && st.Next[size_t(e + 1)] == t) ++e;
            triples.push_back({c - 1, e - 1, t});
            c = e + 1;
        }
        Put32(rows, uint32_t(triples.size()));
        for (auto& t : triples) {
            Put32(rows, uint32_t(t[0]));
            Put32(rows, uint32_t(t[1]));
            Put32(rows, uint32_t(t[2]));
        }
    }
    std::string out;
    out += "XLSS";
    Put32(out, 0);  // total size, set below
    out.append(32, '\0');
    Put32(out, n);
    Put32(out, 0);  // total size again
    Put32(out, rowTableAt);
    Put32(out, recordsAt);
    out.append(32, '\0');
    out += records;
    for (uint32_t o : rowOffsets) Put32(out, o);
    out += rows;
    Set32(out, 4, uint32_t(out.size()));
    Set32(out, 44, uint32_t(out.size()));
    return out;
}

// =====================================================================================
// Grammar -> LALR(1)
// =====================================================================================

struct TProduction {
    int Lhs;                 // symbol index
    std::vector<int> Rhs;    // symbol indexes
    int Line = 0;
    int Prec = -1;           // precedence level of the production, -1 none
};

enum class TAssoc { Left, Right, NonAssoc };

struct TGrammar {
    // Symbols: terminals first, then nonterminals (the start symbol "(start)" is the first).
    std::vector<std::string> Names;
    std::vector<int> TokenNumber;  // terminals only
    int TerminalCount = 0;
    std::vector<TProduction> Prods;
    std::map<int, std::pair<int, TAssoc>> TermPrec;  // terminal -> level, assoc
    int Eof = -1;
    int Error = -1;

    bool IsTerminal(int s) const { return s < TerminalCount; }
    int NonterminalIndex(int s) const { return s - TerminalCount; }  // 0 = "(start)"
};

TGrammar ReadGrammar(const std::string& path, const std::vector<TMode>& modes) {
    TGrammar g;
    std::map<std::string, int> sym;
    auto addTerminal = [&](const std::string& name, int number) {
        auto it = sym.find(name);
        if (it != sym.end()) {
            if (g.TokenNumber[size_t(it->second)] != number)
                Fail(path, "token " + name + " has two numbers");
            return;
        }
        sym[name] = int(g.Names.size());
        g.Names.push_back(name);
        g.TokenNumber.push_back(number);
    };
    addTerminal("eof", -1);
    addTerminal("%error", -2);
    for (auto& m : modes)
        for (auto& r : m.Rules)
            if (!r.Skip) addTerminal(r.Name, r.Token);
    g.TerminalCount = int(g.Names.size());
    g.Eof = sym.at("eof");
    g.Error = sym.at("%error");

    struct TRaw { std::string Lhs; std::vector<std::string> Rhs; int Line; std::string PrecName; };
    std::vector<TRaw> raws;
    std::string start;
    int level = 0;
    auto lines = SplitLines(ReadFile(path));
    for (size_t ln = 0; ln < lines.size(); ++ln) {
        std::string where = path + ":" + std::to_string(ln + 1);
        auto w = Words(lines[ln]);
        if (w.empty() || w[0][0] == '#') continue;
        if (w[0] == "%start") {
            if (w.size() != 2) Fail(where, "%start takes one name");
            start = w[1];
            continue;
        }
        if (w[0] == "%left" || w[0] == "%right" || w[0] == "%nonassoc") {
            TAssoc a = w[0] == "%left" ? TAssoc::Left : w[0] == "%right" ? TAssoc::Right : TAssoc::NonAssoc;
            ++level;
            for (size_t i = 1; i < w.size(); ++i) {
                auto it = sym.find(w[i]);
                if (it == sym.end()) Fail(where, "unknown token " + w[i]);
                g.TermPrec[it->second] = {level, a};
            }
            continue;
        }
        if (w.size() < 2 || w[1] != "->") Fail(where, "expected Left -> symbols");
        TRaw r{w[0], {}, int(ln + 1), {}};
        for (size_t i = 2; i < w.size(); ++i) {
            if (w[i] == "%prec") {
                if (i + 2 != w.size()) Fail(where, "%prec takes one token at the end");
                r.PrecName = w[i + 1];
                break;
            }
            r.Rhs.push_back(w[i]);
        }
        raws.push_back(r);
    }
    if (start.empty()) Fail(path, "no %start");
    // Nonterminals: the start production's left side, then in order of first definition.
    g.Names.push_back("(start)");
    for (auto& r : raws) {
        if (sym.count(r.Lhs) && g.IsTerminal(sym[r.Lhs])) Fail(path + ":" + std::to_string(r.Line), r.Lhs + " is a token");
        if (!sym.count(r.Lhs)) {
            sym[r.Lhs] = int(g.Names.size());
            g.Names.push_back(r.Lhs);
        }
    }
    if (!sym.count(start) || g.IsTerminal(sym[start])) Fail(path, "start symbol has no production");
    g.Prods.push_back(TProduction{g.TerminalCount, {sym[start], g.Eof}, 0, -1});
    for (auto& r : raws) {
        TProduction p{sym[r.Lhs], {}, r.Line, -1};
        for (auto& s : r.Rhs) {
            auto it = sym.find(s);
            if (it == sym.end()) Fail(path + ":" + std::to_string(r.Line), "symbol " + s + " is neither a token nor defined");
            p.Rhs.push_back(it->second);
        }
        std::string precName = r.PrecName;
        if (!precName.empty()) {
            auto it = sym.find(precName);
            if (it == sym.end() || !g.TermPrec.count(it->second)) Fail(path + ":" + std::to_string(r.Line), "%prec needs a token with a level");
            p.Prec = g.TermPrec[it->second].first;
        } else {
            for (auto it = p.Rhs.rbegin(); it != p.Rhs.rend(); ++it)
                if (g.IsTerminal(*it)) {
                    if (g.TermPrec.count(*it)) p.Prec = g.TermPrec[*it].first;
                    break;
                }
        }
        g.Prods.push_back(p);
    }
    return g;
}

constexpr size_t kMaxTerminals = 255;
using TLookSet = std::bitset<kMaxTerminals + 1>;  // the last bit is the propagation marker
constexpr size_t kMarker = kMaxTerminals;

struct TItem {
    int Prod, Dot;
    bool operator<(const TItem& o) const { return Prod != o.Prod ? Prod < o.Prod : Dot < o.Dot; }
    bool operator==(const TItem& o) const { return Prod == o.Prod && Dot == o.Dot; }
};

struct TLalr {
    std::vector<std::vector<TItem>> Kernels;
    std::vector<std::map<int, int>> Goto;  // per state: symbol -> state
    std::vector<std::vector<TLookSet>> Looks;  // per state, per kernel item
};

struct TTables {
    struct TEntry { uint32_t Action; int32_t Key; };
    struct TRow { uint32_t Flags = 0; std::vector<TEntry> Actions, Gotos; bool HasError = false; TEntry Error{}; };
    std::vector<TRow> Rows;
    int Conflicts = 0;
    int ResolvedByPrecedence = 0;
};

class TLalrBuilder {
public:
    explicit TLalrBuilder(const TGrammar& g) : G(g) {
        if (size_t(g.TerminalCount) > kMaxTerminals) Fail("grammar", "too many tokens");
        ComputeFirst();
    }

    TLalr Build() {
        TLalr l;
        std::map<std::vector<TItem>, int> index;
        l.Kernels.push_back({TItem{0, 0}});
        index[l.Kernels[0]] = 0;
        for (size_t s = 0; s < l.Kernels.size(); ++s) {
            auto items = Closure0(l.Kernels[s]);
            std::vector<int> order;
            std::map<int, std::vector<TItem>> next;
            for (auto& it : items) {
                const auto& rhs = G.Prods[size_t(it.Prod)].Rhs;
                if (size_t(it.Dot) >= rhs.size()) continue;
                int x = rhs[size_t(it.Dot)];
                if (!next.count(x)) order.push_back(x);
                next[x].push_back(TItem{it.Prod, it.Dot + 1});
            }
            l.Goto.emplace_back();
            for (int x : order) {
                auto k = next[x];
                std::sort(k.begin(), k.end());
                k.erase(std::unique(k.begin(), k.end()), k.end());
                auto f = index.find(k);
                int t;
                if (f == index.end()) {
                    t = int(l.Kernels.size());
                    index[k] = t;
                    l.Kernels.push_back(k);
                } else {
                    t = f->second;
                }
                l.Goto[s][x] = t;
            }
        }
        ComputeLookaheads(l);
        return l;
    }

    TTables MakeTables(const TLalr& l, std::string& report) {
        TTables t;
        for (size_t s = 0; s < l.Kernels.size(); ++s) {
            std::map<TItem, TLookSet> seed;
            for (size_t k = 0; k < l.Kernels[s].size(); ++k) seed[l.Kernels[s][k]] = l.Looks[s][k];
            auto items = Closure1(seed);
            // terminal -> (action word, production of a reduce or -1)
            std::map<int, std::pair<uint32_t, int>> act;
            for (auto& [x, target] : l.Goto[s])
                if (G.IsTerminal(x)) act[x] = {(1u << 30) | uint32_t(target), -1};
            bool accepts = false;
            for (auto& [it, la] : items) {
                const auto& p = G.Prods[size_t(it.Prod)];
                if (it.Prod == 0 && it.Dot == 1) accepts = true;
                if (size_t(it.Dot) != p.Rhs.size() || it.Prod == 0) continue;
                for (int a = 0; a < G.TerminalCount; ++a) {
                    if (!la.test(size_t(a))) continue;
                    uint32_t red = (1u << 29) | uint32_t(it.Prod);
                    auto f = act.find(a);
                    if (f == act.end()) { act[a] = {red, it.Prod}; continue; }
                    Resolve(int(s), a, it.Prod, f->second, report, t);
                }
            }
            // The state reached over eof stays in the tables with an empty row; eof itself
            // is never shifted, it accepts.
            if (accepts) act[G.Eof] = {1u << 28, -1};
            TTables::TRow row;
            std::vector<std::pair<int, uint32_t>> entries;
            for (auto& [a, v] : act) {
                if (v.first == 0) continue;  // removed by %nonassoc
                if (a == G.Error && (v.first & (1u << 30))) {
                    row.HasError = true;
                    row.Flags |= 2;
                    row.Error = {v.first & 0x07FFFFFFu, -2};
                    continue;
                }
                entries.push_back({G.TokenNumber[size_t(a)], v.first});
            }
            std::sort(entries.begin(), entries.end());
            for (auto& e : entries) row.Actions.push_back({e.second, e.first});
            for (auto& [x, target] : l.Goto[s])
                if (!G.IsTerminal(x)) row.Gotos.push_back({uint32_t(target), NonterminalCode(x)});
            std::sort(row.Gotos.begin(), row.Gotos.end(), [](auto& a, auto& b) { return a.Key < b.Key; });
            t.Rows.push_back(row);
        }
        return t;
    }

    int32_t NonterminalCode(int x) const {
        int k = G.NonterminalIndex(x);
        return k == 0 ? 0 : 16384 + k;
    }

private:
    void Resolve(int state, int a, int prod, std::pair<uint32_t, int>& cur, std::string& report, TTables& t) {
        uint32_t red = (1u << 29) | uint32_t(prod);
        std::string what = "state " + std::to_string(state) + " on " + G.Names[size_t(a)] + ": ";
        if (cur.second >= 0) {
            ++t.Conflicts;
            report += what + "reduce/reduce between productions " + std::to_string(cur.second) + " and " +
                      std::to_string(prod) + "\n";
            if (prod < cur.second) cur = {red, prod};
            return;
        }
        if (cur.first == 0) return;
        // Shift against reduce: the levels decide when both sides have one.
        const int pp = G.Prods[size_t(prod)].Prec;
        auto tp = G.TermPrec.find(a);
        if (pp < 0 || tp == G.TermPrec.end()) {
            ++t.Conflicts;
            report += what + "shift/reduce with production " + std::to_string(prod) + " (kept shift)\n";
            return;
        }
        ++t.ResolvedByPrecedence;
        if (pp > tp->second.first) cur = {red, prod};
        else if (pp == tp->second.first) {
            if (tp->second.second == TAssoc::Left) cur = {red, prod};
            else if (tp->second.second == TAssoc::NonAssoc) cur = {0, -1};
        }
    }

    void ComputeFirst() {
        size_t n = G.Names.size();
        Nullable.assign(n, false);
        First.assign(n, TLookSet());
        for (int s = 0; s < G.TerminalCount; ++s) First[size_t(s)].set(size_t(s));
        bool changed = true;
        while (changed) {
            changed = false;
            for (auto& p : G.Prods) {
                size_t l = size_t(p.Lhs);
                bool allNull = true;
                for (int x : p.Rhs) {
                    TLookSet before = First[l];
                    First[l] |= First[size_t(x)];
                    if (First[l] != before) changed = true;
                    if (!Nullable[size_t(x)]) { allNull = false; break; }
                }
                if (allNull && !Nullable[l]) { Nullable[l] = true; changed = true; }
            }
        }
    }

    std::vector<TItem> Closure0(const std::vector<TItem>& kernel) const {
        std::set<TItem> set(kernel.begin(), kernel.end());
        std::vector<TItem> work(kernel.begin(), kernel.end());
        std::set<int> expanded;
        while (!work.empty()) {
            TItem it = work.back();
            work.pop_back();
            const auto& rhs = G.Prods[size_t(it.Prod)].Rhs;
            if (size_t(it.Dot) >= rhs.size()) continue;
            int x = rhs[size_t(it.Dot)];
            if (G.IsTerminal(x) || !expanded.insert(x).second) continue;
            for (size_t p = 0; p < G.Prods.size(); ++p)
                if (G.Prods[p].Lhs == x && set.insert(TItem{int(p), 0}).second) work.push_back(TItem{int(p), 0});
        }
        std::vector<TItem> out;
        // Kernel items first, then the closure in production order: a stable order for numbering.
        for (auto& k : kernel) out.push_back(k);
        for (auto& it : set)
            if (std::find(kernel.begin(), kernel.end(), it) == kernel.end()) out.push_back(it);
        return out;
    }

    // LR(1) closure with sets of lookaheads.
    std::map<TItem, TLookSet> Closure1(std::map<TItem, TLookSet> items) const {
        bool changed = true;
        while (changed) {
            changed = false;
            for (auto& [it, la] : std::map<TItem, TLookSet>(items)) {
                const auto& rhs = G.Prods[size_t(it.Prod)].Rhs;
                if (size_t(it.Dot) >= rhs.size()) continue;
                int x = rhs[size_t(it.Dot)];
                if (G.IsTerminal(x)) continue;
                TLookSet f;
                bool restNull = true;
                for (size_t i = size_t(it.Dot) + 1; i < rhs.size(); ++i) {
                    f |= First[size_t(rhs[i])];
                    if (!Nullable[size_t(rhs[i])]) { restNull = false; break; }
                }
                if (restNull) f |= la;
                for (size_t p = 0; p < G.Prods.size(); ++p) {
                    if (G.Prods[p].Lhs != x) continue;
                    TLookSet& cur = items[TItem{int(p), 0}];
                    TLookSet merged = cur | f;
                    if (merged != cur) { cur = merged; changed = true; }
                }
            }
        }
        return items;
    }

    void ComputeLookaheads(TLalr& l) const {
        l.Looks.resize(l.Kernels.size());
        for (size_t s = 0; s < l.Kernels.size(); ++s) l.Looks[s].assign(l.Kernels[s].size(), TLookSet());
        auto kernelIndex = [&](int state, TItem it) {
            auto& k = l.Kernels[size_t(state)];
            return size_t(std::find(k.begin(), k.end(), it) - k.begin());
        };
        // (state, kernel item) -> list of (state, kernel item) it propagates to
        std::vector<std::vector<std::vector<std::pair<int, size_t>>>> prop(l.Kernels.size());
        for (size_t s = 0; s < l.Kernels.size(); ++s) {
            prop[s].resize(l.Kernels[s].size());
            for (size_t k = 0; k < l.Kernels[s].size(); ++k) {
                TLookSet marker;
                marker.set(kMarker);
                auto items = Closure1({{l.Kernels[s][k], marker}});
                for (auto& [it, la] : items) {
                    const auto& rhs = G.Prods[size_t(it.Prod)].Rhs;
                    if (size_t(it.Dot) >= rhs.size()) continue;
                    int x = rhs[size_t(it.Dot)];
                    auto g = l.Goto[s].find(x);
                    if (g == l.Goto[s].end()) continue;
                    size_t ti = kernelIndex(g->second, TItem{it.Prod, it.Dot + 1});
                    TLookSet spont = la;
                    spont.reset(kMarker);
                    l.Looks[size_t(g->second)][ti] |= spont;
                    if (la.test(kMarker)) prop[s][k].push_back({g->second, ti});
                }
            }
        }
        bool changed = true;
        while (changed) {
            changed = false;
            for (size_t s = 0; s < l.Kernels.size(); ++s)
                for (size_t k = 0; k < l.Kernels[s].size(); ++k)
                    for (auto& [ts, tk] : prop[s][k]) {
                        TLookSet& dst = l.Looks[size_t(ts)][tk];
                        TLookSet merged = dst | l.Looks[s][k];
                        if (merged != dst) { dst = merged; changed = true; }
                    }
        }
    }

    const TGrammar& G;
    std::vector<bool> Nullable;
    std::vector<TLookSet> First;
};

std::string EncodeParseTable(const TGrammar& g, const TLalrBuilder& b, const TTables& t) {
    const uint32_t s = uint32_t(t.Rows.size());
    const uint32_t p = uint32_t(g.Prods.size());
    const uint32_t prodAt = 20 + 4 * s;
    const uint32_t rowsAt = prodAt + 8 * p;
    std::string rows;
    std::vector<uint32_t> offsets;
    for (auto& r : t.Rows) {
        offsets.push_back(rowsAt + uint32_t(rows.size()));
        Put32(rows, r.Flags);
        Put32(rows, uint32_t(r.Gotos.size()));
        Put32(rows, uint32_t(r.Actions.size()));
        for (auto& e : r.Actions) { Put32(rows, e.Action); Put32(rows, uint32_t(e.Key)); }
        for (auto& e : r.Gotos) { Put32(rows, e.Action); Put32(rows, uint32_t(e.Key)); }
        if (r.HasError) { Put32(rows, r.Error.Action); Put32(rows, uint32_t(r.Error.Key)); }
    }
    std::string out = "CYSS";
    Put32(out, p);  // no lookahead expression lists
    Put32(out, s);
    Put32(out, rowsAt);
    Put32(out, prodAt);
    for (uint32_t o : offsets) Put32(out, o);
    for (auto& pr : g.Prods) {
        Put32(out, uint32_t(pr.Rhs.size()));
        Put32(out, uint32_t(b.NonterminalCode(pr.Lhs)));
    }
    out += rows;
    return out;
}

// =====================================================================================
// Packing
// =====================================================================================

// "ResData": plain size, packed size, LZO1X-999 data.
std::string PackResData(const std::string& plain) {
    if (lzo_init() != LZO_E_OK) Fail("lzo", "init failed");
    std::vector<unsigned char> packed(plain.size() + plain.size() / 16 + 64 + 3);
    std::vector<unsigned char> work(LZO1X_999_MEM_COMPRESS);
    lzo_uint packedSize = packed.size();
    if (lzo1x_999_compress(reinterpret_cast<const unsigned char*>(plain.data()), plain.size(), packed.data(),
                           &packedSize, work.data()) != LZO_E_OK)
        Fail("lzo", "compression failed");
    std::string out;
    Put32(out, uint32_t(plain.size()));
    Put32(out, uint32_t(packedSize));
    out.append(reinterpret_cast<const char*>(packed.data()), packedSize);
    return out;
}

std::string CppBytes(const std::string& data) {
    std::string out;
    char buf[8];
    for (size_t i = 0; i < data.size(); ++i) {
        std::snprintf(buf, sizeof buf, "%u,", unsigned((unsigned char)data[i]));
        out += buf;
        if (i % 24 == 23) out += "\n";
    }
    return out;
}

struct TOptions {
    std::string Lex, Grammar, Dfa, Llr, Cpp, Symbol, Report;
    std::string DfaItem = "parse.dfa", LlrItem = "parse.llr";
};

}  // namespace

int main(int argc, char** argv) {
    try {
        TOptions o;
        TToolOptions args("xal_parsegen",
                          "--lex=FILE --grammar=FILE --dfa=OUT --llr=OUT --cpp=OUT --symbol=NAME [options]",
                          "Builds the lexer and LALR(1) parse tables of a language and packs them into a C++ source.");
        args.Text("--lex", o.Lex, "FILE", "the token definitions");
        args.Text("--grammar", o.Grammar, "FILE", "the grammar");
        args.Text("--dfa", o.Dfa, "OUT", "the lexer tables written");
        args.Text("--llr", o.Llr, "OUT", "the parse tables written");
        args.Text("--cpp", o.Cpp, "OUT", "the C++ source carrying both");
        args.Text("--symbol", o.Symbol, "NAME", "the C++ name of the packed items");
        args.Text("--report", o.Report, "OUT", "the tables' figures and conflicts written");
        args.Text("--dfa-item", o.DfaItem, "NAME", "the lexer tables' item name (default parse.dfa)");
        args.Text("--llr-item", o.LlrItem, "NAME", "the parse tables' item name (default parse.llr)");
        if (const int status = args.Parse(argc, argv); status >= 0) return status;
        if (o.Lex.empty() || o.Grammar.empty() || o.Dfa.empty() || o.Llr.empty() || o.Cpp.empty() || o.Symbol.empty())
            return args.Error("--lex, --grammar, --dfa, --llr, --cpp and --symbol are required");

        std::string report;
        auto modes = ReadLexFile(o.Lex);
        std::string dfa;
        Put32(dfa, uint32_t(modes.size()));
        dfa += "XLSS";
        dfa.append(28, '\0');
        for (auto& m : modes) {
            TDfa d = BuildDfa(o.Lex, m);
            report += "mode " + m.Name + ": " + std::to_string(d.States.size()) + " states\n";
            dfa += EncodeExpressionList(m, d);
        }

        TGrammar g = ReadGrammar(o.Grammar, modes);
        TLalrBuilder builder(g);
        TLalr lalr = builder.Build();
        std::string conflicts;
        TTables tables = builder.MakeTables(lalr, conflicts);
        report += "tokens: " + std::to_string(g.TerminalCount) + "\n";
        report += "nonterminals: " + std::to_string(int(g.Names.size()) - g.TerminalCount - 1) + "\n";
        report += "productions: " + std::to_string(g.Prods.size()) + "\n";
        report += "states: " + std::to_string(tables.Rows.size()) + "\n";
        report += "resolved by precedence: " + std::to_string(tables.ResolvedByPrecedence) + "\n";
        report += conflicts;
        if (!o.Report.empty()) WriteFile(o.Report, report);
        if (tables.Conflicts) {
            std::fputs(conflicts.c_str(), stderr);
            Fail(o.Grammar, std::to_string(tables.Conflicts) + " unresolved conflicts");
        }
        std::string llr = EncodeParseTable(g, builder, tables);
        WriteFile(o.Dfa, dfa);
        WriteFile(o.Llr, llr);

        std::string cpp = "// Generated by xal_parsegen from " + o.Lex + " and " + o.Grammar + ". Do not edit.\n";
        cpp += "#include <cstddef>\n#include <cstdint>\n\n";
        std::string dfaRes = PackResData(dfa), llrRes = PackResData(llr);
        cpp += "namespace {\nconst uint8_t kLlr[] = {\n" + CppBytes(llrRes) + "\n};\n";
        cpp += "const uint8_t kDfa[] = {\n" + CppBytes(dfaRes) + "\n};\n}  // namespace\n\n";
        cpp += "struct TPackedItemImage { const char* Name; const char* FullFileName; const uint8_t* ResData; size_t ResDataSize; };\n";
        cpp += "extern const TPackedItemImage " + o.Symbol + "[2];\n";
        cpp += "const TPackedItemImage " + o.Symbol + "[2] = {\n";
        // Item names may hold backslashes or quotes: written as C++ literals.
        auto literal = [](const std::string& text) {
            std::string out;
            for (char c : text) {
                if (c == '\\' || c == '"') out += '\\';
                out += c;
            }
            return out;
        };
        const std::string llrName = literal(o.LlrItem), dfaName = literal(o.DfaItem);
        cpp += "    {\"" + llrName + "\", \"" + llrName + "\", kLlr, sizeof kLlr},\n";
        cpp += "    {\"" + dfaName + "\", \"" + dfaName + "\", kDfa, sizeof kDfa},\n};\n";
        WriteFile(o.Cpp, cpp);
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "xal_parsegen: %s\n", e.what());
        return 1;
    }
}
