// SPDX-License-Identifier: GPL-3.0-or-later
// The places a save may be pointed at that are not a plain new file: a full disk
// (a small tmpfs mounted for the test, where the machine allows), a FIFO, a
// character device, a folder, a symbolic link to a file and a loop of links. Each
// is made in a folder of the test's own, and the folder can be described whole
// (every entry, its kind, its bytes or its link or device number), so that a test
// sees an old file kept byte for byte, no temporary file left and a device or a
// FIFO left as it was. Plain C++ over POSIX, for the window's tests and the
// command line's alike.
#pragma once

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

enum class SaveTargetKind { FullDisk, Fifo, Device, Folder, LinkToFile, LinkLoop };

struct SaveTargetCase {
    const char *name;
    SaveTargetKind kind;
    // What the refusal says after «FILE»: (empty: the save goes through).
    const char *reason;
};

inline constexpr SaveTargetCase kSaveTargets[] = {
    {"full_disk", SaveTargetKind::FullDisk, "не хватает места на диске"},
    {"fifo", SaveTargetKind::Fifo, "это канал (FIFO), а не обычный файл"},
    {"character_device", SaveTargetKind::Device, "это устройство, а не обычный файл"},
    {"folder", SaveTargetKind::Folder, "под этим именем уже есть папка"},
    {"link_to_a_file", SaveTargetKind::LinkToFile, ""},
    {"link_loop", SaveTargetKind::LinkLoop, "символические ссылки замыкаются в петлю"},
};

inline std::string FileBytes(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// One target made in `folder` under the name `name` (its suffix is the caller's).
class SaveTargetPlace {
public:
    static constexpr const char *kOldBytes = "the old file, kept byte for byte\n";

    SaveTargetPlace(SaveTargetKind kind, const std::string &folder, const std::string &name)
        : folder_(folder) {
        path = folder + "/" + name;
        switch (kind) {
        case SaveTargetKind::FullDisk: {
            // The target's own folder is a tmpfs of a few pages, filled to the last.
            // It is mounted in a mount namespace of this thread's own (which the
            // programs it starts inherit): nobody else sees it, and it goes with the
            // process even when a test is killed before it can unmount it.
            folder_ = folder + "/full";
            path = folder_ + "/" + name;
            if (unshare(CLONE_NEWNS) != 0 ||
                mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
                mkdir(folder_.c_str(), 0755) != 0 ||
                mount("timbral-test", folder_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV,
                      "size=64k,mode=0755") != 0) {
                skip = "no tmpfs can be mounted here (" + std::string(std::strerror(errno)) +
                       "): a test as root on Linux mounts one";
                return;
            }
            mounted_ = true;
            Write(path, kOldBytes);
            const int fd = open((folder_ + "/filler").c_str(), O_WRONLY | O_CREAT, 0644);
            const std::string block(4096, 'x');
            while (fd >= 0 && write(fd, block.data(), block.size()) > 0) {
            }
            while (fd >= 0 && write(fd, "x", 1) > 0) {
            }
            if (fd >= 0)
                close(fd);
            break;
        }
        case SaveTargetKind::Fifo:
            if (mkfifo(path.c_str(), 0644) != 0)
                skip = "mkfifo: " + std::string(std::strerror(errno));
            break;
        case SaveTargetKind::Device:
            // The null device's numbers, under a name of the test's own: the
            // system's /dev is never at stake.
            if (mknod(path.c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0)
                skip = errno == EPERM
                           ? "mknod needs root here (" + std::string(std::strerror(errno)) + ")"
                           : "mknod: " + std::string(std::strerror(errno));
            break;
        case SaveTargetKind::Folder:
            mkdir(path.c_str(), 0755);
            Write(path + "/inside", kOldBytes);
            break;
        case SaveTargetKind::LinkToFile:
            mkdir((folder + "/real").c_str(), 0755);
            Write(folder + "/real/old", kOldBytes);
            if (symlink("real/old", path.c_str()) != 0)
                skip = "symlink: " + std::string(std::strerror(errno));
            break;
        case SaveTargetKind::LinkLoop:
            if (symlink((name + ".other").c_str(), path.c_str()) != 0 ||
                symlink(name.c_str(), (path + ".other").c_str()) != 0)
                skip = "symlink: " + std::string(std::strerror(errno));
            break;
        }
    }
    SaveTargetPlace(const SaveTargetPlace &) = delete;
    SaveTargetPlace &operator=(const SaveTargetPlace &) = delete;
    ~SaveTargetPlace() {
        if (mounted_)
            umount2(folder_.c_str(), MNT_DETACH);
    }

    // Every entry under the target's folder, sorted, with its kind and what it holds.
    std::string Describe() const { return Describe(folder_, true); }
    // The same without the files' bytes and sizes: which entries there are.
    std::string Entries() const { return Describe(folder_, false); }

    // The regular file the link leads to, for a link to a file.
    std::string Real() const { return FileBytes(path); }

    std::string path;
    std::string skip; // why the machine does not allow this target, when it does not

private:
    static void Write(const std::string &path, const std::string &bytes) {
        std::ofstream(path, std::ios::binary) << bytes;
    }

    static std::string Describe(const std::string &folder, bool bytes) {
        std::vector<std::string> lines;
        if (DIR *dir = opendir(folder.c_str())) {
            while (const dirent *entry = readdir(dir)) {
                const std::string name = entry->d_name;
                if (name == "." || name == "..")
                    continue;
                std::string path = folder;
                path += '/';
                path += name;
                struct stat st {};
                lstat(path.c_str(), &st);
                std::string line = name + ": ";
                if (S_ISREG(st.st_mode) && !bytes) {
                    line += "file";
                } else if (S_ISREG(st.st_mode)) {
                    const std::string held = FileBytes(path);
                    line += "file of " + std::to_string(held.size()) + " bytes, mode " +
                            std::to_string(st.st_mode & 07777) +
                            (name == "filler" ? std::string() : ": " + held);
                } else if (S_ISLNK(st.st_mode)) {
                    char to[4096] = {};
                    const ssize_t n = readlink(path.c_str(), to, sizeof to - 1);
                    line += "link to " + std::string(to, n > 0 ? std::size_t(n) : 0);
                } else if (S_ISDIR(st.st_mode)) {
                    line += "folder {" + Describe(path, bytes) + "}";
                } else if (S_ISFIFO(st.st_mode)) {
                    line += "FIFO";
                } else if (S_ISCHR(st.st_mode)) {
                    line += "character device " + std::to_string(major(st.st_rdev)) + "," +
                            std::to_string(minor(st.st_rdev));
                } else {
                    line += "mode " + std::to_string(st.st_mode);
                }
                lines.push_back(line);
            }
            closedir(dir);
        }
        std::sort(lines.begin(), lines.end());
        std::string text;
        for (const std::string &line : lines)
            text += line + "\n";
        return text;
    }

    std::string folder_;
    bool mounted_ = false;
};
