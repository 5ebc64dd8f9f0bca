/*
 * Gives a test German texts by writing a small language file to a temporary directory, loading it
 * after the built-in texts and selecting the locale named in its entry 0.
 */
#pragma once

#include "lang/clsLanguage.h"
#include "tests/support/TempDir.h"

#include <fstream>

// A language object of its own (the shared one stays untouched) holding the built-in
// English and then a German language file, with German current.
class GermanCatalog {
public:
    GermanCatalog() {
        const std::string file = m_dir.Path("Tellbro_de.lng");
        // Two texts are split in mid-word because a hex escape takes in every hex digit that
        // follows: the d of "digte" and the b of "berspringen" would become part of it.
        std::ofstream(file) << "[Language]\n"
                               "0=1031: Deutsch, De\n"
                               "1=OK\n"
                               "2=Abbrechen\n"
                               "60=Sprache...\n"
                               "100=Optionen...\n"
                               "101=&Details anzeigen\n"
                               "102=Ziel nach jedem Schreiben &sichern\n"
                               "103=Ziel vor dem Start &l\xC3\xB6schen\n"
                               "110=Rettungs&karte f\xC3\xBChren\n"
                               "120=&Besch\xC3\xA4"
                               "digte Bereiche zuerst \xC3\xBC"
                               "berspringen\n"
                               "190=Dateien &zuerst lesen\n"
                               "201=Nach den Dateien &anhalten\n";
        language.LoadLanguage();
        language.LoadLanguageIni(file);
        // Must come after the file is loaded, which is what brings in locale 1031.
        language.LocaleID(1031);
    }

    clsLanguage language;

private:
    TempDir m_dir;
};
