// Test support: what the core writes to the error log, captured in memory for the life of the object instead
// of written (the trace facility's log service), so a test can check that a run left the log empty.
#pragma once
#include "common/ut/trace.h"
#include <cstring>
#include <string>

namespace logcapture {

class LogCapture {
public:
    LogCapture()
    {
        text().clear();
        trServices_t services{};
        services.logText = collect;
        trSetServices(&services);
    }
    ~LogCapture() { trSetServices(nullptr); }
    LogCapture(const LogCapture &) = delete;
    LogCapture &operator=(const LogCapture &) = delete;

    // Everything logged so far.
    const std::string &logged() const { return text(); }

private:
    static std::string &text()
    {
        static std::string captured;
        return captured;
    }
    static int collect(const char *line)
    {
        text() += line;
        return static_cast<int>(strlen(line));
    }
};

} // namespace logcapture
