#pragma once
// Releasing many objects at once, each once.

#include <vector>

class TSuperXalObject;

// Releases each listed object once, in order: one released meanwhile by another's release (a
// part dropping the last reference to its index buffer, a texture its levels, an owned
// property's value) is skipped, and an object listed twice goes once. Nests: a release in the
// middle may release a set of its own. The list stays as it is while the set goes.
void XalFreeEachOnce(const std::vector<TSuperXalObject*>& objects);
// The objects of `first`, then those of `then` that `thenIf` accepts (nil: all), as one set;
// `thenIf` is asked only of an object `first` does not list.
void XalFreeEachOnce(const std::vector<TSuperXalObject*>& first, const std::vector<TSuperXalObject*>& then,
                     bool (*thenIf)(TSuperXalObject* o));
// Releases an object that its owner alone refers to and whose release releases nothing else (a
// database's entry, a dictionary's node): no set lists it, so the sets that run are not told.
// Sanitized builds check it: a running set that lists it stops the program when it comes to it.
void XalFreeUnlisted(TSuperXalObject* o);
