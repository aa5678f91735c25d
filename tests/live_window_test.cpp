// An editor window as a source of a running game (a fake emulator on the loopback address): what it
// shows, what its entries do, and how it goes back to files.
#include "layouts/editors.h"
#include "tests/fake_emulator.h"
#include "tests/test_files.h"
#include "tests/window_helpers.h"
#include "ui/editor_window.h"
#include "ui/field_box.h"

#include <QAction>
#include <QPushButton>
#include <QtTest>

#include <memory>
#include <optional>

using namespace korvalla;
using namespace korvalla::testing;
using korvalla::test::FakeEmulator;
using ui::EditorWindow;

namespace {

constexpr std::size_t goldAt = 0x104C - 0xC13;  // Super Korvalla 2's gold, in the work RAM

std::unique_ptr<EditorWindow> openSnes2()
{
    const layouts::Editor editor = layouts::findEditor("Snes2");
    auto window = std::make_unique<EditorWindow>(editor.definition, editor.layout);
    window->setAttribute(Qt::WA_DeleteOnClose, false);
    window->show();
    if (!QTest::qWaitForWindowActive(window.get()))
        qFatal("the window did not become active");
    return window;
}

std::vector<SeenBox> connectTo(EditorWindow* window, const std::optional<QString>& address)
{
    return answerAddressDialog([&] { child<QAction>(window, "Menufileconnect")->trigger(); }, address);
}

// Keys go to the active window, which a closed dialog gives back from the event loop.
void pressOn(EditorWindow* window, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    if (!QTest::qWaitForWindowActive(window))
        qFatal("the window did not become active again");
    QTest::keyClick(window, key, modifiers);
}

std::vector<SeenBox> save(EditorWindow* window)
{
    if (!QTest::qWaitForWindowActive(window))
        qFatal("the window did not become active again");
    // The key is pressed inside the callback, because the box is modal and has to be answered
    // while the key press is still being handled.
    return boxesShownBy([&] { QTest::keyClick(window, Qt::Key_S, Qt::ControlModifier); });
}

}  // namespace

class LiveWindowTest : public QObject {
    Q_OBJECT

private slots:
    void connectingShowsTheGameAndItsValues();
    void aSaveNamesTheGameAndIsUndone();
    void aSaveThatChangedNothingOffersNoUndo();
    void anUndoThatTookInPartIsOfferedAgain();
    void connectingAgainOffersTheAddressTypedLast();
    void aLoadEndsTheConnection();
    void connectingForgetsTheLoadedFileAndItsUndo();
    void aFailedConnectionKeepsTheLoadedFile();
    void aCancelledConnectionKeepsTheLoadedFile();
    void aReadAgainThatFailsSaysWhyAndKeepsTheValues();
    void theGamesNameShowsItsBreakingCharactersAsCodes();
};

void LiveWindowTest::connectingShowsTheGameAndItsValues()
{
    FakeEmulator emulator;
    // Set before connecting, so the 7 expected below can only come from the emulator.
    emulator.setRam(goldAt, {7});
    auto window = openSnes2();
    // Reading again makes sense only with a running game, so the entry is off until one is
    // connected.
    QVERIFY(!child<QAction>(window.get(), "Menufilereadagain")->isEnabled());

    QVERIFY(connectTo(window.get(), QString::fromStdString(emulator.address())).empty());
    QCOMPARE(window->windowTitle(), QString("Super Korvalla 2 - RetroArch 1.14.0, super_nes, snes_probe"));
    auto* gold = child<ui::FieldBox>(window.get(), "Text1");
    QCOMPARE(gold->text(), QString("7"));

    // The game moves on; F5 reads its values again.
    emulator.setRam(goldAt, {42});
    // Setting the RAM alone does not reach the window; the key has to fetch the new value.
    pressOn(window.get(), Qt::Key_F5);
    QCOMPARE(gold->text(), QString("42"));
}

