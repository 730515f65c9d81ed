/*
 * Drives the QDL parser into its errors and checks the codes, the texts and the state it is left
 * in. TPipeline joins text, lexer and parser for one parse, and CodeOf turns an SSException into
 * its number. Parse returns true for failure. The table tests patch copies of the real parse
 * table, some refused by Load and some only when Parse reaches the changed entry. OnReduce is a
 * static hook shared by all TRecordingYacc objects, so a test that sets it must clear it again.
 */
#include <gtest/gtest.h>

#include <functional>

#include "foundation/services/XalMemoryStream.h"
#include "platform/Dialog.h"
#include "qdl/parsing/MD_QDL.h"
#include "qdl/QDLTestSupport.h"
#include "qdl/binary/RessourceStore.h"
#include "qdl/parsing/SSException.h"
#include "qdl/parsing/SSLex.h"
#include "qdl/parsing/SSLexTable.h"
#include "qdl/parsing/SSYaccTable.h"

namespace {

// Reaches the protected lookahead reader and refuses Name tokens once an error happened.
class TProbeYacc : public TQDLSyntaxYacc {
    XAL_CLASS(TProbeYacc, TQDLSyntaxYacc)
public:
    TProbeYacc() = default;
    void ReadAgain() { ReadLookahead(); }
    // Returning 1 refuses the lexeme. GetError() turns true only once a syntax error is met, so
    // the names before it are read as usual.
    int FilterLexeme(SSLexLexeme* l) override { return (RefuseNamesAfterError && GetError() && l->Token == 55) ? 1 : 0; }
    bool RefuseNamesAfterError = false;
};

// A consumer, a QDL lexer and a parser over `table`, released together.
struct TPipeline {
    // Takes over the parser but not the table: a table passed in must outlive the pipeline and be
    // freed by the caller. Dialogs are switched off here, so a test that expects one has to turn
    // them on again.
    TPipeline(const std::string& text, SSYacc* yacc, SSYaccTable* table = nullptr) : Yacc(yacc) {
        Consumer = XalNew<SSLexStringConsumer>();
        Consumer->SetText(text);
        Lexer = XalNew<TQDLLexClass>();
        Lexer->Open(Consumer, TRecordingQDLParser::Get()->GetLexTable());
        Yacc->Open(Lexer, table ? table : TRecordingQDLParser::Get()->GetYaccTable());
        Yacc->SetShowDialogs(false);
    }
    // Also runs when Parse throws, so the tests can let the exception leave the scope without
    // freeing anything themselves.
    ~TPipeline() {
        XalFree(Yacc);
        XalFree(Lexer);
        XalFree(Consumer);
    }
    SSLexStringConsumer* Consumer;
    TQDLLexClass* Lexer;
    SSYacc* Yacc;
};

// Returns 0 when nothing is thrown, and then leaves the text unchanged. Exceptions of other types
// pass through.
int CodeOf(const std::function<void()>& f, std::string* text = nullptr) {
    try {
        f();
    } catch (const SSException& e) {
        if (text) *text = e.what();
        return e.GetErrorCode();
    }
    return 0;
}

// Returns a copy, so patching the bytes leaves the stored resource as it is.
std::vector<uint8_t> LlrBytes() {
    const TXalMemoryStream* s = TMD_QDL::Instance()->GetRessourceStore()->ItemByName("Parse.llr")->GetStream();
    return {s->Memory(), s->Memory() + s->GetSize()};
}
uint32_t Get32(const std::vector<uint8_t>& b, size_t at) { return SSRead32(b.data() + at); }
void Set32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + size_t(i)] = uint8_t(v >> (8 * i));
}

