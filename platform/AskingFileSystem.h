#pragma once

#include "platform/ForwardingFileSystem.h"
#include "platform/PasswordAgent.h"

#include <memory>
#include <mutex>
#include <string>

// Opens drives as the files it wraps do; when a password is needed and no agent runs to ask
// for it, it registers the program's own agent, once, and asks the disk service again. A
// desktop that has its own agent keeps asking in its own dialog.
//
// The agent's requests reach person naming the drive being opened.
class AskingFileSystem final : public ForwardingFileSystem, private PasswordAsker {
public:
    AskingFileSystem(FileSystem& files, PasswordAsker& person);
    ~AskingFileSystem() override;
    AskingFileSystem(const AskingFileSystem&) = delete;
    AskingFileSystem& operator=(const AskingFileSystem&) = delete;

    std::unique_ptr<RandomAccessFile> OpenWithPermission(const std::string& path, OpenMode mode,
                                                         DriveGrant& grant) override;

private:
    // True only when the agent has just been registered: one that runs already was asked.
    bool StartAgent();
    std::optional<PasswordAnswer> Ask(const PasswordRequest& request) override;

    PasswordAsker& m_person;
    std::mutex m_lock; // drives are opened on the job's thread, asked for on the agent's
    std::unique_ptr<PasswordAgent> m_agent;
    std::string m_drive; // being opened
};
