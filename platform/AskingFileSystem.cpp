#include "platform/AskingFileSystem.h"

AskingFileSystem::AskingFileSystem(FileSystem& files, PasswordAsker& person)
    : ForwardingFileSystem(files), m_person(person) {}

AskingFileSystem::~AskingFileSystem() = default;

std::unique_ptr<RandomAccessFile>
AskingFileSystem::OpenWithPermission(const std::string& path, OpenMode mode, DriveGrant& grant) {
    {
        const std::lock_guard<std::mutex> hold(m_lock);
        m_drive = path;
    }
    std::unique_ptr<RandomAccessFile> file = Files().OpenWithPermission(path, mode, grant);
    if (grant != DriveGrant::NoOneToAsk || !StartAgent())
        return file;
    return Files().OpenWithPermission(path, mode, grant);
}

bool AskingFileSystem::StartAgent() {
    const std::lock_guard<std::mutex> hold(m_lock);
    if (m_agent)
        return false;
    m_agent = PasswordAgent::Register(*this);
    return m_agent != nullptr;
}

// polkit's own words name the device in English only; the path is the user's own.
std::optional<PasswordAnswer> AskingFileSystem::Ask(const PasswordRequest& request) {
    PasswordRequest named = request;
    {
        const std::lock_guard<std::mutex> hold(m_lock);
        if (!m_drive.empty())
            named.drive = m_drive;
    }
    return m_person.Ask(named);
}
