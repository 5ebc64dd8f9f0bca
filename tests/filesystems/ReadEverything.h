#pragma once

#include "filesystems/FindDamagedFiles.h"
#include "filesystems/FolderVisits.h"
#include "filesystems/ImageFiles.h"

#include <cstdint>
#include <string>
#include <vector>

// Does with an image what the files window, the listing, copying out and the damaged-files
// report do: every volume's tree is listed, every file read, every link's target read, and
// the report made. Returns the most bytes read from one file, which no image may make larger
// than itself.
inline std::int64_t ReadEverything(const std::string& imagePath,
                                   const std::vector<ByteRange>& lost) {
    std::int64_t largest = 0;
    const auto files = ImageFiles::Open(imagePath, lost);
    if (files) {
        FolderVisits visits;
        struct Walk {
            ImageFiles& files;
            FolderVisits& visits;
            std::int64_t& largest;
            void Folder(std::size_t volume, std::uint64_t folder, int depth) {
                if (visits.Enter(volume, folder, depth) != FolderVisits::Visit::Now)
                    return;
                for (const ImageEntry& entry :
                     files.List(volume, folder).value_or(std::vector<ImageEntry>{})) {
                    if (entry.type == ImageEntryType::Folder) {
                        Folder(volume, entry.address, depth + 1);
                    } else if (entry.type == ImageEntryType::Link) {
                        files.LinkTarget(volume, entry.address);
                    } else if (entry.type == ImageEntryType::File) {
                        std::int64_t read = 0;
                        std::vector<ByteRange> lostInFile;
                        files.ReadContent(
                            volume, entry.address,
                            [&](std::span<const std::byte> piece) {
                                read += static_cast<std::int64_t>(piece.size());
                                return true;
                            },
                            lostInFile);
                        largest = std::max(largest, read);
                    }
                }
            }
        } walk{*files, visits, largest};
        for (std::size_t volume = 0; volume < files->Volumes().size(); ++volume)
            if (files->Volumes()[volume].state == VolumeState::Read)
                walk.Folder(volume, files->RootOf(volume), 0);
    }
    FindDamagedFiles(imagePath, lost);
    return largest;
}
