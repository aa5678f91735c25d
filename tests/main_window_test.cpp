#include "tests/test_files.h"
#include "tests/window_helpers.h"
#include "ui/editor_window.h"
#include "layouts/editors.h"
#include "ui/field_box.h"
#include "layouts/main_layout.h"
#include "ui/main_window.h"

#include <QAction>
#include <QLabel>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

using namespace korvalla::testing;
using korvalla::ui::EditorWindow;
using korvalla::ui::FieldBox;
using korvalla::ui::MainWindow;

namespace {

// Only visible windows count. A closed editor may stay among the top-level widgets until the event
// loop deletes it.
QList<EditorWindow*> openEditors()
{
    QList<EditorWindow*> open;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* editor = qobject_cast<EditorWindow*>(widget); editor && editor->isVisible())
            open << editor;
    return open;
}

// Chooses an entry of "&Editors" and gives the editor window it brought forward, once that window
// is active and bears `caption`.
EditorWindow* chooseEditor(MainWindow* main, const char* entry, const QString& caption)
{
    child<QAction>(main, entry)->trigger();
    EditorWindow* chosen = nullptr;
    // Activation arrives through the event loop, so the condition is polled until it holds or the
    // wait runs out. Comparing the caption keeps an editor that was active before from being taken
    // for the chosen one.
    const bool brought = QTest::qWaitFor([&] {
        chosen = qobject_cast<EditorWindow*>(QApplication::activeWindow());
        return chosen && chosen->windowTitle() == caption;
    });
    // Null on a timeout. Callers check it with QVERIFY before they use the window.
    return brought ? chosen : nullptr;
}

// Runs the program's event loop from `start` until the program ends, as it does after start-up.
// Gives false when the program was still running after a few seconds.
bool programEnds(const std::function<void()>& start)
{
    // Queued, so `start` runs only once exec() below is processing events. Quitting before the
    // loop runs would have no effect.
    QTimer::singleShot(0, start);
    // A guard against hanging: the exit code 1 makes the comparison below false, while a normal
    // end gives 0.
    QTimer::singleShot(5000, qApp, [] { QCoreApplication::exit(1); });
    return QApplication::exec() == 0;
}

}  // namespace

class MainWindowTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls init() before and cleanup() after each test, and for each row of a test with
    // data.
    void init();
    void cleanup();
    void looksLikeItsTable();
    void showsItsPictures();
    void editorsMenuOpensEachEditor_data();
    void editorsMenuOpensEachEditor();
    void choosingAnOpenEditorKeepsItsState();
    void closingAnEditorDiscardsItsState();
    void notesBox();
    void editorsOutliveTheMainWindow();
    void fileExitEndsTheProgram();

private:
    // Made by init() and released by cleanup(), so a test may close the window but must not delete
    // it.
    std::unique_ptr<MainWindow> main_;
};

void MainWindowTest::init()
{
    main_ = std::make_unique<MainWindow>();
    main_->show();
    QVERIFY(QTest::qWaitForWindowActive(main_.get()));
}

void MainWindowTest::cleanup()
{
    for (EditorWindow* editor : openEditors())
        editor->close();
    // Lets the event loop run until the last editor has gone, so the next test can count windows
    // from zero.
    QTRY_VERIFY(openEditors().isEmpty());
    main_.reset();
}

