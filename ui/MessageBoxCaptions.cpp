#include "ui/MessageBoxCaptions.h"

#include "lang/mdlLang.h"
#include "ui/mdlCustomBox.h"

void StoreMessageBoxCaptions() {
    const clsLanguage& language = Language();
    const std::string ok = language.LoadString(1);
    const std::string cancel = language.LoadString(2);
    const std::string yes = language.LoadString(6);
    const std::string no = language.LoadString(7);
    CustomBoxCaptions(ok, cancel, "Abort", "Retry", "Ignore", yes, no, "Help");
}
