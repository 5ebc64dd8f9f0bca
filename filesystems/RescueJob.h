#pragma once

#include "engine/CopyJob.h"
#include "filesystems/SleuthKitGuide.h"

// The copy job as both front ends start it: with the file-system guide that files first
// finds the files through, so that no front end can start files first without it.
class RescueJob {
public:
    RescueJob(JobHost& host, FileSystem& files, ReadWaiting& waiting)
        : m_job(host, files, waiting) {
        m_job.UseFileSystemGuide(m_guide);
    }
    RescueJob(const RescueJob&) = delete;
    RescueJob& operator=(const RescueJob&) = delete;

    CopyJob& Job() { return m_job; }
    const CopyJob& Job() const { return m_job; }

private:
    SleuthKitGuide m_guide; // before the job, which finds the files through it
    CopyJob m_job;
};
