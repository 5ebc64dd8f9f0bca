#include "ui/CopyOutRun.h"

#include "filesystems/ImageFiles.h"
#include "filesystems/LostRangesOfImage.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>

class CopyOutRun::Host final : public CopyOutHost {
public:
    explicit Host(CopyOutRun& run) : m_run(run) {}

    Existing AskExisting(const std::string& path, bool& sameForAll) override {
        Existing answer = Existing::Skip;
        // A copy being stopped asks no one: the answer is to leave the file alone.
        QMetaObject::invokeMethod(
            &m_run,
            [&] {
                if (!m_run.m_cancel)
                    answer = m_run.m_askExisting(path, sameForAll);
            },
            Qt::BlockingQueuedConnection);
        return answer;
    }

    bool Progress(std::int64_t bytesDone, std::int64_t bytesTotal, std::int64_t filesDone,
                  std::int64_t filesTotal) override {
        m_run.m_bytesDone = bytesDone;
        m_run.m_bytesTotal = bytesTotal;
        m_run.m_filesDone = filesDone;
        m_run.m_filesTotal = filesTotal;
        return !m_run.m_cancel;
    }

private:
    CopyOutRun& m_run;
};

CopyOutRun::CopyOutRun(AskExisting askExisting, QObject* parent)
    : QObject(parent), m_askExisting(std::move(askExisting)) {}

CopyOutRun::~CopyOutRun() {
    if (!m_thread)
        return;
    m_cancel = true;
    // A question the thread has just sent would wait for this thread for ever: it is
    // answered (with no one asked) while the thread ends.
    while (!m_thread->wait(QDeadlineTimer(20)))
        QCoreApplication::sendPostedEvents(this);
    delete m_thread;
}

void CopyOutRun::Start(const std::string& imagePath, const std::string& mapPath,
                       std::vector<CopySelection> selections, const std::string& target,
                       CopyOutOptions options) {
    if (m_thread)
        return;
    m_running = true;
    m_thread = QThread::create([this, imagePath, mapPath, selections = std::move(selections),
                                target, options = std::move(options)] {
        const LostRangesOfImage lost = ReadLostRanges(imagePath, mapPath);
        const std::unique_ptr<ImageFiles> files = ImageFiles::Open(imagePath, lost.ranges);
        m_imageOpened = files != nullptr;
        if (!files)
            return;
        Host host(*this);
        m_outcome = CopyFilesOut(*files, selections, target, options, host);
    });
    connect(m_thread, &QThread::finished, this, [this] {
        m_running = false;
        emit finished();
    });
    m_thread->start();
}
