#include "tests/fixture_states.h"
#include "tests/test_files.h"
#include "tests/window_helpers.h"
#include "ui/editor_window.h"
#include "layouts/editors.h"
#include "ui/field_box.h"
#include "ui/file_names.h"
#include "ui/look.h"

#include <QAccessible>
#include <QStyleFactory>
#include <QAction>
#include <QClipboard>
#include <QFileDialog>
#include <QFontDatabase>
#include <QFontInfo>
#include <QInputMethodEvent>
#include <QComboBox>
#include <QLabel>
#include <QMenuBar>
#include <QMimeData>
#include <QPainter>
#include <QPushButton>
#include <QtTest>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <memory>
#include <vector>

using namespace korvalla;
using namespace korvalla::testing;
using korvalla::ui::EditorWindow;
using korvalla::ui::FieldBox;

namespace {

// A control as the window tables give it: place and size in twips.
struct Control {
    // The object name under which the control is looked up among the window's children.
    const char* name;
    // The class name given to QObject::inherits(), so a class in a namespace needs its full name,
    // as FieldBox has here.
    const char* type;
    // Compared for labels and buttons only. A field box is expected to be empty in a new window,
    // whatever stands here.
    const char* text;
    int left, top, width, height;
    double points;  // 0: the platform's default font
    const char* face = nullptr;  // a graphical button's painted face; standard buttons have none
};

// The expected state of one freshly opened window. looksLikeItsTable() compares the real window
// with it, so a value changed in the layout has to be changed here as well.
struct Window {
    const char* id;
    const char* caption;
    int width, height;  // client area, twips
    QColor background;
    bool centred;       // otherwise where the platform puts a new window
    QStringList menus;  // "objectName=text", submenus' entries after their menu
    bool minimizeBox;
    bool ownIcon;
    std::vector<Control> controls;
    // Starts with the control that has the focus when the window opens, and goes on in the order
    // in which Tab visits the others.
    QStringList tabOrder;
};

constexpr const char* grey = "#C0C0C0";

// Super Korvalla 2 as its design gives it, written out apart from the layout table: the spot check
// of the table's values. The rules that every window keeps to its table are checked for all six.
const std::vector<Window>& windows()
{
    // Built at the first call and kept until the program ends, so the references and row names
    // taken from it stay valid through all tests.
    static const std::vector<Window> all{
        {"Snes2", "Super Korvalla 2", 5895, 4095, QColor("#000000"), true,
         {"MenuFile=&File", "MenuFileLoad=&Load", "Menufileundo=&Undo Save", "Menufileconnect=&Connect to a running game",
          "Menufilereadagain=&Read again", "MenuFileExit=E&xit"}, true, true,
         {{"Label2", "QLabel", "Gold in thousands", 1680, 240, 2175, 255, 12},
          {"Text1", "korvalla::ui::FieldBox", "", 3720, 240, 255, 285, 11.25},
          {"Command3", "QPushButton", "All Weapons", 480, 720, 1695, 375, 12},
          {"Command8", "QPushButton", "All Abilities", 3600, 720, 1455, 300, 12},
          {"Command5", "QPushButton", "All Shields", 600, 1200, 1335, 375, 12},
          {"Command6", "QPushButton", "All Magic", 3720, 1200, 1215, 375, 12},
          {"Command4", "QPushButton", "All Armor", 600, 1680, 1335, 420, 12},
          {"Command9", "QPushButton", "13 Hearts", 3720, 1680, 1215, 375, 12, grey},
          {"Command7", "QPushButton", "All Equipment", 480, 2280, 1695, 375, 12, grey},
          {"Command10", "QPushButton", "Tons of MP", 3600, 2280, 1455, 375, 12, grey},
          {"Command1", "QPushButton", "Save!", 3720, 3600, 855, 375, 12, grey}},
         {"Command1", "Text1", "Command3", "Command4", "Command5", "Command6", "Command7",
          "Command8", "Command9", "Command10"}},
    };
    return all;
}

// Converts twips to pixels at 15 twips a pixel. Text1 of Snes2, at 3720, 240 and 255 by 285 twips,
// becomes 248, 16 and 17 by 19 pixels. Integer division drops a remainder, so a value that is no
// multiple of 15 is rounded down.
QRect pixels(int left, int top, int width, int height)
{
    return {left / 15, top / 15, width / 15, height / 15};
}

// Opens the editor with this id and hands it over shown and active. The caller owns the window
// through the unique_ptr, which is why the window may not delete itself when it is closed: the
// pointer would then delete it a second time.
std::unique_ptr<EditorWindow> openWindow(const char* id)
{
    const ui::Editor editor = ui::findEditor(id);
    auto window = std::make_unique<EditorWindow>(editor.definition, editor.layout);
    window->setAttribute(Qt::WA_DeleteOnClose, false);  // owned here
    window->show();
    // Keys and focus changes reach a window reliably only once it is active. qFatal() ends the
    // whole run, because QVERIFY leaves a function with a bare return and this one has to return a
    // window.
    if (!QTest::qWaitForWindowActive(window.get()))
        qFatal("window %s did not become active", id);
    return window;
}

// Finds a menu entry by its object name. The names differ in case between windows ("MenuFileLoad"
// in Snes2, "Menufileload" in Nes1, "menufileload" in Nes4), and Qt compares object names case by
// case, so use the spelling of the window at hand.
QAction* action(QMainWindow* window, const char* name)
{
    return child<QAction>(window, name);
}

// Chooses "&File" -> "&Load" and answers the dialog with `path`.
std::vector<SeenBox> load(EditorWindow* window, const char* loadEntry, const std::string& path)
{
    // An empty path cancels the dialog. The result holds the boxes that the load brought up; it is
    // empty for a load that went well and for a cancelled one.
    return answerFileDialog([&] { action(window, loadEntry)->trigger(); },
                            QString::fromStdString(path));
}

// Replaces the whole text of a field box with `text`, typed.
void retype(FieldBox* box, const char* text)
{
    // Without the selection the key would be refused in a box that already holds a value: "255"
    // followed by 7 stays "255". With it the first character replaces the whole text, and a second
    // one would be refused.
    box->selectAll();
    QTest::keyClicks(box, text);
}

// Drops the local file `path` onto the window, as a file manager would, and gives the boxes shown.
std::vector<SeenBox> dropFile(EditorWindow* window, const std::string& path)
{
    // The events keep only a pointer to the data, so it has to outlive both of them. The URL is
    // built from encoded bytes, which lets names that are not UTF-8 through unchanged.
    QMimeData data;
    data.setUrls({QUrl::fromEncoded(QByteArray::fromStdString(fileUrl(path)))});
    // geometry() is relative to the window, so its centre is already in the window's coordinates,
    // which the events sent to the window need.
    const QPoint at = window->centralWidget()->geometry().center();
    // A drop follows a drag that has entered, so the enter event is sent first. Only the drop
    // itself is watched for boxes.
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(window, &enter);
    QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    return boxesShownBy([&] { QApplication::sendEvent(window, &drop); });
}

// Relative luminance as WCAG defines it, from 0 for black to 1 for white: the channels are made
// linear, then weighted by how bright the eye finds them. For #C0C0C0 a channel is 192 / 255 =
// 0.753, linear 0.527, and as the three weights add up to 1 the grey's luminance is 0.527 too.
double luminance(QColor colour)
{
    auto channel = [](double value) {
        value /= 255;
        return value <= 0.03928 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(colour.red()) + 0.7152 * channel(colour.green()) +
           0.0722 * channel(colour.blue());
}

// The WCAG contrast ratio, from 1 for equal colours to 21 for black and white. The order of the
// two colours does not matter. #C0C0C0 on black gives (0.527 + 0.05) / 0.05, about 11.5; pure blue
// on black gives only (0.0722 + 0.05) / 0.05, about 2.4.
double contrast(QColor a, QColor b)
{
    const double first = luminance(a), second = luminance(b);
    return (std::max(first, second) + 0.05) / (std::min(first, second) + 0.05);
}

// The contrast of what a control shows against its background, measured on the rendered control
// inside its frame: the background is its commonest colour, the text the one that stands out most.
double shownContrast(QWidget* widget)
{
    const QImage image = widget->grab().toImage();
    // Leaves out three pixels on each side, or the frame's colours would be counted as text or
    // background. The control must be more than six pixels wide and high, since the search below
    // needs at least one counted colour.
    const QRect inside = image.rect().adjusted(3, 3, -3, -3);
    std::map<QRgb, int> counts;
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x)
            ++counts[image.pixel(x, y)];
    // The pair with the highest count gives the background. Between equal counts the lower colour
    // value wins, because the map is sorted and max_element keeps the first of equals.
    const QColor background = std::max_element(counts.begin(), counts.end(), [](auto a, auto b) {
                                  return a.second < b.second;
                              })->first;
    // A control of one single colour shows nothing and keeps this lowest ratio.
    double most = 1;
    for (const auto& [rgb, count] : counts)
        most = std::max(most, contrast(QColor(rgb), background));
    return most;
}

// What each control of a window shows, and at what contrast, with every box holding "255" and
// the list its first entry.
std::map<QString, double> contrastsOf(const char* id)
{
    // A new window for each call, so its controls take up the application palette that is set at
    // that moment.
    auto window = openWindow(id);
    std::map<QString, double> contrasts;
    // Direct children only: the inner widgets of a list box are parts of a control, not controls
    // of the window.
    for (QWidget* widget : window->centralWidget()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        // An empty box would render as plain background and measure 1:1, whatever its text colour
        // is.
        if (auto* box = qobject_cast<QLineEdit*>(widget))
            box->setText("255");
        if (auto* list = qobject_cast<QComboBox*>(widget))
            list->setCurrentIndex(0);
        contrasts[widget->objectName()] = shownContrast(widget);
    }
    return contrasts;
}

// How many files and folders this process watches for changes (through inotify).
std::vector<SeenBox> clickSave(EditorWindow* window)
{
    // Goes through a real mouse click on "Command1", the button that saves in the windows used
    // here. An empty result means that the save said nothing, as when no file is loaded.
    return boxesShownBy([&] { QTest::mouseClick(child<QPushButton>(window, "Command1"), Qt::LeftButton); });
}

}  // namespace