void MainWindowTest::looksLikeItsTable()
{
    QCOMPARE(main_->objectName(), QString("mainmenu"));
    QCOMPARE(main_->windowTitle(), QString("Drevvik's Korvalla Editor"));
    QCOMPARE(main_->centralWidget()->size(), QSize(5520 / 15, 3225 / 15));
    QCOMPARE(main_->centralWidget()->palette().color(QPalette::Window), QColor("#FFFFFF"));
    QCOMPARE(main_->minimumSize(), main_->maximumSize());
    QVERIFY(isCentredOnScreen(main_.get()));
    QVERIFY(main_->windowFlags() & Qt::WindowMinimizeButtonHint);
    QVERIFY(!(main_->windowFlags() & Qt::WindowMaximizeButtonHint));
    QVERIFY(main_->windowIcon().availableSizes().contains(QSize(32, 32)));
    QVERIFY(openEditors().isEmpty());

    auto* label = child<QLabel>(main_.get(), "Label1");
    QCOMPARE(label->text(), QString("           Drevvik's            Korvalla Editor"));
    QCOMPARE(label->geometry(), QRect(1560 / 15, 2520 / 15, 2775 / 15, 855 / 15));
    QVERIFY(label->wordWrap());
    QVERIFY(label->alignment() & Qt::AlignHCenter);
    QCOMPARE(label->font().pointSizeF(), 12.0);
    QVERIFY(label->font().bold() && label->font().italic());
    QCOMPARE(label->palette().color(QPalette::WindowText), QColor("#0000FF"));
    QCOMPARE(label->palette().color(QPalette::Window), QColor("#FFFFFF"));

    // The design's menu, in its order; a game added since has its entry among these.
    const QStringList designed{"file=&File", "fileexit=E&xit", "EditorS=&Editors",
                               "EditorSNES=Nes", "EditorNES3=Korvalla 1",
                               "EditorNES2=Korvalla 2", "EditorNES1=Korvalla 3",
                               "EditorNES0=Korvalla 4", "EditorsSNES=Snes",
                               "EditorSNES2=Super Korvalla ", "EditorSNES1=Super Korvalla 2",
                               "note=Notes"};
    QStringList shown = menuEntries(main_.get());
    shown.removeIf([&](const QString& entry) { return !designed.contains(entry); });
    QCOMPARE(shown, designed);
}

void MainWindowTest::showsItsPictures()
{
    struct Picture {
        const char* name;
        int left, top, width, height;  // twips
        QSize image;
    };
    // The sizes the images must have in pixels, shared by the boxes that show the same size.
    const QSize a(113, 135), b(72, 72), c(120, 128), d(96, 9);
    const std::vector<Picture> pictures{
        {"Picture1", 1920, 360, 1695, 2025, a},  {"Picture2", -120, -120, 735, 735, b},
        {"Picture21", 5280, 3000, 735, 735, b},  {"Picture13", 3600, 600, 1575, 1455, c},
        {"Picture20", 0, 840, 1575, 1455, c},    {"Picture4", 2760, 2160, 255, 135, d},
        {"Picture6", 3120, 120, 255, 135, d},    {"Picture8", 360, 2640, 255, 135, d},
        {"Picture14", 4680, 2760, 255, 135, d},  {"Picture15", 1320, 3000, 255, 135, d},
        {"Picture16", 480, 1320, 255, 135, d},   {"Picture17", 1080, 240, 255, 135, d},
        {"Picture9", 5040, 240, 135, 135, d},    {"Picture12", 4440, 840, 135, 135, d},
    };
    for (const Picture& picture : pictures) {
        auto* box = child<QLabel>(main_.get(), picture.name);
        // Every value in the table is a multiple of 15, so the division loses nothing, not even
        // for the negative ones: -120 / 15 = -8.
        QCOMPARE(box->geometry(), QRect(picture.left / 15, picture.top / 15, picture.width / 15,
                                        picture.height / 15));
        QCOMPARE(box->pixmap().size(), picture.image);
        // An image can be larger than its box, such as 72 by 72 pixels in one of 49 by 49 for
        // Picture2. This alignment decides that its upper left part is the one seen.
        QCOMPARE(box->alignment(), Qt::AlignLeft | Qt::AlignTop);
    }
    auto* dino = child<QLabel>(main_.get(), "Picture1");
    QVERIFY(dino->pixmap().hasAlpha());
    // Without this the label would not paint its own background behind the transparent pixels.
    QVERIFY(dino->autoFillBackground());
    QCOMPARE(dino->palette().color(QPalette::Window), QColor("#FFFFFF"));
    // The picture shows the white background through its transparent colour.
    const QImage shown = dino->grab().toImage();
    // A pixel near the corner, where the image is transparent.
    QCOMPARE(shown.pixelColor(1, 1), QColor("#FFFFFF"));
}

