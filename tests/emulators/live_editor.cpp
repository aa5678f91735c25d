// Edits a running game through a game's editor window, by keyboard as a player would, for the
// live emulator tests:
//   live_editor ADDRESS GAME [CONTROL=VALUE | CONTROL | --undo]...
// Connects through File > Connect to a running game, typing ADDRESS, then makes each edit in the
// window (a value typed into a field box, Space on a cheat button, a list's entry chosen with the
// arrow keys) and presses Ctrl+S; --undo then picks File > Undo Save. Prints the window's title and
// each box it answered ("title | text | informative text"); exits 1 unless the last box says that
// the save (or its undo) was done.
#include "layouts/editors.h"
#include "ui/editor_window.h"

#include <QApplication>
#include <QComboBox>
#include <QInputDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <cstdio>

using namespace korvalla;

namespace {

QStringList answered;

// Answers the dialog or box that the action opens: the address into the Connect dialog, OK on a box.
void answerModals(const QString& address)
{
    auto* timer = new QTimer(qApp);
    QObject::connect(timer, &QTimer::timeout, [address] {
        QWidget* modal = QApplication::activeModalWidget();
        if (auto* dialog = qobject_cast<QInputDialog*>(modal)) {
            auto* line = dialog->findChild<QLineEdit*>();
            line->selectAll();
            QTest::keyClicks(line, address);
            QTest::keyClick(line, Qt::Key_Return);
        } else if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            answered << box->windowTitle() + " | " + box->text() + " | " + box->informativeText();
            QTest::keyClick(box, Qt::Key_Return);
        }
    });
    timer->start(20);
}

// Alt+F, then the entry's mnemonic in the menu that opens.
void pickFileEntry(QMainWindow* window, Qt::Key mnemonic)
{
    QTest::keyClick(window, Qt::Key_F, Qt::AltModifier);
    if (!QTest::qWaitFor([] { return QApplication::activePopupWidget() != nullptr; }, 5000))
        qFatal("the File menu did not open");
    QTest::keyClick(QApplication::activePopupWidget(), mnemonic);
}

bool lastBoxSays(const QString& text)
{
    return !answered.isEmpty() && answered.last().section(" | ", 1, 1) == text;
}

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);  // takes Qt's own arguments (-platform) out first
    if (argc < 3) {
        std::fprintf(stderr, "usage: live_editor ADDRESS GAME [CONTROL=VALUE | CONTROL | --undo]...\n");
        return 2;
    }
    const ui::Editor editor = ui::findEditor(argv[2]);
    auto* window = new ui::EditorWindow(editor.definition, editor.layout);
    window->show();
    window->activateWindow();
    if (!QTest::qWaitForWindowActive(window, 5000))
        qFatal("the editor's window did not become active");
    answerModals(QString::fromLocal8Bit(argv[1]));

    pickFileEntry(window, Qt::Key_C);
    if (!QTest::qWaitForWindowActive(window, 5000))
        qFatal("the editor's window did not become active again");
    std::printf("%s\n", qPrintable(window->windowTitle()));
    bool undo = false;
    for (int i = 3; i < argc; ++i) {
        const QString edit = QString::fromLocal8Bit(argv[i]);
        if (edit == "--undo") {
            undo = true;
            continue;
        }
        const QString name = edit.section('=', 0, 0);
        QWidget* control = window->findChild<QWidget*>(name);
        if (!control)
            qFatal("no control %s", qPrintable(name));
        control->setFocus();
        if (auto* box = qobject_cast<QLineEdit*>(control)) {
            box->selectAll();
            QTest::keyClicks(box, edit.section('=', 1));
        } else if (auto* list = qobject_cast<QComboBox*>(control)) {
            for (int k = 0; k < list->count() && list->currentText() != edit.section('=', 1); ++k)
                QTest::keyClick(list, Qt::Key_Down);
        } else if (qobject_cast<QPushButton*>(control)) {
            QTest::keyClick(control, Qt::Key_Space);
        }
    }
    QTest::keyClick(window, Qt::Key_S, Qt::ControlModifier);
    bool done = lastBoxSays("Saved!");
    if (done && undo) {
        QTest::qWaitForWindowActive(window, 5000);
        pickFileEntry(window, Qt::Key_U);
        done = lastBoxSays("The last save was undone.");
    }
    for (const QString& box : answered)
        std::printf("%s\n", qPrintable(QString(box).replace('\n', ' ')));
    delete window;
    return done ? 0 : 1;
}
