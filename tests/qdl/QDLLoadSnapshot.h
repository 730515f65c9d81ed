#pragma once
// What loading one QDL text leaves behind, written as text so that two loads of the same text
// can be compared line by line: the answer of the load, the dialogs it showed, every object of
// the load instance's lists with its class, database name and saved properties, the database's
// names, the dependencies and the unresolved names. The test program and the fuzz target of the
// direct reader of plain texts both compile QDLLoadSnapshot.cpp; it needs no test framework.

#include <string>

// How the text is loaded.
enum class TQDLLoadPath {
    Parser,        // LoadQDLText with the direct reader turned off
    Reader,        // LoadQDLText with the direct reader turned on
    DirectReader,  // LoadPlainQDLText alone: what the reader builds, or that it refused
};

// Loads `text` along `path` into a database made for the call (there must be none yet), after
// `prelude` was loaded through the parser into the same database (its objects stand for other
// files' objects). Resolves the references as the loading driver does (collecting the names it
// cannot find instead of showing them), writes the snapshot, then releases everything the loads
// made. The data classes (TModelThing among them) are registered on the first call. Dialogs are
// answered with their defaults and recorded.
std::string SnapshotQDLLoad(const std::string& text, TQDLLoadPath path, const std::string& prelude = {});

// The answer a snapshot records: "loaded", "failed <where and why>", "not plain", "exception ...".
std::string QDLSnapshotResult(const std::string& snapshot);

// The snapshot of a DirectReader load that refused the text and touched nothing.
std::string UntouchedQDLSnapshot(const std::string& prelude = {});

// Loads `text` through the parser, with the direct reader on, and with the direct reader alone,
// and answers what differs: "" when the reader's loads leave exactly what the parser leaves (or,
// for the reader alone, when it refused the text and touched nothing). `refused`, when given,
// tells whether the reader alone left the text to the parser.
std::string DiffReaderAndParser(const std::string& text, const std::string& prelude = {}, bool* refused = nullptr);