TEST(SSException, CodesAndTexts) {
    std::string text;
    EXPECT_EQ(CodeOf([] {
                  auto* y = XalNew<SSYacc>();
                  try { y->Open(nullptr, nullptr); } catch (...) { XalFree(y); throw; }
              }, &text), 10);
    EXPECT_EQ(text, "SSYacc0109e: Table missing, required");

    // Open accepts a missing lexer; the error comes only from Parse.
    EXPECT_EQ(CodeOf([] {
                  auto* y = XalNew<TRecordingYacc>();
                  y->Open(nullptr, TRecordingQDLParser::Get()->GetYaccTable());
                  try { y->Parse(); } catch (...) { XalFree(y); throw; }
              }, &text), 11);
    EXPECT_EQ(text, "SSYacc0110e: Lexer missing, required");

    // A syntax error on the very first token: nothing to synchronise on.
    EXPECT_EQ(CodeOf([] { TPipeline p("]", XalNew<TRecordingYacc>()); p.Yacc->Parse(); }, &text), 18);
    EXPECT_EQ(text, "SSYacc0105e: SyncErr failed, no valid token");

    // A lexeme refused while recovery skips.
    EXPECT_EQ(CodeOf([] {
                  auto* y = XalNew<TProbeYacc>();
                  // O, T and X are names too, but they come before the "]" that causes the error.
                  // Y is the first name read during recovery, so it is the one refused.
                  y->RefuseNamesAfterError = true;
                  TPipeline p("object O : T X = ] Y end", y);
                  p.Yacc->Parse();
              }, &text), 19);
    EXPECT_EQ(text, "SSYacc0106e: SyncErr failed, eof");

    // Reading past the end of the text.
    platform::TScopedDialogs dialogs;
    EXPECT_EQ(CodeOf([] {
                  auto* y = XalNew<TProbeYacc>();
                  TPipeline p("", y);
                  // An empty text parses without error and leaves the lexer at its end, so the
                  // next read is the one past it.
                  EXPECT_FALSE(p.Yacc->Parse());
                  p.Yacc->SetShowDialogs(true);
                  p.Yacc->SetFileName("a.qdl");
                  y->ReadAgain();
              }, &text), 16);
    EXPECT_EQ(text, "SSYacc0103e: Attempted read past eof");
    ASSERT_EQ(dialogs.Headless.Shown().size(), 1u);
    EXPECT_EQ(dialogs.Headless.Last().Text, "Dans \"a.qdl\", regarder à partir de (0,0)");
    EXPECT_EQ(dialogs.Headless.Last().Buttons, platform::TDialogButtons::Ok);

    // An index beyond the production being reduced.
    TRecordingYacc::OnReduce = [](TRecordingYacc* self, int) { self->ElementFromProduction(1); };
    EXPECT_EQ(CodeOf([] { TPipeline p("", XalNew<TRecordingYacc>()); p.Yacc->Parse(); }, &text), 17);
    // Left set, the hook would make the reductions of later tests throw.
    TRecordingYacc::OnReduce = nullptr;
    EXPECT_EQ(text, "SSYacc0108e: Invalid index on ElementFromxxx");

    EXPECT_STREQ(SSException::CodeText(15), "SSYacc0102e: Parse failed, invalid table");
}

TEST(SSYacc, RecoveryAfterTheFirstItemEndsTheParseAsAFailure) {
    TPipeline p("object O : T end ] object P : T end", XalNew<TRecordingYacc>());
    EXPECT_TRUE(p.Yacc->Parse());
    EXPECT_TRUE(p.Yacc->GetError());
    // The error keeps the place of the "]", although recovery has moved on to the object after it.
    EXPECT_EQ(p.Yacc->GetErrorOffset(), 18);
    // Recovery stopped on the next item's first token and pushed the error element.
    EXPECT_EQ(p.Yacc->GetLookahead()->Token, 85);
    EXPECT_EQ(p.Yacc->GetStack()->TopElement()->GetLexeme()->Token, -2);
}

// The text is well formed; the plain SSYacc has no reduction of its own that supplies an element.
TEST(SSYacc, ReductionThatGivesNothingIsAFailure) {
    TPipeline p("object O : T end", XalNew<SSYacc>());
    EXPECT_TRUE(p.Yacc->Parse());
    EXPECT_TRUE(p.Yacc->GetError());
}

