#pragma once
// The binary form of a template's tree: its kind, names, parameters with their defaults and its
// body, node by node, so that a cached file rebuilds the template the text made without parsing
// the text again. The form serves the cache of one machine: numbers keep their width in memory.

#include <cstdint>
#include <string>

class TMemQDLTemplate;
struct TQDLBinCursor;

// Appends the tree of `t`, to be entered in the template table under `tableName` when read,
// to `out`. False (and `out` as it was) when the tree holds a node or value this form does not
// carry, or nests deeper than the text reader takes.
bool WriteMemQDLTemplateTree(const TMemQDLTemplate* t, const std::string& tableName, std::string& out);

// Reads a tree written by WriteMemQDLTemplateTree at the cursor, up to its end: a new template
// whose nodes join the current parse free list as a text load's do (the caller runs the read
// inside a parse context and ends it, which keeps the tree with the template). `tableName`
// receives the name to enter it under. Damaged data raises EQDLBinError; what was made stays on
// the parse list, which releases it.
TMemQDLTemplate* ReadMemQDLTemplateTree(TQDLBinCursor& cursor, std::string& tableName);
