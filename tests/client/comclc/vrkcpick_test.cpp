// PICK with vrkc's RESTORE, RETRIEVE and DELETE ARCHIVE against the loopback test server: the entries the user
// picks on the list are exactly the objects asked for (ObjRtrv) or deleted (ArchDel), as the verb log shows;
// leaving the list sends nothing; a terminal drives the same screen.
#include "tests/client/comclc/vrkcfixture.h"
#include <map>
#include <regex>
#include <set>

using termtest::format;

namespace {

using Ids = std::set<std::string>;

std::string field(const std::string &line, const std::string &key)
{
    std::istringstream in(line);
    for (std::string word; in >> word;)
        if (word.rfind(key + "=", 0) == 0) return word.substr(key.size() + 1);
    return "";
}

class PickRun : public vrkcfixture::TreeProgram {
protected:
    void SetUp() override
    {
        TreeProgram::SetUp();
        startServer(vrkcfixture::kOneNode);
        for (int i = 1; i <= 7; ++i) file("/f" + std::to_string(i), "file " + std::to_string(i));
    }
    // The names of the entries on the first screen of out, by their numbers.
    static std::map<int, std::string> entries(const std::string &out)
    {
        const std::regex entry(R"(^[ x] *(\d+)\. \| \S+ \S+ +\S+(?:  [AI])?   (.*)$)");
        std::map<int, std::string> names;
        std::istringstream in(out);
        for (std::string l; std::getline(in, l);) {
            std::smatch m;
            if (std::regex_match(l, m, entry)) names[std::stoi(m[1])] = m[2];
            if (l.find(format(11303)) != std::string::npos) break; // the end of the first screen
        }
        return names;
    }
    // The object ids of the entries with these numbers: each entry's name looked up in the answers the server
    // gave to the list's query (answer is BackQryResp or ArchQryResp).
    Ids idsOf(const std::string &out, const std::set<int> &numbers, const std::string &answer) const
    {
        std::map<std::string, std::string> idByName;
        for (const std::string &l : verbLinesSince(logMark))
            if (l.find(" out ") != std::string::npos && l.find(" " + answer + " ") != std::string::npos)
                idByName[tree + field(l, "hl") + field(l, "ll")] = field(l, "id");
        Ids ids;
        for (const auto &[number, name] : entries(out))
            if (numbers.count(number)) ids.insert(idByName[name]);
        return ids;
    }
    // The ids of the verbs received with this name (field ids=a,b,c or id=a).
    Ids sent(const std::string &verb) const
    {
        Ids ids;
        for (const std::string &l : verbLinesSince(logMark)) {
            if (l.find(" in ") == std::string::npos || l.find(" " + verb + " ") == std::string::npos) continue;
            std::string list = field(l, "ids").empty() ? field(l, "id") : field(l, "ids");
            std::istringstream in(list);
            for (std::string id; std::getline(in, id, ',');) ids.insert(id);
        }
        return ids;
    }
};

TEST_F(PickRun, RestoreSendsExactlyThePickedEntries)
{
    ASSERT_TRUE(vrkc({"selective", tree + "/*"}).exited(0));
    const std::string dest = dir.file("dest") + "/";
    termtest::PipeRun r = vrkc({"restore", tree + "/*", dest, "-pick"}, "2:4+6+\no\n");
    ASSERT_TRUE(r.exited(0)) << r.status << r.out << r.err;
    const Ids picked = idsOf(r.out, {2, 3, 4, 6}, "BackQryResp");
    ASSERT_EQ(picked.size(), 4u) << r.out;
    EXPECT_EQ(sent("ObjRtrv"), picked);
    std::set<std::string> restored;
    for (const auto &e : std::filesystem::directory_iterator(dest)) restored.insert(e.path().filename().string());
    EXPECT_EQ(restored.size(), 4u);

    // Leaving the list asks for nothing.
    for (const char *leave : {"q\n", "c\n", "2+\n"}) {
        r = vrkc({"restore", tree + "/*", dir.file("other") + "/", "-pick"}, leave);
        EXPECT_TRUE(r.exited(0)) << leave << r.status << r.out << r.err;
        EXPECT_EQ(sent("ObjRtrv"), Ids{}) << leave;
    }
}

TEST_F(PickRun, RetrieveAndDeleteArchiveActOnThePickedEntries)
{
    ASSERT_TRUE(vrkc({"archive", tree + "/*", "-description=picked"}).exited(0));
    termtest::PipeRun r = vrkc({"retrieve", tree + "/*", dir.file("back") + "/", "-pick"}, "1+3+\no\n");
    ASSERT_TRUE(r.exited(0)) << r.status << r.out << r.err;
    Ids picked = idsOf(r.out, {1, 3}, "ArchQryResp");
    ASSERT_EQ(picked.size(), 2u) << r.out;
    EXPECT_EQ(sent("ObjRtrv"), picked);

    r = vrkc({"delete", "archive", tree + "/*", "-pick"}, "2:3+ 5+\no\ny\n");
    ASSERT_TRUE(r.exited(0)) << r.status << r.out << r.err;
    picked = idsOf(r.out, {2, 3, 5}, "ArchQryResp");
    ASSERT_EQ(picked.size(), 3u) << r.out;
    EXPECT_EQ(sent("ArchDel"), picked);
    // The list of archive deletions holds no directories.
    EXPECT_EQ(r.out.find(tree + "/\n"), std::string::npos) << r.out;

    r = vrkc({"delete", "archive", tree + "/*", "-pick", "-noprompt"}, "q\n");
    EXPECT_TRUE(r.exited(0)) << r.status << r.out << r.err;
    EXPECT_EQ(sent("ArchDel"), Ids{});
}

TEST_F(PickRun, TerminalDrivesTheScreen)
{
    ASSERT_TRUE(vrkc({"selective", tree + "/*"}).exited(0));
    termtest::PtyChild child;
    logMark = server.settledLog().size();
    const std::vector<std::string> words = {"restore", tree + "/f*", dir.file("dest") + "/", "-pick",
                                            "-password=secret1"};
    ASSERT_TRUE(child.start([&](int) -> int { exec(words); }));
    const std::string prompt = termtest::onScreen(format(11303));
    size_t drawn = 0;
    for (const char *answer : {"+\n", "7\n", "o\n"}) {
        ASSERT_TRUE(child.waitShown(prompt, ++drawn)) << child.screen;
        child.type(answer);
    }
    int status = child.finish();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status << child.screen;
    std::string plain;
    for (char c : child.screen)
        if (c != '\r') plain += c;
    // Every entry but the seventh.
    std::set<int> all;
    for (const auto &[number, name] : entries(plain))
        if (number != 7) all.insert(number);
    ASSERT_EQ(all.size() + 1, entries(plain).size());
    EXPECT_EQ(sent("ObjRtrv"), idsOf(plain, all, "BackQryResp")) << plain;
    EXPECT_NE(plain.find("x    6. | "), std::string::npos) << plain;
    EXPECT_NE(plain.find("     7. | "), std::string::npos) << plain;
}

} // namespace
