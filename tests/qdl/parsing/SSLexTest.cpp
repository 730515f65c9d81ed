/*
 * Feeds short QDL texts, hand-made tables and temporary files to the table-driven lexer and
 * compares the tokens, positions and errors that come out. A consumer supplies the characters, a
 * loaded table supplies the states, and the lexer is opened on both before NextToken is called
 * until it returns null. The caller frees each lexeme, so the tests copy its fields or text first
 * if they need them later. BuildList writes a one-mode table byte by byte, which lets the tests
 * reach flags and errors outside the QDL table and damage single fields.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "qdl/QDLTestSupport.h"
#include "qdl/parsing/SSException.h"
#include "qdl/parsing/SSLex.h"
#include "qdl/parsing/SSLexTable.h"

namespace {

// Each token becomes Token:Text@Line:Offset and a space separates them, so a failed comparison
// shows the whole sequence. Line feeds in a text are written as \n, and no tokens at all give an
// empty string.
std::string Show(const std::vector<TLexed>& toks) {
    std::string s;
    for (auto& t : toks) {
        if (!s.empty()) s += ' ';
        std::string text;
        for (char c : t.Text) text += c == '\n' ? std::string("\\n") : std::string(1, c);
        s += std::to_string(t.Token) + ":" + text + "@" + std::to_string(t.Line) + ":" + std::to_string(t.Offset);
    }
    return s;
}

struct TLexCase {
    const char* Text;
    const char* Tokens;
};

// Every lexical mode, the case rules, the skipped characters and the positions.
const TLexCase kLexCases[] = {
    {"", ""},
    {"  ;;; ! # & ? \\ ^ ` | } ~ \x7f\x80\xff", ""},
    {"X = 1.5e3", "55:X@1:1 59:=@1:3 52:1.5e3@1:5"},
    {"1e5 1E+5 2e-3", "52:1e5@1:1 52:1E+5@1:5 52:2e-3@1:10"},
    {"1.e5 1. .5", "54:1@1:1 55:.e5@1:2 54:1@1:6 55:.@1:7 55:.5@1:9"},
    {"$FF $ $g", "53:$FF@1:1 55:g@1:8"},
    {"Object END Div NameSpace oR AnD NOT", "85:Object@1:1 77:END@1:8 75:Div@1:12 82:NameSpace@1:16 72:oR@1:26 73:AnD@1:29 74:NOT@1:33"},
    {"VECTOR Vector rgb RGB RGBAlpha TripleInt TRIPLEINT", "86:VECTOR@1:1 55:Vector@1:8 55:rgb@1:15 93:RGB@1:19 55:RGBAlpha@1:23 55:TripleInt@1:32 104:TRIPLEINT@1:42"},
    {"MATRIX_3x3 MATRIX_3X3 MATRIX_4x4 GROUPE_SEMANTIQUE groupe_semantique", "99:MATRIX_3x3@1:1 55:MATRIX_3X3@1:12 100:MATRIX_4x4@1:23 108:GROUPE_SEMANTIQUE@1:34 55:groupe_semantique@1:52"},
    {"endX objects map Map", "55:endX@1:1 55:objects@1:6 105:map@1:14 105:Map@1:18"},
    {"@FatherLink@ @fatherLINK@ @Foo @", "102:@FatherLink@@1:1 102:@fatherLINK@@1:14 55:Foo@1:28"},
    {"a/b/c ../x <T> >x", "55:a/b/c@1:1 55:../x@1:7 55:<T>@1:12 55:x@1:17"},
    {"[](),=:+-*%** /", "56:[@1:1 57:]@1:2 65:(@1:3 66:)@1:4 58:,@1:5 59:=@1:6 60::@1:7 67:+@1:8 68:-@1:9 69:*@1:10 70:%@1:11 71:**@1:12"},
    {"// comment\nX", "55:X@2:1"},
    {"{ multi\nline } X", "55:X@2:8"},
    {"{ never closed", ""},
    {"// to the end", ""},
    {"\"abc\"", "63:\"@1:1 115:abc@1:2 117:\"@1:5"},
    {"\"a\"\"b\" \"\"", "63:\"@1:1 115:a@1:2 116:\"\"@1:3 115:b@1:5 117:\"@1:6 63:\"@1:8 117:\"@1:9"},
    {"'it''s'", "63:'@1:1 115:it@1:2 118:''@1:4 115:s@1:6 117:'@1:7"},
    {"'a\nb' c", "63:'@1:1 115:a\\nb@1:2 117:'@2:2 55:c@2:4"},
    {"'back\\slash \" {x}'", "63:'@1:1 115:back\\slash \" {x}@1:2 117:'@1:18"},
    {"x;y", "55:x@1:1 55:y@1:3"},
    {"a\n  b\n\nc", "55:a@1:1 55:b@2:3 55:c@4:1"},
    {"a\r\nb", "55:a@1:1 55:b@2:1"},
    {"\xe9t\xe9", "55:t@1:2"},
    // The characters past a shortened last token are still delivered.
    {"X = 1.", "55:X@1:1 59:=@1:3 54:1@1:5 55:.@1:6"},
};

// The rows also pin down how the lexer gives characters back. In "1.e5" it accepts "1", reads the
// point in search of a digit, finds "e" and falls back to the last accepted text: 54 for "1" at
// offset 1, then a new token 55 for ".e5" at offset 2. Lexing "1.5e3" does find its digit and
// gives one token 52.
TEST(SSLex, TokensOfEveryMode) {
    for (const auto& c : kLexCases) EXPECT_EQ(Show(LexQDL(c.Text)), c.Tokens) << "text: " << c.Text;
}

TEST(SSLex, LineFeedInDoubleQuotedStringIsAnInvalidToken) {
    try {
        LexQDL("X = \"abc\ndef\"");
        FAIL() << "no exception";
    } catch (const SSException& e) {
        EXPECT_EQ(e.GetErrorCode(), 9);
        EXPECT_STREQ(e.what(), "SSLex0105e: Invalid token, Line 1, Offset 9, \n");
        EXPECT_EQ(e.GetLine(), 1);
        EXPECT_EQ(e.GetOffset(), 9);
    }
}

// The depth is read after each token, so an opening quote already counts its own mode (2) and a
// closing quote is back at 1. Comments give no lexeme: they show only in that the quote before d
// reads 2, where a comment mode left on the stack would make it 3.
TEST(SSLex, ModeStackReturnsToMainAfterStringsAndComments) {
    auto* consumer = XalNew<SSLexStringConsumer>();
    consumer->SetText("'a' { b } // c\n\"d\" e");
    auto* lexer = XalNew<TQDLLexClass>();
    lexer->Open(consumer, TRecordingQDLParser::Get()->GetLexTable());
    std::vector<size_t> depths;
    while (SSLexLexeme* l = lexer->NextToken()) {
        depths.push_back(lexer->ModeDepth());
        XalFree(l);
    }
    EXPECT_EQ(depths, (std::vector<size_t>{2, 2, 1, 2, 2, 1, 1}));
    XalFree(lexer);
    XalFree(consumer);
}

TEST(SSLex, TokenNames) {
    TQDLLexClass lex;
    std::string n;
    EXPECT_TRUE(lex.TokenName(52, n));
    EXPECT_EQ(n, "Float");
    EXPECT_TRUE(lex.TokenName(75, n));
    EXPECT_EQ(n, "/");
    EXPECT_TRUE(lex.TokenName(118, n));
    EXPECT_EQ(n, "APOS");
    EXPECT_TRUE(lex.TokenName(-1, n));
    EXPECT_EQ(n, "eof");
    EXPECT_TRUE(lex.TokenName(-2, n));
    EXPECT_EQ(n, "%error");
    // A number without a name returns false but still overwrites the string, so the result and not
    // the text tells success.
    for (int skipped : {51, 61, 62, 64, 110, 114, 119, 0}) {
        EXPECT_FALSE(lex.TokenName(skipped, n));
        EXPECT_EQ(n, "Token Not Found");
    }
}

// ---- a hand-made table: lower-case words and blanks, nothing else ----

void Put32(std::string& s, uint32_t v) {
    // Low byte first: 300 is written as 2C 01 00 00, and -1 as four FF bytes.
    for (int i = 0; i < 4; ++i) s += char((v >> (8 * i)) & 0xFF);
}

// Both ends of the range belong to it. They are ints so that a row can also name -1, which lies
// outside the byte values 0 to 255. Target is an index into the list of states.
struct TTriple { int Lo, Hi, Target; };
// A state's number is its place in the vector, and lexing starts in state 0. An empty Row leaves
// no way on, so the token ends there.
struct TStateSpec { int Token; uint32_t Flags; std::vector<TTriple> Row; };

// Lays out an 88-byte header, a 28-byte record per state, a 4-byte row offset per state and then
// the rows, each a count followed by its triples. Offsets count from the start of the list. For
// the three states of WordsTable the rows begin at 88 + 84 + 12 = 184, with row offsets 184, 224
// and 240 and a total of 244.
std::string BuildList(const std::vector<TStateSpec>& states) {
    const uint32_t n = uint32_t(states.size());
    std::string recs, rows, offsets;
    const uint32_t rowsAt = 88 + 28 * n + 4 * n;
    for (auto& st : states) {
        Put32(recs, uint32_t(st.Token));
        Put32(recs, 0);
        Put32(recs, st.Flags);
        recs.append(16, '\0');
        // Taken before this state's row is appended, so it points at the row's count.
        Put32(offsets, rowsAt + uint32_t(rows.size()));
        Put32(rows, uint32_t(st.Row.size()));
        for (auto& t : st.Row) {
            Put32(rows, uint32_t(t.Lo));
            Put32(rows, uint32_t(t.Hi));
            Put32(rows, uint32_t(t.Target));
        }
    }
    std::string l = "XLSS";
    const uint32_t total = rowsAt + uint32_t(rows.size());
    Put32(l, total);
    l.append(32, '\0');
    Put32(l, n);
    Put32(l, total);
    Put32(l, 88 + 28 * n);
    Put32(l, 88);
    l.append(32, '\0');
    return l + recs + offsets + rows;
}

// Puts a 36-byte file header, beginning with the number of lists, before the single list. State 1
// loops on itself to take the longest word; state 2 swallows a blank without giving a token.
std::string WordsTable() {
    std::string t;
    Put32(t, 1);
    t += "XLSS";
    t.append(28, '\0');
    return t + BuildList({
                   {0, 0, {{-1, -1, 2}, {' ', ' ', 2}, {'a', 'z', 1}}},
                   {1, SSLexFlagAccept, {{'a', 'z', 1}}},
                   {2, SSLexFlagAccept | SSLexFlagSkip, {}},
               });
}

TEST(SSLex, ByteOutsideTheAlphabetIsReportedWithItsPlace) {
    const std::string bytes = WordsTable();
    auto* table = XalNew<SSLexTable>();
    table->Load(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    auto* consumer = XalNew<SSLexStringConsumer>();
    consumer->SetText("ab cd\n#x");
    auto* lexer = XalNew<SSLex>();
    lexer->Open(consumer, table);
    // Declared outside the try block so the words delivered before the exception can still be
    // checked.
    std::vector<std::string> words;
    try {
        while (SSLexLexeme* l = lexer->NextToken()) {
            words.push_back(l->Text);
            XalFree(l);
        }
        ADD_FAILURE() << "no exception";
    } catch (const SSException& e) {
        EXPECT_EQ(e.GetErrorCode(), 9);
        // The line feed has no transition either: it is the first invalid character.
        EXPECT_STREQ(e.what(), "SSLex0105e: Invalid token, Line 1, Offset 6, \n");
    }
    EXPECT_EQ(words, (std::vector<std::string>{"ab", "cd"}));
    XalFree(lexer);
    XalFree(consumer);
    XalFree(table);
}

std::string OneModeTable(const std::vector<TStateSpec>& states) {
    std::string t;
    Put32(t, 1);
    t += "XLSS";
    t.append(28, '\0');
    return t + BuildList(states);
}

// Flags the QDL table leaves unused but other tables rely on: trailing context and the
// start-of-line adjustment.
TEST(SSLex, TrailingContextAndStartOfLine) {
    const std::string bytes = OneModeTable({
        {0, 0, {{-1, -1, 4}, {'\n', '\n', 5}, {' ', ' ', 4}, {'a', 'a', 1}, {'b', 'b', 3}}},
        {1, SSLexFlagAccept | SSLexFlagTrailMark, {{'b', 'b', 2}}},
        {2, SSLexFlagAccept | SSLexFlagEndAtTrail, {}},   // "ab" seen: the token is the "a"
        {3, SSLexFlagAccept, {}},
        {0, SSLexFlagAccept | SSLexFlagSkip, {}},
        {0, SSLexFlagAccept | SSLexFlagSkip, {{'x', 'x', 6}}},
        {4, SSLexFlagAccept | SSLexFlagStartOfLine, {}},  // "\nx": the token is the "x"
    });
    auto* table = XalNew<SSLexTable>();
    table->Load(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    auto* consumer = XalNew<SSLexStringConsumer>();
    // The adjustment applies only where neither the line nor the offset is 1.
    consumer->SetText("ab a b\n \nx a\nx");
    auto* lexer = XalNew<SSLex>();
    lexer->Open(consumer, table);
    std::vector<TLexed> toks;
    while (SSLexLexeme* l = lexer->NextToken()) {
        toks.push_back({l->Token, l->Text, l->Line, l->Offset});
        XalFree(l);
    }
    EXPECT_EQ(Show(toks), "2:a@1:1 3:b@1:2 1:a@1:4 3:b@1:6 4:x@3:1 1:a@3:3 4:x@4:1");
    XalFree(lexer);
    XalFree(consumer);
    XalFree(table);
}

TEST(SSLexTable, DamagedTablesAreRefused) {
    const std::string good = WordsTable();
    std::vector<std::string> bad;
    bad.push_back(good.substr(0, 20));                      // truncated header
    bad.push_back(good.substr(0, good.size() - 4));         // truncated rows
    std::string magic = good;
    magic[4] = 'Y';
    bad.push_back(magic);
    std::string target = good;
    target[target.size() - 4] = 9;                          // last triple's target beyond the states
    bad.push_back(target);
    std::string rowOffset = good;
    // The offset table starts at byte 208. Changing its second byte turns the first row offset
    // from 184 into 61624, far beyond the 244 bytes of the list.
    rowOffset[36 + 88 + 28 * 3 + 1] = char(0xF0);               // first row offset out of the list
    bad.push_back(rowOffset);
    std::string modes = good;
    modes[0] = 3;                                           // three lists announced, one present
    bad.push_back(modes);
    for (const auto& b : bad) {
        auto* table = XalNew<SSLexTable>();
        try {
            table->Load(reinterpret_cast<const uint8_t*>(b.data()), b.size());
            ADD_FAILURE() << "accepted a damaged table";
        } catch (const SSException& e) {
            EXPECT_EQ(e.GetErrorCode(), 15);
        }
        XalFree(table);
    }
}

// ---- the file consumer ----

class SSLexFile : public ::testing::Test {
protected:
    void SetUp() override {
        FDir = std::filesystem::temp_directory_path() /
               ("xal_lex_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(FDir);
    }
    void TearDown() override { std::filesystem::remove_all(FDir); }

    // Binary mode keeps carriage returns and Ctrl-Z as given on every platform. The temporary
    // stream closes at the end of its statement, so the bytes are on disk before the path is
    // returned.
    std::string Write(const std::string& bytes) {
        const auto path = FDir / "t.qdl";
        std::ofstream(path, std::ios::binary) << bytes;
        return path.string();
    }

    std::vector<TLexed> LexFile(const std::string& bytes) {
        auto* consumer = XalNew<SSLexFileConsumer>();
        consumer->Open(Write(bytes), true, 4096, 16384);
        auto* lexer = XalNew<TQDLLexClass>();
        lexer->Open(consumer, TRecordingQDLParser::Get()->GetLexTable());
        std::vector<TLexed> out;
        while (SSLexLexeme* l = lexer->NextToken()) {
            out.push_back({l->Token, l->Text, l->Line, l->Offset});
            XalFree(l);
        }
        XalFree(lexer);
        XalFree(consumer);
        return out;
    }

    std::filesystem::path FDir;
};

TEST_F(SSLexFile, EmptyAndCarriageReturnsOnly) {
    EXPECT_TRUE(LexFile("").empty());
    EXPECT_TRUE(LexFile(std::string(50, '\r')).empty());
}

TEST_F(SSLexFile, CarriageReturnsAndCtrlZAreRemoved) {
    EXPECT_EQ(Show(LexFile("a\r\n b\x1a\r\n'x\r\ny'")), "55:a@1:1 55:b@2:2 63:'@3:1 115:x\\ny@3:2 117:'@4:2");
}

TEST_F(SSLexFile, ReadsOnAfterABufferOfRemovedControls) {
    // The 20000 removed characters exceed both sizes given to Open. A read that leaves nothing
    // must not pass for the end of the file, and removed characters do not move the offset.
    EXPECT_EQ(Show(LexFile(std::string(20000, '\r') + "X")), "55:X@1:1");
}

TEST_F(SSLexFile, TokenLongerThanTheBufferIsReadWhole) {
    std::string body(40000, 'q');
    for (size_t i = 0; i < body.size(); i += 1000) body[i] = '\n';
    auto toks = LexFile("A '" + body + "' B");
    ASSERT_EQ(toks.size(), 5u);
    EXPECT_EQ(toks[2].Text, body);
    EXPECT_EQ(toks[4].Text, "B");
    EXPECT_EQ(toks[4].Line, 41);
    EXPECT_EQ(toks[4].Offset, 1002);
}

// Three tokens a line make 15000 from about 78000 bytes, several times the sizes given to Open.
// Index 14997 is the first token of the last line, where "Name4999 = " fills offsets 1 to 11.
TEST_F(SSLexFile, TokensAcrossBufferRefills) {
    std::string text;
    for (int i = 0; i < 5000; ++i) text += "Name" + std::to_string(i) + " = " + std::to_string(i) + "\n";
    auto toks = LexFile(text);
    ASSERT_EQ(toks.size(), 15000u);
    EXPECT_EQ(toks[14997].Text, "Name4999");
    EXPECT_EQ(toks[14997].Line, 5000);
    EXPECT_EQ(toks[14999].Text, "4999");
    EXPECT_EQ(toks[14999].Offset, 12);
}

// Open itself fails, before any lexer exists, and the consumer still has to be freed.
TEST_F(SSLexFile, MissingFileIsNotALexerError) {
    auto* consumer = XalNew<SSLexFileConsumer>();
    EXPECT_THROW(consumer->Open((FDir / "none.qdl").string(), true, 4096, 16384), ELexFileError);
    XalFree(consumer);
}

}  // namespace
