// Edits a running game through a game's editor window, by keyboard as a player would, for the
// live emulator tests:
//   live_editor ADDRESS GAME [CONTROL=VALUE | CONTROL | --undo]...
// Connects through File > Connect to a running game, typing ADDRESS, then makes each edit in the
// window (a value typed into a field box, Space on a cheat button, a list's entry chosen with the
// arrow keys) and presses Ctrl+S; --undo then picks File > Undo Save. Prints the window's title and
// each box it answered ("title | text | informative text"); exits 1 unless the last box says that
// the save (or its undo) was done.
#include "layouts/editors.h"
#include "tests/window_helpers.h"
#include "ui/editor_window.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>

#include <cstdio>

using namespace korvalla;
using testing::SeenBox;

namespace {

// Alt+F, then the entry's mnemonic in the menu that opens; keys go to the active window, which a
// closed dialog gives back from the event loop.
void pickFileEntry(QMainWindow* window, Qt::Key mnemonic)
{
    if (!QTest::qWaitForWindowActive(window, 5000))
        qFatal("the editor's window did not become active");
    QTest::keyClick(window, Qt::Key_F, Qt::AltModifier);
    if (!QTest::qWaitFor([] { return QApplication::activePopupWidget() != nullptr; }, 5000))
        qFatal("the File menu did not open");
    QTest::keyClick(QApplication::activePopupWidget(), mnemonic);
}

bool lastBoxSays(const std::vector<SeenBox>& boxes, const QString& text)
{
    return !boxes.empty() && boxes.back().text == text;
}

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);  // takes Qt's own arguments (-platform) out first
    if (argc < 3) {
        std::fprintf(stderr, "usage: live_editor ADDRESS GAME [CONTROL=VALUE | CONTROL | --undo]...\n");
        return 2;
    }
    const layouts::Editor editor = layouts::findEditor(argv[2]);
    auto* window = new ui::EditorWindow(editor.definition, editor.layout);
    window->show();
    window->activateWindow();

    std::vector<SeenBox> boxes = testing::answerAddressDialog([&] { pickFileEntry(window, Qt::Key_C); },
                                                              QString::fromLocal8Bit(argv[1]));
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
    if (boxes.empty()) {
        if (!QTest::qWaitForWindowActive(window, 5000))
            qFatal("the editor's window did not become active again");
        boxes = testing::boxesShownBy([&] { QTest::keyClick(window, Qt::Key_S, Qt::ControlModifier); });
    }
    bool done = lastBoxSays(boxes, "Saved!");
    if (done && undo) {
        const std::vector<SeenBox> undone = testing::boxesShownBy([&] { pickFileEntry(window, Qt::Key_U); });
        boxes.insert(boxes.end(), undone.begin(), undone.end());
        done = lastBoxSays(boxes, "The last save was undone.");
    }
    for (const SeenBox& box : boxes)
        std::printf("%s\n", qPrintable(QString(box.title + " | " + box.text + " | " + box.informativeText).replace('\n', ' ')));
    delete window;
    return done ? 0 : 1;
}
