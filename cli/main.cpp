#include "cli/TerminalProgram.h"
#include "platform/ProgramDirectory.h"

#include <string>
#include <vector>

int main(int argc, char** argv) {
    return RunTerminalProgram({argv + 1, argv + argc}, ProgramDirectory());
}
