#pragma once

#include "lang/mdlLang.h"
#include "settings/mdlOptions.h"
#include "ui/mdlCustomBox.h"

// What a progress window's job reads at its start, as after the program's start-up: the
// default options with details on but no rescue map (a test that wants one switches it
// on), English texts, and the message box's English captions.
inline void UseJobWindowDefaults() {
    Options().MaxListBoxCount = 500;
    Options().EmptyDestination = true;
    Options().FlushingWrite = false;
    Options().Details = true;
    Options().RescueMap = false;
    Options().SkipDamaged = false;
    Options().FilesFirst = false;
    Language().LocaleID(1033);
    const clsLanguage& language = Language();
    CustomBoxCaptions(language.LoadString(1), language.LoadString(2), "Abort", "Retry", "Ignore",
                      language.LoadString(6), language.LoadString(7), "Help");
}
