// The option-file error dialog under mwm: the five texts beside their captions, modal until OK.
#include "wintest.h"
#include "client/unx/dpreferr.h"

namespace {
class PreferencesErrorTest : public wintest::WinTest {};
} // namespace

TEST_F(PreferencesErrorTest, TheTextsStandBesideTheirCaptionsUntilOk)
{
    std::vector<std::string> captions, values;
    int result = -1;
    // The first lambda stays in the dialog while the second works it, and the second's return
    // value becomes driven. Each failed check returns its own number (2 no OK button, 4 captions,
    // 5 values), so a failure names its step.
    int driven = whileModal(
        [&] {
            result = DPreferencesError::ciDoPreferencesError("/etc/vrk.opt", "BOGUSOPTION", "BOGUSOPTION yes",
                                                             "KVL1038E The option is not valid.", "3", app);
        },
        [&](const std::string &socket) {
            vrktest::UiTree t;
            const vrktest::UiWidget *ok = find(t, socket, [](const vrktest::UiTree &tr) {
                const vrktest::UiWidget *shell = shellTitled(tr, "[15850]");
                // The cast gives every return of the lambda one type; a bare nullptr beside the
                // button's pointer would leave the return type impossible to deduce.
                if (!shell) return static_cast<const vrktest::UiWidget *>(nullptr);
                for (const vrktest::UiWidget &w : tr.widgets)
                    if (w.shell == shell->shell && w.visible && w.cls == "XmPushButton" && w.label() == "[15857]")
                        return &w;
                return static_cast<const vrktest::UiWidget *>(nullptr);
            });
            if (!ok) return 2;
            // The captions and the values, each column top to bottom: the labels in the order of the tree.
            std::string report;
            for (const vrktest::UiWidget &w : t.widgets)
                if (w.shell == ok->shell && w.cls == "XmLabel" && w.visible) report += w.label() + "|";
            // Blank labels pad both columns, so equal positions mean the same row: [15854] is
            // fourth among the captions, and the fifth argument, "3", is fourth among the values.
            if (report.find("[15852]| |[15853]|[15854]|[15855]| | |[15856]|") == std::string::npos) return 4;
            if (report.find("/etc/vrk.opt| |BOGUSOPTION|3|BOGUSOPTION yes| | |KVL1038E The option is not valid.|") ==
                std::string::npos)
                return 5;
            return childClick(ok);
        });
    EXPECT_EQ(driven, 0);
    EXPECT_EQ(result, 0);
    EXPECT_TRUE(session->waitForNoWindow("\\[15850\\]", pump()));
}
