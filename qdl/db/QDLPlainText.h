#pragma once
// The direct reader of data texts. Most data files declare objects whose properties take
// literal values (numbers, strings, booleans, names, VECTOR and INTEGERLIST values, lists and
// maps of those, expressions over them), nested objects, templates and their instances,
// prototypes, namespaces, constants and a header. For such a text the parse tree is pure
// overhead: the direct reader checks the whole text first, then builds its objects straight into
// the database through the same assignment routines the model uses. A list or map of literals
// and names assigned to a property that owns its items is filled straight into its container,
// with the items, dependencies and correctors the nodes' filling gives. What else the parser's
// memory phase builds from in-memory nodes (other lists and maps, operations on names,
// templates, objects made from a template or a prototype, inherited blocks) it builds from the
// same nodes, made as the parser's reductions make them. Any other text (semantic groups, group prototypes, the rarer
// value forms, constants of other values, the lexer's rarer corners, syntax errors) is left
// untouched for the parser, which also gives the error messages (an operation the parser would
// refuse while folding it is left to the parser too).

#include <string>

class TQDLLoadInstance;

enum class TPlainTextLoad {
    NotPlain,  // nothing was done: the parser loads the text
    Loaded,    // the text's objects are built (data errors shown as the parser's path shows them)
};

TPlainTextLoad LoadPlainQDLText(const std::string& text, TQDLLoadInstance* instance);

// On by default. Tests turn it off to load the same text through the parser and compare.
void SetPlainQDLReaderEnabled(bool enabled);
bool PlainQDLReaderEnabled();
