#pragma once

#include "filesystems/CopyFilesOut.h"

#include <QObject>
#include <atomic>
#include <functional>
#include <string>
#include <vector>

class QThread;

// Files copied out of a rescued image on a thread of its own, so that the window keeps
// answering while a large copy runs. The question about a name the target has already is
// asked on the window's thread, while the copying waits for the answer.
class CopyOutRun final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CopyOutRun)

public:
    using AskExisting =
        std::function<CopyOutHost::Existing(const std::string& path, bool& sameForAll)>;

    CopyOutRun(AskExisting askExisting, QObject* parent = nullptr);
    // Stops a copy under way (the file being written is removed) and waits for its thread.
    ~CopyOutRun() override;

    // Opens the image with the states of its rescue map (mapPath empty: the one kept for
    // it) and copies the selections into target. Once.
    void Start(const std::string& imagePath, const std::string& mapPath,
               std::vector<CopySelection> selections, const std::string& target,
               CopyOutOptions options);
    void Cancel() { m_cancel = true; }

    bool Running() const { return m_running; }
    std::int64_t BytesDone() const { return m_bytesDone; }
    std::int64_t BytesTotal() const { return m_bytesTotal; }
    std::int64_t FilesDone() const { return m_filesDone; }
    std::int64_t FilesTotal() const { return m_filesTotal; }
    // Once finished: what was done; the image could not be opened when imageOpened is false.
    const CopyOutOutcome& Outcome() const { return m_outcome; }
    bool ImageOpened() const { return m_imageOpened; }

signals:
    void finished();

private:
    class Host;

    AskExisting m_askExisting;
    QThread* m_thread = nullptr;
    bool m_running = false;
    std::atomic<bool> m_cancel{false};
    std::atomic<std::int64_t> m_bytesDone{0};
    std::atomic<std::int64_t> m_bytesTotal{0};
    std::atomic<std::int64_t> m_filesDone{0};
    std::atomic<std::int64_t> m_filesTotal{0};
    CopyOutOutcome m_outcome; // written by the thread, read after it has ended
    bool m_imageOpened = false;
};
