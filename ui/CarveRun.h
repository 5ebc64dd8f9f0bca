#pragma once

#include "carving/CarveFiles.h"

#include <QObject>
#include <atomic>
#include <string>

class QThread;

// Files found by their content in a rescued image (see CarveFiles) on a thread of its own,
// so that the window keeps answering while PhotoRec reads the image.
class CarveRun final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CarveRun)

public:
    explicit CarveRun(QObject* parent = nullptr);
    // Stops a search under way and waits for its thread.
    ~CarveRun() override;

    // Searches the image, weighed against its rescue map (mapPath empty: the one kept for
    // it), into target. Once.
    void Start(const std::string& imagePath, const std::string& mapPath, const std::string& target,
               const std::string& reportHeader);
    void Cancel() { m_cancel = true; }

    std::int64_t SectorsRead() const { return m_sectorsRead; }
    std::int64_t SectorsTotal() const { return m_sectorsTotal; }
    std::int64_t FilesFound() const { return m_filesFound; }
    // Once finished: what was found.
    const CarveOutcome& Outcome() const { return m_outcome; }

signals:
    void finished();

private:
    class Host;

    QThread* m_thread = nullptr;
    std::atomic<bool> m_cancel{false};
    std::atomic<std::int64_t> m_sectorsRead{0};
    std::atomic<std::int64_t> m_sectorsTotal{0};
    std::atomic<std::int64_t> m_filesFound{0};
    CarveOutcome m_outcome; // written by the thread, read after it has ended
};
