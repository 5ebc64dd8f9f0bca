#include "ui/WindowFiles.h"

#include "platform/AskingFileSystem.h"
#include "ui/frmPassword.h"

#include <QApplication>
#include <QThread>

namespace {

// Asks in the password dialog on the windows' thread: the agent's thread waits for the
// answer, while the windows' thread, waiting for the drive, keeps handling events.
class DialogAsker final : public PasswordAsker {
public:
    std::optional<PasswordAnswer> Ask(const PasswordRequest& request) override {
        const auto askHere = [&request]() -> std::optional<PasswordAnswer> {
            QWidget* owner = QApplication::activeModalWidget();
            frmPassword dialog(owner ? owner : QApplication::activeWindow(), request);
            if (dialog.exec() != QDialog::Accepted)
                return std::nullopt;
            return dialog.Answer();
        };
        if (QThread::currentThread() == qApp->thread())
            return askHere();
        std::optional<PasswordAnswer> answer;
        QMetaObject::invokeMethod(qApp, askHere, Qt::BlockingQueuedConnection, &answer);
        return answer;
    }
};

struct WindowFiles {
    DialogAsker asker;
    AskingFileSystem files{LocalFileSystem(), asker};
};

} // namespace

FileSystem& WindowFileSystem() {
    static WindowFiles windowFiles;
    return windowFiles.files;
}
