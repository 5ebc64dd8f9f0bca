#include "lang/mdlLang.h"

clsLanguage& Language() {
    static clsLanguage language;
    return language;
}
