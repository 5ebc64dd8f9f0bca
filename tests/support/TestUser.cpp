#include "tests/support/TestUser.h"

#include "tests/support/ShellCommand.h"

#include <pwd.h>
#include <unistd.h>

TestUser::TestUser() {
    if (::geteuid() != 0) {
        m_reason = "a test user can only be made by root";
        return;
    }
    // One left behind by a test that was killed is taken as it is.
    if (::getpwnam(m_name.c_str()) == nullptr) {
        const CommandResult made = RunCommand("useradd --create-home --groups sudo " + m_name);
        if (made.status != 0) {
            m_reason = "useradd failed: " + made.output;
            return;
        }
    }
    const CommandResult password =
        RunCommand("echo '" + m_name + ":" + m_password + "' | chpasswd");
    const passwd* entry = ::getpwnam(m_name.c_str());
    if (password.status != 0 || entry == nullptr) {
        m_reason = "the test user's password could not be set: " + password.output;
        return;
    }
    m_uid = entry->pw_uid;
    m_gid = entry->pw_gid;
}

TestUser::~TestUser() {
    if (::getpwnam(m_name.c_str()) != nullptr)
        RunCommand("userdel --remove " + m_name + " 2>/dev/null");
}

std::vector<std::string> TestUser::RunAs(const std::vector<std::string>& arguments) const {
    std::vector<std::string> line = {"setpriv",
                                     "--reuid=" + std::to_string(m_uid),
                                     "--regid=" + std::to_string(m_gid),
                                     "--init-groups",
                                     "--reset-env",
                                     "--"};
    line.insert(line.end(), arguments.begin(), arguments.end());
    return line;
}
