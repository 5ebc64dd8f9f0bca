#include "ui/CarveRun.h"

#include "filesystems/LostRangesOfImage.h"

#include <QThread>

class CarveRun::Host final : public CarveHost {
public:
    explicit Host(CarveRun& run) : m_run(run) {}

    bool Progress(std::int64_t sectorsRead, std::int64_t sectorsTotal,
                  std::int64_t filesFound) override {
        m_run.m_sectorsRead = sectorsRead;
        m_run.m_sectorsTotal = sectorsTotal;
        m_run.m_filesFound = filesFound;
        return !m_run.m_cancel;
    }

private:
    CarveRun& m_run;
};

CarveRun::CarveRun(QObject* parent) : QObject(parent) {}

CarveRun::~CarveRun() {
    if (!m_thread)
        return;
    m_cancel = true;
    m_thread->wait();
    delete m_thread;
}

void CarveRun::Start(const std::string& imagePath, const std::string& mapPath,
                     const std::string& target, const std::string& reportHeader) {
    if (m_thread)
        return;
    m_thread = QThread::create([this, imagePath, mapPath, target, reportHeader] {
        const LostRangesOfImage lost = ReadLostRanges(imagePath, mapPath);
        Host host(*this);
        m_outcome = CarveFiles(imagePath, lost.ranges, target, reportHeader, host);
    });
    connect(m_thread, &QThread::finished, this, &CarveRun::finished);
    m_thread->start();
}
