// The pictures of the built-in icon library as a user tells them apart: the pictures that stand for different
// tasks, states or objects side by side in one place differ visibly (a table by family and state), and the
// unavailable form of a task keeps the task's outline in greys only.
#include <gtest/gtest.h>
#include "client/unx/motif/icon.h"
#include "client/unx/motif/palette.h"
#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

// The colours a slot is drawn in: the eighteen standard colours, and for slots 0 and 1 the usual Motif
// background and foreground (the application takes them from its resources).
std::vector<int> rgbOf(unsigned char slot)
{
    if (slot == 0) return {192, 192, 192};
    if (slot == 1 || slot >= kFirstColorSlot + kStandardColorCount) return {0, 0, 0};
    const unsigned char *c = standard_colors[slot];
    return {c[0], c[1], c[2]};
}

// Two colours a user tells apart at a glance: one channel a clear step away from the other, or all a little.
bool distinct(unsigned char a, unsigned char b)
{
    std::vector<int> x = rgbOf(a), y = rgbOf(b);
    return std::abs(x[0] - y[0]) + std::abs(x[1] - y[1]) + std::abs(x[2] - y[2]) >= 96;
}

std::unique_ptr<Icon> picture(const std::string &name)
{
    auto icon = std::make_unique<Icon>(name.c_str(), 0);
    EXPECT_EQ(icon->kind, kIconIndex) << name;
    EXPECT_NE(icon->pictureData, nullptr) << name;
    return icon;
}

// The share of the pixels in which two pictures of one size look different.
double differing(const Icon &a, const Icon &b)
{
    int n = 0;
    for (int i = 0; i < a.width * a.height; ++i) n += distinct(a.pictureData[i], b.pictureData[i]);
    return double(n) / (a.width * a.height);
}

struct Family {
    const char *where;                // where the user sees these pictures together
    std::vector<std::string> members; // pairwise visibly different
};

// Which pictures must differ from which. A task's normal, pressed and unavailable faces; the tasks side by side
// in the main window; the buttons of an operation window's rows and tool bar, which show nothing but their
// pictures; the selection states and tree symbols of one list row; the transfer lights of a progress window.
const Family families[] = {
    {"backup task button: normal, pressed, unavailable", {"bkup", "bkupp", "bkupx"}},
    {"restore task button: normal, pressed, unavailable", {"rest", "restp", "restx"}},
    {"archive task button: normal, pressed, unavailable", {"arch", "archp", "archx"}},
    {"retrieve task button: normal, pressed, unavailable", {"ret", "retp", "retx"}},
    {"getting started button: normal, pressed", {"start", "startp"}},
    {"task buttons of the small main window", {"bkup", "rest", "arch", "ret", "start"}},
    {"tasks of the main window: available and unavailable",
     {"backup", "backupx", "restore", "restorex", "archive", "archivex", "retriev", "retrievx", "startup", "startupx"}},
    {"run, estimate, options and point-in-time buttons",
     {"bkup24", "rest24", "arch24", "ret24", "adel24", "est24", "option24", "point24"}},
    {"tool bar: information, find, select, deselect, versions, filter",
     {"tbinfo", "tbmagnif", "tbsel", "tbdesel", "tbactiv", "tbinact", "filton24", "fltoff24"}},
    {"filter on and off", {"filton24", "fltoff24"}},
    {"active and inactive versions", {"activ24", "inact24", "tbactiv", "tbinact"}},
    {"selection states and the inactive mark", {"selectn", "selectp", "selectf", "selecta", "inact12"}},
    {"tree symbols", {"qumfold1", "qumfold2", "machine", "drive", "network", "descrip", "file"}},
    {"object information", {"qumfld32", "drive32", "file32", "netwrk32", "machin32", "descrp32", "info32"}},
    {"transfer lights: idle, receiving, sending", {"lightneu", "lightrcv", "lightsnd"}},
    {"dialog pictures",
     {"password", "passold", "option32", "filedel", "rdest", "uview32", "plcyinf", "info32", "search", "alist",
      "coninfo", "prompt", "rrest", "fexist", "point32"}},
};

TEST(IconArt, PicturesOfOneFamilyDifferVisibly)
{
    for (const Family &f : families)
        for (size_t i = 0; i < f.members.size(); ++i)
            for (size_t j = i + 1; j < f.members.size(); ++j) {
                std::unique_ptr<Icon> a = picture(f.members[i]), b = picture(f.members[j]);
                ASSERT_EQ(a->width * a->height, b->width * b->height) << f.where;
                // At 12 pixels a sixteenth is nine pixels: a whole mark, not a touched-up corner.
                EXPECT_GE(differing(*a, *b), 1.0 / 16)
                    << f.where << ": " << f.members[i] << " and " << f.members[j] << " look alike";
            }
}

TEST(IconArt, UnavailableTasksKeepTheirOutlineInGreys)
{
    const std::vector<std::pair<std::string, std::string>> pairs = {
        {"bkup", "bkupx"},       {"rest", "restx"},       {"arch", "archx"},
        {"ret", "retx"},         {"backup", "backupx"},   {"restore", "restorex"},
        {"archive", "archivex"}, {"retriev", "retrievx"}, {"startup", "startupx"},
    };
    const std::vector<unsigned char> greys = {0, 3, 10, 11, 12}; // background, white and the three greys
    for (const auto &[normal, unavailable] : pairs) {
        std::unique_ptr<Icon> a = picture(normal), b = picture(unavailable);
        int outline = 0, coloured = 0;
        for (int i = 0; i < a->width * a->height; ++i) {
            outline += (a->pictureData[i] == 0) != (b->pictureData[i] == 0);
            coloured += std::find(greys.begin(), greys.end(), b->pictureData[i]) == greys.end();
        }
        EXPECT_EQ(outline, 0) << unavailable << " has another outline than " << normal;
        EXPECT_EQ(coloured, 0) << unavailable << " shows colour";
    }
}

} // namespace
