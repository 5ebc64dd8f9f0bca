#pragma once

#include "platform/RegistryTree.h"

#include <cstddef>
#include <string>
#include <string_view>

// The current user's keys as registry-export text (8-bit form, UTF-8 here):
//
//   REGEDIT4
//
//   [HKEY_CURRENT_USER\Software\Orvin\Tellbro\Options]
//   "FileFrom"="C:\\quoted \"text\""
//   "MaxListBoxCount"=dword:000001f4
//   "Other"=hex(7):41,00,00
//
// A text is quoted only when it is valid UTF-8 without control characters and ends in its
// one terminating zero; a number only when it has exactly 4 bytes. Everything else is
// written as hex bytes with its type, so every value reads back byte for byte.

// The longest line the reader takes. Longer lines are skipped, so the writer refuses
// values that would need one.
constexpr std::size_t MaxRegExportLine = 1 << 20;

std::string RegExportSectionLine(std::string_view path);
std::string RegExportValueLine(std::string_view name, const RegistryValue& value);
std::string WriteRegExport(const RegistryTree& tree);

// Reads the text as it arrives, in pieces of any size. Every line that parses keeps its
// value; the rest are skipped: garbage, broken or overlong lines, values before any
// section, and whole sections of other roots or with a damaged header.
class RegExportReader {
public:
    void Feed(std::string_view text);
    RegistryTree Finish();

private:
    void EndPhysicalLine();
    void TakeLine(std::string_view line);
    void TakeSection(std::string_view line);

    std::string m_physical;
    std::string m_logical;
    bool m_overlong = false;
    bool m_continuing = false;
    bool m_atStart = true;
    bool m_inSection = false;
    std::string m_section;
    RegistryTree m_tree;
};
