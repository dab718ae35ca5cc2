/*
 * Reads whole files, replaces them atomically, creates folders and renames damaged files, using
 * POSIX calls for the file work. Ordinary I/O failures come back as text built by the small
 * helpers at the top, either inside an IoResult or through an optional error string. The write
 * path leans on TempNameFor for a private name and on WriteAll for the bytes, and touches the
 * target only in its final rename. The temporary-name counter is the one piece of state kept
 * between calls.
 */
#include "engine/io/Files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "engine/base/Log.h"

namespace nw {

namespace {

// Built by appending: g++ 12 at -O2 warns falsely (-Wrestrict) on "'" + std::string.
std::string Quote(const std::filesystem::path& path) {
    std::string out(1, '\'');
    out += path.native();
    out += '\'';
    return out;
}

std::string ErrnoText(int err) { return std::strerror(err); }

void SetError(std::string* out, std::string text) {
    if (out) *out = std::move(text);
}

// Same folder as the target, so the rename cannot cross filesystems; pid and a counter keep two
// writers (threads or processes) off each other's temporary file.
std::filesystem::path TempNameFor(const std::filesystem::path& target) {
    static std::atomic<unsigned> counter{0};
    std::string name(1, '.');
    name += target.filename().native();
    // For a target save.json in process 4242 the first name is .save.json.tmp-4242-0 and the next
    // ends in -1.
    name += ".tmp-" + std::to_string(getpid()) + "-" + std::to_string(counter.fetch_add(1));
    return target.parent_path() / name;
}

// Returns false with errno still set by the failing write, which the caller reads. Empty text
// succeeds without a write.
bool WriteAll(int fd, std::string_view text) {
    const char* p = text.data();
    std::size_t left = text.size();
    while (left > 0) {
        ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        // A write may accept only part of the data: if 4 of 10 bytes go out, the next round starts
        // at byte 4 with 6 left.
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace

bool FileExists(const std::filesystem::path& path) {
    std::error_code ec;
    // The error_code overload turns a missing path or a failed lookup into false instead of an
    // exception.
    return std::filesystem::is_regular_file(path, ec);
}

bool CreateFolders(const std::filesystem::path& path, std::string* error) {
    std::error_code ec;
    if (std::filesystem::is_directory(path, ec)) return true;
    std::filesystem::create_directories(path, ec);
    // Success is judged by what is there now and not by ec, so a folder that another process
    // created in the meantime still counts.
    if (std::filesystem::is_directory(path)) return true;
    SetError(error, "cannot create folder " + Quote(path) + ": " +
                        (ec ? ec.message() : std::string("a file is in the way")));
    return false;
}

IoResult<std::string> ReadAllText(const std::filesystem::path& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return IoResult<std::string>::Failure("cannot read " + Quote(path) + ": " + ErrnoText(errno));
    std::string text;
    struct stat st {};
    // The size is only a hint for the allocation. The loop below reads until end of file, so a
    // file that reports size 0 or grows meanwhile is still read to its end.
    if (::fstat(fd, &st) == 0 && st.st_size > 0) text.reserve(static_cast<std::size_t>(st.st_size));
    char buffer[65536];
    for (;;) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) continue;
            // Saved first because close may overwrite errno.
            int err = errno;
            ::close(fd);
            return IoResult<std::string>::Failure("cannot read " + Quote(path) + ": " + ErrnoText(err));
        }
        if (n == 0) break;
        text.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return IoResult<std::string>::Success(std::move(text));
}

bool WriteAllTextAtomic(const std::filesystem::path& path, std::string_view text, std::string* error) {
    // A bare name such as a.json becomes ./a.json, so its folder is "." and not an empty path,
    // which could not be opened for the flush at the end.
    const std::filesystem::path target = path.has_parent_path() ? path : std::filesystem::path(".") / path;
    const std::filesystem::path folder = target.parent_path();
    auto fail = [&](const std::string& step, int err) {
        SetError(error, "cannot write " + Quote(path) + ": " + step + ": " + ErrnoText(err));
        return false;
    };

    mode_t mode = 0666;  // narrowed by the umask
    struct stat old {};
    bool keepMode = ::stat(target.c_str(), &old) == 0 && S_ISREG(old.st_mode);

    std::filesystem::path temp;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temp = TempNameFor(target);
        // O_EXCL refuses a name that already exists, so a leftover temporary file is never reused.
        // EEXIST moves on to the next counter value, for up to 100 names, while other errors end
        // the loop at once.
        fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0) return fail("creating a temporary file in " + Quote(folder), errno);