// Holds no data of its own: each test opens the windows it needs. What tests do share is the
// application, so those that change the palette, the style or the working folder put it back,
// before their checks or through a scope guard, since a failed check leaves the function at once.
class EditorWindowTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs these slots in the order in which they stand. A slot whose name ends in _data
    // fills a table first, and the test of the same name then runs once for each of its rows.
    void looksLikeItsTable_data();
    void looksLikeItsTable();
    void keepsToItsLayout_data();
    void keepsToItsLayout();
    void loadedValuesShowFromTheirFirstDigit_data();
    void loadedValuesShowFromTheirFirstDigit();
    void keepsItsContrastOnADarkDesktop();
    void followsAHighContrastScheme();
    void paintsTheTablesColours();
    void snes2EditRoad();
    void fieldBoxTypingRules_data();
    void fieldBoxTypingRules();
    void fieldBoxRefusesLongPastesAndDrops();
    void saveBeforeLoadShowsNothingAndWritesNothing();
    void cancelledLoadLeavesNothingToSave();
    void aNewNameIsCreatedAndLoadsAsZeros();
    void badDigitShowsAnErrorAndWritesNothing();
    void unwritableFileShowsAnErrorNotSaved();
    void nes4ChoiceIsSaved();
    void helpShowsTheHelpText_data();
    void helpShowsTheHelpText();
    void helpFiresFromTheKeyboard();
    void exitClosesEveryWindow();
    void screenReadersHearEachCheatAndWhetherItIsArmed();
    void undoSaveTakesBackTheLastSave();
    void undoSaveIsRefusedWhenTheFileChangedSince();
    void emulatorStatesNameTheirFormat();
    void aStateOfTheOtherConsoleIsRefused();
    void droppingAFileLoadsIt_data();
    void droppingAFileLoadsIt();
    void boxesShowFileNamesAsTheyAre_data();
    void boxesShowFileNamesAsTheyAre();
    void bytesThatAreNoTextShowAsTheirValues();
    void theDialogOffersTheFileInUse();
    void theHiddenDialogWatchesNoFolder();
    void theDialogListsTheFilesOfItsFolderAtEachShowing();
    void openAndSaveShortcutsWorkFromAFieldBox();
    void aValueShowsFromItsFirstDigitOnceTheFocusLeaves();
    void anArmedCheatKeepsARaisedFace();
    void paintedFacesShowTheirColour();
    void buttonsShowTheirWholeCaption();
    void everyBoxShowsAWholeByte();
};

void EditorWindowTest::looksLikeItsTable_data()
{
    // The row holds only the position in windows(), and the test looks the entry up again. The row
    // is named after the window's id, so a single window can be run by that name.
    QTest::addColumn<int>("index");
    for (std::size_t i = 0; i < windows().size(); ++i)
        QTest::newRow(windows()[i].id) << int(i);
}

void EditorWindowTest::looksLikeItsTable()
{
    QFETCH(int, index);
    const Window& expected = windows()[index];
    auto window = openWindow(expected.id);

    QCOMPARE(window->windowTitle(), QString(expected.caption));
    QWidget* client = window->centralWidget();
    QCOMPARE(client->size(), QSize(expected.width / 15, expected.height / 15));
    QCOMPARE(client->palette().color(QPalette::Window), expected.background);
    QVERIFY(client->autoFillBackground());
    QCOMPARE(client->geometry().top(), window->menuBar()->geometry().bottom() + 1);
    QCOMPARE(window->minimumSize(), window->maximumSize());
    QCOMPARE(bool(window->windowFlags() & Qt::WindowMinimizeButtonHint), expected.minimizeBox);
    QVERIFY(!(window->windowFlags() & Qt::WindowMaximizeButtonHint));
    QCOMPARE(!window->windowIcon().availableSizes().isEmpty(), expected.ownIcon);
    QCOMPARE(menuEntries(window.get()), expected.menus);

    for (const Control& control : expected.controls) {
        QWidget* widget = child<QWidget>(client, control.name);
        QVERIFY2(widget->inherits(control.type), control.name);
        QCOMPARE(widget->geometry(), pixels(control.left, control.top, control.width, control.height));
        if (auto* label = qobject_cast<QLabel*>(widget))
            QCOMPARE(label->text(), QString(control.text));
        if (auto* button = qobject_cast<QPushButton*>(widget)) {
            QCOMPARE(button->text(), QString(control.text));
            const QColor face = control.face ? QColor(control.face)
                                             : QApplication::palette().color(QPalette::Button);
            QCOMPARE(button->palette().color(QPalette::Button), face);
        }
        if (auto* box = qobject_cast<QLineEdit*>(widget))
            QCOMPARE(box->text(), QString());
        if (control.points > 0) {
            QCOMPARE(widget->font().pointSizeF(), control.points);
            QVERIFY(widget->font().bold() && widget->font().italic());
            const QString family = QFontDatabase::hasFamily("Barbedor T") ? "Barbedor T"
                                                                          : "Liberation Serif";
            QCOMPARE(QFontInfo(widget->font()).family(), family);
        } else {
            QCOMPARE(widget->font(), QApplication::font(widget));
        }
    }
    const auto shown = client->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    QCOMPARE(shown.size(), qsizetype(expected.controls.size()));
    // A label lies beneath every box, button and list it overlaps.
    for (const QWidget* label : shown) {
        if (!label->inherits("QLabel"))
            continue;
        for (const QWidget* other : shown) {
            const QRect overlap = label->geometry() & other->geometry();
            if (other != label && !other->inherits("QLabel") && !overlap.isEmpty())
                QVERIFY2(client->childAt(overlap.center()) != label,
                         qPrintable(label->objectName() + " over " + other->objectName()));
        }
    }

    QCOMPARE(QApplication::focusWidget()->objectName(), expected.tabOrder.front());
    QCOMPARE(tabChain(QApplication::focusWidget()), expected.tabOrder);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget()->objectName(), expected.tabOrder.value(1));

    if (expected.centred) {
        QVERIFY(isCentredOnScreen(window.get()));
    } else {
        QWidget placedByThePlatform;
        placedByThePlatform.resize(window->size());
        placedByThePlatform.show();
        QVERIFY(QTest::qWaitForWindowExposed(&placedByThePlatform));
        QCOMPARE(window->pos(), placedByThePlatform.pos());
    }
}

void EditorWindowTest::keepsToItsLayout_data()
{
    // The rows come from the program's own list of editors, so a newly added editor is tested
    // without a change here.
    QTest::addColumn<int>("index");
    for (std::size_t i = 0; i < ui::editors().size(); ++i)
        QTest::newRow(ui::editors()[i].layout.editorId) << int(i);
}

// What every window keeps to, read from its table and its layout: each control where the layout
// puts it, of its kind, inside the window; the game's fields, cheats and list bound to controls of
// their kinds; its icon; the tab order over controls that are there; the menus the layout names.
void EditorWindowTest::keepsToItsLayout()
{
    QFETCH(int, index);
    const ui::Editor& editor = ui::editors()[index];
    const ui::EditorLayout& layout = editor.layout;
    auto window = openWindow(layout.editorId);
    QWidget* client = window->centralWidget();
    QCOMPARE(window->windowTitle(), QString::fromStdString(editor.definition.caption));
    QCOMPARE(client->size(), QSize(layout.clientWidth, layout.clientHeight) / ui::twipsPerPixel);

    using Kind = ui::ControlLayout::Kind;
    std::map<QString, Kind> kinds;
    for (const ui::ControlLayout& control : layout.controls) {
        QWidget* widget = child<QWidget>(client, control.name);
        QCOMPARE(widget->geometry(), toPixels(control.place));
        QVERIFY2(client->rect().contains(widget->geometry()), control.name);
        const char* type = control.kind == Kind::FieldBox ? "korvalla::ui::FieldBox"
                           : control.kind == Kind::ChoiceList ? "QComboBox"
                           : control.kind == Kind::Label || control.kind == Kind::TransparentLabel ? "QLabel"
                                                                                                  : "QPushButton";
        QVERIFY2(widget->inherits(type), control.name);
        kinds[control.name] = control.kind;
    }
    const auto boundTo = [&](const char* name, std::initializer_list<Kind> allowed) {
        const auto found = kinds.find(name);
        return found != kinds.end() && std::find(allowed.begin(), allowed.end(), found->second) != allowed.end();
    };
    for (const char* box : layout.fieldBoxes)
        QVERIFY2(boundTo(box, {Kind::FieldBox}), box);
    for (std::size_t i = 0; i < layout.cheatButtons.size(); ++i) {
        const char* button = layout.cheatButtons[i];
        QVERIFY2(boundTo(button, {Kind::Button, Kind::GraphicalButton}), button);
        QCOMPARE(child<QPushButton>(client, button)->text(), QString::fromStdString(editor.definition.cheats[i].name));
    }
    if (layout.choiceList)
        QVERIFY(boundTo(layout.choiceList, {Kind::ChoiceList}));
    QVERIFY(boundTo(layout.saveButton, {Kind::Button, Kind::GraphicalButton}));
    // Its icon is drawn from the program's resources, made from layouts/icons.
    QCOMPARE(!window->windowIcon().availableSizes().isEmpty(), *layout.icon != '\0');

    QStringList tabOrder;
    for (const char* name : layout.tabOrder) {
        QVERIFY2(kinds.count(name), name);
        tabOrder << name;
    }
    QCOMPARE(QApplication::focusWidget()->objectName(), tabOrder.front());
    QCOMPARE(tabChain(QApplication::focusWidget()), tabOrder);

    QStringList entries{QString(layout.fileMenu) + "=&File", QString(layout.loadEntry) + "=&Load",
                        QString(layout.undoEntry) + "=&Undo Save", "Menufileconnect=&Connect to a running game",
                        "Menufilereadagain=&Read again", QString(layout.exitEntry) + "=E&xit"};
    if (editor.definition.helpText)
        entries << QString(layout.helpEntry) + "=Help!";
    QCOMPARE(menuEntries(window.get()), entries);
    if (layout.centred)
        QVERIFY(isCentredOnScreen(window.get()));
}

void EditorWindowTest::loadedValuesShowFromTheirFirstDigit_data()
{
    // One row for each editor of the program, given by its position in ui::editors().
    QTest::addColumn<int>("index");
    for (std::size_t i = 0; i < ui::editors().size(); ++i)
        QTest::newRow(ui::editors()[i].layout.editorId) << int(i);
}

void EditorWindowTest::loadedValuesShowFromTheirFirstDigit()
{
    QFETCH(int, index);
    TempDir dir;
    const std::string path = dir.file("state");
    // With 255 in all 10240 bytes a field reads 255 wherever its offset lies within the file, so
    // the test needs no table of offsets. It is also the widest value that a byte can have.
    writeFile(path, Bytes(0x2800, 255));
    const ui::Editor& editor = ui::editors()[index];
    auto window = openWindow(editor.layout.editorId);
    load(window.get(), editor.layout.loadEntry, path);
    // The caret at 0 makes a narrow box show the start of the number. Tooltip and accessible value
    // give the whole number, also where the box cannot.
    for (FieldBox* box : window->findChildren<FieldBox*>()) {
        QCOMPARE(box->text(), QString("255"));
        QCOMPARE(box->cursorPosition(), 0);
        QCOMPARE(box->toolTip(), QString("255"));
        QCOMPARE(QAccessible::queryAccessibleInterface(box)->text(QAccessible::Value), QString("255"));
        // The tooltip has to follow what is typed, not only what is loaded.
        retype(box, "7");
        QCOMPARE(box->toolTip(), QString("7"));
    }
}

