#include "cli/LogFile.h"

#include <fcntl.h>

bool LogFile::Open(const std::string& path) {
    const int fd = OpenRetrying(path, O_WRONLY | O_CREAT | O_TRUNC | O_NOCTTY, 0666);
    if (fd < 0)
        return false;
    m_fd.emplace(fd);
    return true;
}

bool LogFile::WriteLine(const std::string& text) {
    m_failed = m_failed || !m_fd || !WriteAll(m_fd->Get(), text + "\n");
    return !m_failed;
}
