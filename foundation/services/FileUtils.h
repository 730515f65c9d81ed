#pragma once
// File and folder helpers over the platform layer. Paths may use "\" or "/" and are found
// without regard to the case of a to z; the paths these routines hand back are the disk's
// own (native "/" paths).

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Clock.h"

class TNewStringList;

// ---- DOS date-times: date in the high 16 bits, time (2-second steps) in the low 16 ----
uint32_t PackDosDateTime(const platform::TLocalDateTime& t);
platform::TLocalDateTime UnpackDosDateTime(uint32_t packed);

void ForceFolderOf(std::string_view path);
// Folder, separator and the file name without its extension.
std::string RemoveFileExt(std::string_view path);
// The file name after the last folder or drive separator, extension included.
std::string ExtractFileNameOnly(std::string_view path);
// EXalReadError when the file cannot be opened.
int64_t GetFileSizeByName(std::string_view path);
// Nil when the file cannot be opened.
std::FILE* OpenFileRead(std::string_view path);
// The last-write time in local time packed as a DOS date-time; -1 when the file is missing.
int32_t GetFileDate(std::string_view path);
bool IsFileReadOnly(std::string_view path);
// Failures are ignored.
void ClearReadOnly(std::string_view path);
bool EnsureWritable(std::string_view path);
bool ForceDeleteFile(std::string_view path);
void DeleteFiles(std::string_view mask, bool recursive);
void DeleteFolderTree(std::string_view folder);
// A text file whose one line is the path itself; nothing when FNoWritingOnDisk is set.
void WriteMarkerFile(std::string_view path);

// ---- file lists ----
// The mask is a folder path followed by a file mask ("*" any run, "?" one character, every
// other character itself); "*" also spans sub-folders in recursive lists. The folder must
// exist, else nothing is listed. Lists are sorted.
TNewStringList* ListFiles(std::string_view mask, bool recursive);
// Skips the folders whose full paths are in `excluded` (nil: none skipped).
TNewStringList* ListFilesExcept(std::string_view mask, bool recursive, const TNewStringList* excluded);
void AddFiles(TNewStringList* list, std::string_view mask, bool recursive);
void AddFilesExcept(TNewStringList* list, std::string_view mask, bool recursive, const TNewStringList* excluded);
// Climbs from the mask's folder to the nearest folder that exists, then lists recursively.
void AddFilesFromNearest(TNewStringList* list, std::string_view mask, const TNewStringList* excluded);
// Adds every file below `folder` whose name equals `name` without regard to case.
void FindFilesNamed(TNewStringList* list, std::string_view folder, std::string_view name);
// Removes, last line first, every line that contains `text` (without regard to case).
void DeleteMatching(TNewStringList* list, std::string_view text);

// ---- paths ----
struct TSplitPath {
    std::string Drive;                 // "C:\" or "/" for a rooted path, else empty
    std::vector<std::string> Folders;  // between drive and file name
    std::string FileName;              // with its extension
};
TSplitPath SplitPathToList(std::string_view path);
// `name` without extension; `folders` filled (cleared first) when not nil.
void SplitPath(std::string_view path, std::string& name, TNewStringList* folders, std::string& drive);
// Resolves ".." steps of a path that holds ".\" (a leading ".\" or "..\" is taken from the
// current folder); other paths come back unchanged.
std::string NormalizePath(std::string_view path);