// On a dark desktop every text keeps the contrast it has on a light one, up to 4.5:1.
void EditorWindowTest::keepsItsContrastOnADarkDesktop()
{
    // Only these roles are set. The others keep what a default QPalette gives them.
    QPalette dark;
    for (const auto& [role, colour] : std::vector<std::pair<QPalette::ColorRole, QColor>>{
             {QPalette::Window, "#2d2d2d"}, {QPalette::WindowText, "#eeeeee"},
             {QPalette::Base, "#1e1e1e"}, {QPalette::AlternateBase, "#353535"},
             {QPalette::Text, "#eeeeee"}, {QPalette::Button, "#3a3a3a"},
             {QPalette::ButtonText, "#eeeeee"}, {QPalette::Highlight, "#3584e4"},
             {QPalette::HighlightedText, "#ffffff"}})
        dark.setColor(role, colour);
    // A copy of the palette in force, needed both for the first measurement and for putting things
    // back.
    const QPalette light = QApplication::palette();
    QStringList ids;
    for (const ui::Editor& editor : ui::editors())
        ids << editor.layout.editorId;

    // Measures a window under the light palette, then a new one under the dark palette. The light
    // one is set again before any check, because a failed check returns at once and would leave
    // the tests after it in the dark.
    for (const QString& id : ids) {
        const auto onLight = contrastsOf(id.toUtf8().constData());
        QApplication::setPalette(dark);
        const auto onDark = contrastsOf(id.toUtf8().constData());
        QApplication::setPalette(light);
        // Goes by the control's name, so both windows must have the same controls; at() throws if
        // one is missing on the dark side.
        for (const auto& [control, wanted] : onLight) {
            const QString what = id + " " + control + QString(": %1 on light, %2 on dark")
                                                           .arg(wanted, 0, 'f', 2)
                                                           .arg(onDark.at(control), 0, 'f', 2);
            // The light contrast counts only up to 4.5, and 0.05 is allowed for rounding in the
            // drawing. A text at 11.5:1 on light needs 4.45:1 on dark, while one designed at 2.4:1
            // may stay at about 2.35:1.
            QVERIFY2(onDark.at(control) >= std::min(wanted, 4.5) - 0.05, qPrintable(what));
        }
    }
}

// The system-coloured parts take a high-contrast scheme's colours, white on black here; the table's
// own colours stay, each face and base with a text that reads on it.
void EditorWindowTest::followsAHighContrastScheme()
{
    // This name hides the function contrast() for the rest of the test, which uses
    // ui::contrastOf() for its ratios.
    QPalette contrast;
    for (const auto& [role, colour] : std::vector<std::pair<QPalette::ColorRole, QColor>>{
             {QPalette::Window, Qt::black}, {QPalette::WindowText, Qt::white}, {QPalette::Base, Qt::black},
             {QPalette::Text, Qt::white}, {QPalette::Button, Qt::black}, {QPalette::ButtonText, Qt::white},
             {QPalette::Highlight, Qt::cyan}, {QPalette::HighlightedText, Qt::black}})
        contrast.setColor(role, colour);
    const QPalette before = QApplication::palette();
    QApplication::setPalette(contrast);
    // Opened while the scheme is in force, so that its controls are coloured under it.
    auto window = openWindow("Snes2");
    auto* cheat = child<QPushButton>(window.get(), "Command3");
    // The colours are copied into variables here and compared only after the old palette is back,
    // because setting the palette again may change what the controls answer, and a failed
    // comparison would skip the restoring.
    const QColor face = cheat->palette().color(QPalette::Button), caption = cheat->palette().color(QPalette::ButtonText);
    const QColor gold = child<FieldBox>(window.get(), "Text1")->palette().color(QPalette::Base);
    // Command9 has a face of its own in the table, Command3 has none. The first must keep its
    // colour under the scheme, the second must take the scheme's.
    const QColor designed = child<QPushButton>(window.get(), "Command9")->palette().color(QPalette::Button);
    const QColor designedCaption = child<QPushButton>(window.get(), "Command9")->palette().color(QPalette::ButtonText);
    // Every face and base the table paints keeps a text that reads on it.
    auto nes4 = openWindow("Nes4");
    // Names and ratios are gathered under the scheme and judged at the end, for the same reason as
    // the colours above.
    std::vector<std::pair<QString, double>> contrasts;
    for (auto* painted : {window.get(), nes4.get()}) {
        for (QWidget* control : painted->centralWidget()->findChildren<QWidget*>()) {
            const QPalette colours = control->palette();
            if (qobject_cast<QPushButton*>(control) || qobject_cast<QComboBox*>(control))
                contrasts.emplace_back(control->objectName(),
                                       ui::contrastOf(colours.color(QPalette::Button), colours.color(QPalette::ButtonText)));
            // A list box has two pairs of colours, one for its face and one for the entries that
            // drop down, and both must be readable.
            if (qobject_cast<QComboBox*>(control))
                contrasts.emplace_back(control->objectName() + " list",
                                       ui::contrastOf(colours.color(QPalette::Base), colours.color(QPalette::Text)));
        }
    }
    const QColor label = child<QLabel>(window.get(), "Label2")->palette().color(QPalette::WindowText);
    QApplication::setPalette(before);
    QCOMPARE(face, QColor(Qt::black));
    QCOMPARE(caption, QColor(Qt::white));
    QCOMPARE(gold, QColor(Qt::black));
    QCOMPARE(designed, QColor("#C0C0C0"));
    QCOMPARE(designedCaption, QColor(Qt::black));
    QCOMPARE(label, QColor("#FF0000"));
    // 4.5:1 is the least contrast that WCAG asks for in normal text at its level AA.
    for (const auto& [name, ratio] : contrasts)
        QVERIFY2(ratio >= 4.5, qPrintable(QString("%1: %2:1").arg(name).arg(ratio)));
}

void EditorWindowTest::paintsTheTablesColours()
{
    // Spot checks of fixed colours under the ordinary palette, with values written out here and
    // not read from the layout.
    auto snes2 = openWindow("Snes2");
    auto* gold = child<FieldBox>(snes2.get(), "Text1");
    QCOMPARE(gold->palette().color(QPalette::Base), QColor("#000000"));
    QCOMPARE(gold->palette().color(QPalette::Text), QColor("#0000FF"));
    QCOMPARE(child<QLabel>(snes2.get(), "Label2")->palette().color(QPalette::WindowText), QColor("#FF0000"));
    // The label lets the black of the window show through. A filled label would paint a rectangle
    // of its own.
    QVERIFY(!child<QLabel>(snes2.get(), "Label2")->autoFillBackground());
    QCOMPARE(child<QPushButton>(snes2.get(), "Command9")->palette().color(QPalette::Button), QColor("#C0C0C0"));
    QCOMPARE(child<QPushButton>(snes2.get(), "Command3")->palette().color(QPalette::Button),
             QApplication::palette().color(QPalette::Button));
    QCOMPARE(snes2->centralWidget()->palette().color(QPalette::Window), QColor("#000000"));

    auto nes3 = openWindow("Nes3");
    QCOMPARE(nes3->centralWidget()->palette().color(QPalette::Window), QColor("#8080FF"));
    // Boxes of one window can differ in their base colour, so two of them are checked.
    QCOMPARE(child<FieldBox>(nes3.get(), "Text1")->palette().color(QPalette::Base), QColor("#646464"));
    QCOMPARE(child<FieldBox>(nes3.get(), "Text2")->palette().color(QPalette::Base), QColor("#000000"));
    QCOMPARE(child<FieldBox>(nes3.get(), "Text8")->palette().color(QPalette::Text), QColor("#FF0000"));

    auto nes4 = openWindow("Nes4");
    QCOMPARE(child<QComboBox>(nes4.get(), "Combo1")->palette().color(QPalette::Button), QColor("#B4B4B4"));

    auto nes2 = openWindow("Nes2");
    // The field boxes carry no caption of their own, so a screen reader depends on this name to
    // tell them apart.
    QCOMPARE(child<FieldBox>(nes2.get(), "Text1")->accessibleName(), QString("Fire Dino"));
    QCOMPARE(child<FieldBox>(nes2.get(), "Text5")->accessibleName(), QString("Ax"));
}

