// Terminal and process services shared by vrkc and vrkadmc. Nothing here keeps state except the interrupt
// noted by the programs' signal handler with the action to run for it, and the interrupt flag of the password
// reader, which its own SIGINT handler sets while a password is being read.
#include "client/comclc/clutil.h"
#include "common/mem/mempool.h"
#include "common/nls/nlsstr.h"
#include "common/opt/optobj.h"
#include "common/unx/psos.h"
#include "common/ut/strutil.h"
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace {

// Regular files and pipes count as redirected; terminals, other devices, sockets and unreadable status not.
int isRedirected(int fd)
{
    struct stat st {};
    if (fstat(fd, &st) != 0) return 0;
    return S_ISREG(st.st_mode) || S_ISFIFO(st.st_mode) ? 1 : 0;
}

volatile sig_atomic_t passwordInterrupted;
// The interrupt noted by the programs' signal handler, 0 when none.
volatile sig_atomic_t noted = 0;

void notePasswordInterrupt(int) { passwordInterrupted = 1; }

// Reads the rest of the line from the terminal, keeping at most size - 1 characters. Other signals than the
// interrupt (a child's end, a timer) must not cut the password short, so their interrupted reads go on.
void readLine(FILE *tty, char *buffer, uint16_t size)
{
    size_t kept = 0;
    while (!passwordInterrupted && !noted) {
        int c = fgetc(tty);
        if (c == EOF) {
            if (ferror(tty) && errno == EINTR && !passwordInterrupted && !noted) {
                clearerr(tty);
                continue;
            }
            break;
        }
        if (c == '\n') break;
        if (kept + 1 < size) buffer[kept++] = static_cast<char>(c);
    }
    buffer[kept] = '\0';
}

} // namespace

void clUtBlankPasswordArgs(int argc, char **argv, unsigned minimum)
{
    for (int i = 1; i < argc && argv && argv[i]; ++i) {
        char *value = const_cast<char *>(utPasswordValue(argv[i], minimum));
        if (!value) continue;
        utWipe(value, strlen(value));
        value[-1] = '\0';
    }
}

int clUtIsStdoutRedirected() { return isRedirected(STDOUT_FILENO); }

int clUtIsStdinRedirected() { return isRedirected(STDIN_FILENO); }

namespace {

void (*interruptAction)(int) = nullptr;
const volatile int failure = -1;
const volatile int *secondSignalCode = &failure;

// Async-signal-safe: it only notes the signal, or ends the process at once on the second one.
void noteInterrupt(int sig)
{
    if (noted) _exit(clUtExitStatus(*secondSignalCode));
    noted = sig;
}

} // namespace

void clUtSetInterruptAction(void (*action)(int), const volatile int *secondCode)
{
    interruptAction = action;
    secondSignalCode = secondCode ? secondCode : &failure;
}

void clUtCatchSignal(int sig) { pkInstallSignalHandler(sig, noteInterrupt); }

int clUtInterruptPending() { return noted; }

void clUtCheckInterrupt()
{
    if (noted && interruptAction) interruptAction(noted);
}

int clUtPreInitialize(int, char **argv, void (*handler)(int))
{
    (void)psInitialization(argv);
    clUtSetInterruptAction(handler, nullptr);
    for (int sig : {SIGINT, SIGQUIT, SIGTERM}) clUtCatchSignal(sig);
    for (int sig : {SIGPIPE, SIGUSR1, SIGXFSZ}) pkInstallSignalHandler(sig, SIG_IGN);
    return 0;
}

int clUtPostInitialize() { return 0; }

int clUtExitingNotification() { return 0; }

int clUtUseFget()
{
    const clientOptions *o = optGetThreadOptionP();
    if (o && !o->editor) return 1;
    return clUtIsStdinRedirected();
}

int clUtReadPassword(char *buffer, uint16_t size)
{
    fflush(stdout);
    if (!buffer || size == 0) return -1;
    buffer[0] = '\0';
    FILE *tty = fopen("/dev/tty", "r");
    if (!tty) return -1;
    setvbuf(tty, nullptr, _IONBF, 0);

    // No restart flag: the interrupt must end a read that waits on the terminal.
    passwordInterrupted = 0;
    struct sigaction onInterrupt {
    }, savedInterrupt{};
    onInterrupt.sa_handler = notePasswordInterrupt;
    sigemptyset(&onInterrupt.sa_mask);
    onInterrupt.sa_flags = 0;
    sigaction(SIGINT, &onInterrupt, &savedInterrupt);

    int rc = -1;
    const int fd = fileno(tty);
    struct termios modes {};
    if (tcgetattr(fd, &modes) == 0) {
        struct termios quiet = modes;
        quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        if (tcsetattr(fd, TCSANOW, &quiet) == 0) {
            readLine(tty, buffer, size);
            tcsetattr(fd, TCSANOW, &modes);
            rc = 0;
        }
    }
    sigaction(SIGINT, &savedInterrupt, nullptr);
    fclose(tty);

    // The program's own interrupt action runs now, with echo back on.
    if (passwordInterrupted) kill(getpid(), SIGINT);
    if (rc != 0) {
        buffer[0] = '\0';
        return rc;
    }
    nls.StrUpper(buffer);
    return 0;
}

void clUtGetScreenSize(int32_t *rows, int32_t *columns)
{
    if (!rows || !columns) return;
    struct stat console {
    }, out{};
    const bool haveConsole = stat("/dev/console", &console) == 0;
    if (fstat(STDOUT_FILENO, &out) != 0) out = {};
    // The console is recognised by its device number: inode numbers alone are shared by files of different
    // file systems (a pseudo-terminal may carry the console's inode number).
    const bool onConsole = haveConsole && S_ISCHR(out.st_mode) && S_ISCHR(console.st_mode) &&
                           out.st_rdev == console.st_rdev;
    if (S_ISREG(out.st_mode) || S_ISFIFO(out.st_mode) || onConsole) {
        *rows = 23;
        *columns = 1024;
        return;
    }
    *rows = 23;
    *columns = 79;
    struct winsize size {};
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0) {
        *rows = size.ws_row - 1;
        *columns = size.ws_col - 1;
    }
}

void clUtCleanUp()
{
    for (int sig : {SIGINT, SIGQUIT, SIGTERM}) pkInstallSignalHandler(sig, SIG_IGN);
}

namespace {
constexpr int kServerLostStatus = 241;
} // namespace

int clUtExitStatus(int rc)
{
    struct Row {
        int low, high, status; // status -1: the code itself
    };
    static constexpr Row table[] = {
        {0, 0, 0},
        {1, 239, -1},
        {400, 499, 240},
        {-59, -50, kServerLostStatus},
        {500, 500, kServerLostStatus},
        {CL_RC_PASSWORD_NOT_STORED, CL_RC_PASSWORD_NOT_STORED, 242},
    };
    for (const Row &r : table)
        if (rc >= r.low && rc <= r.high) return r.status < 0 ? rc : r.status;
    return 255;
}

bool clUtServerLost(int rc) { return clUtExitStatus(rc) == kServerLostStatus; }

void clUtExit(int code) { exit(clUtExitStatus(code)); }

int clUtCanPrintInCleanUp() { return 1; }
