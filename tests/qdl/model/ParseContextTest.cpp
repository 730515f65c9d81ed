/*
 * Checks how keep marks spread from an object to the values it holds, and how parse contexts own
 * the nodes made while they are current. The marking tests work on a chain built by hand, without
 * a parser. The context tests go through shared state, the current context and the global parser,
 * so contexts have to end in the reverse order of their making.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "qdl/model/MemQDLBase.h"
#include "qdl/model/MemQDLObject.h"
#include "qdl/parsing/ClassCast.h"
#include "qdl/parsing/ParseResultInfo.h"
#include "qdl/parsing/ParserState.h"
#include "qdl/parsing/QDLParser.h"
#include "qdl/parsing/SSYacc.h"

namespace {

// A chain of elements, each the value of the one before, ending with a typed value.
struct TChain {
    // In build order: the typed value at index 0, then each element right after the one it points
    // to, so the head is last.
    std::vector<TSuperXalObject*> Nodes;
    explicit TChain(int length) {
        TSuperXalObject* next = XalNew<TMemXALBInteger>();
        Nodes.push_back(next);
        for (int i = 0; i < length; ++i) {
            auto* e = XalNew<TMemQDLElement>();
            e->Value = next;
            Nodes.push_back(e);
            next = e;
        }
    }
    TSuperXalObject* Head() const { return Nodes.back(); }
    ~TChain() {
        // The marks go before the objects they refer to, and none are left to spoil the exact
        // KeptCount of a later test.
        TSuperXalObjectFlaged::FreeKeepSet();
        for (TSuperXalObject* o : Nodes) XalFree(o);
    }
};

TEST(KeepMarkingTest, AChainFarDeeperThanTheStackAllowsIsMarkedToItsEnd) {
    TChain chain(300000);
    MarkKept(chain.Head());
    EXPECT_TRUE(TSuperXalObjectFlaged::IsKept(chain.Nodes.front()));
    // 300000 elements and the typed value make 300001 marks.
    EXPECT_EQ(TSuperXalObjectFlaged::KeptCount(), chain.Nodes.size());
}

TEST(KeepMarkingTest, CollectingReportsOnlyWhatWasNotKeptBefore) {
    TChain chain(10);
    MarkKept(chain.Nodes[3]);  // the tail: the typed value and three elements
    std::vector<TSuperXalObject*> newly;
    MarkKeptCollecting(chain.Head(), newly);
    std::sort(newly.begin(), newly.end());
    // Indexes 0 to 3 were kept beforehand, so the seven nodes from 4 to 10 are expected. Both
    // sides are sorted because the order of reporting is not part of the check.
    std::vector<TSuperXalObject*> expected(chain.Nodes.begin() + 4, chain.Nodes.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(newly, expected);
    std::vector<TSuperXalObject*> again;
    MarkKeptCollecting(chain.Head(), again);
    EXPECT_TRUE(again.empty());
}

TEST(ParseContextTest, ANestedParseOwnsItsNodesAndKeepsAndLeavesTheOuterOnesAlone) {
    TParserStateScope parsing(true, TParserState::QDL_CONTEXT);
    auto* outer = new TQDLParseContext();
    auto* a = XalNew<TMemQDLName>();
    EXPECT_TRUE(a->IsInParseList());
    outer->KeepAfter(a);
    {
        TQDLParseContext inner;
        EXPECT_EQ(TQDLParseContext::Current(), &inner);
        XalNew<TMemQDLName>();  // the inner parse's: released when it ends
        EXPECT_EQ(inner.Nodes()->GetCount(), 1);
        EXPECT_EQ(outer->Nodes()->GetCount(), 1);
        inner.KeepAfter(a);
        DiscardKeepAfterParse();  // the inner parse's keeps only
        DropKeepAfterParse(a);    // found in the parse that keeps it
        EXPECT_TRUE(outer->TakeKeepPending().empty());
    }
    EXPECT_EQ(TQDLParseContext::Current(), outer);
    EXPECT_EQ(outer->Nodes()->GetItem(0), a);
    delete outer;  // releases a
    EXPECT_EQ(TQDLParseContext::Current(), nullptr);
}

// The parse elements a parse of `objects` small objects leaves on its list at the end.
int ElementsLeftAfter(int objects) {
    std::string text = "CONST K = 3 end\n";
    for (int i = 0; i < objects; ++i)
        text += "object O" + std::to_string(i) + " : T Int = K * " + std::to_string(i) + " Items = [1, 'a'] end\n";
    TQDLParser* parser = TQDLParser::Global() ? TQDLParser::Global() : XalNew<TQDLParser>();
    TQDLParseContext context;
    auto* r = XalNew<TParseResultInfo>();
    EXPECT_TRUE(parser->ParseQDLText(text, r, nullptr)) << r->Message;
    XalFree(r);
    // Counted while the context is still open, since its nodes are released when it ends.
    int n = 0;
    for (int i = 0; i < context.Nodes()->GetCount(); ++i)
        if (XalClassCast<SSYaccStackElement>(context.Nodes()->GetItem(i))) ++n;
    return n;
}

TEST(ParseContextTest, ALongTextHoldsOnlyTheElementsOfTheItemBeingRead) {
    // Equal counts for 40 objects and for one show that the list does not grow with the text.
    EXPECT_EQ(ElementsLeftAfter(40), ElementsLeftAfter(1));
}

}  // namespace