void EditorWindowTest::snes2EditRoad()
{
    TempDir dir;
    const std::string path = dir.file("super2.zs1");
    Bytes original = patternBytes(0x1100);
    // The byte that Text1 shows. It is set by hand so that the expected number can be read here.
    original[0x104C] = 42;
    writeFile(path, original);

    auto window = openWindow("Snes2");
    auto* gold = child<FieldBox>(window.get(), "Text1");
    // A window shows no values before a file has been loaded.
    QCOMPARE(gold->text(), QString());
    QVERIFY(load(window.get(), "MenuFileLoad", path).empty());
    QCOMPARE(gold->text(), QString("42"));

    gold->setFocus();
    // Selects everything first, so that the 9 replaces the 42. Typed behind it, the digit would be
    // refused.
    QTest::keyClick(gold, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(gold, "9");
    QCOMPARE(gold->text(), QString("9"));
    auto* weapons = child<QPushButton>(window.get(), "Command3");
    auto* magicPoints = child<QPushButton>(window.get(), "Command10");
    QTest::mouseClick(weapons, Qt::LeftButton);
    QTest::mouseClick(magicPoints, Qt::LeftButton);
    // The caption changes at the click, but nothing is written yet: an armed cheat takes effect
    // with the next save.
    QCOMPARE(weapons->text(), QString("OK!"));
    QCOMPARE(magicPoints->text(), QString("OK!"));

    const auto boxes = clickSave(window.get());
    QCOMPARE(boxes.size(), std::size_t(1));
    QCOMPARE(boxes[0].title, QString("Super Korvalla 2"));
    QCOMPARE(boxes[0].text, QString("Saved!"));
    QCOMPARE(boxes[0].informativeText, QString::fromStdString(path));
    // A save that went well is reported with the warning icon too, so the text and not the icon
    // tells success from failure.
    QCOMPARE(boxes[0].icon, QMessageBox::Warning);
    QCOMPARE(boxes[0].buttonCount, 1);

    // Starts from the original, so that the final comparison covers the whole file: a byte changed
    // anywhere else fails the test as well as a missing one.
    Bytes expected = original;
    // The range includes both ends: 0x105F to 0x106C are 14 bytes. Together with the two bytes set
    // to 20 below, they are the work of the two armed cheats.
    for (int offset = 0x105F; offset <= 0x106C; ++offset)
        expected[offset] = 1;
    expected[0xD2F] = 20;
    expected[0xD33] = 20;
    expected[0x104C] = 9;
    QVERIFY(readFile(path) == expected);
    // Saving leaves the boxes and the armed cheats as they are, so a second save would write the
    // same again.
    QCOMPARE(gold->text(), QString("9"));
    QCOMPARE(weapons->text(), QString("OK!"));
    // A cheat that was not clicked keeps its name.
    QCOMPARE(child<QPushButton>(window.get(), "Command4")->text(), QString("All Armor"));
}

void EditorWindowTest::fieldBoxTypingRules_data()
{
    QTest::addColumn<QString>("loaded");
    // '<' Backspace, '^' select all, '[' Home, '-' Left, '{' select to the start,
    // '*' an input method's commit of "99", '#' its commit of "5", '~' its preedit of "9" before
    // a commit, other: typed
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<int>("caret");
    QTest::addColumn<QString>("selected");

    // The rule behind these rows: an insertion is taken only if the box holds a single character
    // afterwards; otherwise it is refused as a whole and text and selection stay. Deleting is
    // free, and so is setText(), through which a loaded number of three digits gets in.
    QTest::newRow("one digit into an empty box") << "" << "7" << "7" << 1 << "";
    QTest::newRow("a second digit is refused") << "" << "78" << "7" << 1 << "";
    QTest::newRow("a letter is typed like a digit") << "" << "x" << "x" << 1 << "";
    // setText() leaves the caret behind the text, which is why it stands at 3 with no key pressed.
    QTest::newRow("a loaded number shows whole") << "255" << "" << "255" << 3 << "";
    QTest::newRow("a digit after a loaded number") << "255" << "7" << "255" << 3 << "";
    QTest::newRow("a digit before a loaded number") << "255" << "[7" << "255" << 0 << "";
    // The Backspace at the end is the proof: at the start of the text it deletes nothing, so the
    // caret cannot have moved behind the refused digit.
    QTest::newRow("a refused digit leaves the caret") << "255" << "[7<" << "255" << 0 << "";
    QTest::newRow("deleting a digit") << "255" << "<" << "25" << 2 << "";
    // "25" is shorter than before but still not empty, so another digit would make "257" and is
    // refused.
    QTest::newRow("deleting then typing") << "255" << "<7" << "25" << 2 << "";
    // Three times Backspace empties the box, and then there is room for one digit again.
    QTest::newRow("deleting down to one, then typing") << "255" << "<<<7" << "7" << 1 << "";
    QTest::newRow("selecting all") << "255" << "^" << "255" << 3 << "255";
    QTest::newRow("selecting all and typing") << "255" << "^7" << "7" << 1 << "";
    QTest::newRow("replacing one digit") << "1" << "^5" << "5" << 1 << "";
    // Left puts the caret at 2, and Shift+Home selects "25". A 7 in its place would make "75", two
    // characters, so it is refused. The selection stays, with the caret at its right end, 2, and
    // not at 0 where Shift+Home had put it.
    QTest::newRow("replacing part of a loaded number") << "255" << "-{7" << "255" << 2 << "25";
    // A commit of two digits is refused whole. It is not cut down to its first digit.
    QTest::newRow("input method: two digits into an empty box") << "" << "*" << "" << 0 << "";
    QTest::newRow("input method: one digit into an empty box") << "" << "#" << "5" << 1 << "";
    QTest::newRow("input method: two digits after a number") << "255" << "*" << "255" << 3 << "";
    QTest::newRow("input method: two digits before a number") << "255" << "[*" << "255" << 0 << "";
    QTest::newRow("input method: two digits over all") << "255" << "^*" << "255" << 3 << "255";
    // The refused commit must leave the selection standing, or the 7 typed after it would be
    // refused too instead of replacing the number.
    QTest::newRow("input method: a digit after two refused over all") << "255" << "^*7" << "7" << 1 << "";
    // A preedit is text still being composed. It takes the place of the selection on the screen,
    // so a refusal after it has to bring back both the number and the selection.
    QTest::newRow("input method: preedit, then two digits over all") << "255" << "^~*" << "255" << 3 << "255";
    QTest::newRow("input method: preedit, then one digit over all") << "255" << "^~#" << "5" << 1 << "";
    QTest::newRow("input method: preedit, then two digits into an empty box") << "" << "~*" << "" << 0 << "";
    QTest::newRow("input method: one digit over all") << "255" << "^#" << "5" << 1 << "";
}

void EditorWindowTest::fieldBoxTypingRules()
{
    QFETCH(QString, loaded);
    QFETCH(QString, keys);
    QFETCH(QString, shown);
    QFETCH(int, caret);
    QFETCH(QString, selected);
    // The box is tested by itself, without an editor window around it. It still has to be shown
    // and active to receive keys.
    FieldBox box;
    box.show();
    QVERIFY(QTest::qWaitForWindowActive(&box));
    box.setText(loaded);
    // An event with only a commit string, as an input method sends it when the text is final.
    auto commit = [&](const QString& text) {
        QInputMethodEvent event;
        event.setCommitString(text);
        QApplication::sendEvent(&box, &event);
    };
    // Shows text without entering it: until a commit follows, it is not part of what text() gives.
    auto preedit = [&](const QString& text) {
        QInputMethodEvent event(text, {});
        QApplication::sendEvent(&box, &event);
    };
    // The signs are handled one after the other, so a row is a small script; "^~*" selects all,
    // begins a composition and then commits two digits.
    for (const QChar key : keys) {
        if (key == '<')
            QTest::keyClick(&box, Qt::Key_Backspace);
        else if (key == '^')
            QTest::keyClick(&box, Qt::Key_A, Qt::ControlModifier);
        else if (key == '[')
            QTest::keyClick(&box, Qt::Key_Home);
        else if (key == '-')
            QTest::keyClick(&box, Qt::Key_Left);
        else if (key == '{')
            QTest::keyClick(&box, Qt::Key_Home, Qt::ShiftModifier);
        else if (key == '*')
            commit("99");
        else if (key == '#')
            commit("5");
        else if (key == '~')
            preedit("9");
        else
            QTest::keyClicks(&box, QString(key));
    }
    QCOMPARE(box.text(), shown);
    QCOMPARE(box.cursorPosition(), caret);
    QCOMPARE(box.selectedText(), selected);
}

void EditorWindowTest::fieldBoxRefusesLongPastesAndDrops()
{
    FieldBox box;
    box.show();
    QVERIFY(QTest::qWaitForWindowActive(&box));

    QApplication::clipboard()->setText("12");
    QTest::keyClick(&box, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(box.text(), QString());
    // Calls the slot directly, so a box that only caught the key combination would fail here.
    box.paste();  // what the context menu's Paste does
    QCOMPARE(box.text(), QString());

    // One character fits into the empty box, so pasting as such is allowed and only the length
    // decides.
    QApplication::clipboard()->setText("3");
    QTest::keyClick(&box, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(box.text(), QString("3"));

    // setText() may fill in three digits, but the digit dropped onto them would make a fourth
    // character, so the drop has to leave the text alone.
    box.setText("200");
    box.setCursorPosition(3);
    QMimeData dropped;
    dropped.setText("4");
    const QPoint at = box.rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction, &dropped, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&box, &enter);
    QDropEvent drop(at, Qt::CopyAction, &dropped, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&box, &drop);
    QCOMPARE(box.text(), QString("200"));

    // The same data dropped onto the emptied box is taken, which shows that the refusal above was
    // due to the length and not to the drop.
    box.clear();
    QDragEnterEvent enterEmpty(at, Qt::CopyAction, &dropped, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&box, &enterEmpty);
    QDropEvent dropIntoEmpty(at, Qt::CopyAction, &dropped, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&box, &dropIntoEmpty);
    QCOMPARE(box.text(), QString("4"));
}

void EditorWindowTest::saveBeforeLoadShowsNothingAndWritesNothing()
{
    // A save that wrote to some name of its own would land in the working folder, here the test's.
    TempDir dir;
    // The working folder belongs to the whole process. It is put back before the checks, because a
    // failed check returns at once and would leave the later tests in a temporary folder that is
    // gone.
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(platformPath(dir.file("")));
    auto window = openWindow("Snes2");
    // A cheat is armed and a digit typed, so there would be something to write if a file were in
    // use.
    QTest::mouseClick(child<QPushButton>(window.get(), "Command3"), Qt::LeftButton);
    QTest::keyClicks(child<FieldBox>(window.get(), "Text1"), "5");
    // Only noted here and checked after the working folder is back.
    const bool nothingShown = clickSave(window.get()).empty();
    std::filesystem::current_path(before);
    QVERIFY(nothingShown);
    QVERIFY(std::filesystem::is_empty(platformPath(dir.file(""))));
}

void EditorWindowTest::cancelledLoadLeavesNothingToSave()
{
    TempDir dir;
    const std::string path = dir.file("korvalla.ss0");
    writeFile(path, patternBytes(0x2100));
    auto window = openWindow("Nes1");
    QVERIFY(load(window.get(), "Menufileload", path).empty());
    // The boxes go on showing the values of the first file, but that file is no longer in use. The
    // save after it therefore shows nothing and leaves the file alone.
    QVERIFY(load(window.get(), "Menufileload", "").empty());  // cancel
    // 0x203F is the byte that Text1 of this window shows.
    QCOMPARE(child<FieldBox>(window.get(), "Text1")->text(),
             QString::number(patternBytes(0x2100)[0x203F]));
    QVERIFY(clickSave(window.get()).empty());
    QVERIFY(readFile(path) == patternBytes(0x2100));
    QVERIFY(window->findChildren<QFileDialog*>().isEmpty());  // each showing's dialog ends with it
}

void EditorWindowTest::aNewNameIsCreatedAndLoadsAsZeros()
{
    TempDir dir;
    const std::string path = dir.file("new.ss0");
    auto window = openWindow("Nes2");
    QVERIFY(load(window.get(), "MenuFileload", path).empty());
    QVERIFY(std::filesystem::exists(platformPath(path)));
    // Loading a name that does not exist creates an empty file at once, before any save.
    QCOMPARE(std::filesystem::file_size(platformPath(path)), 0u);
    // The file has no byte at any of the offsets, and a byte beyond its end is shown as 0.
    for (const char* name : {"Text1", "Text2", "Text3", "Text4", "Text5"})
        QCOMPARE(child<FieldBox>(window.get(), name)->text(), QString("0"));
}

void EditorWindowTest::badDigitShowsAnErrorAndWritesNothing()
{
    TempDir dir;
    const std::string path = dir.file("korvalla2.ss0");
    writeFile(path, patternBytes(0x2800));
    auto window = openWindow("Nes2");
    load(window.get(), "MenuFileload", path);
    // With a cheat armed, a save that wrote part of its changes before it met the bad text would
    // show up in the file.
    QTest::mouseClick(child<QPushButton>(window.get(), "Command2"), Qt::LeftButton);
    auto* spark = child<FieldBox>(window.get(), "Text2");
    QTest::keyClick(spark, Qt::Key_A, Qt::ControlModifier);
    // The box takes a letter as readily as a digit. What it holds is judged only at the save.
    QTest::keyClicks(spark, "z");

    const auto boxes = clickSave(window.get());
    QCOMPARE(boxes.size(), std::size_t(1));
    QCOMPARE(boxes[0].icon, QMessageBox::Critical);
    QCOMPARE(boxes[0].title, QString("Korvalla 2"));
    // The message names the field by its game name and repeats the text as typed, so the user can
    // find the box.
    QCOMPARE(boxes[0].text, QString("Spark Dino: \"z\" is not a number from 0 to 255. Nothing was saved."));
    QVERIFY(readFile(path) == patternBytes(0x2800));
    // The bad text and the armed cheat stay, so the user can correct the one and save again.
    QCOMPARE(spark->text(), QString("z"));
    QCOMPARE(child<QPushButton>(window.get(), "Command2")->text(), QString("OK!"));
}

void EditorWindowTest::unwritableFileShowsAnErrorNotSaved()
{
    TempDir dir;
    const std::string path = dir.file("super.zs1");
    writeFile(path, patternBytes(0x1000));
    auto window = openWindow("Snes1");
    load(window.get(), "Menufileload", path);
    // The window still has this path in use. With a folder of the same name there, opening it for
    // writing fails for any user, also for root, whom missing write permission would not stop.
    std::filesystem::remove(platformPath(path));
    std::filesystem::create_directory(platformPath(path));  // the file is gone; a folder has its name

    const auto boxes = clickSave(window.get());
    QCOMPARE(boxes.size(), std::size_t(1));
    QCOMPARE(boxes[0].icon, QMessageBox::Critical);
    QCOMPARE(boxes[0].title, QString("Super Korvalla"));
    QCOMPARE(boxes[0].text, QString::fromStdString("Could not open \"" + path + "\": Is a directory"));
}

void EditorWindowTest::nes4ChoiceIsSaved()
{
    TempDir dir;
    const std::string path = dir.file("korvalla4.ss0");
    writeFile(path, patternBytes(0x2100));
    auto window = openWindow("Nes4");
    auto* dinos = child<QComboBox>(window.get(), "Combo1");
    // No entry is chosen in a new window, so index 0, "No Dino", differs from having chosen
    // nothing.
    QCOMPARE(dinos->currentIndex(), -1);
    QStringList entries;
    for (int i = 0; i < dinos->count(); ++i)
        entries << dinos->itemText(i);
    QCOMPARE(entries, (QStringList{"No Dino", "Fire Dino", "Spark Dino", "Flying Dino",
                                   "Swimming Dino", "Spinning Dino"}));
    QVERIFY(load(window.get(), "menufileload", path).empty());

    dinos->setFocus();
    QTest::keyClick(dinos, Qt::Key_Down);  // the first entry
    // The first Down went from no choice to entry 0, this one goes to entry 1. That the second
    // press reaches "Fire Dino" also shows that loading the file had chosen no entry.
    QTest::keyClick(dinos, Qt::Key_Down);
    QCOMPARE(dinos->currentText(), QString("Fire Dino"));
    QTest::mouseClick(child<QPushButton>(window.get(), "Command3"), Qt::LeftButton);
    const auto boxes = clickSave(window.get());
    QCOMPARE(boxes.size(), std::size_t(1));
    QCOMPARE(boxes[0].title, QString("Korvalla 4T"));

    Bytes expected = patternBytes(0x2100);
    // The position in the list is what is saved: "Fire Dino" is entry 1, so the byte becomes 1.
    // The two bytes set to 0x20 below come from the armed cheat.
    expected[0x209A] = 1;
    expected[0x2085] = 0x20;
    expected[0x2086] = 0x20;
    QVERIFY(readFile(path) == expected);
}

void EditorWindowTest::helpShowsTheHelpText_data()
{
    QTest::addColumn<QString>("id");
    // Both windows with a help text here have to show the same box, whose title is that of the
    // program and not of the game.
    QTest::newRow("Nes1") << "Nes1";
    QTest::newRow("Snes1") << "Snes1";
}

void EditorWindowTest::helpShowsTheHelpText()
{
    QFETCH(QString, id);
    auto window = openWindow(id.toUtf8().constData());
    const auto boxes = boxesShownBy([&] { clickMenuBarEntry(window.get(), "help"); }, 1);
    QCOMPARE(boxes.size(), std::size_t(1));
    QCOMPARE(boxes[0].title, QString("Korvalla Editor"));
    // The line break at the end belongs to the text and is compared too.
    QCOMPARE(boxes[0].text, QString("I need some more offsets for this game, can anybody Help?\r\n"));
    QCOMPARE(boxes[0].icon, QMessageBox::NoIcon);
    QCOMPARE(boxes[0].buttonCount, 1);
}

// The focus comes back to the control that had it, as after every other box, so that the next key
// goes there and not to the menu bar.
void EditorWindowTest::helpFiresFromTheKeyboard()
{
    auto window = openWindow("Nes1");
    auto* lives = child<FieldBox>(window.get(), "Text1");
    lives->setFocus();
    // The focus can arrive a little later than the call, so the check is repeated for a while.
    QTRY_COMPARE(QApplication::focusWidget(), lives);
    // Alt+F opens "&File"; Right moves along the menu bar to "Help!".
    const auto boxes = boxesShownBy(
        [&] { fireMenuBarEntryByKeyboard(window.get(), Qt::Key_F, Qt::Key_Right); }, 1);
    QCOMPARE(boxes.size(), std::size_t(1));
    QCOMPARE(boxes[0].title, QString("Korvalla Editor"));
    // Waits again, since the focus comes back only after the box has closed and events have run.
    QTRY_COMPARE(QApplication::focusWidget(), lives);
}

void EditorWindowTest::exitClosesEveryWindow()
{
    auto nes2 = openWindow("Nes2");
    auto snes2 = openWindow("Snes2");
    // A plain widget that is no editor: the Exit entry has to close all windows of the
    // application, not just its own or those of its kind.
    QWidget other;
    other.show();
    action(snes2.get(), "MenuFileExit")->trigger();
    // Visibility can be asked after closing because openWindow() keeps the windows from deleting
    // themselves.
    QTRY_VERIFY(!nes2->isVisible() && !snes2->isVisible() && !other.isVisible());
}

void EditorWindowTest::screenReadersHearEachCheatAndWhetherItIsArmed()
{
    auto window = openWindow("Snes2");
    // Puts together what a screen reader gets: the name tells which control it is, the description
    // whether the cheat is armed.
    auto heard = [](QWidget* widget) {
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget);
        return accessible->text(QAccessible::Name) + " / " + accessible->text(QAccessible::Description);
    };
    const QStringList cheats{"Command3", "Command4", "Command5", "Command6",
                             "Command7", "Command8", "Command9", "Command10"};
    QStringList unarmed, armed;
    // Listens before and after the click. The caption turns to "OK!" in between, so a name taken
    // from it would make all armed cheats sound alike.
    for (const QString& name : cheats) {
        auto* button = child<QPushButton>(window.get(), name.toUtf8().constData());
        unarmed << heard(button);
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(button->text(), QString("OK!"));
        armed << heard(button);
    }
    QCOMPARE(unarmed, (QStringList{"All Weapons / not armed", "All Armor / not armed",
                                   "All Shields / not armed", "All Magic / not armed",
                                   "All Equipment / not armed", "All Abilities / not armed",
                                   "13 Hearts / not armed", "Tons of MP / not armed"}));
    QCOMPARE(armed, (QStringList{"All Weapons / armed", "All Armor / armed", "All Shields / armed",
                                 "All Magic / armed", "All Equipment / armed",
                                 "All Abilities / armed", "13 Hearts / armed", "Tons of MP / armed"}));
    auto* weapons = child<QPushButton>(window.get(), "Command3");
    // The second click on an armed cheat disarms it, and the description goes back with it.
    QTest::mouseClick(weapons, Qt::LeftButton);
    QCOMPARE(heard(weapons), QString("All Weapons / not armed"));
    // The save button is no toggle, so it has an empty description and must not be announced as
    // checkable.
    QCOMPARE(heard(child<QPushButton>(window.get(), "Command1")), QString("Save! / "));
    QVERIFY(!QAccessible::queryAccessibleInterface(child<QPushButton>(window.get(), "Command1"))->state().checkable);

    // A toggle to a screen reader: arming or disarming from the keyboard changes its checked
    // state, which Qt announces (offscreen there is no screen reader to hear it).
    auto checked = [](QWidget* widget) { return QAccessible::queryAccessibleInterface(widget)->state().checked; };
    weapons->setFocus();
    // Space presses the button that has the focus, so arming works without a mouse and gives the
    // same caption as a click.
    QTest::keyClick(weapons, Qt::Key_Space);
    QCOMPARE(weapons->text(), QString("OK!"));
    QVERIFY(checked(weapons));
    QTest::keyClick(weapons, Qt::Key_Space);
    QCOMPARE(weapons->text(), QString("All Weapons"));
    QVERIFY(!checked(weapons));
    QVERIFY(QAccessible::queryAccessibleInterface(weapons)->state().checkable);

    // The list has no caption either and gets its name from the game's definition of the choice.
    auto nes4 = openWindow("Nes4");
    QCOMPARE(heard(child<QComboBox>(nes4.get(), "Combo1")), QString("Dino / "));
}

void EditorWindowTest::undoSaveTakesBackTheLastSave()
{
    TempDir dir;
    const std::string path = dir.file("super2.zs1");
    // 0x1000 bytes end before the offsets of the weapons, which start at 0x105F. The undo
    // therefore has to cut the file back to its old length as well as restore its bytes.
    writeFile(path, patternBytes(0x1000));  // short: the save lengthens it
    auto window = openWindow("Snes2");
    QAction* undo = action(window.get(), "Menufileundo");
    QVERIFY(!undo->isEnabled());
    load(window.get(), "MenuFileLoad", path);
    // Loading alone gives nothing to undo; the entry comes alive with the first save.
    QVERIFY(!undo->isEnabled());
    auto* gold = child<FieldBox>(window.get(), "Text1");
    retype(gold, "9");
    auto* weapons = child<QPushButton>(window.get(), "Command3");
    QTest::mouseClick(weapons, Qt::LeftButton);
    QVERIFY(clickSave(window.get()).size() == 1);
    QVERIFY(undo->isEnabled());
    QVERIFY(readFile(path) != patternBytes(0x1000));

    const auto boxes = boxesShownBy([&] { undo->trigger(); });
    QCOMPARE(boxes.size(), std::size_t(1));
    QCOMPARE(boxes[0].title, QString("Super Korvalla 2"));
    QCOMPARE(boxes[0].text, QString("The last save was undone."));
    QCOMPARE(boxes[0].informativeText, QString::fromStdString(path));
    QCOMPARE(boxes[0].icon, QMessageBox::Information);
    QCOMPARE(boxes[0].buttonCount, 1);
    // Equal in length and in content, since the whole vectors are compared.
    QVERIFY(readFile(path) == patternBytes(0x1000));
    // There is one step of undo and no more.
    QVERIFY(!undo->isEnabled());
    // The undo touches the file and not the window: edits and armed cheats stay, and the next save
    // writes them again.
    QCOMPARE(gold->text(), QString("9"));
    QCOMPARE(weapons->text(), QString("OK!"));

    QVERIFY(clickSave(window.get()).size() == 1);
    QVERIFY(undo->isEnabled());
    // Cancelling the dialog takes the file out of use, and with it goes the undo of its last save.
    load(window.get(), "MenuFileLoad", "");  // cancelled
    QVERIFY(!undo->isEnabled());

    // The file has to be loaded again first, because after the cancelled dialog a save would do
    // nothing.
    load(window.get(), "MenuFileLoad", path);
    QVERIFY(clickSave(window.get()).size() == 1);
    QVERIFY(undo->isEnabled());
    // A load that fails forgets the file just as a cancelled one does, so the undo ends here too.
    QCOMPARE(dropFile(window.get(), dir.file("missing")).size(), std::size_t(1));  // a failed load
    QVERIFY(!undo->isEnabled());
}

void EditorWindowTest::undoSaveIsRefusedWhenTheFileChangedSince()
{
    TempDir dir;
    const std::string path = dir.file("korvalla1.ss0");
    writeFile(path, patternBytes(0x2100));
    auto window = openWindow("Nes1");
    load(window.get(), "Menufileload", path);
    auto* lives = child<FieldBox>(window.get(), "Text1");
    retype(lives, "5");
    QVERIFY(clickSave(window.get()).size() == 1);
    // The original with one byte changed: neither the state before the save nor the one that the
    // save wrote, in which this byte is 5.
    Bytes savedOver = patternBytes(0x2100);
    savedOver[0x203F] = 3;  // the emulator saved the game again
    writeFile(path, savedOver);

    // An undo that went ahead would throw away what was saved in the meantime. The file is
    // compared with what the save left, and on a difference the undo is refused.
    const auto boxes = boxesShownBy([&] { action(window.get(), "Menufileundo")->trigger(); });
    QCOMPARE(boxes.size(), std::size_t(1));
    QCOMPARE(boxes[0].icon, QMessageBox::Critical);
    QCOMPARE(boxes[0].title, QString("Korvalla 1"));
    QCOMPARE(boxes[0].text, QString::fromStdString(
                                "Could not undo the save into \"" + path + "\": the file has changed "
                                "since (the emulator or another window saved into it). Nothing was written."));
    // The later content survives byte for byte.
    QVERIFY(readFile(path) == savedOver);
}

void EditorWindowTest::emulatorStatesNameTheirFormat()
{
    TempDir dir;
    const std::string path = dir.file("super2.state");
    const Bytes original = fixtureBytes("retroarch-bsnes-mercury.state");
    writeFile(path, original);
    auto window = openWindow("Snes2");
    load(window.get(), "MenuFileLoad", path);
    auto* gold = child<FieldBox>(window.get(), "Text1");
    // The value expected comes from the fixture's own probe bytes and not from offset 0x104C,
    // which holds for the plain files of the other tests.
    QCOMPARE(gold->text(), QString::number(snesProbeByte(0x439)));
    retype(gold, "9");

    // For a state of a known emulator the box adds the name of the format on a second line below
    // the path.
    const QString shown = QString::fromStdString(path) + "\n(RetroArch with bsnes-mercury save state)";
    const auto saved = clickSave(window.get());
    QCOMPARE(saved.size(), std::size_t(1));
    QCOMPARE(saved[0].title, QString("Super Korvalla 2"));
    QCOMPARE(saved[0].text, QString("Saved!"));
    QCOMPARE(saved[0].informativeText, shown);
    // Only a difference is asked for here, because such a state may change in more places than the
    // edited byte.
    QVERIFY(readFile(path) != original);

    const auto undone = boxesShownBy([&] { action(window.get(), "Menufileundo")->trigger(); });
    QCOMPARE(undone.size(), std::size_t(1));
    QCOMPARE(undone[0].text, QString("The last save was undone."));
    QCOMPARE(undone[0].informativeText, shown);
    // The undo has to bring back the state exactly, whatever else of it the save had changed.
    QVERIFY(readFile(path) == original);
}

// The refused state's boxes show nothing, not the values of the file loaded before; a cancelled
// dialog leaves them as they were.
void EditorWindowTest::aStateOfTheOtherConsoleIsRefused()
{
    TempDir dir;
    const std::string path = dir.file("korvalla1.fc0");
    writeFile(path, fixtureBytes("fceux.fc0"));
    const std::string plain = dir.file("super2.zs1");
    Bytes gold(0x1100, 0);
    // The one byte that is not 0, so a 7 in the box can come only from this file.
    gold[0x104C] = 7;
    writeFile(plain, gold);
    auto window = openWindow("Snes2");
    auto* goldBox = child<FieldBox>(window.get(), "Text1");
    QVERIFY(load(window.get(), "MenuFileLoad", plain).empty());
    // After a cancelled dialog the 7 stays in the box, while the refused state below empties it.
    QVERIFY(load(window.get(), "MenuFileLoad", "").empty());
    QCOMPARE(goldBox->text(), QString("7"));
    const auto boxes = answerFileDialog([&] { action(window.get(), "MenuFileLoad")->trigger(); },
                                        QString::fromStdString(path));
    QCOMPARE(boxes.size(), std::size_t(1));
    QCOMPARE(boxes[0].icon, QMessageBox::Critical);
    QCOMPARE(boxes[0].text, QString::fromStdString(
                                "\"" + path + "\" is an NES state (FCEUX); Super Korvalla 2 edits SNES states."));
    QCOMPARE(goldBox->text(), QString());
    // The earlier file is out of use as well, so the save has no target. A save into it at this
    // point would write without the user knowing where.
    QVERIFY(clickSave(window.get()).empty());
    QVERIFY(readFile(path) == fixtureBytes("fceux.fc0"));
}

void EditorWindowTest::droppingAFileLoadsIt_data()
{
    QTest::addColumn<QByteArray>("dropped");  // the bytes of the names, '|' between several
    QTest::addColumn<QByteArray>("host");     // of a file URL
    QTest::addColumn<int>("possible");        // the actions the source offers; Shift proposes a move
    QTest::addColumn<bool>("withText");       // the source adds the path as plain text too
    QTest::addColumn<int>("taken");           // the action the drop is taken as; 0: refused
    QTest::addColumn<bool>("loads");          // otherwise a box says why, and nothing is loaded

    const int copy = Qt::CopyAction, move = Qt::MoveAction, link = Qt::LinkAction;
    // The rows come in two groups: drops that are taken and load their file, and drops that are
    // refused. "a missing file" lies between them, taken but not loaded.
    QTest::newRow("one file") << QByteArray("dropped.ss0") << QByteArray() << copy << false << copy << true;
    QTest::newRow("with the path as text too") << QByteArray("dropped.ss0") << QByteArray() << copy << true << copy << true;
    QTest::newRow("a name in Latin-1") << QByteArray("st\xE9.ss0") << QByteArray() << copy << false << copy << true;
    QTest::newRow("a name outside ASCII") << QByteArray("s\xC3\xA4ve \xE7\x8A\xB6\xE6\x85\x8B.ss0") << QByteArray() << copy << false << copy << true;
    QTest::newRow("from localhost") << QByteArray("dropped.ss0") << QByteArray("localhost") << copy << false << copy << true;
    // A source may delete its file once a move has been taken, so the window answers with a copy
    // even where a move is proposed.
    QTest::newRow("a move is taken as a copy") << QByteArray("dropped.ss0") << QByteArray() << (copy | move | link) << false << copy << true;
    // Where no copy is offered, a link is the next choice.
    QTest::newRow("or as a link") << QByteArray("dropped.ss0") << QByteArray() << (move | link) << false << link << true;
    // With nothing but a move on offer the drop is refused, for the same reason.
    QTest::newRow("never as a move") << QByteArray("dropped.ss0") << QByteArray() << move << false << 0 << false;
    // The file's absence shows only when it is opened, so the drag is accepted and an error box
    // follows.
    QTest::newRow("a missing file") << QByteArray("missing.ss0") << QByteArray() << copy << false << copy << false;
    // The window has one file in use at a time, so several files at once are refused and not cut
    // down to the first.
    QTest::newRow("two files") << QByteArray("dropped.ss0|other.ss0") << QByteArray() << copy << false << 0 << false;
    QTest::newRow("a folder") << QByteArray("f\xC3\xA4lder") << QByteArray() << copy << false << 0 << false;
    // Of the hosts tried here, none and "localhost" stand for this machine. Any path on another
    // one is refused.
    QTest::newRow("another host") << QByteArray("dropped.ss0") << QByteArray("example.org") << copy << false << 0 << false;
    QTest::newRow("a web address") << QByteArray("https://example.org/state.ss0") << QByteArray() << copy << false << 0 << false;
    QTest::newRow("another scheme without a host") << QByteArray("trash:/dropped.ss0") << QByteArray() << copy << false << 0 << false;
    QTest::newRow("localhost with no path") << QByteArray("file://localhost") << QByteArray() << copy << false << 0 << false;
}

void EditorWindowTest::droppingAFileLoadsIt()
{
    QFETCH(QByteArray, dropped);
    QFETCH(QByteArray, host);
    QFETCH(int, possible);
    QFETCH(bool, withText);
    QFETCH(int, taken);
    QFETCH(bool, loads);
    // Converting to text and back changes bytes that are not UTF-8, which is how such a row is
    // recognised.
    if (!namesAreBytes() && QString::fromUtf8(dropped).toUtf8() != dropped)
        QSKIP("names are text here, and bytes that are not UTF-8 name no file");
    TempDir dir;
    const std::string loaded = dir.file("loaded.ss0");
    const std::string target = dir.file(dropped.split('|').front().toStdString());
    // 0x27C8 is the byte that Text1 shows. The file loaded first has 11 there and the others 22,
    // so the box tells which file is in use.
    Bytes first(0x2800, 0), second(0x2800, 0);
    first[0x27C8] = 11;
    second[0x27C8] = 22;
    writeFile(loaded, first);
    std::vector<std::string> names{"dropped.ss0", "other.ss0", "s\xC3\xA4ve \xE7\x8A\xB6\xE6\x85\x8B.ss0"};
    if (namesAreBytes())
        names.push_back("st\xE9.ss0");
    for (const std::string& name : names)
        writeFile(dir.file(name), second);
    std::filesystem::create_directory(platformPath(dir.file("f\xC3\xA4lder")));

    auto window = openWindow("Nes2");
    // A file is already in use before the drop, so a refused drop can be seen to leave it in use.
    load(window.get(), "MenuFileload", loaded);
    auto* fire = child<FieldBox>(window.get(), "Text1");
    QCOMPARE(fire->text(), QString("11"));

    QList<QUrl> urls;
    // A name with a colon is taken as a complete URL. Other names stand for files in the temporary
    // folder and are made into file URLs with the row's host.
    for (const QByteArray& name : dropped.split('|'))
        urls << (name.contains(':') ? QUrl(QString::fromLatin1(name))
                                    : QUrl::fromEncoded(QByteArray::fromStdString(
                                          fileUrl(dir.file(name.toStdString()), host.toStdString()))));
    QMimeData data;
    data.setUrls(urls);
    if (withText)
        data.setText(QString::fromStdString(target));
    const QPoint at = fire->rect().center();  // over a field box: the window takes the drop
    const auto actions = Qt::DropActions(possible);
    // Stands in for a source that proposes a move whenever it offers one, which puts the window's
    // own choice to the test.
    const Qt::DropAction proposed = actions & Qt::MoveAction ? Qt::MoveAction : Qt::CopyAction;
    QDragEnterEvent enter(at, actions, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(fire, &enter);
    // The answer is given already when the drag enters, so that the user sees whether a drop is
    // possible before letting go.
    QCOMPARE(enter.isAccepted(), taken != 0);
    QDropEvent drop(at, actions, &data, Qt::LeftButton, Qt::NoModifier);
    drop.setDropAction(proposed);
    const auto boxes = boxesShownBy([&] { QApplication::sendEvent(fire, &drop); });
    QCOMPARE(drop.isAccepted(), taken != 0);
    // The source reads this action to learn what was done, and it may differ from the proposed
    // one.
    if (taken)
        QCOMPARE(int(drop.dropAction()), taken);

    // Only the missing file comes here. Unlike a new name typed into the dialog, a dropped name
    // that does not exist is not created.
    if (taken && !loads) {
        QCOMPARE(boxes.size(), std::size_t(1));
        QCOMPARE(boxes[0].text, QString::fromStdString("Could not open \"" + target + "\": No such file or directory"));
        QVERIFY(!std::filesystem::exists(target));
        retype(fire, "7");
        QVERIFY(clickSave(window.get()).empty());  // like any failed load, it forgot the file before
        QCOMPARE(readFile(loaded)[0x27C8], std::uint8_t(11));
        // No file is in use any more, so the checks of the next save below would not apply.
        return;
    }
    // A refused drop is silent, like one that loads its file.
    QVERIFY(boxes.empty());
    QCOMPARE(fire->text(), QString(loads ? "22" : "11"));

    // The file shown is the one the next save goes to; a refused drop changed nothing.
    retype(fire, "7");
    const auto saved = clickSave(window.get());
    QCOMPARE(saved.size(), std::size_t(1));
    // If the drop loaded its file, the one loaded before keeps its 11 and the target gets the 7.
    // If it was refused, the 7 goes into the first file.
    QCOMPARE(readFile(loaded)[0x27C8], std::uint8_t(loads ? 11 : 7));
    if (loads) {
        QCOMPARE(saved[0].informativeText, ui::shownText(target));
        QCOMPARE(readFile(target)[0x27C8], std::uint8_t(7));
    }
    // Neither a save nor the drop of two files may touch this one.
    QCOMPARE(readFile(dir.file("other.ss0"))[0x27C8], std::uint8_t(22));
}

void EditorWindowTest::boxesShowFileNamesAsTheyAre_data()
{
    QTest::addColumn<QString>("name");  // '>': folders of 250 characters and a long name
    QTest::addColumn<QString>("shown");  // the name as the boxes show it
    QTest::newRow("tags") << "a<b>bold.ss0" << "a<b>bold.ss0";
    QTest::newRow("a link") << "<a href=\"https:example.org\">here.ss0" << "<a href=\"https:example.org\">here.ss0";
    QTest::newRow("an entity") << "&lt;3.ss0" << "&lt;3.ss0";
    QTest::newRow("a path of 4,050 characters") << ">" << ">";
    // Reordering and breaking characters are shown, not obeyed: this name ends in ".exe".
    QTest::newRow("a right-to-left override") << QString::fromUtf8("Super Korvalla 2 \u202E1sz.exe")
                                              << "Super Korvalla 2 <U+202E>1sz.exe";
    QTest::newRow("a zero-width space") << QString::fromUtf8("slot\u200B1.ss0") << "slot<U+200B>1.ss0";
    QTest::newRow("a line break") << "two\nlines.ss0" << "two<U+000A>lines.ss0";
    QTest::newRow("a line separator") << QString::fromUtf8("two\u2028lines.ss0") << "two<U+2028>lines.ss0";
}

// Bytes that are no UTF-8 show as their values, so that names differing in them never look alike.
void EditorWindowTest::bytesThatAreNoTextShowAsTheirValues()
{
    if (!namesAreBytes())
        QSKIP("Windows keeps names as text");
    TempDir dir;
    const QString folder = QString::fromStdString(dir.file(""));
    // The literals are split after \xFF and \xFE because a hex escape runs on over all hex digits
    // that follow, so the 1 would become part of it. The name with \xE2\x82 ends in a character
    // cut short, and both its bytes are shown; the last name is valid UTF-8 and stays as text.
    for (const auto& [name, shown] : std::vector<std::pair<std::string, QString>>{
             {"slot\xFF" "1.ss0", "slot<0xFF>1.ss0"}, {"slot\xFE" "1.ss0", "slot<0xFE>1.ss0"},
             {"caf\xE9.ss0", "caf<0xE9>.ss0"}, {"cut\xE2\x82.ss0", "cut<0xE2><0x82>.ss0"},
             {"caf\xC3\xA9.ss0", QString::fromUtf8("caf\u00E9.ss0")}}) {
        const std::string path = dir.file(name);
        writeFile(path, patternBytes(0x2800));
        auto window = openWindow("Nes1");
        // The file is dropped and not chosen in the dialog, because load() passes the path as
        // text, where these bytes would be lost.
        QVERIFY(dropFile(window.get(), path).empty());
        const std::vector<SeenBox> saved = clickSave(window.get());
        QCOMPARE(saved.size(), std::size_t(1));
        QCOMPARE(saved[0].informativeText, folder + shown);
    }
}

void EditorWindowTest::boxesShowFileNamesAsTheyAre()
{
    QFETCH(QString, name);
    QFETCH(QString, shown);
    if (!namesAreBytes() && name == ">")
        QSKIP("Windows opens paths this long only where its long-path setting is on");
    if (!namesAreBytes() && name.contains(QRegularExpression(R"([<>"\n])")))
        QSKIP("Windows allows no < > \" or line break in a file's name");
    TempDir dir;
    std::string path = dir.file("");
    if (name == ">") {
        // Folders of 250 characters until the rest fits in one name (at most 255 bytes), however
        // long the temporary folder's own path is: the whole path has 4,050 characters.
        constexpr std::size_t whole = 4050, longestName = 255;
        QVERIFY2(path.size() + 10 < whole, "the temporary folder's path is too long");
        while (path.size() + longestName < whole) {
            path += std::string(249, 'd') + "/";
            std::filesystem::create_directory(platformPath(path));
        }
        path += std::string(whole - path.size() - 4, 'e') + ".ss0";
        QCOMPARE(path.size(), whole);
    } else {
        path += name.toStdString();
    }
    const QString folder = QString::fromStdString(dir.file(""));
    writeFile(path, patternBytes(0x2800));
    auto window = openWindow("Nes1");
    QVERIFY(dropFile(window.get(), path).empty());

    std::vector<SeenBox> boxes = clickSave(window.get());
    const auto undone = boxesShownBy([&] { action(window.get(), "Menufileundo")->trigger(); });
    boxes.insert(boxes.end(), undone.begin(), undone.end());
    std::filesystem::remove(platformPath(path));
    std::filesystem::create_directory(platformPath(path));  // the next save cannot open it
    const auto failed = clickSave(window.get());
    boxes.insert(boxes.end(), failed.begin(), failed.end());

    QCOMPARE(boxes.size(), std::size_t(3));
    const QString shownPath = name == ">" ? QString::fromStdString(path) : folder + shown;
    QCOMPARE(boxes[0].informativeText, shownPath);
    QCOMPARE(boxes[1].informativeText, shownPath);
    QCOMPARE(boxes[2].text, "Could not open \"" + shownPath + "\": Is a directory");
    // What a screen reader reads of a box is its labels: the texts, exactly as shown.
    QCOMPARE(boxes[0].heard, (QStringList{"Saved!", shownPath}));
    QCOMPARE(boxes[2].heard, QStringList{boxes[2].text});
    for (const SeenBox& box : boxes) {
        QVERIFY2(!box.readAsMarkup, qPrintable(box.text));
        QVERIFY2(box.fitsOnScreen, qPrintable(box.text));
    }
}

void EditorWindowTest::theDialogOffersTheFileInUse()
{
    TempDir dir;
    const std::string first = dir.file("first.ss0"), dropped = dir.file("dropped.ss0");
    writeFile(first, Bytes(0x2800, 0));
    writeFile(dropped, Bytes(0x2800, 0));
    auto window = openWindow("Nes2");
    load(window.get(), "MenuFileload", first);
    // The last file in use is now the dropped one and not the one last chosen in the dialog.
    QVERIFY(dropFile(window.get(), dropped).empty());

    // Accepts the dialog without typing a name, so what gets loaded is the file that the dialog
    // itself offers.
    QVERIFY(acceptOfferedFile([&] { action(window.get(), "MenuFileload")->trigger(); }).empty());
    retype(child<FieldBox>(window.get(), "Text1"), "7");
    QCOMPARE(clickSave(window.get()).size(), std::size_t(1));
    // Both files were all zeros, so the 7 shows which of the two the dialog had offered.
    QCOMPARE(readFile(dropped)[0x27C8], std::uint8_t(7));
    QCOMPARE(readFile(first)[0x27C8], std::uint8_t(0));
}

void EditorWindowTest::theHiddenDialogWatchesNoFolder()
{
    TempDir dir;
    const std::string path = dir.file("state.ss0");
    writeFile(path, Bytes(0x2800, 0));
    auto window = openWindow("Nes2");
    if (!watchedFolders())
        QSKIP("the system does not tell how many folders a program watches");
    // Counted after the window has opened, so whatever the window watches by itself is part of the
    // starting value.
    const int before = *watchedFolders();
    int whileShown = 0;
    // The timer is set before the dialog opens and fires in the first round of events, which runs
    // while the dialog is shown. Counting after trigger() returns would come too late.
    answerFileDialog([&] { QTimer::singleShot(0, [&] { whileShown = *watchedFolders(); });
                           action(window.get(), "MenuFileload")->trigger(); },
                     QString::fromStdString(path));
    // Repeated for a while, because the watches may be given up only after the dialog has closed.
    QTRY_COMPARE(*watchedFolders(), before);
    // Guards the check above: if the count never rose, finding it unchanged would prove nothing.
    QVERIFY2(whileShown > before, "the shown dialog watches the folder it lists");
}

// An emulator saves into the folder between two loads, and while the dialog shows.
void EditorWindowTest::theDialogListsTheFilesOfItsFolderAtEachShowing()
{
    TempDir dir;
    const std::string path = dir.file("first.ss0");
    writeFile(path, Bytes(0x2800, 0));
    auto window = openWindow("Nes2");
    load(window.get(), "MenuFileload", path);
    auto loadAction = [&] { action(window.get(), "MenuFileload")->trigger(); };
    // The helper returns the names that the dialog does not list, so an empty list means that all
    // of them were there.
    QCOMPARE(unlistedByFileDialog(loadAction, {"first.ss0"}), QStringList());

    writeFile(dir.file("between.ss0"), Bytes(0x2800, 0));
    QCOMPARE(unlistedByFileDialog(loadAction, {"first.ss0", "between.ss0"}), QStringList());
    // The file is written by the function handed over, while the dialog is open, so it appears
    // only if the open dialog notices the change.
    QCOMPARE(unlistedByFileDialog(loadAction, {"while.ss0"}, [&] { writeFile(dir.file("while.ss0"), {}); }),
             QStringList());
}

void EditorWindowTest::openAndSaveShortcutsWorkFromAFieldBox()
{
    TempDir dir;
    const std::string path = dir.file("super.zs1");
    Bytes original = patternBytes(0x1000);
    // 0xF20 is the byte that Text1 of this window shows.
    original[0xF20] = 3;
    writeFile(path, original);
    auto window = openWindow("Snes1");
    QCOMPARE(action(window.get(), "Menufileload")->shortcut(), QKeySequence(QKeySequence::Open));
    auto* lives = child<FieldBox>(window.get(), "Text1");
    lives->setFocus();

    // The key goes to the box, not to the window, so this fails if the box keeps the shortcut for
    // itself.
    const auto loadBoxes = answerFileDialog(
        [&] { QTest::keyClick(lives, Qt::Key_O, Qt::ControlModifier); }, QString::fromStdString(path));
    QVERIFY(loadBoxes.empty());
    QCOMPARE(lives->text(), QString("3"));
    // After the dialog the focus has to be back in the box, ready for the next key.
    QTRY_COMPARE(QApplication::focusWidget(), lives);

    retype(lives, "8");
    // There is no save entry in the menu, so the shortcut has to work without one.
    const auto saveBoxes = boxesShownBy([&] { QTest::keyClick(lives, Qt::Key_S, Qt::ControlModifier); });
    QCOMPARE(saveBoxes.size(), std::size_t(1));
    QCOMPARE(saveBoxes[0].text, QString("Saved!"));
    QCOMPARE(readFile(path)[0xF20], std::uint8_t(8));
    QCOMPARE(lives->text(), QString("8"));
}

// The boxes are narrower than "255": the focus leaving one (after a Tab through it, say) must not
// leave it showing "55".
void EditorWindowTest::aValueShowsFromItsFirstDigitOnceTheFocusLeaves()
{
    auto window = openWindow("Nes1");
    auto* box = child<FieldBox>(window.get(), "Text1");
    box->setText("255");
    box->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(box->hasFocus());
    // Puts the caret behind the last digit, which scrolls the narrow box so that the first digit
    // is cut off.
    QTest::keyClick(box, Qt::Key_End);
    // Qt places this rectangle where the caret is drawn, so its left edge tells how far the text
    // is scrolled.
    const int endAt = box->inputMethodQuery(Qt::ImCursorRectangle).toRect().left();
    QTest::keyClick(box, Qt::Key_Tab);
    QTRY_VERIFY(!box->hasFocus());
    QCOMPARE(box->cursorPosition(), 0);
    // The caret now stands before the first digit, so this is where that digit begins. It must lie
    // left of the former end and within four pixels of the box's left edge.
    const int shownAt = box->inputMethodQuery(Qt::ImCursorRectangle).toRect().left();
    QVERIFY2(shownAt < endAt, qPrintable(QString("the first digit is at %1, the end was at %2").arg(shownAt).arg(endAt)));
    QVERIFY(shownAt <= box->contentsRect().left() + 4);
    QCOMPARE(box->text(), QString("255"));
}

// An armed cheat shows it by its caption alone: drawn, it is the same button as an unarmed one
// with that caption, not one pressed in.
void EditorWindowTest::anArmedCheatKeepsARaisedFace()
{
    auto window = openWindow("Snes2");
    auto* cheat = child<QPushButton>(window.get(), "Command3");
    QTest::mouseClick(cheat, Qt::LeftButton);
    QCOMPARE(cheat->text(), QString("OK!"));
    // The armed state is the button's checked state, which a style would normally draw as pressed
    // in.
    QVERIFY(cheat->isChecked());
    window->setFocus();  // no focus ring on either drawing
    QTRY_VERIFY(!cheat->hasFocus());
    const QImage armed = cheat->grab().toImage();
    // Unchecking from code, without a click, leaves the caption at "OK!". The two drawings thus
    // differ in the checked state alone.
    cheat->setChecked(false);
    const QImage raised = cheat->grab().toImage();
    QVERIFY(armed == raised);
}

// A graphical button's face is painted in its colour by every style, the Windows one too, which
// draws faces of its own: inside the face, beside the caption, it is nearer the table's colour than
// a standard button of the same size and caption is.
void EditorWindowTest::paintedFacesShowTheirColour()
{
    // The sum of the differences in red, green and blue, from 0 for equal colours to 765 between
    // black and white.
    auto distance = [](const QColor& a, const QColor& b) {
        return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
    };
    // Reads one pixel at half the height near the left side, past the frame and before the centred
    // caption. On a button 81 by 25 pixels in size that is the pixel at 11, 12.
    auto faceOf = [](QWidget* control) {
        const QImage image = control->grab().toImage();
        return image.pixelColor(image.width() / 10 + 3, image.height() / 2);
    };
    // The offscreen platform draws with Fusion; on Windows the program draws with Windows' own style.
    const QString before = QApplication::style()->name();
    if (QStyleFactory::keys().contains("windowsvista"))
        QApplication::setStyle("windowsvista");
    // Runs at any way out of the test, also when a failed check returns early, so the later tests
    // get their own style back.
    const auto restore = qScopeGuard([&] { QApplication::setStyle(before); });
    for (const ui::Editor& editor : ui::editors()) {
        auto window = openWindow(editor.layout.editorId);
        for (const ui::ControlLayout& control : editor.layout.controls) {
            if (control.kind != ui::ControlLayout::Kind::GraphicalButton)
                continue;
            auto* button = child<QPushButton>(window.get(), control.name);
            // The standard button has the same parent, place, caption and font, so only the face
            // differs. It need not be shown to be grabbed. It is declared after the window and so
            // destroyed before it; otherwise the parent would delete an object that lies on the
            // stack.
            QPushButton standard(button->text(), button->parentWidget());
            standard.setGeometry(button->geometry());
            standard.setFont(button->font());
            const QColor painted = faceOf(button), plain = faceOf(&standard);
            // For a graphical button this entry of the layout is the colour of the face.
            const QColor face = toQColor(control.fore);
            // Only nearer and not equal, because a style may shade the face. If the table's colour
            // were the same as the standard face, neither could be nearer and the check would
            // fail.
            QVERIFY2(distance(painted, face) < distance(plain, face),
                     qPrintable(QString("%1 %2: %3, a standard button %4, the table %5")
                                    .arg(editor.layout.editorId, control.name, painted.name(), plain.name(), face.name())));
        }
    }
    // Korvalla 4T's grey list.
    auto window = openWindow("Nes4");
    auto* list = child<QComboBox>(window.get(), "Combo1");
    // The same comparison as for the buttons, here with a plain list box in the same place.
    QComboBox standard(list->parentWidget());
    standard.setGeometry(list->geometry());
    const QColor grey("#B4B4B4"), painted = faceOf(list), plain = faceOf(&standard);
    QVERIFY2(distance(painted, grey) < distance(plain, grey),
             qPrintable(QString("Nes4 Combo1: %1, a standard list %2").arg(painted.name(), plain.name())));
}

// Every button shows all of its caption, also where it wraps onto two lines ("Max Lives" in a button
// 33 pixels high), in the platform's style and in Windows' own, at whatever scale the test runs
// (QT_SCALE_FACTOR): the caption's ink in the button is as much as that of the same caption drawn
// on its own, unclipped.
void EditorWindowTest::buttonsShowTheirWholeCaption()
{
    // The caption's ink: the pixels that the caption changes, against the same drawing without it.
    auto inkBetween = [](const QImage& with, const QImage& without) {
        // Both pictures must have the same size, since the pixels are compared one to one.
        int count = 0;
        for (int y = 0; y < with.height(); ++y)
            for (int x = 0; x < with.width(); ++x) {
                const QColor a = with.pixelColor(x, y), b = without.pixelColor(x, y);
                // The comparison gives 0 or 1 and is added as such. The threshold leaves out faint
                // edge pixels: a change of 30 in each channel makes 90 and does not count, one of
                // 40 makes 120 and does.
                count += std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue()) > 96;
            }
        return count;
    };
    // Qt's classic Windows style is everywhere; its Vista style only on Windows.
    QStringList styles{QApplication::style()->name(), "windows"};
    if (QStyleFactory::keys().contains("windowsvista"))
        styles << "windowsvista";
    const QString before = QApplication::style()->name();
    const auto restore = qScopeGuard([&] { QApplication::setStyle(before); });
    for (const QString& style : styles) {
        // Set before the window is opened, so that its buttons are made and measured under this
        // style.
        QApplication::setStyle(style);
        for (const ui::Editor& editor : ui::editors()) {
            auto window = openWindow(editor.layout.editorId);
            window->setFocus();  // no focus ring
            for (QPushButton* button : window->findChildren<QPushButton*>()) {
                // A focus ring would be drawn with the caption and could count as ink, so the
                // picture is taken only once the focus has left the button.
                QTRY_VERIFY(!button->hasFocus());
                const QString caption = button->text();
                const QImage shown = button->grab().toImage();
                // Grabs the button a second time without its caption, so that frame and shading
                // cancel out in the comparison. The caption is put back at once.
                button->setText(QString());
                const QImage blank = button->grab().toImage();
                button->setText(caption);

                // Taller than the button, so that nothing of the caption drawn alone is cut off.
                QImage plain(shown.width(), shown.height() * 3, QImage::Format_ARGB32);
                // The grabbed picture counts device pixels. With the same ratio set here, the
                // painter below draws the caption at the same scale; otherwise it would come out
                // smaller at a scale of 2 and the amounts of ink could not be compared.
                plain.setDevicePixelRatio(shown.devicePixelRatio());
                plain.fill(button->palette().color(QPalette::Button));
                // The copy gets the caption, and the untouched picture stays as its background for
                // the comparison.
                QImage alone = plain.copy();
                {
                    // The block ends the painter before the picture is read, as drawing has to be
                    // finished by then.
                    QPainter painter(&alone);
                    painter.setFont(button->font());
                    painter.setPen(button->palette().color(QPalette::ButtonText));
                    // Wraps at the full width of the button and centres the text as the button
                    // does. The size is given in logical units, which are what the painter works
                    // in.
                    painter.drawText(QRectF(QPointF(), alone.deviceIndependentSize()), Qt::AlignCenter | Qt::TextWordWrap,
                                     caption);
                }
                // At least nine tenths of the caption's own ink must be found in the button: of
                // 200 pixels, 180. The rest allows for small differences in where and how the two
                // are drawn, while a lost line or a cut row of letters takes away more.
                const int inButton = inkBetween(shown, blank), whole = inkBetween(alone, plain);
                QVERIFY2(inButton >= whole * 9 / 10,
                         qPrintable(QString("%1 %2 \"%3\" in %4 at scale %5: %6 of %7 pixels of its caption show")
                                        .arg(editor.layout.editorId, button->objectName(), caption, style)
                                        .arg(shown.devicePixelRatio())
                                        .arg(inButton)
                                        .arg(whole)));
            }
        }
    }
}

// Provides main(): it creates the QApplication that all tests share and runs the slots of the
// class. The exit code is 0 only if no test failed.
QTEST_MAIN(EditorWindowTest)
// Each digit of the widest value lies inside the box, as Qt places it for screen readers too: with
// the caret at its start, as the focus leaves it, and with the value selected, as a Tab leaves it.
void EditorWindowTest::everyBoxShowsAWholeByte()
{
    for (const ui::Editor& editor : ui::editors()) {
        auto window = openWindow(editor.layout.editorId);
        for (FieldBox* box : window->findChildren<FieldBox*>()) {
            // Kept for the check at the end, since the box may use a different font while it holds
            // a value too wide for its own.
            const QFont own = box->font();
            box->setText("255");
            box->setCursorPosition(0);
            // A failed check inside returns from this lambda only. The test is still recorded as
            // failed, and the text names the window, the box and the situation.
            const auto digitsInside = [&](const char* when) {
                QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(box);
                QVERIFY(accessible && accessible->textInterface());
                // characterRect() answers in screen coordinates, so the box has to be converted to
                // them too.
                const QRect inside(box->mapToGlobal(QPoint(0, 0)), box->size());
                // Looks at the digits one by one, because the caret's place alone would not show
                // whether the last digit is cut off.
                for (int digit = 0; digit < 3; ++digit) {
                    const QRect shown = accessible->textInterface()->characterRect(digit);
                    QVERIFY2(inside.contains(shown), qPrintable(QString("%1 %2 %3: digit %4 at %5,%6 %7 wide, the box %8 to %9")
                                                                    .arg(editor.layout.editorId, box->objectName(), when)
                                                                    .arg(digit).arg(shown.x()).arg(shown.y()).arg(shown.width())
                                                                    .arg(inside.left()).arg(inside.right())));
                }
            };
            digitsInside("unfocused");
            box->selectAll();  // as a Tab into the box does: the caret at the end, where the box scrolls to
            digitsInside("selected");
            // Going from three digits to one shows that the font is chosen anew for each value and
            // not kept from the wide one.
            box->setText("7");
            QCOMPARE(box->font(), own);  // a value that fits has the box's own font back
        }
    }
}

#include "editor_window_test.moc"
