#pragma once

#include <string>

class clsLanguage;

// Registers every language the program can show: the built-in one, then the language files
// "Tellbro_*.lng", then the language modules "Tellbro_*.dll" of directory. In this order a
// file takes the place of the built-in language of the same locale id, and a module takes
// the place of both. An empty directory adds the built-in language only: the current
// directory is never searched, so a stray file there cannot change the program.
void LoadLanguageSources(clsLanguage& language, const std::string& directory);
