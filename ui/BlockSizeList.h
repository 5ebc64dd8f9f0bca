#pragma once

#include <QObject>
#include <cstdint>
#include <vector>

class QAction;
class QEvent;
class QListWidget;
class QMenu;
class QWidget;

// The plan of a job: the block sizes of its passes in list order, never growing from one
// item to the next. The user edits it only through a popup that a right-button press
// anywhere over the list opens: it appends a size no larger than the last one, or clears.
class BlockSizeList : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(BlockSizeList)

public:
    // An Add item of the popup: the size text of its caption, the item text it appends and
    // its value in bytes.
    struct Size {
        const char* actionName;
        const char* captionText;
        const char* itemText;
        std::int32_t value;
    };
    static const std::vector<Size>& Sizes();

    // Puts the initial items in list and builds the popup menu as a child of window.
    BlockSizeList(QListWidget* list, QWidget* window);

    std::vector<std::int32_t> Values() const;
    QMenu* Popup() const { return m_popup; }
    // The Add items in popup order, then Clear.
    const std::vector<QAction*>& AddActions() const { return m_addActions; }
    QAction* ClearAction() const { return m_clear; }

signals:
    void changed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Append(const char* text, std::int32_t value);
    void UpdatePopupItems();

    QListWidget* m_list;
    QMenu* m_popup;
    std::vector<QAction*> m_addActions;
    QAction* m_clear;
};
