#pragma once

#include "filesystems/RescueSummary.h"

#include <QWidget>
#include <string>

class DamageScan;
class QLabel;
class QPushButton;

// The end of a rescue in the progress window, for someone who has never rescued anything:
// the outcome in plain sentences, and the ways to the files, Show the files (the files
// window on the copy) and Open folder (the folder that holds it, in the desktop's file
// manager). Where bytes were lost and a map says where, the files they hit are looked for on
// a thread of the summary's own, and named once known.
class EndSummary final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(EndSummary)

public:
    // The height it takes below the details at least; more where its sentences need it.
    static constexpr int LeastHeight = 96;

    explicit EndSummary(QWidget* parent);
    ~EndSummary() override;

    // Once, after the job ran to its end. mapPath: where the job kept its map; empty for none.
    void Begin(const RescueOutcome& outcome, const std::string& mapPath);
    // The sentences shown, joined.
    QString Text() const;
    // The height that shows every sentence at width.
    int HeightFor(int width) const;

signals:
    // The summary is complete, the damaged files named where there are any; its height may
    // have changed.
    void ready();
    void showFilesClicked();

private:
    void ShowSentences(const DamagedFilesOfImage* damage);
    void OpenFolder() const;

    RescueOutcome m_outcome;
    DamageScan* m_scan = nullptr;
    QLabel* lblSummary = nullptr;
    QPushButton* cmdShowFiles = nullptr;
    QPushButton* cmdOpenFolder = nullptr;
};
