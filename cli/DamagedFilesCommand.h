#pragma once

#include <string>

// tellbrook-cli --damaged-files IMAGE [MAP]: prints the list of the files of the image that
// lost bytes on standard output (see filesystems/DamageList.h), and on standard error why there
// is no list or why it is incomplete. Returns the exit status (see ExitStatus.h).
int ListDamagedFiles(const std::string& imagePath, const std::string& mapPath);
