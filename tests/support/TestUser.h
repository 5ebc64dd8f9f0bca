#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

// A normal user account made for a test and removed after it: not in the disk group, but an
// administrator in polkit's eyes (the sudo group), with a password of its own. Needs root.
class TestUser {
public:
    TestUser();
    ~TestUser();
    TestUser(const TestUser&) = delete;
    TestUser& operator=(const TestUser&) = delete;

    bool Made() const { return m_uid != 0; }
    const std::string& SkipReason() const { return m_reason; }
    const std::string& Name() const { return m_name; }
    const std::string& Password() const { return m_password; }
    uid_t Uid() const { return m_uid; }
    gid_t Gid() const { return m_gid; }

    // arguments run as this user, with the user's groups.
    std::vector<std::string> RunAs(const std::vector<std::string>& arguments) const;

private:
    std::string m_name = "tellbrook-tester";
    std::string m_password = "Rescue-Pass-7";
    uid_t m_uid = 0;
    gid_t m_gid = 0;
    std::string m_reason;
};
