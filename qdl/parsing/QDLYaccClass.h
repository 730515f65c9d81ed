#pragma once
// The reductions of the QDL grammar: each builds the parse-tree node of its production, folds
// operations on literals, records constants, converts finished top-level items to the
// in-memory model and gathers them into the document the parse returns.

#include "qdl/parsing/QDLSyntaxYacc.h"

class TMemQDL_Start;
class TQDLYaccStackElement;

class TQDLGroupeSemantiqueNode;

class TQDLYaccClass : public TQDLSyntaxYacc {
    XAL_CLASS(TQDLYaccClass, TQDLSyntaxYacc)
public:
    TQDLYaccClass() = default;
    // Outside a loader's parse (no free list running), the parse brings its own free list and
    // releases its nodes when it ends, so a bare parse keeps nothing.
    bool Parse() override;
    SSYaccStackElement* NewElement() override;
    SSYaccStackElement* Reduce(int32_t production, int32_t length) override;
    TSuperXalObject* GetResult() override;
    // Counts the open brackets and blocks; past kQDLMaxNesting the parse stops with an error.
    int FilterLexeme(SSLexLexeme* l) override;

    void ReadVector3(int first, float out[3]);
    void ReadVertex(int first, uint32_t out[8]);
    double ReadDateTime();
    double ReadDate();
    void ReadTripleInt(int first, int32_t out[3]);

private:
    TQDLYaccStackElement* E(int k) const;
    // The line of the k-th right-hand symbol's lexeme; 0 when it has none.
    int32_t LexemeLine(int k) const;
    // An operation of the expression grammar: folded when its operands are literals the
    // operator takes, else left to the build as an operation node.
    SSYaccStackElement* Fold(int production);
    void RecordConstant(TQDLYaccStackElement* member);
    // Makes a group object for every symbol of the block, nested blocks included. `path` is
    // the enclosing group's dotted name (empty at the top); it is the same on return.
    void RegisterSemanticGroup(TQDLGroupeSemantiqueNode* group, std::string& path);
    // Once a top-level item is converted: releases the parse elements nothing uses any more.
    void ReleaseSpentElements();
    TMemQDL_Start* FDocument = nullptr;  // lives with the parse's nodes
    int FNesting = 0;
    bool FAfterTemplate = false;  // "template" opens a block unless "(" follows
};