void LiveWindowTest::aSaveNamesTheGameAndIsUndone()
{
    FakeEmulator emulator;
    emulator.setRam(goldAt, {7});
    auto window = openSnes2();
    connectTo(window.get(), QString::fromStdString(emulator.address()));
    auto* gold = child<ui::FieldBox>(window.get(), "Text1");
    // Selects the 7, so that the typed 9 replaces it instead of being added to it.
    gold->selectAll();
    QTest::keyClicks(gold, "9");
    // Arms a cheat as well, so the save has two separate places to write: the gold and the byte at
    // 0x105F - 0xC13 = 0x44C, checked below.
    QTest::mouseClick(child<QPushButton>(window.get(), "Command3"), Qt::LeftButton);

    const auto saved = save(window.get());
    QCOMPARE(saved.size(), std::size_t(1));
    QCOMPARE(saved[0].title, QString("Super Korvalla 2"));
    QCOMPARE(saved[0].text, QString("Saved!"));
    // The second line tells the player that the save went into the game and not into a file.
    QCOMPARE(saved[0].informativeText, QString("RetroArch 1.14.0, super_nes, snes_probe\n(the running game)"));
    QCOMPARE(emulator.ram()[goldAt], 9);
    QCOMPARE(emulator.ram()[0x105F - 0xC13], 1);

    QAction* undo = child<QAction>(window.get(), "Menufileundo");
    QVERIFY(undo->isEnabled());
    const auto undone = boxesShownBy([&] { undo->trigger(); });
    QCOMPARE(undone.size(), std::size_t(1));
    QCOMPARE(undone[0].text, QString("The last save was undone."));
    QCOMPARE(emulator.ram()[goldAt], 7);
    // The save can be undone once, so the entry goes off again.
    QVERIFY(!undo->isEnabled());
}

void LiveWindowTest::aSaveThatChangedNothingOffersNoUndo()
{
    FakeEmulator emulator;
    auto window = openSnes2();
    connectTo(window.get(), QString::fromStdString(emulator.address()));
    const auto saved = save(window.get());
    QCOMPARE(saved.size(), std::size_t(1));
    QCOMPARE(saved[0].text, QString("Saved!"));
    QVERIFY(!child<QAction>(window.get(), "Menufileundo")->isEnabled());
}

// The undo's first write takes and the others are lost: Undo Save stays for the rest.
void LiveWindowTest::anUndoThatTookInPartIsOfferedAgain()
{
    FakeEmulator emulator;
    const std::vector<Byte> before = emulator.ram();
    auto window = openSnes2();
    connectTo(window.get(), QString::fromStdString(emulator.address()));
    auto* gold = child<ui::FieldBox>(window.get(), "Text1");
    gold->selectAll();
    QTest::keyClicks(gold, "9");
    QTest::mouseClick(child<QPushButton>(window.get(), "Command9"), Qt::LeftButton);  // 13 Hearts
    QCOMPARE(save(window.get()).size(), std::size_t(1));

    auto writes = std::make_shared<std::size_t>(0);
    emulator.setHook([writes](const std::string& request, const std::string&) -> std::optional<FakeEmulator::Answer> {
        if (request.rfind("WRITE_CORE_MEMORY", 0) != 0 || (*writes)++ == 0)
            return std::nullopt;
        return FakeEmulator::Answer{false, {}};
    });
    QAction* undo = child<QAction>(window.get(), "Menufileundo");
    const auto partly = boxesShownBy([&] { undo->trigger(); });
    QCOMPARE(partly.size(), std::size_t(1));
    QCOMPARE(partly[0].icon, QMessageBox::Critical);
    QVERIFY(undo->isEnabled());

    emulator.setHook(nullptr);
    const auto undone = boxesShownBy([&] { undo->trigger(); });
    QCOMPARE(undone.size(), std::size_t(1));
    QCOMPARE(undone[0].text, QString("The last save was undone."));
    QCOMPARE(emulator.ram(), before);
    QVERIFY(!undo->isEnabled());
}

// Enter in the connect dialog connects to the address it offers: the one typed before.
void LiveWindowTest::connectingAgainOffersTheAddressTypedLast()
{
    FakeEmulator emulator;
    auto window = openSnes2();
    QVERIFY(connectTo(window.get(), QString::fromStdString(emulator.address())).empty());
    emulator.setRam(goldAt, {42});
    QVERIFY(connectTo(window.get(), QString()).empty());
    QCOMPARE(child<ui::FieldBox>(window.get(), "Text1")->text(), QString("42"));
}

