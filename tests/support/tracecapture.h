// Test support: the shipped message texts compiled into a temporary repository and opened with an error log
// of its own, and the trace written to a temporary file, so tests read back the lines users would see.
#pragma once
#include "tests/common/nls/nlstest.h"
#include "common/nls/nllog.h"
#include "common/nls/nlmsg.h"
#include "common/ut/trace.h"
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

namespace tracecapture {

// The trace facility formats numbered messages through the message layer, as the start-up arranges.
inline int formatMessage(char *buf, size_t size, unsigned msgno, va_list args)
{
    std::string text(NL_MSG_MAX, '\0');
    nlvsprintf(text.data(), static_cast<uint16_t>(msgno), args);
    return snprintf(buf, size, "%s", text.c_str());
}

class TraceCapture {
public:
    // Opens the shipped repository; messages of severity W, E and S go to errorLog().
    bool openMessages()
    {
        if (!dir_.empty()) return true;
        char tmpl[] = "/tmp/vrk-trace-XXXXXX";
        if (!mkdtemp(tmpl)) return false;
        dir_ = tmpl;
        std::string source = nlstest::readFile(std::string(VRK_SOURCE_DIR) + "/common/nls/messages.txt");
        nlstest::writeFile(dir_ + "/messages.txt", source);
        if (nlstest::compile(dir_ + "/messages.txt", dir_ + "/vrcameng.txt") != 0) return false;
        if (!getNlsGlobalObjectHandle()->nlsPrivDataP) newNlsGlobalObject(nullptr);
        if (nlinit((dir_ + "/vrcameng.txt").c_str(), 50, (dir_ + "/errors.log").c_str()) != 0) return false;
        trServices_t services{};
        services.formatMessage = formatMessage;
        services.logText = LogMsg;
        trSetServices(&services);
        return true;
    }
    // Opens the repository and starts tracing the classes of classList (the trace's own syntax).
    bool begin(const char *classList)
    {
        if (!openMessages()) return false;
        if (!traceObj && new_TraceObject() != 0) return false;
        file_ = dir_ + "/trace.out";
        if (trBegin(file_.c_str()) != 0) return false;
        return trEnable(classList) == 0;
    }
    // Ends tracing -> everything that was traced.
    std::string end()
    {
        trClose();
        memset(Trace, 0, sizeof Trace);
        return nlstest::readFile(file_);
    }
    std::string errorLog() const { return nlstest::readFile(dir_ + "/errors.log"); }
    ~TraceCapture()
    {
        if (traceObj && !file_.empty()) trClose();
        memset(Trace, 0, sizeof Trace);
        if (!dir_.empty()) {
            trSetServices(nullptr);
            std::string cmd = "rm -rf '" + dir_ + "'";
            (void)system(cmd.c_str());
        }
    }

private:
    std::string dir_, file_;
};

} // namespace tracecapture
