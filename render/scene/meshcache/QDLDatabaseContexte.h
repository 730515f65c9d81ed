#pragma once
// A saved state of the database's name resolution (current namespace and namespace list), so
// that names read from a cache resolve from the root and the caller's state comes back after.

#include "foundation/object/SuperXalObject.h"

class TNameSpaceInfo;
class TQDLDatabase;

class TQDLDatabaseContexte : public TSuperXalObject {
    XAL_CLASS(TQDLDatabaseContexte, TSuperXalObject)
public:
    TQDLDatabaseContexte() = default;
    // Saves the database's state and leaves it with an empty list and no current namespace.
    explicit TQDLDatabaseContexte(TQDLDatabase* db);
    void ReleaseResources() override;
    // Puts the saved state back and releases the context.
    void Restore();

private:
    TQDLDatabase* FDatabase = nullptr;
    TNameSpaceInfo* FSaved = nullptr;  // owned
};

// Saves on construction, restores on every exit from the scope, exceptions included.
class TQDLDatabaseContexteScope {
public:
    explicit TQDLDatabaseContexteScope(TQDLDatabase* db);
    ~TQDLDatabaseContexteScope();
    TQDLDatabaseContexteScope(const TQDLDatabaseContexteScope&) = delete;
    TQDLDatabaseContexteScope& operator=(const TQDLDatabaseContexteScope&) = delete;

private:
    TQDLDatabaseContexte* FContext = nullptr;
};
