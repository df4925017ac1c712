// The archive controller: one archive operation of the window client. On 3400 it opens the archive window
// with the local tree, the offered descriptions (the dated default first, then the server's) and the menu of
// the management classes that have an archive copy group; on 3401 it archives every selected node under the
// chosen description, bound to the chosen class when the user overrides the binding, and with the local
// files deleted after their commit when the user asks for that. Closing the finished progress window (3500)
// shows the archive window again or closes it and tells the application controller (3007).
#pragma once
#include "client/comgui/dcgbstat.h"
#include "client/comgui/dcgoperc.h"
#include "client/comgui/dcgoprec.h"
#include <cstdint>

class DcgActivityController;
class DcgArchiveView;
class DcgClientFileSystemTree;
class DcgFailedView;
class MotifComponent;
struct LinkedList_t;
struct Sess_o;

// The menu line of the default class.
constexpr uint16_t DCG_DEFAULT_CLASS_LINE = 9999;

class DcgArchiveController : public DcgOperationController<DcgArchiveView, DcgClientFileSystemTree, DcgBackupStats> {
public:
    DcgArOptions options;
    char **mcNames;    // the policy set's class names (vrkFree)
    uint16_t *mcIndex; // per menu line, the index into mcNames, or DCG_DEFAULT_CLASS_LINE
    LinkedList_t *mcMenu;
    int mcPool;

    DcgArchiveController(DcgBaseController *owner, MotifComponent *parent, MotifComponent *secondParent,
                         Sess_o *session);
    ~DcgArchiveController() override;

    // INFORM_ARCHIVE_OPEN answers what cgPrepareArchiveTree answered, INFORM_SKIP_OBJECT what the statistics
    // answer; others 0.
    int32_t cgListenToInforms(unsigned short inform, void *data) override;
    void cgSetDefaultOptions();
    LinkedList_t *cgGenerateMCList();
    // The class name of a menu line: "DEFAULT" for the default class's line.
    char *cgMapMCMenu(unsigned short line);
    int cgPrepareArchiveTree();
    // The server's descriptions matching pattern, asking before a long list goes on -> 0 or a code.
    int cgQueryDescriptions(LinkedList_t *list, int pool, char *pattern);
    void cgPerformArchiveBasedOnTree();

protected:
    // Fills the window; a tree that cannot be prepared closes it again.
    void cgPrepareWindow() override;
    void cgPerformRun() override { cgPerformArchiveBasedOnTree(); }

private:
    void dropClassMenu();
    // What the last preparation of the window answered.
    int prepared = 0;
};
