#include "invocation/command_line.h"

int main(int argc, char** argv) { RunCommand(argc, argv); }
