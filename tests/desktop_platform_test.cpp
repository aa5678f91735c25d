// The program on the platform the test runs it on (Wayland, or X11 through XWayland under a
// Wayland compositor): each editor opens from the main window, a save from the keyboard writes
// its file, a window asked to fill the screen (as the title bar's maximise button does) keeps the
// program running and its client area as it was, and a minimised editor comes back when chosen
// again.
#include "tests/test_files.h"
#include "tests/window_helpers.h"
#include "ui/editor_window.h"
#include "ui/field_box.h"
#include "ui/main_window.h"
#include "ui/program.h"

#include <algorithm>

#include <QAction>
#include <QMainWindow>
#include <QPushButton>
#include <QWindow>
#include <QtTest>

using namespace korvalla::testing;
using korvalla::ui::EditorWindow;
using korvalla::ui::FieldBox;
using korvalla::ui::MainWindow;

namespace {

struct Entry {
    const char* action;
    const char* caption;
};

const Entry editors[] = {{"EditorNES3", "Korvalla 1"},  {"EditorNES2", "Korvalla 2"},
                         {"EditorNES1", "Korvalla 3"},  {"EditorNES0", "Korvalla 4T"},
                         {"EditorSNES2", "Super Korvalla"}, {"EditorSNES1", "Super Korvalla 2"}};

// Chooses an entry of "&Editors" and gives the editor window it shows, or none if it is not
// shown within the wait's bound.
EditorWindow* chooseEditor(MainWindow& main, const Entry& entry)
{
    child<QAction>(&main, entry.action)->trigger();
    EditorWindow* shown = nullptr;
    [[maybe_unused]] const bool appeared = QTest::qWaitFor([&] {
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* editor = qobject_cast<EditorWindow*>(widget);
                editor && editor->windowTitle() == entry.caption && editor->isVisible() &&
                editor->windowHandle()->isExposed())
                shown = editor;
        return shown != nullptr;
    });
    return shown;
}

// The window's "&Load" entry, whatever its object name in that window.
QAction* loadEntry(EditorWindow* editor)
{
    for (QAction* action : editor->findChildren<QAction*>())
        if (action->text() == QLatin1String("&Load"))
            return action;
    qFatal("%s has no Load entry", qPrintable(editor->windowTitle()));
}

// Waits until the compositor (or X server) has answered everything asked of it so far, twice over:
// a window shown after those requests is exposed only once they have been dealt with.
bool displayAnswered()
{
    for (int i = 0; i < 2; ++i) {
        QWidget probe;
        probe.resize(10, 10);
        probe.show();
        if (!QTest::qWaitForWindowExposed(&probe))
            return false;
    }
    return true;
}

// Notes the states that the platform reports for a window, as its compositor or window manager
// answers what was asked of it.
class ReportedStates : public QObject {
public:
    explicit ReportedStates(QWindow* window) : window_(window) { window->installEventFilter(this); }
    bool reported(Qt::WindowStates states) const { return reported_.contains(states); }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::WindowStateChange && event->spontaneous())
            reported_.append(window_->windowStates());
        return false;
    }

private:
    QWindow* window_;
    QList<Qt::WindowStates> reported_;
};

// Asks for `states` and waits until the display has dealt with the request. A Wayland window
// takes the state that the compositor configures only at its next commit, which Qt makes when it
// next draws; a window of fixed size, which the compositor centres full screen, need not draw at
// all. Weston drops a request that comes in between, and a window that still believes itself full
// screen then asks to be maximised and no longer full screen at once, which weston answers with a
// maximised state of no size. So on Wayland the window waits for the compositor's answer and
// draws once, as it does by itself long before a player can ask for another state.
bool askForStates(QWidget* window, Qt::WindowStates states)
{
    ReportedStates reports(window->windowHandle());
    window->windowHandle()->setWindowStates(states);
    if (QGuiApplication::platformName() != QLatin1String("wayland"))
        return displayAnswered();
    if (!QTest::qWaitFor([&] { return reports.reported(states); }))
        return false;
    window->repaint();
    return displayAnswered();
}

}  // namespace

