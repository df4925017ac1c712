// Test support for code that edits the option files: a temporary directory that VRK_DIR (the system option
// file vrk.sys), VRK_LOG and VRK_CONFIG (the user option file, in a directory of its own) point at, and the
// switch to an ordinary user's identity with which the super-user meets file and directory permissions as
// everybody else does. The destructor takes the identity back and removes it all.
#pragma once
#include <sys/stat.h>
#include <unistd.h>
#include <cstdlib>
#include <filesystem>
#include <string>
#include "tests/support/extcmd.h"

namespace vrktest {

inline bool writeText(const std::string &path, const std::string &text)
{
    return writeFile(path, text.data(), text.size());
}

inline ino_t inodeOf(const std::filesystem::path &p)
{
    struct stat st {};
    return stat(p.c_str(), &st) == 0 ? st.st_ino : 0;
}

constexpr uid_t kNobody = 65534;

class OptionFileDir {
public:
    OptionFileDir()
    {
        char pattern[] = "/tmp/vrkoptdirXXXXXX";
        if (!mkdtemp(pattern)) return;
        dir_ = pattern;
        std::filesystem::create_directory(dir_ / "user");
        setenv("VRK_DIR", dir_.c_str(), 1);
        setenv("VRK_LOG", dir_.c_str(), 1);
        setenv("VRK_CONFIG", user().c_str(), 1);
    }
    ~OptionFileDir()
    {
        superUserAgain();
        unsetenv("VRK_DIR");
        unsetenv("VRK_LOG");
        unsetenv("VRK_CONFIG");
        if (dir_.empty()) return;
        chmod(dir_.c_str(), 0700);
        chmod((dir_ / "user").c_str(), 0700);
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
    }
    OptionFileDir(const OptionFileDir &) = delete;
    OptionFileDir &operator=(const OptionFileDir &) = delete;

    bool ok() const { return !dir_.empty(); }
    const std::filesystem::path &dir() const { return dir_; }
    std::filesystem::path system() const { return dir_ / "vrk.sys"; }
    std::filesystem::path user() const { return dir_ / "user/vrk.opt"; }

    // From here on the files are reached as an ordinary user meets them. The super-user takes the identity of
    // nobody, who owns the user option file and its directory, the system option file when systemWritable and
    // the system file's directory when systemDirWritable; another user makes the system file and its
    // directory read-only instead. -> false when the switch failed.
    bool ordinaryUser(bool systemWritable, bool systemDirWritable)
    {
        if (geteuid() != 0) {
            return (systemWritable || chmod(system().c_str(), 0444) == 0) &&
                   (systemDirWritable || chmod(dir_.c_str(), 0555) == 0);
        }
        auto own = [](const std::filesystem::path &p) { return chown(p.c_str(), kNobody, kNobody) == 0; };
        bool ok = own(user()) && own(dir_ / "user") && (!systemWritable || own(system())) &&
                  (!systemDirWritable || own(dir_)) && chmod(dir_.c_str(), 0755) == 0;
        return ok && setegid(kNobody) == 0 && seteuid(kNobody) == 0;
    }
    // The test's own identity again, and the directory open to it.
    void superUserAgain()
    {
        if (geteuid() != getuid()) (void)seteuid(getuid());
        if (getegid() != getgid()) (void)setegid(getgid());
        if (!dir_.empty()) chmod(dir_.c_str(), 0700);
    }

private:
    std::filesystem::path dir_;
};

} // namespace vrktest