// Every entry of the "Editors" menu, read from the main window's layout, opens the editor it names,
// with the caption of that game's table.
void MainWindowTest::editorsMenuOpensEachEditor_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("caption");
    int entries = 0;
    for (const korvalla::layouts::EditorSubmenu& submenu : korvalla::layouts::mainLayout().editorSubmenus) {
        for (const korvalla::layouts::EditorMenuEntry& entry : submenu.entries) {
            QTest::newRow(entry.text) << entry.name
                                      << QString::fromStdString(korvalla::layouts::findEditor(entry.editorId).definition.caption);
            ++entries;
        }
    }
    QCOMPARE(entries, int(korvalla::layouts::editors().size()));  // each editor has its entry
}

void MainWindowTest::editorsMenuOpensEachEditor()
{
    QFETCH(QString, entry);
    QFETCH(QString, caption);
    // The temporary byte array lives until the whole call has returned, so the pointer into it
    // stays valid during the call.
    EditorWindow* editor = chooseEditor(main_.get(), entry.toUtf8().constData(), caption);
    QVERIFY(editor);
    QCOMPARE(openEditors().size(), 1);
    // An editor must not be modal: the main window stays usable beside it.
    QVERIFY(main_->isVisible() && main_->isEnabled());
}

void MainWindowTest::choosingAnOpenEditorKeepsItsState()
{
    EditorWindow* first = chooseEditor(main_.get(), "EditorSNES1", "Super Korvalla 2");
    QVERIFY(first);
    QTest::mouseClick(child<QPushButton>(first, "Command9"), Qt::LeftButton);
    QTest::keyClicks(child<FieldBox>(first, "Text1"), "4");

    chooseEditor(main_.get(), "EditorNES2", "Korvalla 2");
    first->showMinimized();  // choosing it again brings it back
    QTRY_VERIFY(first->isMinimized());
    EditorWindow* again = chooseEditor(main_.get(), "EditorSNES1", "Super Korvalla 2");
    QCOMPARE(again, first);
    QVERIFY(!again->isMinimized());
    QCOMPARE(openEditors().size(), 2);
    QCOMPARE(child<QPushButton>(again, "Command9")->text(), QString("OK!"));
    QCOMPARE(child<FieldBox>(again, "Text1")->text(), QString("4"));
}

void MainWindowTest::closingAnEditorDiscardsItsState()
{
    TempDir dir;
    const std::string path = dir.file("super2.zs1");
    // Long enough to hold the gold at 0x104C, and patterned so that a changed byte shows up in the
    // comparison at the end.
    writeFile(path, patternBytes(0x1100));
    EditorWindow* first = chooseEditor(main_.get(), "EditorSNES1", "Super Korvalla 2");
    QVERIFY(first);
    answerFileDialog([&] { child<QAction>(first, "MenuFileLoad")->trigger(); },
                     QString::fromStdString(path));
    QTest::mouseClick(child<QPushButton>(first, "Command3"), Qt::LeftButton);
    // Turns null when the window is deleted, which shows that closing destroys an editor and does
    // not merely hide it. `first` must not be used after that.
    QPointer<EditorWindow> closed = first;
    first->close();
    QTRY_VERIFY(!closed);

    EditorWindow* reopened = chooseEditor(main_.get(), "EditorSNES1", "Super Korvalla 2");
    QVERIFY(reopened);
    QCOMPARE(child<QPushButton>(reopened, "Command3")->text(), QString("All Weapons"));
    // An empty field shows that the loaded file was forgotten along with the armed button.
    QCOMPARE(child<FieldBox>(reopened, "Text1")->text(), QString());
    // Works on the new window without loading a file. No box may appear, and the file opened in
    // the closed window must keep its bytes.
    QTest::mouseClick(child<QPushButton>(reopened, "Command10"), Qt::LeftButton);
    const auto boxes = boxesShownBy(
        [&] { QTest::mouseClick(child<QPushButton>(reopened, "Command1"), Qt::LeftButton); });
    QVERIFY(boxes.empty());
    QVERIFY(readFile(path) == patternBytes(0x1100));
}

