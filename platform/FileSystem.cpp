/*
 * Gives the program file operations on paths written with either slash and in any ASCII letter
 * case, on a file system that tells cases apart. Most functions first send their path through
 * ResolvePath, which matches it step by step against cached folder listings and remembers the
 * whole answers it found. Those two caches are shared by all callers until ClearFolderCache
 * empties them. Whole-file writes go to a temporary file beside the target, which is then renamed
 * over it, so readers meet the old content or the new.
 */
#include "platform/FileSystem.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <ctime>
#include <map>
#include <unordered_map>

#include "platform/TextCase.h"
#include "platform/UserStore.h"

namespace platform {

namespace {

// lstat looks at the name itself, so a link whose target is gone still counts as present.
bool Lexists(const std::string& p) {
    struct stat st;
    return ::lstat(p.c_str(), &st) == 0;
}

// An empty folder stands for the current one and adds no slash; otherwise a relative path would
// turn into one from the root.
std::string Join(const std::string& folder, std::string_view name) {
    if (folder.empty()) return std::string(name);
    if (folder.back() == '/') return folder + std::string(name);
    return folder + "/" + std::string(name);
}

// Folder listings keyed by folder path, refreshed when the folder's time stamp moves.
struct TCachedFolder {
    int64_t StampNs = -1;
    std::vector<std::string> Names;  // byte order
    std::vector<std::string> Upper;  // the same names with a to z upper-cased, same order
};
// CachedListing hands out pointers into this map. They hold only until a later call clears the map
// or refills that entry.
std::map<std::string, TCachedFolder> gFolderCache;
constexpr size_t kMaxCachedFolders = 4096;
// Whole paths resolved before, checked again by one lstat of the answer: the game asks for
// the same data names over and over.
std::unordered_map<std::string, std::string> gResolved;
constexpr size_t kMaxResolved = 16384;

int64_t StampOf(const struct stat& st) { return int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec; }

// Returns the listing of a folder, read again only when its time stamp differs from the stored
// one; null when the path is no folder or its status cannot be had.
const TCachedFolder* CachedListing(const std::string& folder) {
    struct stat st;
    if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return nullptr;
    const int64_t stamp = StampOf(st);
    auto it = gFolderCache.find(folder);
    if (it != gFolderCache.end() && it->second.StampNs == stamp) return &it->second;
    if (it == gFolderCache.end()) {
        // A full cache is emptied as a whole, before the new entry goes in, so the iterator taken
        // next stays valid.
        if (gFolderCache.size() >= kMaxCachedFolders) gFolderCache.clear();
        it = gFolderCache.emplace(folder, TCachedFolder{}).first;
    }
    TCachedFolder& c = it->second;
    // The stamp was taken before the names are read, so a change during the reading that moves the
    // folder's time makes the next call list it again.
    c.StampNs = stamp;
    c.Names.clear();
    if (DIR* d = ::opendir(folder.c_str())) {
        while (dirent* e = ::readdir(d)) {
            std::string_view n = e->d_name;
            if (n == "." || n == "..") continue;
            c.Names.emplace_back(n);
        }
        ::closedir(d);
    }
    // FindNameCI relies on this order twice: for its binary search and for its choice of the first
    // match.
    std::sort(c.Names.begin(), c.Names.end());
    c.Upper.resize(c.Names.size());
    for (size_t i = 0; i < c.Names.size(); ++i) {
        c.Upper[i] = c.Names[i];
        for (char& ch : c.Upper[i]) ch = UpperAZ(ch);
    }
    return &c;
}

// The name on disk of `name` in `folder`: the exact name when present, else the first in
// byte order that differs only in case. `listed` is false when the folder cannot be read.
bool FindNameCI(const std::string& folder, std::string_view name, std::string& real, bool& listed) {
    const TCachedFolder* c = CachedListing(folder.empty() ? std::string(".") : folder);
    listed = c != nullptr;
    if (!c) return false;
    // The exact spelling wins over any other. With "Data" and "data" on disk, "data" finds itself,
    // while "DATA" goes on to the scan below and gets "Data", as capitals sort first.
    if (std::binary_search(c->Names.begin(), c->Names.end(), name)) {
        real = std::string(name);
        return true;
    }
    std::string upper(name);
    for (char& ch : upper) ch = UpperAZ(ch);
    for (size_t i = 0; i < c->Upper.size(); ++i)
        if (c->Upper[i] == upper) {
            real = c->Names[i];
            return true;
        }
    return false;
}

TFileStatus StatusOf(const struct stat& st) {
    TFileStatus s;
    s.Exists = true;
    s.IsFolder = S_ISDIR(st.st_mode);
    // Only the owner's write bit is read; this does not tell whether the present process may
    // write.
    s.ReadOnly = (st.st_mode & S_IWUSR) == 0;
    s.Size = int64_t(st.st_size);
    s.ModifiedUnix = int64_t(st.st_mtim.tv_sec);
    s.ModifiedNs = StampOf(st);
    return s;
}

bool StatPath(std::string_view path, struct stat& st) {
    const std::string p = ResolvePath(path);
    return !p.empty() && ::stat(p.c_str(), &st) == 0;
}

}  // namespace

std::string ToSlashes(std::string_view path) {
    std::string s(path);
    std::replace(s.begin(), s.end(), '\\', '/');
    return s;
}

// Returns the path as spelt on disk. Each step is looked up in the folder resolved so far; from
// the first missing step on, the rest is kept as given, so a new file lands in the existing
// folder. With data/maps on disk, "Data\MAPS\New.txt" becomes "data/maps/New.txt".
std::string ResolvePath(std::string_view path) {
    std::string p = ToSlashes(path);
    if (p.empty() || Lexists(p)) return p;
    // A remembered answer is used only while it still exists; otherwise it is dropped and the path
    // is walked afresh.
    if (auto hit = gResolved.find(p); hit != gResolved.end()) {
        if (Lexists(hit->second)) return hit->second;
        gResolved.erase(hit);
    }
    std::string out;
    size_t i = 0;
    if (p[0] == '/') {
        out = "/";
        i = 1;
    }
    bool missing = false;
    while (i < p.size()) {
        size_t j = p.find('/', i);
        if (j == std::string::npos) j = p.size();
        const std::string_view comp(p.data() + i, j - i);
        if (!comp.empty()) {
            std::string next = Join(out, comp);
            // Listings leave out "." and "..", so looking them up would wrongly mark the path as
            // missing; they are passed through unchanged.
            if (!missing && comp != "." && comp != "..") {
                // The cached listing answers most lookups without a system call per name;
                // a folder that cannot be listed (search right only) is asked directly.
                std::string real;
                bool listed;
                if (FindNameCI(out, comp, real, listed)) next = Join(out, real);
                else if (listed || !Lexists(next)) missing = true;
            }
            out = std::move(next);
        }
        i = j + 1;
    }
    // Splitting at slashes loses a trailing one, which is put back here because it says that a
    // folder is meant.
    if (p.back() == '/' && (out.empty() || out.back() != '/')) out += '/';
    // Only complete finds are remembered. A missing name may be created later in another spelling,
    // and must then be looked up again.
    if (!missing) {
        if (gResolved.size() >= kMaxResolved) gResolved.clear();
        gResolved[p] = out;
    }
    return out;
}

// Works on the text alone and asks nothing of the disk, so links below the root are not looked at.
// Root "/srv" with the name "a\..\b/" gives "/srv/b/"; "a/../../b" climbs above the root and is
// refused, with `path` left unchanged.
bool JoinBelowRoot(std::string_view root, std::string_view name, std::string& path) {
    if (name.find('\0') != std::string_view::npos) return false;
    // A drive letter names another tree, whatever follows it.
    if (name.size() >= 2 && name[1] == ':') return false;
    std::vector<std::string_view> steps;
    const std::string n = ToSlashes(name);
    size_t i = 0;
    while (i <= n.size()) {
        size_t j = n.find('/', i);
        if (j == std::string::npos) j = n.size();
        const std::string_view comp(n.data() + i, j - i);
        if (comp == "..") {
            if (steps.empty()) return false;
            steps.pop_back();
        } else if (!comp.empty() && comp != ".") {
            // Empty steps are dropped, so a leading slash does not make the name absolute: "/a"
            // still lands below the root.
            steps.push_back(comp);
        }
        i = j + 1;
    }
    std::string out = ToSlashes(root);
    if (!out.empty() && out.back() != '/') out += '/';
    for (size_t k = 0; k < steps.size(); ++k) {
        if (k) out += '/';
        out += steps[k];
    }
    // A name that ends in a separator names a folder; keep the hint.
    if (!steps.empty() && !n.empty() && n.back() == '/') out += '/';
    path = std::move(out);
    return true;
}

bool IsPlainComponent(std::string_view name) {
    if (name.empty() || name == "." || name == "..") return false;
    // The length 4 is spelt out because the set holds a NUL, at which a plain C string would end.
    return name.find_first_of(std::string_view("/\\:\0", 4)) == std::string_view::npos;
}

void ClearFolderCache() {
    gFolderCache.clear();
    gResolved.clear();
}

TFileStatus GetFileStatus(std::string_view path) {
    struct stat st;
    return StatPath(path, st) ? StatusOf(st) : TFileStatus{};
}

TFileStatus GetResolvedFileStatus(std::string_view path, std::string& resolved) {
    struct stat st;
    const std::string spelt(path);
    // A path from the root without backslashes is tried as it stands, which saves the resolving
    // when the spelling is already right.
    const bool whole = !spelt.empty() && spelt[0] == '/' && spelt.find('\\') == std::string::npos;
    if (whole && ::stat(spelt.c_str(), &st) == 0) {
        resolved = spelt;
    } else {
        // `resolved` is filled even when nothing exists there, so the caller learns where the file
        // would be.
        resolved = ResolvePath(path);
        // A whole path that resolves to itself was just found missing.
        if (resolved.empty() || (whole && resolved == spelt) || ::stat(resolved.c_str(), &st) != 0) return TFileStatus{};
    }
    return StatusOf(st);
}

bool FileExists(std::string_view path) {
    const TFileStatus s = GetFileStatus(path);
    return s.Exists && !s.IsFolder;
}

bool FolderExists(std::string_view path) {
    const TFileStatus s = GetFileStatus(path);
    return s.Exists && s.IsFolder;
}

// Gives -1 for a missing file or a folder, which keeps them apart from an empty file's 0.
int64_t FileSize(std::string_view path) {
    const TFileStatus s = GetFileStatus(path);
    return (s.Exists && !s.IsFolder) ? s.Size : -1;
}

bool IsReadOnly(std::string_view path) {
    const TFileStatus s = GetFileStatus(path);
    return s.Exists && s.ReadOnly;
}

bool SetReadOnly(std::string_view path, bool readOnly) {
    const std::string p = ResolvePath(path);
    struct stat st;
    // A link is never followed: its target may lie anywhere.
    if (::lstat(p.c_str(), &st) != 0 || S_ISLNK(st.st_mode)) return false;
    // The other permission bits are carried over and only the owner's write bit changes: 0664 made
    // read-only becomes 0464, where the group can still write.
    mode_t m = st.st_mode & 07777;
    m = readOnly ? (m & ~mode_t(S_IWUSR)) : (m | S_IWUSR);
    return ::chmod(p.c_str(), m) == 0;
}

bool SetModifiedTime(std::string_view path, int64_t unixSeconds) {
    const std::string p = ResolvePath(path);
    struct timespec times[2];
    times[0].tv_sec = time_t(unixSeconds);
    times[0].tv_nsec = 0;
    // The access time is set along with the modification time.
    times[1] = times[0];
    return ::utimensat(AT_FDCWD, p.c_str(), times, 0) == 0;
}

bool DeleteFileAt(std::string_view path) {
    const std::string p = ResolvePath(path);
    // unlink takes away the name only: a link is removed, its target stays.
    return !p.empty() && ::unlink(p.c_str()) == 0;
}

bool DeleteFolderAt(std::string_view path) {
    const std::string p = ResolvePath(path);
    // rmdir refuses a folder that still has entries, so nothing is deleted with it.
    return !p.empty() && ::rmdir(p.c_str()) == 0;
}

bool CreateFolders(std::string_view path) {
    std::string p = ResolvePath(path);
    while (p.size() > 1 && p.back() == '/') p.pop_back();
    if (p.empty()) return false;
    struct stat st;
    if (::stat(p.c_str(), &st) == 0) return S_ISDIR(st.st_mode);
    const size_t slash = p.rfind('/');
    // Parents are made first, by recursion. For "/a/b/c" with only "/a" present, the inner call
    // makes "/a/b" and this one then adds "c". A slash at position 0 means the parent is the root,
    // which needs no making.
    if (slash != std::string::npos && slash > 0 && !CreateFolders(p.substr(0, slash))) return false;
    if (::mkdir(p.c_str(), 0777) == 0) return true;
    // Another process may have made the folder since the check above; that counts as success if it
    // really is a folder.
    return errno == EEXIST && ::stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::FILE* OpenFile(std::string_view path, const char* mode) {
    const std::string p = ResolvePath(path);
    return p.empty() ? nullptr : std::fopen(p.c_str(), mode);
}

// `bytes` keeps its old content when the file cannot be opened, but may hold a part of the file
// after a read error.
bool ReadWholeFile(std::string_view path, std::string& bytes) {
    std::FILE* f = OpenFile(path, "rb");
    if (!f) return false;
    bytes.clear();
    char buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) bytes.append(buf, n);
    const bool ok = !std::ferror(f);
    std::fclose(f);
    return ok;
}

// Reads into memory the caller provides: `room` is called once with the size and returns where to
// write. The path is opened as given, without ResolvePath. On failure the memory may be partly
// filled.
bool ReadWholeFileInto(const std::string& path, const std::function<uint8_t*(size_t)>& room, std::string& why) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        why = "cannot be opened";
        return false;
    }
    struct stat st;
    // The status comes from the open descriptor, so it describes the very file read below even if
    // the name is replaced meanwhile.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        why = "not a regular file";
        return false;
    }
    uint8_t* at = room(size_t(st.st_size));
    // A null answer is accepted for an empty file, where nothing will be written.
    if (!at && st.st_size > 0) {
        ::close(fd);
        why = "no room for " + std::to_string(st.st_size) + " bytes";
        return false;
    }
    size_t left = size_t(st.st_size);
    while (left > 0) {
        const ssize_t n = ::read(fd, at, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // Shorter than its status said (cut while read) or unreadable.
            ::close(fd);
            why = "cannot be read whole";
            return false;
        }
        at += n;
        left -= size_t(n);
    }
    ::close(fd);
    return true;
}

