#include "filesystems/DamagedFilesFile.h"

#include "filesystems/PrintableName.h"
#include "filesystems/TargetNames.h"
#include "platform/FileDescriptor.h"
#include "platform/TargetFolder.h"

std::string DamagedFileLines(std::span<const CopiedDamage> damaged) {
    std::string text;
    for (const CopiedDamage& file : damaged) {
        text += PrintableName(file.path.substr(1)) + "\t" + std::to_string(file.bytesLost) + "\t";
        for (std::size_t i = 0; i < file.lost.size(); ++i)
            text += (i == 0 ? "" : ",") + std::to_string(file.lost[i].start) + "+" +
                    std::to_string(file.lost[i].length);
        text += "\n";
    }
    return text;
}

std::string WriteDamagedFilesFile(TargetFolder& target, const std::string& text) {
    std::string name = DamagedFilesName;
    for (int number = 2; target.Has(name); ++number)
        name = BeforeExtension(DamagedFilesName, " (" + std::to_string(number) + ")");
    const UniqueFd file(target.CreateFile(name));
    if (!file.Valid() || !WriteAll(file.Get(), text))
        return {};
    return name;
}
