#pragma once

#include "lang/clsLanguage.h"

// The program's one language object, created on first use and kept to the end of the run.
clsLanguage& Language();
