// vrkadmc, the administrative command-line client: passes administrator commands to the server and shows the
// answers, or shows what the server pushes in console and mount mode.
#include "admin/admstart.h"

int main(int argc, char **argv) { admMain(argc, argv); }
