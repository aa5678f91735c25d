#include "tests/window_helpers.h"

#include <QAction>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTimer>

namespace korvalla::testing {

namespace {

// Polls for modal widgets while `action` runs its own event loops.
void whileRunning(const std::function<void()>& action, const std::function<void(QWidget*)>& answer)
{
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (QWidget* modal = QApplication::activeModalWidget();
            modal && modal->isVisible() && QApplication::activeWindow() == modal)
            answer(modal);
    });
    poll.start();
    action();
}

void answerBox(QMessageBox* box, std::vector<SeenBox>& seen)
{
    seen.push_back({box->windowTitle(), box->text(), box->icon(),
                    static_cast<int>(box->buttons().size())});
    QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
}

}  // namespace

std::vector<SeenBox> boxesShownBy(const std::function<void()>& action)
{
    std::vector<SeenBox> seen;
    whileRunning(action, [&](QWidget* modal) {
        if (auto* box = qobject_cast<QMessageBox*>(modal))
            answerBox(box, seen);
    });
    return seen;
}

std::vector<SeenBox> answerFileDialog(const std::function<void()>& action, const QString& path)
{
    std::vector<SeenBox> seen;
    whileRunning(action, [&](QWidget* modal) {
        if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            answerBox(box, seen);
        } else if (auto* dialog = qobject_cast<QFileDialog*>(modal);
                   dialog && dialog->objectName() == "CommonDialog1") {
            if (path.isEmpty()) {
                QTest::keyClick(dialog, Qt::Key_Escape);
                return;
            }
            auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
            name->clear();
            QTest::keyClicks(name, path);
            QTest::keyClick(name, Qt::Key_Return);
        }
    });
    return seen;
}

namespace {

QStringList entriesOf(const QList<QAction*>& actions)
{
    QStringList entries;
    for (QAction* action : actions) {
        if (QMenu* menu = action->menu())
            entries << menu->objectName() + "=" + menu->title() << entriesOf(menu->actions());
        else
            entries << action->objectName() + "=" + action->text();
    }
    return entries;
}

}  // namespace

QStringList menuEntries(QMainWindow* window)
{
    return entriesOf(window->menuBar()->actions());
}

void clickMenuBarEntry(QMainWindow* window, const char* name)
{
    QMenuBar* bar = window->menuBar();
    const QRect entry = bar->actionGeometry(child<QAction>(window, name));
    QTest::mouseClick(bar, Qt::LeftButton, {}, entry.center());
}

void fireMenuBarEntryByKeyboard(QMainWindow* window, Qt::Key mnemonic, Qt::Key arrow)
{
    QTest::keyClick(window, mnemonic, Qt::AltModifier);
    QTRY_VERIFY(QApplication::activePopupWidget());
    QTest::keyClick(QApplication::activePopupWidget(), arrow);
    QTRY_VERIFY(!QApplication::activePopupWidget());
    QTest::keyClick(window->menuBar(), Qt::Key_Return);
}

QStringList tabChain(QWidget* first)
{
    QStringList names;
    QWidget* widget = first;
    do {
        if (widget->focusPolicy() & Qt::TabFocus)
            names << widget->objectName();
        widget = widget->nextInFocusChain();
    } while (widget != first);
    return names;
}

}  // namespace korvalla::testing
