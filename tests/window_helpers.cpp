#include "tests/window_helpers.h"

#include <QFileDialog>
#include <QLineEdit>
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
