// Test support: the System V shared-memory segments that this process created and that still exist, read
// from the kernel's table, so a test can tell that nothing was left behind.
#pragma once
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

namespace vrktest {

inline int ownShmSegments()
{
    std::ifstream in("/proc/sysvipc/shm");
    std::string line;
    std::getline(in, line); // column names
    int count = 0;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        long key, shmid, perms, size, cpid;
        if (fields >> key >> shmid >> perms >> size >> cpid && cpid == getpid()) ++count;
    }
    return count;
}

} // namespace vrktest