void LiveWindowTest::aLoadEndsTheConnection()
{
    FakeEmulator emulator;
    auto window = openSnes2();
    connectTo(window.get(), QString::fromStdString(emulator.address()));
    TempDir folder;
    const std::string path = folder.file("zsnes.zs1");
    // A plain save state with 0xC13 bytes ahead of the 128 KiB of work RAM (0x20000), all zero.
    writeFile(path, Bytes(0x20000 + 0xC13, 0));
    // Kept to show at the end that the later save did not reach the emulator, which is still
    // running.
    const std::vector<Byte> game = emulator.ram();

    answerFileDialog([&] { child<QAction>(window.get(), "MenuFileLoad")->trigger(); }, QString::fromStdString(path));
    // The title names the running game only while one is connected.
    QCOMPARE(window->windowTitle(), QString("Super Korvalla 2"));
    QVERIFY(!child<QAction>(window.get(), "Menufilereadagain")->isEnabled());
    auto* gold = child<ui::FieldBox>(window.get(), "Text1");
    gold->selectAll();
    QTest::keyClicks(gold, "9");
    const auto saved = save(window.get());
    QCOMPARE(saved.size(), std::size_t(1));
    QCOMPARE(saved[0].informativeText, QString::fromStdString(path));
    // In the file the gold is at 0x104C itself; the 0xC13 bytes are subtracted only for the work
    // RAM.
    QCOMPARE(readFile(path)[0x104C], 9);
    QCOMPARE(emulator.ram(), game);
}

// The file's last save is no longer offered to be undone: the window edits the game now.
void LiveWindowTest::connectingForgetsTheLoadedFileAndItsUndo()
{
    FakeEmulator emulator;
    auto window = openSnes2();
    TempDir folder;
    const std::string path = folder.file("zsnes.zs1");
    writeFile(path, Bytes(0x20000 + 0xC13, 0));
    answerFileDialog([&] { child<QAction>(window.get(), "MenuFileLoad")->trigger(); }, QString::fromStdString(path));
    auto* gold = child<ui::FieldBox>(window.get(), "Text1");
    gold->selectAll();
    QTest::keyClicks(gold, "9");
    QCOMPARE(save(window.get()).size(), std::size_t(1));
    QAction* undo = child<QAction>(window.get(), "Menufileundo");
    QVERIFY(undo->isEnabled());
    const Bytes savedFile = readFile(path);

    QVERIFY(connectTo(window.get(), QString::fromStdString(emulator.address())).empty());
    QVERIFY(!undo->isEnabled());
    gold->selectAll();
    QTest::keyClicks(gold, "5");
    const auto saved = save(window.get());
    QCOMPARE(saved.size(), std::size_t(1));
    QCOMPARE(saved[0].informativeText, QString("RetroArch 1.14.0, super_nes, snes_probe\n(the running game)"));
    QCOMPARE(emulator.ram()[goldAt], 5);
    QVERIFY(readFile(path) == savedFile);
}

// A file is loaded first, and then a connection is tried where nothing answers. The window must
// still belong to the file: its title names no game, and the next save goes to the same path.
void LiveWindowTest::aFailedConnectionKeepsTheLoadedFile()
{
    const std::string nowhere = FakeEmulator::addressOfNone();
    auto window = openSnes2();
    TempDir folder;
    const std::string path = folder.file("zsnes.zs1");
    writeFile(path, Bytes(0x20000 + 0xC13, 0));
    answerFileDialog([&] { child<QAction>(window.get(), "MenuFileLoad")->trigger(); }, QString::fromStdString(path));

    const auto refused = connectTo(window.get(), QString::fromStdString(nowhere));
    // Exactly one box: the failure is told once, as an error.
    QCOMPARE(refused.size(), std::size_t(1));
    QCOMPARE(refused[0].icon, QMessageBox::Critical);
    QVERIFY2(refused[0].text.startsWith(QString::fromStdString("Nothing answered on " + nowhere + ": in RetroArch")),
             qPrintable(refused[0].text));
    QCOMPARE(window->windowTitle(), QString("Super Korvalla 2"));
    const auto saved = save(window.get());
    QCOMPARE(saved.size(), std::size_t(1));
    // The path in the box shows where the save went.
    QCOMPARE(saved[0].informativeText, QString::fromStdString(path));
}

