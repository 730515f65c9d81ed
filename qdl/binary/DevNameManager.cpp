/*
 * Builds names from a user, a time to the second and a counter. The last time, counter and name
 * are kept between calls, so repeated requests within one second differ.
 */
#include "qdl/binary/DevNameManager.h"

#include <chrono>
#include <cstdio>

#include "foundation/text/XalUtils.h"

XAL_IMPLEMENT_CLASS(TDevNameManager)
XAL_MARK_INTERNAL(TDevNameManager)

namespace {
TDevNameManager* gDevNames = nullptr;

bool SameSecond(const std::tm& a, const std::tm& b) {
    return a.tm_year == b.tm_year && a.tm_mon == b.tm_mon && a.tm_mday == b.tm_mday && a.tm_hour == b.tm_hour &&
           a.tm_min == b.tm_min && a.tm_sec == b.tm_sec;
}
}  // namespace

TDevNameManager::~TDevNameManager() {
    if (gDevNames == this) gDevNames = nullptr;
}

void TDevNameManager::RegisterVarGlobal() {
    if (!gDevNames) gDevNames = this;
}

TDevNameManager* TDevNameManager::Global() {
    // The new object is not kept from XalNew: RegisterVarGlobal stores it, and the first one
    // registered stays.
    if (!gDevNames) XalNew<TDevNameManager>();
    return gDevNames;
}

std::string TDevNameManager::NewUniqueName() {
    const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm local{};
    localtime_r(&now, &local);
    return NewUniqueNameAt(local, GetLoginName());
}

std::string TDevNameManager::NewUniqueNameAt(const std::tm& when, const std::string& user) {
    // Only the immediately preceding call is compared, so a change of second restarts the counter
    // at 0.
    if (FHasLast && SameSecond(when, FLastTime)) ++FCounter;
    else FCounter = 0;
    FLastTime = when;
    FHasLast = true;
    char text[64];
    std::snprintf(text, sizeof text, "_%04da%02dm%02dj_%02dh%02db%02ds_%06d", when.tm_year + 1900, when.tm_mon + 1,
                  when.tm_mday, when.tm_hour, when.tm_min, when.tm_sec, FCounter);
    FLastName = user + text;
    return FLastName;
}

void TDevNameManager::GiveBackName(const std::string& name) {
    // Only the latest name can be returned. After counters 0 and 1, giving back 1 leaves 0, and
    // the next name in that second gets 1 again.
    if (name != FLastName || FCounter < 0) return;
    --FCounter;
    FLastName.clear();
}
