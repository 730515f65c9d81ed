/*
 * Splits and rebuilds paths written with either separator, lists files by mask, deletes files and
 * folders, and packs file times into 32 bits. The listing functions all lead to AddFilesExcept,
 * which splits the mask, walks the folder and appends a sorted block to a string list. Deletions
 * go through ForceDeleteFile, which clears the read-only state first. Functions that return a list
 * hand it to the caller, who releases it with XalFree.
 */
#include "foundation/services/FileUtils.h"

#include "foundation/services/CFFlags.h"
#include "foundation/text/NewStringList.h"
#include "foundation/object/XalException.h"
#include "foundation/text/XalUtils.h"
#include "platform/FileSystem.h"

namespace {

bool IsSep(char c) { return c == '\\' || c == '/'; }

size_t LastSep(std::string_view path) {
    // i stays one past the tested character, so the unsigned counter can reach 0 without wrapping.
    for (size_t i = path.size(); i > 0; --i)
        if (IsSep(path[i - 1])) return i - 1;
    return std::string_view::npos;
}

// Keeps at least one character, so "a/b//" becomes "a/b" but the root "/" survives.
std::string StripTrailingSeps(std::string s) {
    while (s.size() > 1 && IsSep(s.back())) s.pop_back();
    return s;
}

// Compares whole folder names without regard to case: excluding "a/b" does not exclude "a/bc". A
// null list excludes nothing.
bool InExcluded(const TNewStringList* excluded, const std::string& folder) {
    if (!excluded) return false;
    const std::string f = StripTrailingSeps(platform::ToSlashes(folder));
    for (int i = 0; i < excluded->GetCount(); ++i) {
        const std::string e = StripTrailingSeps(platform::ToSlashes(platform::ResolvePath(excluded->GetString(i))));
        if (SameTextCI(e, f)) return true;
    }
    return false;
}

// Folder part and file part of a mask.
void SplitMask(std::string_view mask, std::string& folder, std::string& file) {
    const size_t s = LastSep(mask);
    if (s == std::string_view::npos) {
        folder = ".";
        file = std::string(mask);
    } else {
        folder = std::string(mask.substr(0, s + 1));
        file = std::string(mask.substr(s + 1));
    }
}

}  // namespace

uint32_t PackDosDateTime(const platform::TLocalDateTime& t) {
    // The masks keep each field in its own bits; the year has seven, covering 1980 to 2107. For
    // 2004-03-05 the date is 24 << 9 | 3 << 5 | 5 = 12389.
    const uint32_t date = (uint32_t(t.Year - 1980) & 0x7F) << 9 | (uint32_t(t.Month) & 0xF) << 5 | (uint32_t(t.Day) & 0x1F);
    // Seconds are halved to fit five bits, so 10:20:31 packs as 10 << 11 | 20 << 5 | 15 = 21135
    // and unpacks as 10:20:30.
    const uint32_t time = (uint32_t(t.Hour) & 0x1F) << 11 | (uint32_t(t.Minute) & 0x3F) << 5 | (uint32_t(t.Second / 2) & 0x1F);
    return date << 16 | time;
}

platform::TLocalDateTime UnpackDosDateTime(uint32_t packed) {
    platform::TLocalDateTime t;
    const uint32_t date = packed >> 16, time = packed & 0xFFFF;
    t.Year = int(date >> 9) + 1980;
    t.Month = int(date >> 5 & 0xF);
    t.Day = int(date & 0x1F);
    t.Hour = int(time >> 11);
    t.Minute = int(time >> 5 & 0x3F);
    t.Second = int(time & 0x1F) * 2;
    t.Millisecond = 0;
    // Day of week by Sakamoto's rule, for a complete record.
    static const int kOffsets[] = {0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4};
    // January and February count with the previous year, so a leap day falls at that year's end.
    // For 2004-03-05 the sum is 2004 + 501 - 20 + 5 + 2 + 5 = 2497, and 2497 % 7 = 5, Friday (0 is
    // Sunday).
    int y = t.Year - (t.Month < 3 ? 1 : 0);
    // A packed 0 has month 0, which would index before the table; an invalid month uses January's
    // offset.
    const int m = (t.Month >= 1 && t.Month <= 12) ? t.Month : 1;
    t.DayOfWeek = (y + y / 4 - y / 100 + y / 400 + kOffsets[m - 1] + t.Day) % 7;
    return t;
}

