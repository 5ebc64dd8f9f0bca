#include "platform/RegExport.h"
#include "platform/Registry.h"
#include "platform/RegistryFile.h"
#include "platform/UserFolders.h"

namespace {

bool IsKnownRoot(std::uint32_t root) {
    return root >= RegistryRoot::ClassesRoot && root <= RegistryRoot::DynData;
}

// Every value into the key at path of the store file, in one replacement of the file.
RegistryStatus StoreValues(const std::string& file, const std::string& path,
                           std::span<const NamedRegistryValue> values) {
    for (const NamedRegistryValue& value : values) {
        if (!IsValidValueName(value.name) ||
            RegExportValueLine(value.name, value.value).size() > MaxRegExportLine)
            return RegistryStatus::InvalidParameter;
    }
    return UpdateRegistryFile(file, [&](RegistryTree& tree) {
        tree.AddKey(path);
        for (const NamedRegistryValue& value : values)
            tree.SetValue(path, value.name, value.value);
        return true;
    });
}

// A key of HKEY_CURRENT_USER. One opened for reading holds the values it found when it was
// opened; one opened for writing changes the file, value by value.
class UserRegistryKey final : public RegistryKey {
public:
    UserRegistryKey(std::string file, std::string path, RegistryAccess access, RegistryTree tree)
        : m_file(std::move(file)), m_path(std::move(path)), m_access(access),
          m_tree(std::move(tree)) {}

    RegistryStatus QueryValue(const std::string& name, std::size_t room,
                              std::vector<std::byte>& data) override {
        if (m_access != RegistryAccess::Read)
            return RegistryStatus::AccessDenied;
        const RegistryValue* value = m_tree.FindValue(m_path, name);
        if (value == nullptr)
            return RegistryStatus::FileNotFound;
        if (value->data.size() > room)
            return RegistryStatus::MoreData;
        data = value->data;
        return RegistryStatus::Success;
    }

    RegistryStatus SetValue(const std::string& name, std::uint32_t type,
                            std::span<const std::byte> data) override {
        if (m_access != RegistryAccess::Write)
            return RegistryStatus::AccessDenied;
        const NamedRegistryValue value{name, {type, {data.begin(), data.end()}}};
        return StoreValues(m_file, m_path, std::span(&value, 1));
    }

private:
    std::string m_file;
    std::string m_path;
    RegistryAccess m_access;
    RegistryTree m_tree;
};

class UserRegistry final : public Registry {
public:
    RegistryStatus OpenKey(std::uint32_t root, const std::string& path, RegistryAccess access,
                           std::unique_ptr<RegistryKey>& key) override {
        key.reset();
        if (const RegistryStatus refused = CheckRoot(root, path, access);
            refused != RegistryStatus::Success)
            return refused;
        std::string file = UserRegistryPath();
        RegistryTree tree;
        LoadRegistryFile(file, tree);
        if (!tree.HasKey(path))
            return RegistryStatus::FileNotFound;
        if (access == RegistryAccess::Write)
            tree = RegistryTree();
        key = std::make_unique<UserRegistryKey>(std::move(file), path, access, std::move(tree));
        return RegistryStatus::Success;
    }

    RegistryStatus CreateKey(std::uint32_t root, const std::string& path,
                             std::unique_ptr<RegistryKey>& key) override {
        key.reset();
        if (const RegistryStatus refused = CheckRoot(root, path, RegistryAccess::Write);
            refused != RegistryStatus::Success)
            return refused;
        std::string file = UserRegistryPath();
        const RegistryStatus status = UpdateRegistryFile(file, [&](RegistryTree& tree) {
            if (tree.HasKey(path))
                return false;
            tree.AddKey(path);
            return true;
        });
        if (status == RegistryStatus::Success)
            key = std::make_unique<UserRegistryKey>(std::move(file), path, RegistryAccess::Write,
                                                    RegistryTree());
        return status;
    }

    RegistryStatus SetValues(std::uint32_t root, const std::string& path,
                             std::span<const NamedRegistryValue> values) override {
        if (const RegistryStatus refused = CheckRoot(root, path, RegistryAccess::Write);
            refused != RegistryStatus::Success)
            return refused;
        return StoreValues(UserRegistryPath(), path, values);
    }

private:
    // Only the current user's branch is kept; the machine-wide roots read as empty and,
    // like a machine's registry to an ordinary user, refuse every change.
    static RegistryStatus CheckRoot(std::uint32_t root, const std::string& path,
                                    RegistryAccess access) {
        if (!IsKnownRoot(root))
            return RegistryStatus::InvalidHandle;
        if (root != RegistryRoot::CurrentUser)
            return access == RegistryAccess::Read ? RegistryStatus::FileNotFound
                                                  : RegistryStatus::AccessDenied;
        if (!IsValidKeyPath(path) || RegExportSectionLine(path).size() > MaxRegExportLine)
            return RegistryStatus::InvalidParameter;
        return RegistryStatus::Success;
    }
};

} // namespace

std::string UserRegistryPath() {
    const std::string config = UserConfigFolder();
    return config.empty() ? std::string() : config + "/tellbrook/registry.reg";
}

Registry& LocalRegistry() {
    static UserRegistry registry;
    return registry;
}