bool ReadRegularFile(std::string_view path, size_t maxBytes, std::string& bytes, std::string& why) {
    bytes.clear();
    const std::string p = ResolvePath(path);
    // Non-blocking: opening a pipe with no writer must not wait.
    const int fd = p.empty() ? -1 : ::open(p.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        why = "cannot be opened";
        return false;
    }
    struct stat st;
    bool ok = ::fstat(fd, &st) == 0;
    if (!ok) why = "cannot be read";
    else if (!S_ISREG(st.st_mode)) ok = false, why = "not a regular file";
    else if (uint64_t(st.st_size) > maxBytes) ok = false, why = "larger than " + std::to_string(maxBytes) + " bytes";
    // The file may grow while it is read: never take more than the limit.
    char buf[65536];
    while (ok) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) ok = false, why = "cannot be read";
        if (n <= 0) break;
        // Checked before appending: with a limit of 100 and 90 bytes held, a read of 20 fails the
        // call instead of growing `bytes` to 110.
        if (bytes.size() + size_t(n) > maxBytes) ok = false, why = "larger than " + std::to_string(maxBytes) + " bytes";
        else bytes.append(buf, size_t(n));
    }
    ::close(fd);
    // A failed call hands back nothing, not the part read so far.
    if (!ok) bytes.clear();
    return ok;
}