void ForceFolderOf(std::string_view path) {
    const size_t s = LastSep(path);
    // Position 0 means the parent is the root, which needs no creating.
    if (s != std::string_view::npos && s > 0) platform::CreateFolders(path.substr(0, s));
}

std::string RemoveFileExt(std::string_view path) {
    const size_t s = LastSep(path);
    const size_t nameStart = s == std::string_view::npos ? 0 : s + 1;
    const size_t dot = path.rfind('.');
    // A dot before the file name belongs to a folder, so "a.b/c" is returned unchanged. Only the
    // last extension goes: "x.tar.gz" gives "x.tar".
    if (dot == std::string_view::npos || dot < nameStart) return std::string(path);
    return std::string(path.substr(0, dot));
}

// A colon also ends the folder part, so "C:a.txt" gives "a.txt"; the extension is kept.
std::string ExtractFileNameOnly(std::string_view path) {
    for (size_t i = path.size(); i > 0; --i)
        if (IsSep(path[i - 1]) || path[i - 1] == ':') return std::string(path.substr(i));
    return std::string(path);
}

int64_t GetFileSizeByName(std::string_view path) {
    const int64_t n = platform::FileSize(path);
    // An empty file returns 0; only a negative size raises the error.
    if (n < 0) XalRaiseReadError("Cannot open file \"" + std::string(path) + "\"");
    return n;
}

std::FILE* OpenFileRead(std::string_view path) { return platform::OpenFile(path, "rb"); }

int32_t GetFileDate(std::string_view path) {
    const platform::TFileStatus s = platform::GetFileStatus(path);
    if (!s.Exists || s.IsFolder) return -1;
    // From 2044 on the year sets the top bit and the result is negative, so callers must test for
    // exactly -1. No real date gives -1, as that would need month 15.
    return int32_t(PackDosDateTime(platform::LocalTimeOf(s.ModifiedUnix)));
}

bool IsFileReadOnly(std::string_view path) { return platform::IsReadOnly(path); }

void ClearReadOnly(std::string_view path) {
    if (platform::FileExists(path) && platform::IsReadOnly(path)) platform::SetReadOnly(path, false);
}

bool EnsureWritable(std::string_view path) {
    ClearReadOnly(path);
    return true;
}

bool ForceDeleteFile(std::string_view path) {
    ClearReadOnly(path);
    return platform::DeleteFileAt(path);
}

void DeleteFiles(std::string_view mask, bool recursive) {
    // The list is complete before the first deletion, so the walk never runs over a folder that is
    // changing.
    TNewStringList* files = ListFiles(mask, recursive);
    for (int i = 0; i < files->GetCount(); ++i) ForceDeleteFile(files->GetString(i));
    XalFree(files);
}

void DeleteFolderTree(std::string_view folder) {
    if (!platform::FolderExists(folder)) return;
    const std::string f = StripTrailingSeps(platform::ResolvePath(folder));
    for (const platform::TFolderEntry& e : platform::ListFolder(f)) {
        const std::string p = f + "/" + e.Name;
        // A link to a folder is removed as an entry, not entered, so the recursion does not delete
        // what it points to.
        if (e.IsFolder && !e.IsLink) DeleteFolderTree(p);
        else ForceDeleteFile(p);
    }
    platform::DeleteFolderAt(f);
}

void WriteMarkerFile(std::string_view path) {
    const TCFFlags* flags = CFFlags();
    // Without a flags object the marker is written; its content is its own path and a line end.
    if (flags && flags->FNoWritingOnDisk) return;
    ClearReadOnly(path);
    platform::WriteWholeFile(path, std::string(path) + "\r\n");
}

TNewStringList* ListFiles(std::string_view mask, bool recursive) { return ListFilesExcept(mask, recursive, nullptr); }

TNewStringList* ListFilesExcept(std::string_view mask, bool recursive, const TNewStringList* excluded) {
    TNewStringList* list = XalNew<TNewStringList>();
    AddFilesExcept(list, mask, recursive, excluded);
    return list;
}

void AddFiles(TNewStringList* list, std::string_view mask, bool recursive) { AddFilesExcept(list, mask, recursive, nullptr); }

void AddFilesExcept(TNewStringList* list, std::string_view mask, bool recursive, const TNewStringList* excluded) {
    std::string folder, file;
    SplitMask(mask, folder, file);
    // Collected apart so that sorting leaves the entries already in list where they are.
    TNewStringList* found = XalNew<TNewStringList>();
    platform::WalkFiles(
        folder, file, recursive, [&](const std::string& p) { found->Add(p); },
        [&](const std::string& sub) { return !InExcluded(excluded, sub); });
    found->Sort();
    list->AddStrings(*found);
    XalFree(found);
}

