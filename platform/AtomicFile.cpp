#include "platform/AtomicFile.h"

#include "platform/FileDescriptor.h"

#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <unistd.h>

ReplaceResult ReplaceFileAtomically(const std::string& path, std::string_view content) {
    std::string temporary = path + ".XXXXXX";
    const UniqueFd file(::mkostemp(temporary.data(), O_CLOEXEC));
    if (!file.Valid())
        return ReplaceResult::CannotCreate;
    if (!WriteAll(file.Get(), content) || !SyncRetrying(file.Get()) ||
        ::rename(temporary.c_str(), path.c_str()) != 0) {
        ::unlink(temporary.c_str());
        return ReplaceResult::WriteFailed;
    }
    // The rename itself must reach the disk too, or a power cut could bring back the old file.
    const UniqueFd folder(
        OpenRetrying(std::filesystem::path(path).parent_path().string(), O_RDONLY | O_DIRECTORY));
    if (folder.Valid())
        SyncRetrying(folder.Get());
    return ReplaceResult::Replaced;
}
