#include "cli/ProgramMessage.h"

#include "platform/FileDescriptor.h"

#include <unistd.h>

void PrintProgramMessage(const std::string& text) {
    WriteAll(STDERR_FILENO, "tellbrook-cli: " + text + "\n");
}
