#include "tests/window_helpers.h"

#include <QAccessible>

#include <QAction>
#include <QFileDialog>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTextEdit>
#include <QTextDocument>
#include <QTimer>

#include <cstdlib>
#include <optional>

namespace korvalla::testing {

namespace {

// Polls for modal widgets while `action` runs its own event loops and answers each once. The answer
// runs from the event loop, not inside the poll's handler, so that a modal widget it opens in turn
// is answered too; one that is still open 5 s after its answer is closed, failing the test
// instead of hanging it.
void whileRunning(const std::function<void()>& action, const std::function<void(QWidget*)>& answer)
{
    QObject thisRun;  // ends the timers below when the action has returned
    QTimer poll(&thisRun);
    poll.setInterval(10);
    QList<QPointer<QWidget>> answered;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible() || QApplication::activeWindow() != modal ||
            answered.contains(modal))
            return;
        answered << modal;
        const QPointer<QWidget> shown = modal;
        QTimer::singleShot(0, &thisRun, [shown, &answer] {
            if (shown)
                answer(shown);
        });
        QTimer::singleShot(5000, &thisRun, [shown] {
            if (shown && shown->isVisible()) {
                qWarning("%s stayed open after its answer", shown->metaObject()->className());
                shown->close();
            }
        });
    });
    poll.start();
    action();
}

// What the box shows, read from the widgets on it: a text is whole when all of it is on the box, or
// can be scrolled to where it is taller than the box may be, none of it cut off at the side.
void answerBox(QMessageBox* box, std::vector<SeenBox>& seen)
{
    bool markup = false, whole = true;
    QString informative = box->informativeText();
    for (const QLabel* label : box->findChildren<QLabel*>()) {
        if (label->text().isEmpty() || !label->isVisible())
            continue;
        markup |= label->textFormat() == Qt::RichText ||
                  (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(label->text()));
        if (label->wordWrap())
            whole &= label->height() >= label->heightForWidth(label->width());
    }
    for (const QTextEdit* text : box->findChildren<QTextEdit*>()) {
        if (!text->isVisible())
            continue;
        if (text->toPlainText() != box->text())
            informative = text->toPlainText();
        const QSizeF size = text->document()->size();
        whole &= size.width() <= text->viewport()->width() + 1;
        // Only a text taller than two thirds of the screen scrolls; a shorter one shows whole.
        const bool scrolls = size.height() > box->screen()->availableGeometry().height() * 2 / 3;
        whole &= size.height() <= text->viewport()->height() + 1 || (scrolls && text->verticalScrollBar()->isVisible());
    }
    const bool onScreen = box->screen()->availableGeometry().contains(box->frameGeometry());
    QStringList heard;
    for (QWidget* widget : box->findChildren<QWidget*>()) {
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget);
        if (widget->isVisible() && accessible->role() == QAccessible::StaticText &&
            !accessible->text(QAccessible::Name).isEmpty())
            heard << accessible->text(QAccessible::Name);
    }

    seen.push_back({box->windowTitle(), box->text(), informative, box->icon(),
                    static_cast<int>(box->buttons().size()), markup, whole && onScreen, heard});
    QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
}

}  // namespace

std::vector<SeenBox> boxesShownBy(const std::function<void()>& action, std::size_t expected)
{
    std::vector<SeenBox> seen;
    whileRunning([&] {
        action();
        // The caller checks what was seen: a wait that runs out leaves it short.
        static_cast<void>(QTest::qWaitFor([&] { return seen.size() >= expected; }, 5000));
    }, [&](QWidget* modal) {
        if (auto* box = qobject_cast<QMessageBox*>(modal))
            answerBox(box, seen);
    });
    return seen;
}

std::vector<SeenBox> answerAddressDialog(const std::function<void()>& action, const std::optional<QString>& address)
{
    std::vector<SeenBox> seen;
    whileRunning(action, [&](QWidget* modal) {
        if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            answerBox(box, seen);
        } else if (auto* dialog = qobject_cast<QInputDialog*>(modal)) {
            auto* line = dialog->findChild<QLineEdit*>();
            if (!address) {
                QTest::keyClick(line, Qt::Key_Escape);
                return;
            }
            line->selectAll();
            QTest::keyClicks(line, *address);
            QTest::keyClick(line, Qt::Key_Return);
        }
    });
    return seen;
}

namespace {

// Answers the file dialog with `path` typed into its name box, with the name it offers where there
// is no path, or cancels it where the path is empty.
std::vector<SeenBox> answerFileDialogWith(const std::function<void()>& action,
                                          const std::optional<QString>& path)
{
    std::vector<SeenBox> seen;
    whileRunning(action, [&](QWidget* modal) {
        if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            answerBox(box, seen);
        } else if (auto* dialog = qobject_cast<QFileDialog*>(modal);
                   dialog && dialog->objectName() == "CommonDialog1") {
            if (path && path->isEmpty()) {
                QTest::keyClick(dialog, Qt::Key_Escape);
                return;
            }
            auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
            // Pasted, not typed: each prefix of a path typed would select what it names in the
            // list, and on Windows the folder stays selected beside the file.
            if (path)
                name->setText(*path);
            QTest::keyClick(name, Qt::Key_Return);
        }
    });
    return seen;
}

}  // namespace

std::vector<SeenBox> answerFileDialog(const std::function<void()>& action, const QString& path)
{
    return answerFileDialogWith(action, path);
}

std::vector<SeenBox> acceptOfferedFile(const std::function<void()>& action)
{
    return answerFileDialogWith(action, std::nullopt);
}

QStringList unlistedByFileDialog(const std::function<void()>& action, const QStringList& names,
                                 const std::function<void()>& whileShown)
{
    QStringList unlisted = names;
    whileRunning(action, [&](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        if (!dialog)
            return;
        if (whileShown)
            whileShown();
        auto* list = dialog->findChild<QListView*>("listView");
        // The caller checks what stayed unlisted: a wait that runs out leaves it so.
        static_cast<void>(QTest::qWaitFor([&] {
            for (int row = 0; list && row < list->model()->rowCount(list->rootIndex()); ++row)
                unlisted.removeAll(list->model()->index(row, 0, list->rootIndex()).data().toString());
            return unlisted.isEmpty();
        }, 5000));
        QTest::keyClick(dialog, Qt::Key_Escape);
    });
    return unlisted;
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

bool isCentredOnScreen(QWidget* window)
{
    const QPoint off = window->frameGeometry().center() - window->screen()->availableGeometry().center();
    return std::abs(off.x()) <= 4 && std::abs(off.y()) <= 4;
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
