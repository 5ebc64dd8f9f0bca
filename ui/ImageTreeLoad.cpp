#include "ui/ImageTreeLoad.h"

#include "filesystems/DamageStringIds.h"
#include "filesystems/LostRangesOfImage.h"

#include <QThread>

ImageTreeLoad::ImageTreeLoad(QObject* parent) : QObject(parent) {}

ImageTreeLoad::~ImageTreeLoad() {
    if (!m_thread)
        return;
    m_cancel = true;
    m_thread->wait();
    delete m_thread;
}

void ImageTreeLoad::Start(const std::string& imagePath, const std::string& mapPath) {
    if (m_thread)
        return;
    m_running = true;
    m_thread = QThread::create([this, imagePath, mapPath] { Load(imagePath, mapPath); });
    connect(m_thread, &QThread::finished, this, [this] {
        m_running = false;
        emit finished();
    });
    m_thread->start();
}

std::vector<LoadedEntry> ImageTreeLoad::Take() {
    const std::lock_guard lock(m_mutex);
    return std::exchange(m_found, {});
}

void ImageTreeLoad::Load(const std::string& imagePath, const std::string& mapPath) {
    const LostRangesOfImage lost = ReadLostRanges(imagePath, mapPath);
    m_mapPath = lost.mapPath;
    if (lost.state == LostRangesState::ImageUnreadable ||
        lost.state == LostRangesState::MapNotFitting) {
        const bool unreadable = lost.state == LostRangesState::ImageUnreadable;
        m_problem = unreadable ? DamageStringId::ImageUnreadable : DamageStringId::MapNotFitting;
        m_problemParam = unreadable ? imagePath : lost.mapPath;
        return;
    }
    m_noMap = lost.state == LostRangesState::NoMap;
    const std::unique_ptr<ImageFiles> files = ImageFiles::Open(imagePath, lost.ranges);
    if (!files) {
        m_problem = DamageStringId::ImageUnreadable;
        m_problemParam = imagePath;
        return;
    }
    std::vector<std::size_t> readable;
    for (std::size_t volume = 0; volume < files->Volumes().size(); ++volume)
        if (files->Volumes()[volume].state == VolumeState::Read)
            readable.push_back(volume);
    if (readable.empty()) {
        m_problem = DamageStringId::NoFileSystem;
        return;
    }
    for (const std::size_t volume : readable) {
        int parent = -1;
        // Several partitions: each under a node of its own.
        if (readable.size() > 1) {
            LoadedEntry node{0, -1, volume, "/", {}, true};
            node.entry.type = ImageEntryType::Folder;
            node.entry.name = std::to_string(volume + 1);
            node.entry.size = files->Volumes()[volume].length;
            Add(node);
            parent = m_nextId - 1;
        }
        LoadFolder(*files, volume, files->RootOf(volume), "", parent, 0);
    }
}

void ImageTreeLoad::LoadFolder(ImageFiles& files, std::size_t volume, std::uint64_t address,
                               const std::string& path, int parent, int depth) {
    if (m_cancel || m_visits.Enter(volume, address, depth) != FolderVisits::Visit::Now)
        return;
    auto entries = files.List(volume, address);
    if (!entries)
        return;
    // The folders of this one after all of its own entries: a window shows a folder whole.
    std::vector<std::pair<int, ImageEntry>> folders;
    for (ImageEntry& entry : *entries) {
        const std::string inside = path + "/" + entry.name;
        const bool browsable = Browsable(entry);
        Add({0, parent, volume, inside, entry, false});
        if (browsable)
            folders.emplace_back(m_nextId - 1, std::move(entry));
    }
    for (const auto& [id, folder] : folders)
        LoadFolder(files, volume, folder.address, path + "/" + folder.name, id, depth + 1);
}

void ImageTreeLoad::Add(LoadedEntry entry) {
    entry.id = m_nextId++;
    const std::lock_guard lock(m_mutex);
    m_found.push_back(std::move(entry));
}
