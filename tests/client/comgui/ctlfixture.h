// Test support of the operation controllers: a recorder in place of the message boxes (each box's kind,
// message number and text, answered from a queue of answers, yes when the queue is empty), and the window
// hooks put back as they were when a test ends.
#pragma once
#include "client/comgui/dcgopui.h"
#include "client/unx/dguiutil.h"
#include <deque>
#include <string>
#include <vector>

namespace ctlfixture {

struct Box {
    int kind;
    unsigned message;
    std::string text;
};

class BoxRecorder {
public:
    std::vector<Box> boxes;
    std::deque<int> answers;

    BoxRecorder() : savedHook(dcgBoxHook), savedViews(dcgViews)
    {
        current() = this;
        dcgBoxHook = record;
    }
    ~BoxRecorder()
    {
        dcgBoxHook = savedHook;
        dcgViews = savedViews;
        current() = nullptr;
    }
    BoxRecorder(const BoxRecorder &) = delete;
    BoxRecorder &operator=(const BoxRecorder &) = delete;

    // The message numbers of the boxes shown, in order.
    std::vector<unsigned> messages() const
    {
        std::vector<unsigned> out;
        for (const Box &b : boxes) out.push_back(b.message);
        return out;
    }

private:
    int (*savedHook)(int, unsigned, const char *, const char *);
    DcgViews savedViews;

    static BoxRecorder *&current()
    {
        static BoxRecorder *r = nullptr;
        return r;
    }
    static int record(int kind, unsigned message, const char *text, const char *)
    {
        BoxRecorder *r = current();
        if (!r) return 0;
        r->boxes.push_back({kind, message, text ? text : ""});
        if (kind == MSGBOX_WARNING || kind == MSGBOX_INFO) return 1;
        if (r->answers.empty()) return 1;
        int a = r->answers.front();
        r->answers.pop_front();
        return a;
    }
};

} // namespace ctlfixture
