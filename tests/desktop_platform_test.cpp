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
            window->windowHandle()->setWindowStates(filling);
            // A compositor that takes offence ends the connection, and with it this program.
            QVERIFY(displayAnswered());
            QCOMPARE(static_cast<QMainWindow*>(window)->centralWidget()->size(), client);
            window->windowHandle()->setWindowStates(Qt::WindowNoState);
            QVERIFY(displayAnswered());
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

QTEST_MAIN(DesktopPlatformTest)
#include "desktop_platform_test.moc"
