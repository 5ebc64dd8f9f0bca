#pragma once

#include "filesystems/DamagedFilesOfImage.h"

#include <QObject>
#include <atomic>
#include <cstdint>
#include <string>

class QThread;

// One damaged-files check run on a thread of its own, so that the window that shows it
// keeps answering: reading a large file system takes minutes. The check asks every few
// hundred files whether to go on, which is where Cancel takes effect.
class DamageScan final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DamageScan)

public:
    explicit DamageScan(QObject* parent = nullptr);
    // Stops a check under way and waits for its thread.
    ~DamageScan() override;

    // Checks the image against its rescue map (mapPath empty: the one kept for it). Once.
    void Start(const std::string& imagePath, const std::string& mapPath);
    // The check stops soon, with what it found so far, marked incomplete.
    void Cancel() { m_cancel = true; }

    bool Running() const { return m_running; }
    std::int64_t FilesVisited() const { return m_filesVisited; }
    // The outcome, once finished has been sent.
    const DamagedFilesOfImage& Result() const { return m_result; }

signals:
    void finished();

private:
    QThread* m_thread = nullptr;
    bool m_running = false;
    std::atomic<bool> m_cancel{false};
    std::atomic<std::int64_t> m_filesVisited{0};
    DamagedFilesOfImage m_result; // written by the thread, read after it has ended
};
