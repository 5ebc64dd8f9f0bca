/*
 * Registers a polkit agent for this process and answers its requests through a PasswordAsker.
 * Register creates the listener and has polkit run it on a thread of its own; for each request
 * InitiateAuthentication starts an Authentication there. Its Try asks the person and opens a
 * helper session, whose signals bring it to OnRequest, OnNote and OnCompleted, until Finish
 * answers the GTask and deletes the object. The asker is therefore called on the agent's thread,
 * and must outlive the agent.
 */
#include "platform/PasswordAgent.h"

// The agent library's interface is stable in practice; it asks to be told it may change.
#define POLKIT_AGENT_I_KNOW_API_IS_SUBJECT_TO_CHANGE
#include <algorithm>
#include <polkitagent/polkitagent.h>
#include <pwd.h>
#include <unistd.h>
#include <utility>

namespace {

constexpr const char* AgentObjectPath = "/org/tellbrook/PasswordAgent";
// Counts helper sessions that ended without success within one request, not prompts.
constexpr int Tries = 3;

std::string UserName(uid_t uid) {
    passwd entry{};
    passwd* found = nullptr;
    std::vector<char> buffer(16384);
    // A user id without an account entry is shown as its number.
    if (::getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr)
        return std::to_string(uid);
    return found->pw_name;
}

// Overwrites the characters before dropping them, since clear() alone leaves them in the buffer.
void Forget(std::string& secret) {
    std::fill(secret.begin(), secret.end(), '\0');
    secret.clear();
}

// One request polkit handed the agent, from the first try to the answer polkit gets: one
// session of polkit's helper per try, each for the administrator the person chose. Lives on
// the agent's thread and deletes itself once answered.
class Authentication {
public:
    // Takes over the caller's reference to task. The identities list stays polkit's, so each
    // identity kept gets a reference of its own.
    Authentication(PasswordAsker& asker, GTask* task, std::string cookie, GList* identities,
                   std::string drive)
        : m_asker(asker), m_task(task), m_cookie(std::move(cookie)) {
        const std::string self = UserName(::getuid());
        for (GList* item = identities; item != nullptr; item = item->next) {
            // Entries that are not users, such as groups, are skipped; if none remain, Try ends
            // the request with an error.
            if (!POLKIT_IS_UNIX_USER(item->data))
                continue;
            auto* user = POLKIT_UNIX_USER(item->data);
            const std::string name = UserName(polkit_unix_user_get_uid(user));
            // Preselects the person running the program if they are listed. The size before the
            // push is the index this entry is about to get.
            if (name == self)
                m_request.administrator = m_identities.size();
            m_identities.push_back(POLKIT_IDENTITY(g_object_ref(user)));
            m_request.administrators.push_back(name);
        }
        m_request.drive = std::move(drive);
    }
    ~Authentication() {
        Forget(m_password);
        for (PolkitIdentity* identity : m_identities)
            g_object_unref(identity);
        // Finish has answered the task by now, so this only drops the reference taken over at
        // construction.
        g_object_unref(m_task);
    }
    Authentication(const Authentication&) = delete;
    Authentication& operator=(const Authentication&) = delete;

    // Asks the person and hands the password to a new session of polkit's helper.
    void Try() {
        // Finish and Dismiss delete this object, so a caller has to return at once and touch no
        // member afterwards.
        if (m_identities.empty())
            return Finish(g_error_new_literal(POLKIT_ERROR, POLKIT_ERROR_FAILED,
                                              "No administrator to ask for"));
        std::optional<PasswordAnswer> answer = Ask();
        // An index outside the list ends the request like a closed dialog, before it can be used
        // on m_identities.
        if (!answer || answer->administrator >= m_identities.size())
            return Dismiss();
        // Kept in the request, so that a further try starts from the same choice.
        m_request.administrator = answer->administrator;
        m_password = std::move(answer->password);
        // Moving a short string may copy its characters, so the source is wiped too.
        Forget(answer->password);
        // Released when it has completed.
        PolkitAgentSession* session =
            polkit_agent_session_new(m_identities[m_request.administrator], m_cookie.c_str());
        g_signal_connect(session, "request", G_CALLBACK(OnRequest), this);
        g_signal_connect(session, "show-error", G_CALLBACK(OnNote), this);
        g_signal_connect(session, "show-info", G_CALLBACK(OnNote), this);
        g_signal_connect(session, "completed", G_CALLBACK(OnCompleted), this);
        // Comes after the handlers are connected, so that no signal is missed, and last, because
        // completion can delete this object.
        polkit_agent_session_initiate(session);
    }

private:
    std::optional<PasswordAnswer> Ask() {
        // A request polkit has already cancelled brings up no dialog and ends as dismissed.
        if (g_cancellable_is_cancelled(g_task_get_cancellable(m_task)))
            return std::nullopt;
        return m_asker.Ask(m_request);
    }