class DesktopPlatformTest : public QObject {
    Q_OBJECT

private slots:
    void eachEditorOpensAndSavesFromTheKeyboard();
    void aWindowAskedToFillTheScreenKeepsTheProgramRunning();
    void aMinimisedEditorComesBackWhenChosen();

private:
    MainWindow main;
};

void DesktopPlatformTest::eachEditorOpensAndSavesFromTheKeyboard()
{
    main.show();
    QVERIFY(QTest::qWaitForWindowExposed(&main));
    TempDir dir;
    for (const Entry& entry : editors) {
        EditorWindow* editor = chooseEditor(main, entry);
        QVERIFY2(editor, entry.caption);
        const std::string path = dir.file(entry.action);
        writeFile(path, Bytes(0x2800, 0));
        // Keys go straight to the controls: a compositor need not give a window the keyboard,
        // and the window's shortcuts wait for it.
        QVERIFY(answerFileDialog([&] { loadEntry(editor)->trigger(); }, QString::fromStdString(path)).empty());
        const auto boxes = editor->findChildren<FieldBox*>();
        for (FieldBox* box : boxes) {
            box->selectAll();
            QTest::keyClick(box, Qt::Key_7);
        }
        auto* save = child<QPushButton>(editor, "Command1");
        const auto saved = boxesShownBy([&] { QTest::keyClick(save, Qt::Key_Space); });
        QCOMPARE(saved.size(), std::size_t(1));
        QCOMPARE(saved[0].text, QString("Saved!"));
        const Bytes inFile = readFile(path);
        QCOMPARE(std::count(inFile.begin(), inFile.end(), 7), qsizetype(boxes.size()));
    }
}

void DesktopPlatformTest::aWindowAskedToFillTheScreenKeepsTheProgramRunning()
{
    std::vector<QWidget*> windows{&main};
    for (const Entry& entry : editors)
        windows.push_back(chooseEditor(main, entry));
    for (QWidget* window : windows) {
        QVERIFY(window);
        const QSize client = static_cast<QMainWindow*>(window)->centralWidget()->size();
        // Full screen first, while the window still has its fixed size.
        for (const Qt::WindowState filling : {Qt::WindowFullScreen, Qt::WindowMaximized}) {
            // A compositor that takes offence ends the connection, and with it this program.
            QVERIFY2(askForStates(window, filling), qPrintable(window->windowTitle()));
            QCOMPARE(static_cast<QMainWindow*>(window)->centralWidget()->size(), client);
            QVERIFY2(askForStates(window, Qt::WindowNoState), qPrintable(window->windowTitle()));
            QCOMPARE(static_cast<QMainWindow*>(window)->centralWidget()->size(), client);
        }
    }
}

void DesktopPlatformTest::aMinimisedEditorComesBackWhenChosen()
{
    const Entry& snes2 = editors[5];
    EditorWindow* editor = chooseEditor(main, snes2);
    QVERIFY(editor);
    editor->windowHandle()->setWindowStates(Qt::WindowMinimized);  // its title bar's button
    QVERIFY(displayAnswered());
    QSignalSpy visibility(editor->windowHandle(), &QWindow::visibleChanged);
    QCOMPARE(chooseEditor(main, snes2), editor);  // shown and exposed
    QVERIFY(!editor->isMinimized());
    // Wayland neither restores a program's minimised window nor tells it that one is: the editor
    // is mapped anew, which puts it on the screen whatever the compositor did with it.
    if (QGuiApplication::platformName() == QLatin1String("wayland"))
        QVERIFY(std::any_of(visibility.begin(), visibility.end(),
                            [](const QList<QVariant>& shown) { return !shown[0].toBool(); }));
}

// As QTEST_MAIN, but leaving the process as the program does.
int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    QApplication::setAttribute(Qt::AA_Use96Dpi, true);
    int status = 0;
    {
        DesktopPlatformTest test;
        status = QTest::qExec(&test, argc, argv);
    }
    return korvalla::ui::leaveProcess(status);
}

#include "desktop_platform_test.moc"
