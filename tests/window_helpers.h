#pragma once

#include <QApplication>
#include <QMainWindow>
#include <QMessageBox>
#include <QString>
#include <QTest>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

namespace korvalla::testing {

// What a modal message box showed before the test dismissed it.
struct SeenBox {
    QString title;
    QString text;
    QString informativeText;
    QMessageBox::Icon icon;
    int buttonCount;
    bool readAsMarkup;  // some text of it was shown as rich text
    bool fitsOnScreen;  // the box lies on the screen and shows all of its text
    QStringList heard;  // the texts a screen reader reads as the box opens: its labels, in order
};

// Runs `action` and answers every message box it opens with its OK button, as a user would. For an
// action whose box comes once it has returned, waits up to 5 s for `expected` boxes.
std::vector<SeenBox> boxesShownBy(const std::function<void()>& action, std::size_t expected = 0);

// Runs `action`, which opens the open-file dialog, and pastes `path` into the dialog and presses
// Return; an empty path cancels the dialog. Message boxes that follow are answered and returned.
std::vector<SeenBox> answerFileDialog(const std::function<void()>& action, const QString& path);

// Runs `action`, which opens the dialog that asks for a running game's address, types `address`
// over the one it offers and presses Return; no address cancels the dialog. Message boxes that
// follow are answered and returned.
std::vector<SeenBox> answerAddressDialog(const std::function<void()>& action, const std::optional<QString>& address);

// Runs `action`, which opens the open-file dialog, and presses Return on the name it offers.
std::vector<SeenBox> acceptOfferedFile(const std::function<void()>& action);

// Runs `action`, which opens the open-file dialog, then `whileShown`, and cancels the dialog once
// it lists each of `names` in its folder, or after 5 s; gives the names it did not list.
QStringList unlistedByFileDialog(const std::function<void()>& action, const QStringList& names,
                                 const std::function<void()>& whileShown = {});

template <typename Widget>
Widget* child(QWidget* parent, const char* name)
{
    auto* widget = parent->findChild<Widget*>(QString::fromUtf8(name));
    if (!widget)
        qFatal("no child named %s", name);
    return widget;
}

// Every entry of the window's menu bar in order, as "objectName=text", each submenu's entries
// after the submenu.
QStringList menuEntries(QMainWindow* window);

// Clicks the top-level menu-bar entry named `name` with the mouse.
void clickMenuBarEntry(QMainWindow* window, const char* name);

// Reaches a top-level menu-bar entry that has no menu from the keyboard, as a user would: Alt with
// `mnemonic` opens a menu, `arrow` moves along the menu bar to the entry, Return fires it.
void fireMenuBarEntryByKeyboard(QMainWindow* window, Qt::Key mnemonic, Qt::Key arrow);

// Whether the window's frame is centred on its screen, give or take the few pixels of a frame that
// the platform adds only once the window is shown.
bool isCentredOnScreen(QWidget* window);

// The names of the widgets that Tab visits, from `first` until the chain comes back to it.
QStringList tabChain(QWidget* first);

}  // namespace korvalla::testing