void MainWindowTest::notesBox()
{
    const auto boxes = boxesShownBy([&] { clickMenuBarEntry(main_.get(), "note"); });
    QCOMPARE(boxes.size(), std::size_t(1));
    QCOMPARE(boxes[0].title, QString("Korvalla Editor"));
    // The text ends in a carriage return and line feed, which belong to the expected message.
    QCOMPARE(boxes[0].text, QString("This program is for Nesticle and Zsnes Save States.\r\n"));
    QCOMPARE(boxes[0].icon, QMessageBox::NoIcon);
    // A plain notice with a single button, so there is nothing to choose.
    QCOMPARE(boxes[0].buttonCount, 1);

    // From the keyboard: Alt+F opens "&File", and Left wraps round to "Notes".
    main_->activateWindow();
    // The box has just been closed, and the keys below go to whichever window is active.
    QVERIFY(QTest::qWaitForWindowActive(main_.get()));
    const auto typed = boxesShownBy(
        [&] { fireMenuBarEntryByKeyboard(main_.get(), Qt::Key_F, Qt::Key_Left); });
    QCOMPARE(typed.size(), std::size_t(1));
    QCOMPARE(typed[0].text, QString("This program is for Nesticle and Zsnes Save States.\r\n"));
}

void MainWindowTest::editorsOutliveTheMainWindow()
{
    // Set up before any window closes, or the signal could be missed.
    QSignalSpy lastClosed(qApp, &QGuiApplication::lastWindowClosed);
    EditorWindow* editor = chooseEditor(main_.get(), "EditorNES1", "Korvalla 3");
    QVERIFY(editor);
    QPointer<EditorWindow> alive = editor;
    // Written inside the callback and checked after the loop. A failing QVERIFY in there would
    // only return from the callback and leave the loop running.
    bool editorWorkedAlone = false;
    const bool ended = programEnds([&] {
        main_->close();
        // Queued once more, so the closing of the main window is dealt with before the editor is
        // tried.
        QTimer::singleShot(0, [&] {
            QTest::mouseClick(child<QPushButton>(alive, "Command2"), Qt::LeftButton);
            // The editor must still react to a click, and Qt must not have reported the last
            // window closed, while the main window is gone.
            editorWorkedAlone = alive && alive->isVisible() && !main_->isVisible() &&
                                lastClosed.isEmpty() &&
                                child<QPushButton>(alive, "Command2")->text() == "OK!";
            // Now the last window closes, and by Qt's default that ends the event loop.
            alive->close();
        });
    });
    QVERIFY(editorWorkedAlone);
    QVERIFY(ended);
    // Exactly one signal: closing the main window did not send one of its own.
    QCOMPARE(lastClosed.count(), 1);
}

void MainWindowTest::fileExitEndsTheProgram()
{
    // An editor is left open on purpose: the entry must end the program even so, where closing
    // just the main window would not. The editor's caption is "Korvalla 4T", although its menu
    // entry reads "Korvalla 4".
    QVERIFY(chooseEditor(main_.get(), "EditorNES0", "Korvalla 4T"));
    QVERIFY(programEnds([&] { child<QAction>(main_.get(), "fileexit")->trigger(); }));
    QVERIFY(!main_->isVisible());
    QVERIFY(openEditors().isEmpty());
}

QTEST_MAIN(MainWindowTest)
#include "main_window_test.moc"
