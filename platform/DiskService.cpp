#include "platform/DiskService.h"

#include <cstdint>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <systemd/sd-bus.h>

namespace {

constexpr const char* Service = "org.freedesktop.UDisks2";
constexpr const char* ManagerPath = "/org/freedesktop/UDisks2/Manager";
constexpr const char* ManagerInterface = "org.freedesktop.UDisks2.Manager";
constexpr const char* BlockInterface = "org.freedesktop.UDisks2.Block";

// Finding the drive answers at once; opening it waits while the user reads the password
// dialog and types: a long pause is no failure.
constexpr std::uint64_t LookUpTimeout = 25'000'000;           // microseconds
constexpr std::uint64_t PasswordTimeout = 30 * 60'000'000ULL; // microseconds

struct BusUnref {
    void operator()(sd_bus* bus) const { sd_bus_flush_close_unref(bus); }
};
struct MessageUnref {
    void operator()(sd_bus_message* message) const { sd_bus_message_unref(message); }
};
using Bus = std::unique_ptr<sd_bus, BusUnref>;
using Message = std::unique_ptr<sd_bus_message, MessageUnref>;

class BusError {
public:
    BusError() = default;
    ~BusError() { sd_bus_error_free(&m_error); }
    BusError(BusError&& other) noexcept : m_error(other.m_error) {
        other.m_error = SD_BUS_ERROR_NULL;
    }
    BusError(const BusError&) = delete;
    BusError& operator=(const BusError&) = delete;
    BusError& operator=(BusError&&) = delete;

