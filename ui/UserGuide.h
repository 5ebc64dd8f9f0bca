#pragma once

#include <string>

// The user's guide of a program in programDirectory: beside it, as the build writes it, or in
// the package's documentation folder, as installed; empty when neither holds it (a system
// may leave documentation out).
std::string UserGuidePath(const std::string& programDirectory);