namespace {
// Zero fails no step. In WriteWholeFile, 1 stops the writing, 2 the sync of the file and 3 the
// rename.
int gWholeFileFailStep = 0;
// True when the test hook makes this step fail.
bool InjectedFailure(int step) { return gWholeFileFailStep == step; }

// "a" gives ".", "/a" gives "/" and "/a/b" gives "/a".
std::string FolderOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}
}  // namespace

void FailWholeFileStepForTest(int step) { gWholeFileFailStep = step; }

// Syncing the folder puts its entries on disk; syncing a file alone does not promise that a fresh
// rename survives a power loss.
bool SyncFolder(std::string_view folder) {
    const std::string f = ResolvePath(folder);
    const int fd = ::open(f.empty() ? "." : f.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

int CreateTempFile(const std::string& path) {
    // Only the name goes: unlink removes a planted link, never what it points at.
    if (::unlink(path.c_str()) != 0 && errno != ENOENT) return -1;
    // O_EXCL makes the open fail if the name has come back since the unlink, so the descriptor is
    // for a newly made file. The caller must close it.
    return ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
}

// Without O_CREAT, a temporary file that has gone is an error and no empty one takes its place.
int ReopenTempFile(const std::string& path) { return ::open(path.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC); }

namespace {
// The temporary names of earlier writes of `target` whose process is gone: a write killed
// between its temporary file and the rename leaves one, and nothing else would ever remove it.
void RemoveStaleTempFiles(const std::string& target) {
    const size_t slash = target.find_last_of('/');
    const std::string folder = FolderOf(target);
    // WriteWholeFile builds its temporary names this way plus the process id: for "/d/a.cfg" the
    // prefix is "a.cfg.tmp", and "a.cfg.tmp1234" belongs to process 1234. The two must change
    // together.
    const std::string prefix = (slash == std::string::npos ? target : target.substr(slash + 1)) + ".tmp";
    DIR* d = ::opendir(folder.c_str());
    if (!d) return;
    std::vector<std::string> stale;
    while (dirent* e = ::readdir(d)) {
        const std::string_view n = e->d_name;
        if (n.size() <= prefix.size() || n.compare(0, prefix.size(), prefix) != 0) continue;
        const std::string_view digits = n.substr(prefix.size());
        // At most nine digits keep the number within the range of stol and pid_t.
        if (digits.size() > 9 || digits.find_first_not_of("0123456789") != std::string_view::npos) continue;
        const pid_t pid = pid_t(std::stol(std::string(digits)));
        // Zero must not reach kill, which would take it for the caller's whole process group.
        if (pid <= 0 || pid == ::getpid()) continue;
        // Signal 0 sends nothing and only checks that the process exists. Just ESRCH proves it
        // gone; a refusal for lack of rights means it is alive and its file is left alone.
        if (::kill(pid, 0) != 0 && errno == ESRCH) stale.emplace_back(n);
    }
    ::closedir(d);
    for (const std::string& n : stale) ::unlink(Join(folder, n).c_str());
}

// Test support: a write whose target ends with the text of XAL_TEST_KILL_BEFORE_RENAME kills
// the process right before its rename, as a crash at the worst moment would.
void KillBeforeRenameIfAsked(const std::string& target) {
    const char* tail = std::getenv("XAL_TEST_KILL_BEFORE_RENAME");
    if (!tail || !*tail) return;
    const std::string_view t = tail;
    if (target.size() >= t.size() && target.compare(target.size() - t.size(), t.size(), t) == 0) ::kill(::getpid(), SIGKILL);
}
}  // namespace

void KillAtPointIfAsked(std::string_view point) {
    const char* asked = std::getenv("XAL_TEST_KILL_AT");
    // SIGKILL cannot be caught, so no destructor or exit handler tidies up, just as in a real
    // crash.
    if (asked && point == asked) ::kill(::getpid(), SIGKILL);
}

// True for a path below the user's cache folder or below a folder whose name begins with "zzGen"
// in any case. WriteWholeFile skips the disk syncs for such files. The file's own name does not
// count: "/a/ZZGENmaps/x.bin" matches, "/a/zzGen.bin" does not.
bool IsGeneratedFilePath(std::string_view path) {
    const size_t slash = path.find_last_of('/');
    if (slash == std::string_view::npos) return false;
    const std::string_view folders = path.substr(0, slash + 1);
    const std::string cache = UserCacheFolder();
    if (!cache.empty() && folders.size() >= cache.size() && folders.compare(0, cache.size(), cache) == 0) return true;
    for (size_t at = 0; at < folders.size();) {
        // `folders` ends in a slash, so the search finds one for each step and `end` is a real
        // position.
        const size_t end = folders.find('/', at);
        const std::string_view step = folders.substr(at, end - at);
        if (step.size() >= 5 && SameTextAZ(step.substr(0, 5), "zzGen")) return true;
        at = end + 1;
    }
    return false;
}

bool WriteWholeFile(std::string_view path, std::string_view bytes) {
    const std::string p = ResolvePath(path);
    if (p.empty()) return false;
    const bool durable = !IsGeneratedFilePath(p);
    RemoveStaleTempFiles(p);
    // The temporary file sits in the target's own folder because rename works only within one file
    // system; the process id keeps writers in different processes apart.
    const std::string tmp = p + ".tmp" + std::to_string(::getpid());
    const int fd = CreateTempFile(tmp);
    if (fd < 0) return false;
    bool ok = !InjectedFailure(1);
    for (size_t done = 0; ok && done < bytes.size();) {
        // write may take fewer bytes than offered, so the loop carries on from `done`.
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) ok = false;
        else done += size_t(n);
    }
    // The bytes reach the disk before the name points at them: a crash leaves the old file
    // or the new one, never an empty one.
    ok = ok && (!durable || (!InjectedFailure(2) && ::fsync(fd) == 0));
    // close comes first in the condition so that it runs even after a failure; an error it reports
    // also fails the write.
    ok = (::close(fd) == 0) && ok;
    if (ok) KillBeforeRenameIfAsked(p);
    // rename replaces the target in one step. Until it succeeds the old file is untouched, and a
    // failure costs only the temporary file.
    ok = ok && !InjectedFailure(3) && std::rename(tmp.c_str(), p.c_str()) == 0;
    if (!ok) {
        ::unlink(tmp.c_str());
        return false;
    }
    // The result is not passed on: the new content already stands under its name.
    if (durable) SyncFolder(FolderOf(p));
    return true;
}

TFileLock::TFileLock(std::string_view path) {
    const std::string p = ResolvePath(path);
    FFd = ::open(p.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (FFd < 0) return;
    // Waits without limit until the lock is free, starting again after a signal. The lock belongs
    // to this open of the file, so two TFileLock objects on one path exclude each other even
    // within a process. On failure FFd is -1 and no lock is held.
    while (::flock(FFd, LOCK_EX) != 0) {
        if (errno == EINTR) continue;
        ::close(FFd);
        FFd = -1;
        return;
    }
}

TFileLock::~TFileLock() {
    if (FFd >= 0) ::close(FFd);  // closing the descriptor releases the lock
}

std::vector<TFolderEntry> ListFolder(std::string_view folder) {
    std::vector<TFolderEntry> out;
    const std::string f = ResolvePath(folder);
    DIR* d = ::opendir(f.empty() ? "." : f.c_str());
    if (!d) return out;
    while (dirent* e = ::readdir(d)) {
        std::string_view n = e->d_name;
        if (n == "." || n == "..") continue;
        TFolderEntry entry;
        entry.Name = std::string(n);
        const std::string full = Join(f, n);
        // Zeroed so that an entry whose lstat fails, such as one just deleted, is listed as a
        // plain non-folder.
        struct stat st {};
        if (::lstat(full.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
            entry.IsLink = true;
            // This second call follows the link, so a link to a folder has both flags set, and a
            // broken link is no folder.
            entry.IsFolder = ::stat(full.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
        } else {
            entry.IsFolder = S_ISDIR(st.st_mode);
        }
        out.push_back(std::move(entry));
    }
    ::closedir(d);
    // readdir gives names in no fixed order; sorting makes listings and the walks built on them
    // repeatable.
    std::sort(out.begin(), out.end(), [](const TFolderEntry& a, const TFolderEntry& b) { return a.Name < b.Name; });
    return out;
}

// Matches in one pass, going back only to the latest star. For "*.txt" and "a.b.txt", the first
// dot matches, "b" then fails against "t", and the star takes in one more character until ".txt"
// fits the end. A star also spans slashes.
bool MatchMask(std::string_view mask, std::string_view text) {
    size_t m = 0, t = 0;
    size_t starM = std::string_view::npos, starT = 0;
    while (t < text.size()) {
        if (m < mask.size() && mask[m] == '*') {
            starM = m++;
            starT = t;
        } else if (m < mask.size() && (mask[m] == '?' || UpperAZ(mask[m]) == UpperAZ(text[t]))) {
            ++m;
            ++t;
        } else if (starM != std::string_view::npos) {
            m = starM + 1;
            t = ++starT;
        } else {
            return false;
        }
    }
    while (m < mask.size() && mask[m] == '*') ++m;
    // With the text used up, only stars may be left over in the mask, as they match nothing at
    // all.
    return m == mask.size();
}

namespace {
void WalkFolder(const std::string& folder, const std::string& relPrefix, const std::string& mask, bool recursive,
                const std::function<void(const std::string&)>& visit,
                const std::function<bool(const std::string&)>& enterFolder) {
    // The listing is complete before the first visit, so a visitor may add or delete files without
    // upsetting this loop.
    const std::vector<TFolderEntry> entries = ListFolder(folder);
    for (const TFolderEntry& e : entries)
        if (!e.IsFolder && MatchMask(mask, relPrefix + e.Name)) visit(Join(folder, e.Name));
    if (!recursive) return;
    for (const TFolderEntry& e : entries) {
        // Folders reached through links are not entered, which keeps a link to a parent from
        // making the walk endless. Links to files are still visited.
        if (!e.IsFolder || e.IsLink) continue;
        const std::string sub = Join(folder, e.Name);
        if (enterFolder && !enterFolder(sub)) continue;
        // The prefix grows with the depth, so the mask sees the path relative to the starting
        // folder, such as "maps/a.txt".
        WalkFolder(sub, relPrefix + e.Name + "/", mask, recursive, visit, enterFolder);
    }
}
}  // namespace

void WalkFiles(std::string_view folder, std::string_view mask, bool recursive,
               const std::function<void(const std::string& fullPath)>& visit,
               const std::function<bool(const std::string& folderPath)>& enterFolder) {
    std::string f = ResolvePath(folder);
    while (f.size() > 1 && f.back() == '/') f.pop_back();
    if (f.empty() || !FolderExists(f)) return;
    WalkFolder(f, "", ToSlashes(mask), recursive, visit, enterFolder);
}

std::string CurrentFolder() {
    char buf[PATH_MAX];
    return ::getcwd(buf, sizeof buf) ? std::string(buf) : std::string(".");
}

std::string ExecutablePath() {
    char buf[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return std::string();
    // readlink writes no closing NUL, so the length it returns sets the end of the text.
    return std::string(buf, size_t(n));
}

}  // namespace platform
