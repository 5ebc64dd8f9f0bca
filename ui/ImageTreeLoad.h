#pragma once

#include "filesystems/FolderVisits.h"
#include "filesystems/ImageFiles.h"

#include <QObject>
#include <atomic>
#include <mutex>
#include <string>
#include <vector>

class QThread;

// One entry of an image's tree as the loading finds it.
struct LoadedEntry {
    int id = 0;
    int parent = -1; // the id of its folder; -1 at the top
    std::size_t volume = 0;
    std::string path; // within its volume, "/a/b"; "/" for a volume's own node
    ImageEntry entry;
    bool volumeNode = false; // stands for a whole partition where the image has several
};

// Reads the whole tree of a rescued image's file systems on a thread of its own, folder by
// folder, so that a window shows the first folders at once and fills in the rest while the
// user looks. Each folder is read once (see FolderVisits).
class ImageTreeLoad final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ImageTreeLoad)

public:
    explicit ImageTreeLoad(QObject* parent = nullptr);
    // Stops a load under way and waits for its thread.
    ~ImageTreeLoad() override;

    // Loads the image's tree, with the states from the rescue map at mapPath (empty: the
    // one kept for the image). Once.
    void Start(const std::string& imagePath, const std::string& mapPath);

    // The entries found since the last call, parents before their children.
    std::vector<LoadedEntry> Take();

    bool Running() const { return m_running; }
    // Once finished: a string id saying why there is no tree (0 when there is one), its %1%,
    // and whether there was no map to tell damage by.
    int Problem() const { return m_problem; }
    const std::string& ProblemParam() const { return m_problemParam; }
    bool NoMap() const { return m_noMap; }
    // The map read, or looked for.
    const std::string& MapPath() const { return m_mapPath; }

signals:
    void finished();

private:
    void Load(const std::string& imagePath, const std::string& mapPath);
    void LoadFolder(ImageFiles& files, std::size_t volume, std::uint64_t address,
                    const std::string& path, int parent, int depth);
    void Add(LoadedEntry entry);

    QThread* m_thread = nullptr;
    bool m_running = false;
    std::atomic<bool> m_cancel{false};
    std::mutex m_mutex;
    std::vector<LoadedEntry> m_found; // under m_mutex
    int m_nextId = 0;
    FolderVisits m_visits;
    int m_problem = 0;
    std::string m_problemParam;
    bool m_noMap = false;
    std::string m_mapPath;
};