// Cancelling the dialog connects to nothing, not even to the address it offers.
void LiveWindowTest::aCancelledConnectionKeepsTheLoadedFile()
{
    FakeEmulator emulator;
    auto window = openSnes2();
    QVERIFY(connectTo(window.get(), QString::fromStdString(emulator.address())).empty());
    TempDir folder;
    const std::string path = folder.file("zsnes.zs1");
    writeFile(path, Bytes(0x20000 + 0xC13, 0));
    answerFileDialog([&] { child<QAction>(window.get(), "MenuFileLoad")->trigger(); }, QString::fromStdString(path));
    const std::vector<Byte> game = emulator.ram();

    QVERIFY(connectTo(window.get(), std::nullopt).empty());
    QCOMPARE(window->windowTitle(), QString("Super Korvalla 2"));
    QVERIFY(!child<QAction>(window.get(), "Menufilereadagain")->isEnabled());
    auto* gold = child<ui::FieldBox>(window.get(), "Text1");
    gold->selectAll();
    QTest::keyClicks(gold, "9");
    const auto saved = save(window.get());
    QCOMPARE(saved.size(), std::size_t(1));
    QCOMPARE(saved[0].informativeText, QString::fromStdString(path));
    QCOMPARE(readFile(path)[0x104C], 9);
    QCOMPARE(emulator.ram(), game);
}

// The emulator has gone on to another game: F5 says so and leaves the boxes as they were.
void LiveWindowTest::aReadAgainThatFailsSaysWhyAndKeepsTheValues()
{
    FakeEmulator emulator;
    emulator.setRam(goldAt, {7});
    auto window = openSnes2();
    QVERIFY(connectTo(window.get(), QString::fromStdString(emulator.address())).empty());
    emulator.setStatus("GET_STATUS PLAYING super_nes,another_game,crc32=12345678");
    emulator.setRam(goldAt, {42});

    if (!QTest::qWaitForWindowActive(window.get()))
        QFAIL("the window did not become active again");
    const auto boxes = boxesShownBy([&] { QTest::keyClick(window.get(), Qt::Key_F5); });
    QCOMPARE(boxes.size(), std::size_t(1));
    QCOMPARE(boxes[0].icon, QMessageBox::Critical);
    QCOMPARE(boxes[0].title, QString("Super Korvalla 2"));
    QCOMPARE(boxes[0].text, QString::fromStdString("The emulator on " + emulator.address() +
                                                   " no longer runs the game it ran (RetroArch 1.14.0, super_nes, "
                                                   "snes_probe): connect to it again."));
    QCOMPARE(child<ui::FieldBox>(window.get(), "Text1")->text(), QString("7"));
}

// The game's name is its file's name in the emulator, and the boxes show it as they show a file's.
void LiveWindowTest::theGamesNameShowsItsBreakingCharactersAsCodes()
{
    FakeEmulator::Setup setup;
    setup.status = "GET_STATUS PLAYING super_nes,slot \xE2\x80\xAE" "1sz.exe\nprobe\xE9,crc32=2c6bf03b";
    FakeEmulator emulator(setup);
    auto window = openSnes2();
    QVERIFY(connectTo(window.get(), QString::fromStdString(emulator.address())).empty());
    const QString shown = "RetroArch 1.14.0, super_nes, slot <U+202E>1sz.exe<U+000A>probe<0xE9>";
    const auto saved = save(window.get());
    QCOMPARE(saved.size(), std::size_t(1));
    QCOMPARE(saved[0].informativeText, shown + "\n(the running game)");
    QTest::mouseClick(child<QPushButton>(window.get(), "Command3"), Qt::LeftButton);
    QCOMPARE(save(window.get()).size(), std::size_t(1));
    const auto undone = boxesShownBy([&] { child<QAction>(window.get(), "Menufileundo")->trigger(); });
    QCOMPARE(undone.size(), std::size_t(1));
    QCOMPARE(undone[0].informativeText, shown + "\n(the running game)");
}

// Supplies main(). The moc file is included below it because the class with Q_OBJECT is declared
// in this source file and not in a header.
QTEST_MAIN(LiveWindowTest)
#include "live_window_test.moc"
