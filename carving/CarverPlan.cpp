#include "carving/CarverPlan.h"

#include "filesystems/CopyFilesOut.h"
#include "filesystems/ImageFiles.h"

std::vector<CarverStep> PlanCarving(const std::string& imagePath, std::span<const ByteRange> lost) {
    const auto files = ImageFiles::Open(imagePath, lost);
    if (!files || files->Volumes().empty())
        return {{0, false, 0, ""}};
    std::vector<CarverStep> steps;
    const std::vector<Volume>& volumes = files->Volumes();
    for (std::size_t index = 0; index < volumes.size(); ++index)
        steps.push_back({volumes[index].partition, volumes[index].state == VolumeState::Read,
                         volumes[index].length / 512,
                         volumes.size() > 1 ? PartitionFolder(index) : std::string()});
    return steps;
}

std::vector<std::string> PhotoRecArguments(const CarverStep& step, const std::string& image,
                                           const std::string& output) {
    const std::string partition =
        step.partition == 0 ? std::string("partition_none") : std::to_string(step.partition);
    return {"/log",
            "/d",
            output,
            "/cmd",
            image,
            partition + ",options,keep_corrupted_file,mode_ext2,fileopt,everything,enable," +
                (step.freeSpaceOnly ? "freespace" : "wholespace") + ",search"};
}
