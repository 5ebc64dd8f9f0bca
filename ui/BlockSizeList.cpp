#include "ui/BlockSizeList.h"

#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>

namespace {
// The reference size when the list is empty: every Add item is offered.
constexpr std::int32_t EmptyListReference = 1048576;
constexpr int ValueRole = Qt::UserRole;
} // namespace

const std::vector<BlockSizeList::Size>& BlockSizeList::Sizes() {
    static const std::vector<Size> sizes = {
        {"mnuPopupBlock128K", "128 KB", "128 KB", 131072},
        {"mnuPopupBlock64K", "64 KB", "64 KB", 65536},
        {"mnuPopupBlock32K", "32 KB", "32 KB", 32768},
        {"mnuPopupBlock16K", "16 KB", "16 KB", 16384},
        {"mnuPopupBlock8K", "8 KB", "8 KB", 8192},
        {"mnuPopupBlock4K", "4 KB", "4 KB", 4096},
        {"mnuPopupBlock2K", "2 KB", "2 KB", 2048},
        {"mnuPopupBlock1K", "1 KB", "1 KB", 1024},
        {"mnuPopupBlock512", "512 bytes", "512", 512},
    };
    return sizes;
}

BlockSizeList::BlockSizeList(QListWidget* list, QWidget* window)
    : QObject(window), m_list(list), m_popup(new QMenu(window)) {
    m_popup->setObjectName(QStringLiteral("mnuPopupBlock"));
    for (const Size& size : Sizes()) {
        QAction* add = m_popup->addAction(QString());
        add->setObjectName(QString::fromLatin1(size.actionName));
        connect(add, &QAction::triggered, this, [this, &size] {
            Append(size.itemText, size.value);
            emit changed();
        });
        m_addActions.push_back(add);
    }
    m_popup->addSeparator()->setObjectName(QStringLiteral("mnuPopupBlock1"));
    m_clear = m_popup->addAction(QString());
    m_clear->setObjectName(QStringLiteral("mnuPopupBlockClear"));
    connect(m_clear, &QAction::triggered, this, [this] {
        m_list->clear();
        emit changed();
    });

    Append("32 KB", 32768);
    Append("8 KB", 8192);
    Append("2 KB", 2048);
    Append("512", 512);

    // The popup is this list's only editor; no other context menu competes with it.
    m_list->setContextMenuPolicy(Qt::NoContextMenu);
    m_list->installEventFilter(this);
    m_list->viewport()->installEventFilter(this);
}

std::vector<std::int32_t> BlockSizeList::Values() const {
    std::vector<std::int32_t> values;
    for (int row = 0; row < m_list->count(); ++row)
        values.push_back(m_list->item(row)->data(ValueRole).toInt());
    return values;
}

bool BlockSizeList::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonPress) {
        auto* press = static_cast<QMouseEvent*>(event);
        if (press->button() == Qt::RightButton) {
            UpdatePopupItems();
            m_popup->popup(press->globalPosition().toPoint());
            return true; // the press opens the popup and leaves the selection alone
        }
    }
    return QObject::eventFilter(watched, event);
}

void BlockSizeList::Append(const char* text, std::int32_t value) {
    auto* item = new QListWidgetItem(QString::fromLatin1(text), m_list);
    item->setData(ValueRole, value);
}

void BlockSizeList::UpdatePopupItems() {
    const std::vector<std::int32_t> values = Values();
    const std::int32_t reference = values.empty() ? EmptyListReference : values.back();
    for (std::size_t i = 0; i < m_addActions.size(); ++i)
        m_addActions[i]->setEnabled(reference >= Sizes()[i].value);
    m_clear->setEnabled(true);
}
