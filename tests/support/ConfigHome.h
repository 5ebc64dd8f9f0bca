#pragma once

#include "tests/support/TempDir.h"

#include <cstdlib>
#include <optional>
#include <string>

// Points the per-user settings store at a fresh temporary folder for as long as it lives,
// so that no test reads or changes the real user's settings.
class ConfigHome {
public:
    ConfigHome() {
        if (const char* old = std::getenv("XDG_CONFIG_HOME"))
            m_old = old;
        ::setenv("XDG_CONFIG_HOME", m_dir.Root().c_str(), 1);
    }
    ~ConfigHome() {
        if (m_old)
            ::setenv("XDG_CONFIG_HOME", m_old->c_str(), 1);
        else
            ::unsetenv("XDG_CONFIG_HOME");
    }
    ConfigHome(const ConfigHome&) = delete;
    ConfigHome& operator=(const ConfigHome&) = delete;

    std::string StorePath() const { return m_dir.Path("tellbrook/registry.reg"); }
    std::string Path(const std::string& name) const { return m_dir.Path(name); }

private:
    TempDir m_dir;
    std::optional<std::string> m_old;
};
