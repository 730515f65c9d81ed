#pragma once
// The direct reader of data texts. Data files declare objects whose properties take literal
// values (numbers in decimal or "$" hexadecimal, strings, booleans, nil, names, VECTOR,
// INTEGERLIST, colours, matrices, triples and byte packets, lists and maps of any values,
// inline objects included, expressions over them), nested objects, templates and their
// instances, prototypes, namespaces, constants and a header. For such a text the parse tree is
// pure overhead: the direct reader checks the whole text first, then builds its objects straight
// into the database through the same assignment routines the model uses. A list or map of
// literals and names assigned to a property that owns its items is filled straight into its
// container, with the items, dependencies and correctors the nodes' filling gives. What else the
// parser's memory phase builds from in-memory nodes (other lists and maps, operations on names,
// templates, objects made from a template or a prototype, inherited blocks, inline objects in
// lists) it builds from the same nodes, made as the parser's reductions make them. What is left
// untouched for the parser, which also gives the error messages: semantic groups and group
// prototypes, father links, VERTEX, MATRIX_3x3 and DATE values, constants of other values, a
// template after an object, and any text with a syntax error or a value the parser would
// refuse while reducing it.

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