    // The helper asks for the password first; anything it asks after that, the person
    // answers in the system's own words.
    static void OnRequest(PolkitAgentSession* session, const gchar* prompt, gboolean /*echo*/,
                          gpointer data) {
        auto* self = static_cast<Authentication*>(data);
        if (!self->m_passwordGiven) {
            self->m_passwordGiven = true;
            polkit_agent_session_response(session, self->m_password.c_str());
            // The password is needed for one response only; later prompts of this session are
            // answered from a new Ask.
            Forget(self->m_password);
            return;
        }
        self->m_request.systemPrompt = prompt ? prompt : "";
        std::optional<PasswordAnswer> answer = self->Ask();
        // Cleared so that the next try asks for the password again rather than repeating this
        // prompt.
        self->m_request.systemPrompt.clear();
        if (!answer) {
            // Must be set before the cancel: the session then completes without success, and this
            // flag alone tells OnCompleted that it was not a wrong password.
            self->m_dismissed = true;
            polkit_agent_session_cancel(session);
            return;
        }
        // Only the password counts here: the session is already bound to the administrator chosen
        // in Try.
        polkit_agent_session_response(session, answer->password.c_str());
        Forget(answer->password);
    }

    // Keeps the latest text for the next Ask to show; a newer one replaces it.
    static void OnNote(PolkitAgentSession* /*session*/, const gchar* text, gpointer data) {
        static_cast<Authentication*>(data)->m_request.systemNote = text ? text : "";
    }

    static void OnCompleted(PolkitAgentSession* session, gboolean gained, gpointer data) {
        auto* self = static_cast<Authentication*>(data);
        // After this the old session can no longer call into an object that Finish may delete or
        // that a new session is using.
        g_signal_handlers_disconnect_by_data(session, self);
        // The next session's first prompt must again get the password typed in Try.
        self->m_passwordGiven = false;
        // The signal holds the session until its handlers have returned.
        g_object_unref(session);
        if (gained)
            return self->Finish(nullptr);
        if (self->m_dismissed)
            return self->Dismiss();
        // With Tries at 3, the first and second failures ask again and the third ends the request.
        if (++self->m_tries < Tries) {
            self->m_request.notAccepted = true;
            return self->Try();
        }
        self->Finish(g_error_new_literal(POLKIT_ERROR, POLKIT_ERROR_FAILED,
                                         "The password was not accepted"));
    }

    // polkit tells the service that the person closed the dialog.
    void Dismiss() {
        Finish(g_error_new_literal(POLKIT_ERROR, POLKIT_ERROR_CANCELLED, "Dismissed"));
    }

    // The one way out of a request: it answers the task, which takes ownership of error, and then
    // deletes the object. A null error means success.
    void Finish(GError* error) {
        if (error != nullptr)
            g_task_return_error(m_task, error);
        else
            g_task_return_boolean(m_task, TRUE);
        delete this;
    }

