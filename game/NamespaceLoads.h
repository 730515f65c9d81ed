#pragma once
// Loads of data masks into a namespace, and their undoing: what a per-match module loads it
// collects, and at shutdown it releases those objects and forgets every name of the namespace
// in the database, the template table and the semantic-group table, so that the next map or
// menu starts clean.

#include <string>
#include <vector>

class TSuperXalObject;
using TLoadedObjects = std::vector<TSuperXalObject*>;

// Each mask in turn, with sub-folders, in `ns` ("": no namespace); a mask that matches no
// file loads nothing. Collects into `collected` when given.
void LoadMasksInNamespace(const std::string& ns, const std::vector<std::string>& masks, bool recursive,
                          TLoadedObjects* collected);
// Releases the collected objects (each once) and empties the list, then forgets the namespace.
void UndoNamespaceLoad(const std::string& ns, TLoadedObjects& collected);
// The names of the namespace in the database, the template table and the semantic-group table.
void ForgetNamespace(const std::string& ns);
// How many database names lie in the namespace, at any depth.
int CountNamesInNamespace(const std::string& ns);
