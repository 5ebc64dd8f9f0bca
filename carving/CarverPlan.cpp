#include "carving/CarverPlan.h"

#include "filesystems/ImageFiles.h"

std::vector<CarverStep> PlanCarving(const std::string& imagePath, std::span<const ByteRange> lost) {
    const auto files = ImageFiles::Open(imagePath, lost);
    if (!files || files->Volumes().empty())
        return {{0, false, 0, ""}};
    std::vector<CarverStep> steps;
    const std::vector<Volume>& volumes = files->Volumes();
    for (const Volume& volume : volumes)
        steps.push_back(
            {volume.partition, volume.state == VolumeState::Read, volume.length / 512,
             volumes.size() > 1 ? "partition-" + std::to_string(volume.partition) : std::string()});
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