    PasswordAsker& m_asker;
    GTask* m_task;
    std::string m_cookie;
    // Owned references, in the same order as m_request.administrators, so that one index serves
    // both.
    std::vector<PolkitIdentity*> m_identities;
    PasswordRequest m_request;
    std::string m_password;
    bool m_passwordGiven = false;
    bool m_dismissed = false;
    int m_tries = 0;
};

// The listener polkit calls: a GObject class of polkit's agent library.
struct TellbrookListener {
    // Must stay the first member: GObject and the casts below treat a pointer to the listener as a
    // pointer to its parent.
    PolkitAgentListener parent;
    // Not owned.
    PasswordAsker* asker;
};
struct TellbrookListenerClass {
    PolkitAgentListenerClass parent;
};

// Generates tellbrook_listener_get_type, and expects the init and class_init functions below under
// exactly these names.
G_DEFINE_TYPE(TellbrookListener, tellbrook_listener, POLKIT_AGENT_TYPE_LISTENER)

void InitiateAuthentication(PolkitAgentListener* listener, const gchar* /*actionId*/,
                            const gchar* message, const gchar* /*iconName*/,
                            PolkitDetails* /*details*/, const gchar* cookie, GList* identities,
                            GCancellable* cancellable, GAsyncReadyCallback callback,
                            gpointer userData) {
    // The task holds the callback and a reference to the listener until the request is answered.
    GTask* task = g_task_new(listener, cancellable, callback, userData);
    auto* self = reinterpret_cast<TellbrookListener*>(listener);
    (new Authentication(*self->asker, task, cookie ? cookie : "", identities,
                        message ? message : ""))
        ->Try();
}

gboolean InitiateAuthenticationFinish(PolkitAgentListener* /*listener*/, GAsyncResult* result,
                                      GError** error) {
    // Hands the caller the result Finish stored: TRUE, or FALSE with the error moved into error.
    return g_task_propagate_boolean(G_TASK(result), error);
}

void tellbrook_listener_init(TellbrookListener* listener) {
    listener->asker = nullptr;
}

void tellbrook_listener_class_init(TellbrookListenerClass* type) {
    auto* listener = reinterpret_cast<PolkitAgentListenerClass*>(type);
    // polkit calls the first to start a request and the second, from its callback, to collect the
    // result.
    listener->initiate_authentication = InitiateAuthentication;
    listener->initiate_authentication_finish = InitiateAuthenticationFinish;
}

} // namespace

struct PasswordAgent::Registration {
    TellbrookListener* listener = nullptr;
    gpointer handle = nullptr;

    // Unregisters before dropping the listener, so that polkit stops using it first. Either member
    // may be null when Register gave up early.
    ~Registration() {
        if (handle != nullptr)
            polkit_agent_listener_unregister(handle);
        if (listener != nullptr)
            g_object_unref(listener);
    }
};

PasswordAgent::PasswordAgent(std::unique_ptr<Registration> registration)
    : m_registration(std::move(registration)) {}

// Defined here because deleting the Registration needs its full definition above.
PasswordAgent::~PasswordAgent() = default;

std::unique_ptr<PasswordAgent> PasswordAgent::Register(PasswordAsker& asker) {
    auto registration = std::make_unique<Registration>();
    registration->listener =
        static_cast<TellbrookListener*>(g_object_new(tellbrook_listener_get_type(), nullptr));
    // Set before registering, since a request may arrive on the agent's thread as soon as that
    // succeeds.
    registration->listener->asker = &asker;
    // A start time of 0 lets polkit look up the real one for this process.
    PolkitSubject* subject = polkit_unix_process_new_for_owner(::getpid(), 0, ::getuid());
    GError* error = nullptr;
    // Running in a thread of its own lets the agent answer while the caller's thread is blocked
    // waiting for the authorization.
    registration->handle = polkit_agent_listener_register(
        POLKIT_AGENT_LISTENER(registration->listener), POLKIT_AGENT_REGISTER_FLAGS_RUN_IN_THREAD,
        subject, AgentObjectPath, nullptr, &error);
    g_object_unref(subject);
    // The caller learns only that there is no agent; the reason is dropped, and registration
    // releases the listener on return.
    if (registration->handle == nullptr) {
        g_clear_error(&error);
        return nullptr;
    }
    return std::unique_ptr<PasswordAgent>(new PasswordAgent(std::move(registration)));
}