    sd_bus_error* Get() { return &m_error; }
    bool Is(const char* name) const { return sd_bus_error_has_name(&m_error, name) != 0; }

private:
    sd_bus_error m_error = SD_BUS_ERROR_NULL;
};

struct Reply {
    Message message;
    BusError error;
    bool ok = false;
};

// Answers of the service that mean it is not there to ask.
bool MeansNoService(const BusError& error) {
    return error.Is("org.freedesktop.DBus.Error.ServiceUnknown") ||
           error.Is("org.freedesktop.DBus.Error.NameHasNoOwner") ||
           error.Is("org.freedesktop.DBus.Error.NoReply") ||
           error.Is("org.freedesktop.DBus.Error.Disconnected");
}

DriveGrant GrantOfError(const BusError& error) {
    if (error.Is("org.freedesktop.UDisks2.Error.NotAuthorizedDismissed"))
        return DriveGrant::Dismissed;
    if (error.Is("org.freedesktop.UDisks2.Error.NotAuthorizedCanObtain"))
        return DriveGrant::NoOneToAsk;
    if (error.Is("org.freedesktop.UDisks2.Error.NotAuthorized"))
        return DriveGrant::Refused;
    return MeansNoService(error) ? DriveGrant::Unavailable : DriveGrant::Failed;
}

Message NewCall(sd_bus* bus, const char* path, const char* interface, const char* member) {
    sd_bus_message* message = nullptr;
    if (sd_bus_message_new_method_call(bus, &message, Service, path, interface, member) < 0)
        return nullptr;
    return Message(message);
}

Reply Call(sd_bus* bus, sd_bus_message* call, std::uint64_t timeout) {
    Reply reply;
    sd_bus_message* answer = nullptr;
    reply.ok = sd_bus_call(bus, call, timeout, reply.error.Get(), &answer) >= 0;
    reply.message.reset(answer);
    return reply;
}

// The service's object for the device node: it knows a drive under every name udev gave it.
std::string BlockObject(sd_bus* bus, const std::string& path, DriveGrant& why) {
    why = DriveGrant::Unavailable;
    Message call = NewCall(bus, ManagerPath, ManagerInterface, "ResolveDevice");
    if (!call || sd_bus_message_append(call.get(), "a{sv}", 1, "path", "s", path.c_str()) < 0 ||
        sd_bus_message_append(call.get(), "a{sv}", 0) < 0)
        return {};
    Reply reply = Call(bus, call.get(), LookUpTimeout);
    if (!reply.ok) {
        why = GrantOfError(reply.error);
        // A service too old to resolve names cannot hand out descriptors either.
        if (why == DriveGrant::Failed)
            why = DriveGrant::Unavailable;
        return {};
    }
    const char* object = nullptr;
    if (sd_bus_message_enter_container(reply.message.get(), 'a', "o") < 0 ||
        sd_bus_message_read(reply.message.get(), "o", &object) <= 0 || object == nullptr)
        return {};
    return object;
}

// The reply holds a descriptor of its own, which would keep the device busy for as long as
// the reply lives: the caller gets a duplicate, and the reply's copy closes with it.
int TakeDescriptor(sd_bus_message* reply) {
    int fd = -1;
    if (sd_bus_message_read(reply, "h", &fd) < 0 || fd < 0)
        return -1;
    return ::fcntl(fd, F_DUPFD_CLOEXEC, 3);
}

Reply Open(sd_bus* bus, const std::string& object, bool forWriting) {
    // Where OpenDevice is missing (UDisks2 before 2.9), OpenForBackup and OpenForRestore do
    // the same, though exclusively.
    Message call = NewCall(bus, object.c_str(), BlockInterface, "OpenDevice");
    const int flags = O_CLOEXEC | (forWriting ? 0 : O_DIRECT);
    if (!call || sd_bus_message_append(call.get(), "s", forWriting ? "w" : "r") < 0 ||
        sd_bus_message_append(call.get(), "a{sv}", 1, "flags", "i", flags) < 0 ||
        sd_bus_message_set_allow_interactive_authorization(call.get(), 1) < 0)
        return {};
    Reply reply = Call(bus, call.get(), PasswordTimeout);
    if (reply.ok || !reply.error.Is("org.freedesktop.DBus.Error.UnknownMethod"))
        return reply;
    call = NewCall(bus, object.c_str(), BlockInterface,
                   forWriting ? "OpenForRestore" : "OpenForBackup");
    if (!call || sd_bus_message_append(call.get(), "a{sv}", 0) < 0 ||
        sd_bus_message_set_allow_interactive_authorization(call.get(), 1) < 0)
        return {};
    return Call(bus, call.get(), PasswordTimeout);
}

bool ReadsAroundCache(int fd) {
    const int status = ::fcntl(fd, F_GETFL);
    return status >= 0 &&
           ((status & O_DIRECT) != 0 || ::fcntl(fd, F_SETFL, status | O_DIRECT) == 0);
}

bool IsDevice(int fd, dev_t device) {
    struct stat status {};
    return ::fstat(fd, &status) == 0 && S_ISBLK(status.st_mode) && status.st_rdev == device;
}

} // namespace

DriveAccess OpenThroughDiskService(const std::string& path, bool forWriting) {
    struct stat named {};
    if (::stat(path.c_str(), &named) != 0 || !S_ISBLK(named.st_mode))
        return {DriveGrant::Failed};
    sd_bus* opened = nullptr;
    if (sd_bus_open_system(&opened) < 0)
        return {DriveGrant::Unavailable};
    const Bus bus(opened);

    DriveGrant why = DriveGrant::Unavailable;
    const std::string object = BlockObject(bus.get(), path, why);
    if (object.empty())
        return {why};
    Reply reply = Open(bus.get(), object, forWriting);
    if (!reply.ok)
        return {GrantOfError(reply.error)};
    UniqueFd fd(TakeDescriptor(reply.message.get()));
    reply.message.reset();
    // The node may have been given to another device while the user typed the password.
    if (!fd.Valid() || !IsDevice(fd.Get(), named.st_rdev) ||
        (!forWriting && !ReadsAroundCache(fd.Get())))
        return {DriveGrant::Failed};
    return {DriveGrant::Granted, fd.Release()};
}
