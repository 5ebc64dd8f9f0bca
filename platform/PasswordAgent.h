#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// What polkit asks a person through the program's own agent.
struct PasswordRequest {
    std::string drive; // the drive being opened; polkit's words for the action where unknown
    std::vector<std::string> administrators; // whose password polkit takes, by user name
    std::size_t administrator = 0;           // the one offered: this user, where listed
    bool notAccepted = false;                // the password typed last was not accepted
    std::string systemPrompt = {}; // where the system asks for more than the password: its prompt
    std::string systemNote = {};   // what the system said about the last try, as it said it
};

struct PasswordAnswer {
    std::size_t administrator = 0; // into PasswordRequest::administrators
    std::string password;
};

// A person who answers the agent: called on the agent's own thread, which waits until the
// answer is given.
class PasswordAsker {
public:
    virtual ~PasswordAsker() = default;
    // Nothing when the person would rather not answer.
    virtual std::optional<PasswordAnswer> Ask(const PasswordRequest& request) = 0;
};

// polkit's authentication agent for this process alone, the way a program without a desktop
// agent gets a password asked for: polkit hands it every request made for this process, and
// it asks the asker, giving three tries, as polkit's own agents do, before the request is
// refused. The password goes to polkit's helper and is kept nowhere.
//
// It answers on a thread of its own, so it is served whatever the thread that made the
// request is doing, including waiting for that request.
class PasswordAgent {
public:
    // Nothing when polkit does not take the agent (no polkit on the system bus).
    static std::unique_ptr<PasswordAgent> Register(PasswordAsker& asker);
    ~PasswordAgent();
    PasswordAgent(const PasswordAgent&) = delete;
    PasswordAgent& operator=(const PasswordAgent&) = delete;

private:
    struct Registration;
    explicit PasswordAgent(std::unique_ptr<Registration> registration);

    std::unique_ptr<Registration> m_registration;
};
