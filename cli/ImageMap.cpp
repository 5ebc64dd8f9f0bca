#include "cli/ImageMap.h"

#include "cli/CliStringIds.h"
#include "cli/ProgramMessage.h"
#include "filesystems/DamageStringIds.h"
#include "lang/mdlLang.h"

std::optional<LostRangesOfImage> ReadImageMap(const CommandLine& line) {
    LostRangesOfImage lost = ReadLostRanges(line.filesImage, line.filesMap);
    if (lost.state == LostRangesState::ImageUnreadable) {
        PrintProgramMessage(
            Language().LoadStringParam(DamageStringId::ImageUnreadable, line.filesImage, "", ""));
        return std::nullopt;
    }
    if (lost.state == LostRangesState::MapNotFitting) {
        PrintProgramMessage(
            Language().LoadStringParam(DamageStringId::MapNotFitting, lost.mapPath, "", ""));
        return std::nullopt;
    }
    if (lost.state == LostRangesState::NoMap)
        PrintProgramMessage(
            Language().LoadStringParam(CliStringId::NoMapAllIntact, lost.mapPath, "", ""));
    return lost;
}
