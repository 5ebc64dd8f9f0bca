#include "ui/DamageScan.h"

#include <QThread>

DamageScan::DamageScan(QObject* parent) : QObject(parent) {}

DamageScan::~DamageScan() {
    if (!m_thread)
        return;
    m_cancel = true;
    m_thread->wait();
    delete m_thread;
}

void DamageScan::Start(const std::string& imagePath, const std::string& mapPath) {
    if (m_thread)
        return;
    m_running = true;
    m_thread = QThread::create([this, imagePath, mapPath] {
        const ProgressCallback goOn = [this](const ScanProgress& progress) {
            m_filesVisited = progress.filesVisited;
            return !m_cancel;
        };
        m_result = CheckImageForDamage(imagePath, mapPath, {}, goOn);
    });
    // Sent from the thread as it ends, handled here on the window's thread: the result is
    // complete by then.
    connect(m_thread, &QThread::finished, this, [this] {
        m_running = false;
        emit finished();
    });
    m_thread->start();
}
