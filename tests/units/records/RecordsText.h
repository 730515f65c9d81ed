#pragma once
// The records of every live unit as the game's save makes them, written as text.

#include <string>

#include "foundation/containers/NewList.h"
#include "qdl/db/QDLDatabase.h"
#include "qdl/save/QDLDatabase_Save.h"
#include "units/records/SaveKardun.h"

inline std::string PreparedRecordsAsText(TQDLDatabase* db) {
    CreateSaveKardun();
    GetSaveKardun()->Prepare();
    TNewList* records = db->ListNamespace("NWSaveKardunObject", true);
    auto* writer = XalNew<TQDLDatabase_Save>();
    std::string text;
    writer->ObjectsToText(records, nullptr, text);
    XalFree(writer);
    XalFree(records);
    return text;
}
