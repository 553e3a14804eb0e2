#include "host/console.h"
#include "invocation/command_line.h"

// The one place the process ends, apart from running out of memory and
// Ctrl-C.
int main(int argc, char** argv) { host::EndProcess(RunCommand(argc, argv)); }
