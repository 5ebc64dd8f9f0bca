#include "tests/support/DriveForTestUser.h"

#include <filesystem>
#include <unistd.h>

DriveForTestUser::DriveForTestUser(const std::vector<char>& pattern)
    : backing([&] {
          WriteBytes(dir.Path("drive.img"), pattern);
          return dir.Path("drive.img");
      }()),
      loop(backing), out(dir.Path("out")), destination(out + "/copy.img") {}

std::string DriveForTestUser::SkipReason() const {
    if (!stack.Running())
        return stack.SkipReason();
    if (!user.Made())
        return user.SkipReason();
    return loop.Path().empty() ? loop.SkipReason() : std::string();
}

bool DriveForTestUser::Prepare() const {
    DiskServiceStack::Settle();
    std::filesystem::permissions(dir.Root(), std::filesystem::perms::owner_all |
                                                 std::filesystem::perms::group_exec |
                                                 std::filesystem::perms::others_exec);
    std::filesystem::create_directory(out);
    return ::chown(out.c_str(), user.Uid(), user.Gid()) == 0;
}