void AddFilesFromNearest(TNewStringList* list, std::string_view mask, const TNewStringList* excluded) {
    std::string folder, file;
    SplitMask(mask, folder, file);
    folder = StripTrailingSeps(folder);
    while (!folder.empty() && !platform::FolderExists(folder)) {
        const size_t s = LastSep(folder);
        folder = s == std::string::npos ? std::string() : StripTrailingSeps(folder.substr(0, s));
        // Cutting "/x" at position 0 leaves an empty text, which would end the climb before the
        // root is tried.
        if (s == 0) folder = "/";
    }
    if (folder.empty()) return;
    AddFilesExcept(list, folder + "/" + file, true, excluded);
}

void FindFilesNamed(TNewStringList* list, std::string_view folder, std::string_view name) {
    // Walks every file and compares names here, ignoring case; matches are added in walk order,
    // unsorted.
    platform::WalkFiles(folder, "*", true, [&](const std::string& p) {
        const size_t s = p.rfind('/');
        if (SameTextCI(std::string_view(p).substr(s == std::string::npos ? 0 : s + 1), name)) list->Add(p);
    });
}

void DeleteMatching(TNewStringList* list, std::string_view text) {
    // Runs backwards because a deletion shifts the later entries down.
    for (int i = list->GetCount() - 1; i >= 0; --i)
        if (PosText(text, list->GetString(i)) > 0) list->Delete(i);
}

TSplitPath SplitPathToList(std::string_view path) {
    TSplitPath r;
    size_t start = 0;
    // "C:\a\b.txt" gives Drive "C:\", folder "a" and file name "b.txt"; "C:a" keeps Drive "C:"
    // without a separator.
    if (path.size() >= 2 && path[1] == ':') {
        start = 2;
        r.Drive = std::string(path.substr(0, 2));
        if (path.size() > 2 && IsSep(path[2])) {
            r.Drive += path[2];
            start = 3;
        }
    } else if (!path.empty() && IsSep(path[0])) {
        r.Drive = std::string(1, path[0]);
        start = 1;
    }
    const size_t last = LastSep(path);
    // A last separator before start belongs to Drive, so "C:\x" has no folders.
    if (last == std::string_view::npos || last < start) {
        r.FileName = std::string(path.substr(start));
        return r;
    }
    r.FileName = std::string(path.substr(last + 1));
    size_t i = start;
    while (i <= last) {
        size_t j = i;
        while (j < last && !IsSep(path[j])) ++j;
        // Doubled separators produce empty parts, which are dropped.
        if (j > i) r.Folders.emplace_back(path.substr(i, j - i));
        i = j + 1;
    }
    return r;
}

void SplitPath(std::string_view path, std::string& name, TNewStringList* folders, std::string& drive) {
    const TSplitPath s = SplitPathToList(path);
    drive = s.Drive;
    // Unlike SplitPathToList, the name comes back without its extension.
    name = RemoveFileExt(s.FileName);
    if (folders) {
        folders->Clear();
        for (const std::string& f : s.Folders) folders->Add(f);
    }
}

std::string NormalizePath(std::string_view path) {
    size_t first = path.find(".\\");
    const size_t firstSlash = path.find("./");
    // npos is the largest size_t, so the smaller value is the earliest match, or npos when neither
    // is found.
    if (firstSlash < first) first = firstSlash;
    if (first == std::string_view::npos) return std::string(path);
    std::string p(path);
    // A leading ".." needs folders to remove: with "/w/u" as current folder, "../x/f.txt" becomes
    // "/w/u/../x/f.txt" and ends as "/w/x/f.txt".
    if (first <= 1) p = platform::CurrentFolder() + "/" + p;
    // A path that mixes separators gets backslashes unless it starts with "/".
    const char sep = (!p.empty() && p[0] == '/') || p.find('\\') == std::string::npos ? '/' : '\\';
    const TSplitPath s = SplitPathToList(p);
    std::vector<std::string> kept;
    for (const std::string& f : s.Folders) {
        if (f == "..") {
            // A ".." with nothing left to remove is dropped, so the result never climbs above
            // Drive.
            if (!kept.empty()) kept.pop_back();
        } else {
            kept.push_back(f);
        }
    }
    std::string out = s.Drive;
    if (!out.empty() && IsSep(out.back())) out.back() = sep;
    for (const std::string& f : kept) out += f + sep;
    return out + s.FileName;
}
