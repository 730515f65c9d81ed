/*
 * Checks the QDL parser from three sides: which texts it accepts and where it reports errors, the
 * figures of its generated lexer and parser tables, and its behaviour on files when something
 * fails midway. A recording parser notes the number of each production as it is reduced, which
 * lets tests see the order of operations without building objects. Those numbers belong to the
 * grammar, so a change that renumbers productions has to be followed here. The file tests also
 * share a static reduction hook, the global parser state and the global constant table, and must
 * leave them as they found them.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "foundation/services/XalMemoryStream.h"
#include "qdl/parsing/MD_QDL.h"
#include "qdl/parsing/ParserState.h"
#include "qdl/binary/RessourceStore.h"
#include "qdl/parsing/QDLConstTable.h"
#include "qdl/QDLTestSupport.h"
#include "qdl/parsing/SSException.h"
#include "qdl/parsing/SSLex.h"
#include "qdl/parsing/SSLexTable.h"
#include "qdl/parsing/SSYaccTable.h"

namespace {

// Serves twice: as a valid row of the table below and as the source of the production list in
// WorkedExampleReducesItsProductions. Taking a construct out of it can make that list fail.
const char* const kWorkedExample = R"(HEADER
  DATE = DATE[13, 12, 2026]
  VERSION = 1.5
  COMMENTAIRE = "A " + 'B''C'
  AUTEURS = STRINGLIST["A", "B"]
end
NAMESPACE PUBLIC System/Sound
CONST
  Speed = 5 * 2 + 1
end
object MyUnit : TTypeWarrior
  Health = -100
  Ratio = $FF div 3
  Pos = VECTOR[1, 2.5, -3]
  Col = D3DRGBA[255, 128, 0, 255]
  Ids = INTEGERLIST[1, 2, 3]
  Table = map[(1, "one"), (2, "two")]
  Ref = Other/Object.Sub
  Parent = @FatherLink@
  object Child : TSomething X = 1 end
  When = DATE[1, 2, 2003, 10, 20, 30]
end
template TplA [P1, P2 = 3] : TClassA A = P1 end
object X : template(TplA) P1 = 4 end
GroupPrototype = [A, B = 2] object G1 : TC end end
GROUPE_SEMANTIQUE Colors Red = 1 GROUPE_SEMANTIQUE Dark Black = 0 end end
)";

// What may follow a complete value: another list item or a closing bracket, an operator, or the
// next member of the enclosing block. The rows that use it all fail on the token right after a
// value.
const char* const kAfterValue =
    "Symbols attendus : <Name> ou <]> ou <,> ou <)> ou <+> ou <-> ou <*> ou <%> ou <or> ou <and> ou </> ou "
    "<end> ou <OBJECT> ou <inherited> ou <GROUPE_SEMANTIQUE>";
// Both kinds of string share their parts in the grammar.
const char* const kInString = "Chaine non terminee : elle commence ici et court jusqu'a la fin du texte";

struct TParseCase {
    const char* Text;
    bool Ok;
    int Line;
    int Offset;
    const char* Message;  // nullptr: not checked
};

// A text that ends too early is reported one past its last character: "object O : T" has 12
// characters, so offset 13. Keywords such as VECTOR count only in capitals: lower-case vector is
// read as a name, and the error falls on the bracket after it at offset 13.
const TParseCase kParseCases[] = {
    // valid texts
    {"", true, 0, 0, ""},
    {"// only comments\n{ and\nskipped } ;;; ! ? ~", true, 0, 0, ""},
    {"HEADER end CONST end GroupPrototype = [] end GROUPE_SEMANTIQUE G end", true, 0, 0, ""},
    {"object : T end object O : T end", true, 0, 0, ""},
    {"OBJECT O : T X = 1 END", true, 0, 0, ""},
    {"object O : T X = A - 5 Y = 5 -3 Z = (1 + 2) * 3 end", true, 0, 0, ""},
    {"object O : T X = 1 ; Y = 2 end", true, 0, 0, ""},
    {"object O : T X = 'abc\ndef' end", true, 0, 0, ""},
    {"object O : T X = .5 Y = $ 5 end", true, 0, 0, ""},
    {"object O : T P = @fatherLINK@ Q = @ Name end", true, 0, 0, ""},
    {"template T [A = 1, B] : prototype(P) end", true, 0, 0, ""},
    {"template T [] : template(U) end template V : W end", true, 0, 0, ""},
    {"object O : T X = [] Y = [1, [2, 3], object : C end] M = map[] N = MATRIX_3x3[[1]] end", true, 0, 0, ""},
    {"object O : T V = VERTEX[1,2,3,4,5,6,7,8] C = RGB[1,2,3] D = RGBA[1,2,3,4] E = D3DRGB[1,2,3] "
     "T = TRIPLEINT[1,$2,3] B = BYTEPACKET[1] S = SINGLELIST[1.5] M = MATRIX_4x4[[1]] N = nil "
     "Q = not TRUE or FALSE and TRUE end",
     true, 0, 0, ""},
    {"inherited X = 1 end NAMESPACE PUBLIC System/Sound NAMESPACE PRIVATE X", true, 0, 0, ""},
    {"object O : T end { never closed", true, 0, 0, ""},
    {"object O : T end // no line feed at the end", true, 0, 0, ""},
    {kWorkedExample, true, 0, 0, ""},

    // syntax errors: place of the offending token and the expected ones
    {"object O T end", false, 1, 10, "Symbols attendus : <:>"},
    {"object O : T\n  x = vector[1,2,3] end", false, 2, 13, kAfterValue},
    {"object O : T X = - - 3 end", false, 1, 20, "Symbols attendus : <Float> ou <IntegerHexa> ou <IntegerDec>"},
    {"object O : T X = -A end", false, 1, 19, "Symbols attendus : <Float> ou <IntegerHexa> ou <IntegerDec>"},
    {"object O : T X = 1 ** 2 end", false, 1, 20, kAfterValue},
    {"object O : T X = 1. end", false, 1, 21, "Symbols attendus : <=>"},
    {"HEADER DATE = DATE[1,2] end", false, 1, 23, "Symbols attendus : <,>"},
    {"template T [A = 1, B,] : prototype(P) end", false, 1, 22, "Symbols attendus : <Name>"},
    {"object O : T Date = 1 end", false, 1, 14, nullptr},
    {"object O : T version = 1 end", false, 1, 14, nullptr},
    {"object O : T MAP = 1 end", false, 1, 14, nullptr},
    {"object O : T X = [1, 2,] end", false, 1, 24, nullptr},
    {"object O : T end\n  ]", false, 2, 3, nullptr},
    // the very first token: recovery has nothing to synchronise on, the report stays
    {"]", false, 1, 1, nullptr},
    {"X = 1", false, 1, 1, nullptr},

    // the text ends inside a construct: reported where it ends, or where a string left open
    // began (single quotes span lines: the end of the text says nothing of where to look)
    {"object O : T", false, 1, 13, nullptr},
    {"object O : T X = 'abc'", false, 1, 23, nullptr},
    {"object O : T X = \"abc", false, 1, 18, kInString},
    {"object O : T X = 'ab\ncd", false, 1, 18, kInString},
    {"object O : T\n  X = 1\n  Y = 'it''s\n  Z = 2\nend\n", false, 3, 7, kInString},
    {"object O : T X = 1 { unterminated\ncomment", false, 2, 8, nullptr},

    // lexical error: the lexer's place and text
    {"object O : T\nX = \"abc\n\" end", false, 2, 9, "SSLex0105e: Invalid token, Line 2, Offset 9, \n"},
};

TEST(QDLParser, TableOfTexts) {
    for (const auto& c : kParseCases) {
        TParsed p = ParseQDL(c.Text);
        EXPECT_EQ(p.Ok, c.Ok) << c.Text << "\n" << p.Message;
        EXPECT_EQ(p.Line, c.Line) << c.Text;
        EXPECT_EQ(p.Offset, c.Offset) << c.Text;
        // With no exact message, only the opening words of a syntax error are required. Valid rows
        // must therefore give an empty string and not nullptr, since success leaves the message
        // empty.
        if (c.Message) EXPECT_EQ(p.Message, c.Message) << c.Text;
        else EXPECT_EQ(p.Message.rfind("Symbols attendus : <", 0), 0u) << c.Text << "\n" << p.Message;
    }
}

// Compares the first reduction of each production and is false when either is missing. The parser
// works bottom up, so the operation reduced first is the inner operand of the other.
bool Before(const std::vector<int>& prods, int a, int b) {
    auto ia = std::find(prods.begin(), prods.end(), a);
    auto ib = std::find(prods.begin(), prods.end(), b);
    return ia != prods.end() && ib != prods.end() && ia < ib;
}

TEST(QDLParser, OperatorLevelsAndAssociativity) {
    // Wraps the value in the smallest object that can hold it and returns the reductions in order.
    // For "a - b + c", 24 (minus) comes before 23 (plus), which shows grouping from the left.
    auto in = [](const std::string& value) { return ParseQDL("object O : T X = " + value + " end").Productions; };
    EXPECT_TRUE(Before(in("a - b + c"), 24, 23));    // (a - b) + c
    EXPECT_TRUE(Before(in("a + b and c"), 29, 23));  // a + (b and c)
    EXPECT_TRUE(Before(in("not a and b"), 28, 29));  // (not a) and b
    EXPECT_TRUE(Before(in("a div b * c"), 26, 25));  // (a div b) * c
    EXPECT_TRUE(Before(in("a * b or c"), 25, 30));   // (a * b) or c
    EXPECT_TRUE(Before(in("(a + b) * c"), 23, 25));
    auto sign = in("5 -3");
    EXPECT_EQ(std::count(sign.begin(), sign.end(), 24), 1);  // a binary minus, not a sign
    EXPECT_EQ(std::count(sign.begin(), sign.end(), 6), 0);
    // After a comma there is no left operand, so here the minus is a sign and production 6 is
    // reduced once.
    auto list = in("[1, -3]");
    EXPECT_EQ(std::count(list.begin(), list.end(), 6), 1);
}

TEST(QDLParser, WorkedExampleReducesItsProductions) {
    TParsed p = ParseQDL(kWorkedExample);
    // Stops here on a failed parse, as every number missing from the list would otherwise be
    // reported too.
    ASSERT_TRUE(p.Ok) << p.Message;
    for (int prod : {7, 43, 45, 46, 47, 20, 48, 49, 110, 57, 58, 113, 72, 23, 25, 61, 76, 32, 16, 6, 26, 15,
                     50, 55, 104, 93, 106, 99, 22, 36, 73, 74, 77, 44, 64, 120, 115, 119, 63, 123, 124, 127, 131, 2})
        EXPECT_NE(std::find(p.Productions.begin(), p.Productions.end(), prod), p.Productions.end()) << prod;
    // The start production is accepted, never reduced; the first reduction makes the item list.
    EXPECT_EQ(std::count(p.Productions.begin(), p.Productions.end(), 0), 0);
    EXPECT_EQ(p.Productions.front(), 1);
}

// ---- the tables the build generated ----

TEST(QDLTables, FiguresOfTheGrammar) {
    // The exact counts below pin the generated tables. A deliberate change to the grammar changes
    // them, and they are then updated together with the production numbers used elsewhere in these
    // tests.
    TQDLParser* parser = TRecordingQDLParser::Get();
    SSYaccTable* yacc = parser->GetYaccTable();
    EXPECT_EQ(yacc->StateCount(), 289u);
    EXPECT_EQ(yacc->ProductionCount(), 132u);
    EXPECT_EQ(yacc->LookaheadListCount(), 0u);
    std::vector<int32_t> lefts;
    // Starts at 1 because production 0 is the start production, checked on its own below. After
    // sorting and removing repeats, what remains is the number of distinct symbols that the other
    // productions define.
    for (size_t p = 1; p < yacc->ProductionCount(); ++p) lefts.push_back(yacc->ProductionLeft(p));
    std::sort(lefts.begin(), lefts.end());
    lefts.erase(std::unique(lefts.begin(), lefts.end()), lefts.end());
    EXPECT_EQ(lefts.size(), 57u);
    EXPECT_EQ(yacc->ProductionLeft(0), 0);
    // Keyword, opening bracket, 8 expressions, 7 commas and closing bracket: 1 + 1 + 8 + 7 + 1 =
    // 18.
    EXPECT_EQ(yacc->ProductionLength(51), 18u);  // VERTEX [ eight expressions and seven commas ]
    // An empty production can be reduced before any token is taken, which is why it comes first in
    // the worked example.
    EXPECT_EQ(yacc->ProductionLength(1), 0u);
    // Only state 1 has flags: %error leads to the state that reduces production 3.
    for (size_t s = 0; s < yacc->StateCount(); ++s) EXPECT_EQ(yacc->RowFlags(s), s == 1 ? 2u : 0u) << s;
    uint32_t w = 0;
    // Key -1 is the end of the text. In the state reached through %error it reduces production 3,
    // while in state 1 itself it accepts.
    ASSERT_TRUE(yacc->FindAction(yacc->ErrorState(1), -1, w));
    EXPECT_EQ(w, SSYaccTable::ReduceBit | 3u);
    ASSERT_TRUE(yacc->FindAction(1, -1, w));
    EXPECT_EQ(SSYaccTable::Kind(w), SSYaccAction::Accept);
    size_t most = 0;
    for (size_t s = 0; s < yacc->StateCount(); ++s) {
        size_t n = 0;
        yacc->Actions(s, n);
        most = std::max(most, n);
        for (size_t i = 0; i < n; ++i) {
            uint32_t x = 0;
            // Looks up each key of the row again, so the search is proved to find every stored
            // action and not just the common ones.
            ASSERT_TRUE(yacc->FindAction(s, yacc->Actions(s, n)[i].Key, x));
            EXPECT_NE(yacc->Actions(s, n)[i].Key, 71) << "no state accepts **";
        }
    }
    EXPECT_LE(most, 31u);

    SSLexTable* lex = parser->GetLexTable();
    ASSERT_EQ(lex->ListCount(), 5u);
    // One list per lexer mode, the main one first. The other four need only a few states each.
    const size_t states[] = {269, 4, 5, 5, 5};
    std::vector<int32_t> named, skipped;
    for (size_t m = 0; m < 5; ++m) {
        EXPECT_EQ(lex->List(m)->StateCount(), states[m]) << m;
        for (size_t s = 0; s < lex->List(m)->StateCount(); ++s) {
            const auto& r = lex->List(m)->Record(s);
            // States that accept nothing carry no token worth collecting.
            if (!(r.Flags & SSLexFlagAccept)) continue;
            (r.Flags & SSLexFlagSkip ? skipped : named).push_back(r.Token);
            EXPECT_EQ(r.Flags & (SSLexFlagTrailMark | SSLexFlagStartOfLine | SSLexFlagEndAtTrail), 0u);
        }
        // The start-of-text pseudo-character leads every mode to a skipped state.
        const int next = lex->List(m)->Next(0, -1);
        // Must stop here on a negative result: the cast to size_t below would turn it into a huge
        // index.
        ASSERT_GE(next, 0);
        EXPECT_TRUE(lex->List(m)->Record(size_t(next)).Flags & SSLexFlagSkip);
    }
    // Several states and modes can accept the same token, so repeats are removed before counting.
    for (auto* v : {&named, &skipped}) {
        std::sort(v->begin(), v->end());
        v->erase(std::unique(v->begin(), v->end()), v->end());
    }
    EXPECT_EQ(named.size() + 2, 61u);  // with eof and %error
    EXPECT_EQ(skipped, (std::vector<int32_t>{51, 61, 62, 64, 110, 111, 112, 113, 114}));
    // Main mode has a transition for every character.
    for (int c = -1; c <= 255; ++c) EXPECT_GE(lex->List(0)->Next(0, c), 0) << c;
}

// ---- faults: exceptions never leave the parser state entered ----

class QDLParseFile : public ::testing::Test {
protected:
    // The folder carries the test's name, so tests of this fixture do not share files. The depth
    // is noted here because TearDown expects to find it unchanged.
    void SetUp() override {
        FDir = std::filesystem::temp_directory_path() /
               ("xal_parse_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        std::filesystem::create_directories(FDir);
        FDepth = TParserState::Global()->Depth();
    }
    // Runs after each test of the fixture, including those whose parse fails or throws, and so
    // proves that every parse leaves the state stack as deep as it was. The hook is static and is
    // cleared first, or it would go on firing in later tests.
    void TearDown() override {
        TRecordingYacc::OnReduce = nullptr;
        std::filesystem::remove_all(FDir);
        EXPECT_FALSE(TParserState::Global()->GetIsParsing());
        EXPECT_EQ(TParserState::Global()->Depth(), FDepth);
    }
    // Binary mode keeps carriage returns and the 0x1A byte exactly as given. Each call overwrites
    // the same file, so only the latest text exists.
    std::string Write(const std::string& bytes) {
        const auto path = FDir / "f.qdl";
        std::ofstream(path, std::ios::binary) << bytes;
        return path.string();
    }
    bool Parse(const std::string& bytes, TParseResultInfo* r, TSuperXalObject* packet = nullptr) {
        return TRecordingQDLParser::Get()->ParseQDLFile(Write(bytes), r, packet);
    }

    std::filesystem::path FDir;
    size_t FDepth = 0;
};

TEST_F(QDLParseFile, ParsesInsideTheQDLParserContext) {
    static bool sawContext = false;
    // A static keeps its value when the test is repeated in one process, so it is reset. It is
    // static at all because the hook lambda captures nothing.
    sawContext = false;
    TRecordingYacc::OnReduce = [](TRecordingYacc*, int) {
        sawContext = TParserState::Global()->GetIsParsing() && TParserState::Global()->GetParseContext() == "QDLParser";
    };
    auto* r = XalNew<TParseResultInfo>();
    auto* packet = XalNew<TParseResultInfo>();
    EXPECT_TRUE(Parse("object O : T\r\n X = 1\r\nend\x1a", r, packet));
    EXPECT_TRUE(sawContext);
    // The parser has let go of the packet once the parse is over, so the test can free it without
    // leaving a pointer behind.
    EXPECT_EQ(TRecordingQDLParser::Get()->GetDependencyPacket(), nullptr);
    XalFree(packet);
    XalFree(r);
}

TEST_F(QDLParseFile, ExceptionInAReductionBecomesAFailureWithItsPlace) {
    // Stands in for an evaluation that fails: production 26 is the div operation, so the exception
    // starts in the middle of the parse.
    TRecordingYacc::OnReduce = [](TRecordingYacc*, int production) {
        if (production == 26) throw std::runtime_error("Division by zero");
    };
    auto* r = XalNew<TParseResultInfo>();
    auto* packet = XalNew<TParseResultInfo>();
    EXPECT_FALSE(Parse("object O : T\n  X = 7 div 0\nend", r, packet));
    EXPECT_FALSE(r->Success);
    EXPECT_EQ(r->Message, "Division by zero");
    EXPECT_EQ(r->Line, 3);  // the token read when the division was reduced
    EXPECT_EQ(r->Offset, 1);
    // The packet is let go on the failure path as well.
    EXPECT_EQ(TRecordingQDLParser::Get()->GetDependencyPacket(), nullptr);
    XalFree(packet);
    XalFree(r);
}

TEST_F(QDLParseFile, LexicalErrorBecomesAFailureWithItsPlace) {
    auto* r = XalNew<TParseResultInfo>();
    EXPECT_FALSE(Parse("object O : T\r\n  X = \"abc\r\n\" end", r));
    EXPECT_EQ(r->Line, 2);
    // Two spaces, X at 3, the quote at 7 and abc at 8 to 10 put the carriage return at 11. A
    // double-quoted string may not cross a line end, whereas a single-quoted one may.
    EXPECT_EQ(r->Offset, 11);
    EXPECT_EQ(r->Message, "SSLex0105e: Invalid token, Line 2, Offset 11, \n");
    XalFree(r);
}

TEST_F(QDLParseFile, NestedParseRestoresTheOuterContext) {
    TParserState* ps = TParserState::Global();
    // Plays the part of a parse already under way. The failing parse inside must give back both
    // the flag and the context name.
    ps->Enter(true, "Outer");
    auto* r = XalNew<TParseResultInfo>();
    EXPECT_FALSE(Parse("object O :", r));
    EXPECT_EQ(r->Line, 1);
    // The text has 10 characters and ends where a class name is due, so the place is one past its
    // end.
    EXPECT_EQ(r->Offset, 11);
    EXPECT_TRUE(ps->GetIsParsing());
    EXPECT_EQ(ps->GetParseContext(), "Outer");
    // Balances the Enter above; TearDown compares the depth.
    ps->Leave();
    XalFree(r);
}

TEST_F(QDLParseFile, UnreadableFilePassesToTheCaller) {
    auto* r = XalNew<TParseResultInfo>();
    // Unlike syntax and lexical errors, a file that cannot be read is not turned into a failed
    // result: the exception reaches the caller.
    EXPECT_THROW(TRecordingQDLParser::Get()->ParseQDLFile((FDir / "missing.qdl").string(), r, nullptr), ELexFileError);
    XalFree(r);
}

TEST(ParserState, EnterAndLeaveNest) {
    TParserState* outer = TParserState::Global();
    auto* ps = XalNew<TParserState>();
    // A new state makes itself the global one, so the previous one is kept in outer and registered
    // again at the end.
    ASSERT_EQ(TParserState::Global(), ps);
    ps->Enter(true, "A");
    ps->Enter(false, "B");
    EXPECT_FALSE(ps->GetIsParsing());
    // Only a parse in the QDL context counts as a QDL parse, however the values come.
    ps->Enter(true, "QDLParser");
    EXPECT_TRUE(ps->IsQDLParse());
    ps->SetParseContext("Other");
    EXPECT_FALSE(ps->IsQDLParse());
    ps->SetParseContext("QDLParser");
    ps->SetIsParsing(false);
    EXPECT_FALSE(ps->IsQDLParse());
    ps->SetIsParsing(true);
    // The right context name without the parsing flag does not count as a QDL parse.
    ps->Enter(false, "QDLParser");
    EXPECT_FALSE(ps->IsQDLParse());
    ps->Leave();
    EXPECT_TRUE(ps->IsQDLParse());
    ps->Leave();
    EXPECT_FALSE(ps->IsQDLParse());
    ps->Leave();
    // Two levels have been left since the last QDL parse, so the values entered with "A" are back.
    EXPECT_TRUE(ps->GetIsParsing());
    EXPECT_EQ(GetStrProp(ps, "ParseContext"), "A");
    ps->Leave();
    EXPECT_FALSE(ps->GetIsParsing());
    ps->Leave();  // an empty stack resets
    EXPECT_EQ(ps->GetParseContext(), "");
    XalFree(ps);
    // Needed because later tests go through Global(), and the state that replaced this one has
    // just been freed.
    outer->RegisterVarGlobal();
    EXPECT_EQ(TParserState::Global(), outer);
}

}  // namespace

namespace {

TEST_F(QDLParseFile, ConstantsOfOneFileAreNotSeenByTheNext) {
    // The hook adds the constant itself when production 113, a constant's definition, is reduced.
    // The table is passed as the value only because some object is needed; the test looks at names
    // alone.
    TRecordingYacc::OnReduce = [](TRecordingYacc*, int production) {
        if (production == 113) TQDLConstTable::Global()->Add("N", TQDLConstTable::Global());
    };
    auto* r = XalNew<TParseResultInfo>();
    EXPECT_TRUE(Parse("CONST N = 1 end", r));
    // Added as "N" and found as "n": the lookup ignores case, and the table still holds its
    // entries after the parse.
    EXPECT_NE(TQDLConstTable::Global()->Find("n"), nullptr);
    // With the hook gone the second parse adds nothing, so a constant still found afterwards could
    // only be left over from the first file.
    TRecordingYacc::OnReduce = nullptr;
    EXPECT_TRUE(Parse("object O : T end", r));
    EXPECT_EQ(TQDLConstTable::Global()->Find("N"), nullptr);
    TRecordingYacc::OnReduce = [](TRecordingYacc*, int) { TQDLConstTable::Global()->Add("M", TQDLConstTable::Global()); };
    EXPECT_TRUE(Parse("object O : T end", r));
    XalFree(r);  // releasing the result empties the table as well
    EXPECT_EQ(TQDLConstTable::Global()->Find("M"), nullptr);
}

}  // namespace

namespace {

TEST_F(QDLParseFile, DataNamesFindTheFileWhateverTheirCaseAndSeparators) {
    std::filesystem::create_directories(FDir / "Sub");
    std::ofstream(FDir / "Sub" / "Unit.QDL", std::ios::binary) << "object O : T end";
    auto* r = XalNew<TParseResultInfo>();
    // Backslashes and a different case are used on purpose. Where the file system tells case
    // apart, the file is found only if the parser matches the names itself.
    EXPECT_TRUE(TRecordingQDLParser::Get()->ParseQDLFile(FDir.string() + "\\SUB\\unit.qdl", r, nullptr));
    XalFree(r);
}

// A parser whose tables are plain files instead of store items.
class TFileTablesParser : public TGenericParser {
    XAL_CLASS(TFileTablesParser, TGenericParser)
public:
    TFileTablesParser() = default;
    // The tables are loaded while the parser is being created, so Folder is static and must be set
    // before an instance is made.
    std::string GetFullLexFileName() override { return Folder + "/Parse.dfa"; }
    std::string GetFullYaccFileName() override { return Folder + "/Parse.llr"; }
    TXalClassRef GetLexClass() override { return TQDLLexClass::StaticClass(); }
    // The recording class is paired with the ordinary lexer class, as the tables come from the
    // same grammar.
    TXalClassRef GetYaccClass() override { return TRecordingYacc::StaticClass(); }
    static inline std::string Folder;
};

TEST_F(QDLParseFile, TablesFromFiles) {
    TRessourceStore* store = TMD_QDL::Instance()->GetRessourceStore();
    for (const char* name : {"Parse.dfa", "Parse.llr"}) {
        const TXalMemoryStream* s = store->ItemByName(name)->GetStream();
        // Copies the store's tables byte for byte. The temporary stream closes at the end of the
        // statement, before the parser opens the file.
        std::ofstream(FDir / name, std::ios::binary)
            .write(reinterpret_cast<const char*>(s->Memory()), std::streamsize(s->GetSize()));
    }
    TFileTablesParser::Folder = FDir.string();
    auto* parser = XalNew<TFileTablesParser>();
    EXPECT_FALSE(parser->GetUseRessourceStore());
    auto* r = XalNew<TParseResultInfo>();
    // A text with an error is used because the expected-symbol message can be right only if both
    // tables were read properly.
    EXPECT_FALSE(parser->ParseString("object O T end", r));
    EXPECT_EQ(r->Message, "Symbols attendus : <:>");
    XalFree(r);
    XalFree(parser);
    TFileTablesParser::Folder = (FDir / "none").string();
    // With no tables in the folder, creating the parser already throws; no parse is needed to
    // notice.
    EXPECT_THROW(TFileTablesParser::StaticClass()->Create(), ELexFileError);
}

}  // namespace

XAL_IMPLEMENT_CLASS(TFileTablesParser)
