#pragma once

#include <cstdint>
#include <string>
#include <vector>

class clsLanguage;

// A span of time as people estimate one, in the language's words: "about 2–3 h",
// "about 40–50 s", "about 1 d". The unit is the largest that still shows the span in more
// than one of it, and the ends round outwards, so the words never claim more precision than
// the figures have. The texts are fetched once; a language file is read anew for every
// lookup.
class TimeLeftWords {
public:
    explicit TimeLeftWords(const clsLanguage& language);

    std::string Span(double fewestSeconds, double mostSeconds) const;

private:
    std::string m_rangePattern;
    std::string m_onePattern;
    std::vector<std::string> m_units; // seconds, minutes, hours, days
};