TEST(SSYaccTable, DamagedTablesAreRefused) {
    const std::vector<uint8_t> good = LlrBytes();
    // The state count is at byte 8 and the row offsets start at byte 20. A row has its action
    // count at +8 and its actions from +12, 8 bytes each with the token in the second half; the
    // gotos follow in the same size. With 3 actions the first goto would be at row0 + 36.
    const size_t states = Get32(good, 8);
    const size_t row0 = Get32(good, 20);
    const size_t actions0 = Get32(good, row0 + 8);
    std::vector<std::vector<uint8_t>> bad;
    bad.push_back({good.begin(), good.begin() + 40});
    bad.push_back({good.begin(), good.end() - 8});
    auto magic = good;
    magic[0] = 'X';
    bad.push_back(magic);
    // States count from 0, so the number of states is itself the first number out of range.
    auto shift = good;
    // State 0's first action made a shift into a state that does not exist.
    Set32(shift, row0 + 12, SSYaccTable::ShiftBit | uint32_t(states));
    bad.push_back(shift);
    auto gotoTarget = good;
    Set32(gotoTarget, row0 + 12 + 8 * actions0, 5000);
    bad.push_back(gotoTarget);
    auto reduce = good;
    Set32(reduce, row0 + 12, SSYaccTable::ReduceBit | 500u);
    bad.push_back(reduce);
    auto rowOffset = good;
    // State 7's row now starts 4 bytes before the end, too late for the 12 bytes that come before
    // its actions.
    Set32(rowOffset, 20 + 4 * 7, uint32_t(good.size() - 4));
    bad.push_back(rowOffset);
    for (const auto& b : bad) {
        auto* t = XalNew<SSYaccTable>();
        EXPECT_EQ(CodeOf([&] { t->Load(b.data(), b.size()); }), 15);
        XalFree(t);
    }
}

TEST(SSYaccTable, ConflictOrMissingGotoFailsTheParse) {
    const std::vector<uint8_t> good = LlrBytes();
    const size_t row0 = Get32(good, 20);
    const size_t actions0 = Get32(good, row0 + 8);
    auto conflict = good;
    // An empty text makes the end of file, token -1, the first lookahead, so the parser is certain
    // to use this entry of state 0. Another entry could be changed without the parse noticing.
    size_t eofEntry = 0;
    while (eofEntry < actions0 && int32_t(Get32(conflict, row0 + 12 + 8 * eofEntry + 4)) != -1) ++eofEntry;
    ASSERT_LT(eofEntry, actions0);
    Set32(conflict, row0 + 12 + 8 * eofEntry, SSYaccTable::ConflictBit);
    auto noGoto = good;
    // Changes the symbol of state 0's first goto, not its target. The table still loads, but the
    // reduction then finds no goto for its symbol.
    Set32(noGoto, row0 + 12 + 8 * actions0 + 4, 12345);
    for (const auto* bytes : {&conflict, &noGoto}) {
        auto* t = XalNew<SSYaccTable>();
        t->Load(bytes->data(), bytes->size());
        // The pipeline lives inside the lambda, so the parser is gone before its table is freed.
        EXPECT_EQ(CodeOf([&] { TPipeline p("", XalNew<TRecordingYacc>(), t); p.Yacc->Parse(); }), 15);
        XalFree(t);
    }
}

TEST(SSYacc, ExceptionsBecomeFailuresOfParseString) {
    TRecordingYacc::OnReduce = [](TRecordingYacc* self, int) { self->ElementFromProduction(-1); };
    TParsed p = ParseQDL("object O : T end");
    TRecordingYacc::OnReduce = nullptr;
    EXPECT_FALSE(p.Ok);
    EXPECT_EQ(p.Message, "SSYacc0108e: Invalid index on ElementFromxxx");
    EXPECT_EQ(p.Line, 1);
    EXPECT_EQ(p.Offset, 1);
}

}  // namespace

XAL_IMPLEMENT_CLASS(TProbeYacc)