    // Usable only while fd is open. The error code arrives by value, so close and unlink cannot
    // change what is reported.
    auto abandon = [&](const std::string& step, int err) {
        ::close(fd);
        ::unlink(temp.c_str());
        return fail(step, err);
    };
    // fchmod ignores the umask, so the old bits are copied exactly. It runs before any text is
    // written: replacing a 0600 file under umask 022, the temporary file starts as 0644 but is
    // 0600 by the time it has content.
    if (keepMode && ::fchmod(fd, old.st_mode & 07777) != 0) return abandon("copying permissions", errno);
    if (!WriteAll(fd, text)) return abandon("writing " + Quote(temp), errno);
    // Must come before the rename, or a crash could leave the new name pointing at data that never
    // reached the disk.
    if (::fsync(fd) != 0) return abandon("flushing " + Quote(temp), errno);
    // abandon is not used here because it would close the descriptor a second time, and Linux
    // releases it even when close reports an error.
    if (::close(fd) != 0) {
        int err = errno;
        ::unlink(temp.c_str());
        return fail("closing " + Quote(temp), err);
    }
    if (::rename(temp.c_str(), target.c_str()) != 0) {
        int err = errno;
        ::unlink(temp.c_str());
        return fail("renaming " + Quote(temp) + " over it", err);
    }

    // The rename is only durable once the folder entry is on disk. The new content is already in
    // place, so a failure here is worth a warning, not a failed write.
    int dirFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        // EINVAL is what a filesystem gives when it cannot flush a folder, so it is not worth a
        // warning.
        if (::fsync(dirFd) != 0 && errno != EINVAL)
            Log::Warning("Files: flushing folder " + Quote(folder) + " after writing " + Quote(path) +
                         ": " + ErrnoText(errno));
        ::close(dirFd);
    }
    return true;
}

IoResult<std::filesystem::path> MoveAside(const std::filesystem::path& path) {
    std::time_t now = std::time(nullptr);
    std::tm local {};
    localtime_r(&now, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    const std::string base = path.string() + ".corrupt-" + stamp;

    // The first try is the plain stamped name, the second adds -2, and the last adds -9999.
    for (int n = 1; n < 10000; ++n) {
        std::filesystem::path candidate = n == 1 ? base : base + "-" + std::to_string(n);
        // NOREPLACE so that two moves in the same second cannot clobber each other.
        if (::renameat2(AT_FDCWD, path.c_str(), AT_FDCWD, candidate.c_str(), RENAME_NOREPLACE) == 0)
            return IoResult<std::filesystem::path>::Success(candidate);
        int err = errno;
        if (err == EEXIST) continue;
        if (err == EINVAL || err == ENOSYS) {
            // A filesystem without NOREPLACE: check, then rename.
            std::error_code ec;
            // symlink_status looks at the link itself, so a dangling link also counts as a taken
            // name.
            if (std::filesystem::exists(std::filesystem::symlink_status(candidate, ec))) continue;
            if (::rename(path.c_str(), candidate.c_str()) == 0)
                return IoResult<std::filesystem::path>::Success(candidate);
            err = errno;
        }
        // Other errors, such as a missing source, would not be cured by another name, so the
        // search stops here.
        return IoResult<std::filesystem::path>::Failure("cannot move " + Quote(path) + " aside to " +
                                                         Quote(candidate) + ": " + ErrnoText(err));
    }
    return IoResult<std::filesystem::path>::Failure("cannot move " + Quote(path) +
                                                     " aside: every name under " + Quote(base) + " is taken");
}

}  // namespace nw
