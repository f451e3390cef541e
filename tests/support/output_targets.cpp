/*
 * Sets up each kind of output path in a folder and checks it after a write attempt. A test takes a
 * row from the table, constructs the prepared target, writes to its path, then passes the reported
 * result to check. The constructor and check both pick their branch by comparing the row's name,
 * so a name changed in the table must change in both or its branch is skipped. The FIFO row also
 * runs a reader thread, which shares the stop flag and the received bytes with check.
 */
#include "support/output_targets.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <fstream>

#include <gtest/gtest.h>

#include "image/image_io.h"

namespace fs = std::filesystem;

namespace {

// An owner and group other than root's, so that a writer running as root is seen to keep the
// file's ownership.
constexpr uid_t Nobody = 65534;

void writeText(const fs::path& path, const std::string& text) { std::ofstream(path) << text; }

// Uses lstat so that a link is described itself, not the file it leads to. On failure the zeroed
// mode matches no file type.
struct stat linkInfo(const fs::path& path) {
    struct stat info {};
    EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
    return info;
}

// The file decodes as a PNG image.
void expectImage(const fs::path& path) {
    const auto image = readImage(path.string());
    EXPECT_TRUE(image.has_value()) << path << " is not a readable PNG";
}

// Whether this process may make device nodes (root, and not refused by a container).
bool canMakeDevices() {
    if (::geteuid() != 0) {
        return false;
    }
    const fs::path probe =
        fs::temp_directory_path() / ("ray-device-probe-" + std::to_string(::getpid()));
    // Root may still be refused, so the only sure test is to make a node and remove it again.
    const bool made = ::mknod(probe.c_str(), S_IFCHR | 0600, makedev(1, 7)) == 0;
    std::error_code ignored;
    fs::remove(probe, ignored);
    return made;
}

}  // namespace

std::vector<OutputTarget> outputTargets() {
    std::vector<OutputTarget> rows = {
        {"a new file", "out.png", true},
        {"an existing private file", "private.png", true},
        {"a link to a file", "link.png", true},
        {"a dangling link", "dangling.png", true},
        {"a FIFO with a reader", "pipe.png", true},
        {"a directory", "folder.png", false},
    };
    if (canMakeDevices()) {
        rows.push_back({"a device reporting no space", "full.png", false});
    }
    return rows;
}

PreparedOutputTarget::PreparedOutputTarget(const OutputTarget& row, const fs::path& dir)
    : target(row), folder(dir) {
    const fs::path p = path();
    const std::string name = target.name;
    if (name == "an existing private file") {
        writeText(p, "old contents");
        // Set explicitly because the umask decides the mode at creation; check expects exactly
        // 0600.
        fs::permissions(p, fs::perms::owner_read | fs::perms::owner_write);
        if (::geteuid() == 0) {
            EXPECT_EQ(::chown(p.c_str(), Nobody, Nobody), 0);
        }
    } else if (name == "a link to a file") {
        writeText(folder / "real.png", "old contents");
        // The relative target resolves from the link's own folder, and check compares this exact
        // text.
        fs::create_symlink("real.png", p);
    } else if (name == "a dangling link") {
        // Nothing exists under created.png yet; the write has to create it through the link.
        fs::create_symlink("created.png", p);
    } else if (name == "a FIFO with a reader") {
        EXPECT_EQ(::mkfifo(p.c_str(), 0600), 0);
        // Open the read end now, so the writer finds a reader; read on a thread so that a large
        // image cannot fill the pipe.
        pipeFd = ::open(p.c_str(), O_RDONLY | O_NONBLOCK);
        // O_NONBLOCK keeps the open from waiting for a writer, and lets read return at once on an
        // empty pipe. The thread starts afterwards because it uses pipeFd.
        EXPECT_GE(pipeFd, 0);
        pipeReader = std::thread([this] { readPipe(); });
    } else if (name == "a directory") {
        fs::create_directory(p);
    } else if (name == "a device reporting no space") {
        // The same device numbers as the system's full device, made in the test folder only.
        EXPECT_EQ(::mknod(p.c_str(), S_IFCHR | 0666, makedev(1, 7)), 0);
    }
}

// Stops the reader if check did not, since destroying a joinable std::thread ends the process. The
// descriptor is closed only after the join, when the thread no longer reads from it.
PreparedOutputTarget::~PreparedOutputTarget() {
    if (pipeReader.joinable()) {
        stopReading = true;
        pipeReader.join();
    }
    if (pipeFd >= 0) {
        ::close(pipeFd);
    }
}

void PreparedOutputTarget::readPipe() {
    char buffer[4096];
    // Read until told to stop, then take what is left.
    for (;;) {
        // The flag is read before draining. Bytes written before the stop are therefore still
        // collected in the last pass; testing the flag after the drain could lose those that
        // arrived in between.
        const bool last = stopReading;
        pollfd poller{pipeFd, POLLIN, 0};
        ::poll(&poller, 1, last ? 0 : 20);
        ssize_t n;
        // Ends on 0 (no writer connected) as well as -1 (pipe empty for now). Neither means the
        // image is complete, so only the flag ends the outer loop.
        while ((n = ::read(pipeFd, buffer, sizeof buffer)) > 0) {
            pipeBytes.append(buffer, static_cast<std::size_t>(n));
        }
        if (last) {
            return;
        }
    }
}

// Call after the writer has finished, and once only for the FIFO row, because it joins the reader
// thread.
void PreparedOutputTarget::check(bool reportedSuccess) {
    EXPECT_EQ(reportedSuccess, target.succeeds);
    const fs::path p = path();
    const std::string name = target.name;
    const struct stat info = linkInfo(p);
    if (name == "a new file") {
        EXPECT_TRUE(S_ISREG(info.st_mode));
        expectImage(p);
    } else if (name == "an existing private file") {
        EXPECT_TRUE(S_ISREG(info.st_mode));
        // The mask drops the file type bits and keeps the permission and set-id bits.
        EXPECT_EQ(info.st_mode & 07777, 0600u);
        if (::geteuid() == 0) {
            EXPECT_EQ(info.st_uid, Nobody);
            EXPECT_EQ(info.st_gid, Nobody);
        }
        expectImage(p);
    } else if (name == "a link to a file") {
        EXPECT_TRUE(S_ISLNK(info.st_mode));
        EXPECT_EQ(fs::read_symlink(p), "real.png");
        expectImage(folder / "real.png");
    } else if (name == "a dangling link") {
        EXPECT_TRUE(S_ISLNK(info.st_mode));
        expectImage(folder / "created.png");
    } else if (name == "a FIFO with a reader") {
        EXPECT_TRUE(S_ISFIFO(info.st_mode));
        stopReading = true;
        // pipeBytes has no lock; the join is what makes it complete and readable here.
        pipeReader.join();
        writeText(folder / "received.png", pipeBytes);
        expectImage(folder / "received.png");
    } else if (name == "a directory") {
        EXPECT_TRUE(S_ISDIR(info.st_mode));
        EXPECT_TRUE(fs::is_empty(p));
    } else if (name == "a device reporting no space") {
        EXPECT_TRUE(S_ISCHR(info.st_mode));
        // The node must still be the same device, not a regular file put in its place.
        EXPECT_EQ(info.st_rdev, makedev(1, 7));
    }
    // Nothing staged is left behind: only the names the row made (and the writer's target).
    for (const auto& entry : fs::directory_iterator(folder)) {
        EXPECT_FALSE(entry.path().filename().string().starts_with(".")) << entry.path();
    }
}
