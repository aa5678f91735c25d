#include "ui/editor_window.h"

#include "core/live/live_store.h"
#include "core/platform_path.h"
#include "ui/caption_button.h"
#include "ui/dialogs.h"
#include "ui/field_box.h"
#include "ui/file_names.h"
#include "ui/look.h"
#include "ui/program_end.h"
#include "ui/screen_reader.h"
#include "ui/task_bar.h"
#include "ui/window_frame.h"

#include <QComboBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QInputDialog>
#include <QMimeData>
#include <QPixmapCache>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>

#include <filesystem>

namespace korvalla::ui {

namespace {

using Kind = layouts::ControlLayout::Kind;

QString textOf(std::string_view text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QWidget* makeControl(const layouts::ControlLayout& control, QWidget* client)
{
    QWidget* widget = nullptr;
    switch (control.kind) {
    case Kind::FieldBox: {
        auto* box = new FieldBox(client);
        paint(box, QPalette::Base, control.back);
        paint(box, QPalette::Text, control.fore);
        widget = box;
        break;
    }
    case Kind::Label:
    case Kind::TransparentLabel: {
        auto* label = new QLabel(QString::fromUtf8(control.text), client);
        label->setTextFormat(Qt::PlainText);
        label->setWordWrap(true);
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        if (control.kind == Kind::Label)
            paintBackground(label, control.back);
        paint(label, QPalette::WindowText, control.fore);
        widget = label;
        break;
    }
    case Kind::Button:
    case Kind::GraphicalButton: {
        auto* button = new CaptionButton(QString::fromUtf8(control.text), client);
        if (control.kind == Kind::GraphicalButton)
            paintFace(button, control.fore);
        widget = button;
        break;
    }
    case Kind::ChoiceList: {
        auto* list = new QComboBox(client);
        list->setEditable(false);
        list->setAccessibleName(QString::fromUtf8(control.text));
        paintFace(list, control.back);
        paint(list, QPalette::Base, control.back);
        keepTextReadable(list, QPalette::Base, QPalette::Text);
        widget = list;
        break;
    }
    }
    widget->setObjectName(QString::fromUtf8(control.name));
    widget->setGeometry(toPixels(control.place));
    if (control.fontPoints > 0)
        widget->setFont(barbedorFont(control.fontPoints));
    return widget;
}

template <typename Widget>
Widget* control(QWidget* client, const std::string& name)
{
    auto* widget = client->findChild<Widget*>(QString::fromStdString(name));
    if (!widget)
        qFatal("The layout has no control %s of the kind its game's table needs", name.c_str());
    return widget;
}

}  // namespace

EditorWindow::EditorWindow(const EditorDefinition& definition, const layouts::EditorLayout& layout,
                           QWidget* parent)
    : QMainWindow(parent), state_(definition)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setAcceptDrops(true);
    setWindowTitle(QString::fromStdString(definition.caption));
    if (*layout.icon)
        setWindowIcon(QIcon(QString::fromUtf8(layout.icon)));

    buildMenus(layout);
    buildControls(layout);
    bindToTable(layout);

    setFixedFrame(this, QSize(layout.clientWidth, layout.clientHeight) / layouts::twipsPerPixel,
                  layout.minimizeBox);
    if (layout.centred)
        centreOnScreen(this);
    if (!layout.inTaskBar)
        keepOutOfTaskBar(this);
}

void EditorWindow::buildMenus(const layouts::EditorLayout& layout)
{
    QMenu* file = menuBar()->addMenu(tr("&File"));
    file->setObjectName(layout.fileMenu);
    QAction* load = file->addAction(tr("&Load"), this, &EditorWindow::loadFile);
    load->setObjectName(layout.loadEntry);
    load->setShortcut(QKeySequence::Open);
    undoEntry_ = file->addAction(tr("&Undo Save"), this, &EditorWindow::undoSave);
    undoEntry_->setObjectName(layout.undoEntry);
    undoEntry_->setEnabled(false);
    // A running game is a source beside a loaded file; these entries are the program's own.
    QAction* connect = file->addAction(tr("&Connect to a running game"), this, &EditorWindow::askForAddress);
    connect->setObjectName("Menufileconnect");
    connect->setEnabled(state_.definition().console != nullptr);
    readAgainEntry_ = file->addAction(tr("&Read again"), this, &EditorWindow::readAgain);
    readAgainEntry_->setObjectName("Menufilereadagain");
    readAgainEntry_->setShortcut(QKeySequence::Refresh);
    readAgainEntry_->setEnabled(false);
    QAction* exit = file->addAction(tr("E&xit"), this, &endProgram);
    exit->setObjectName(layout.exitEntry);
    if (state_.definition().helpText) {
        // Queued: an entry of the menu bar itself fires while the bar still holds the focus it
        // took for the keys, and the box would give the focus back to the bar.
        QAction* help = menuBar()->addAction(tr("Help!"), this, &EditorWindow::showHelp, Qt::QueuedConnection);
        help->setObjectName(layout.helpEntry);
    }
}

void EditorWindow::buildControls(const layouts::EditorLayout& layout)
{
    auto* client = new QWidget(this);
    client->setObjectName("client");
    useDesignPalette(client);
    paintBackground(client, layout.background);
    setCentralWidget(client);

    for (const layouts::ControlLayout& control : layout.controls) {
        QWidget* widget = makeControl(control, client);
        // Labels lie beneath the boxes, buttons and lists they overlap, whatever the table's order.
        if (control.kind == Kind::Label || control.kind == Kind::TransparentLabel)
            widget->lower();
    }

    QWidget* previous = nullptr;
    for (const char* name : layout.tabOrder) {
        QWidget* next = control<QWidget>(client, name);
        if (previous)
            setTabOrder(previous, next);
        previous = next;
    }
    control<QWidget>(client, layout.tabOrder.front())->setFocus();
}

void EditorWindow::bindToTable(const layouts::EditorLayout& layout)
{
    QWidget* client = centralWidget();
    const EditorDefinition& definition = state_.definition();
    for (std::size_t i = 0; i < definition.fields.size(); ++i) {
        auto* box = control<FieldBox>(client, layout.fieldBoxes[i]);
        box->setAccessibleName(QString::fromStdString(definition.fields[i].label));
        fieldBoxes_.push_back(box);
    }
    for (std::size_t i = 0; i < definition.cheats.size(); ++i) {
        auto* button = control<QPushButton>(client, layout.cheatButtons[i]);
        // The caption of an armed cheat is "OK!" whichever cheat it is; a screen reader names
        // the cheat and tells from the caption whether it is armed.
        button->setAccessibleName(QString::fromStdString(definition.cheats[i].name));
        // A toggle to a screen reader, which then announces each arming and disarming; its checked
        // state is only ever set from the editor's.
        button->setCheckable(true);
        connect(button, &QPushButton::clicked, this, [this, i] { toggleCheat(i); });
        cheatButtons_.push_back(button);
        showCheatCaption(i);
    }
    if (const auto& choice = definition.choice) {
        auto* list = control<QComboBox>(client, layout.choiceList);
        for (const auto& entry : choice->entries)
            list->addItem(QString::fromStdString(entry.text));
        list->setCurrentIndex(-1);
        connect(list, &QComboBox::currentTextChanged, this, [this, list](const QString& text) {
            state_.choose(text.toStdString());
            tellTheChoice(list);
        });
    }
    connect(control<QPushButton>(client, layout.saveButton), &QPushButton::clicked, this,
            &EditorWindow::save);
    // The window's own action, so that the shortcut works whichever control has the focus.
    QAction* saveShortcut = new QAction(this);
    saveShortcut->setShortcut(QKeySequence::Save);
    connect(saveShortcut, &QAction::triggered, this, &EditorWindow::save);
    addAction(saveShortcut);
}

// A dialog of its own at each showing lists the folder as it is then, and watches it for new files
// only while it shows: between loads, an emulator saving there costs nothing.
void EditorWindow::loadFile()
{
    QFileDialog dialog(this);
    dialog.setObjectName("CommonDialog1");
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::AnyFile);  // a new name is created by the load
    // The detail view's header draws new images into Qt's cache at every showing.
    dialog.setViewMode(QFileDialog::List);
    // Offers the file in use again.
    if (!state_.currentPath().empty())
        dialog.selectFile(nameText(state_.currentPath()));
    const QString name = runModal(dialog, this) == QDialog::Accepted ? dialog.selectedFiles().value(0) : QString();
    // Each new dialog draws its icons anew into Qt's pixmap cache, under keys no later dialog asks
    // for again: without this, every load would keep some 10 KiB until the cache's limit.
    QPixmapCache::clear();
    load(fileNameBytes(name), MissingFile::Create);
}

void EditorWindow::load(const std::string& name, MissingFile missing)
{
    const Outcome outcome = state_.load(name, missing);
    showSource();
    if (outcome.kind == Outcome::Kind::Failed) {
        // The boxes would show another file's values while Save! writes nowhere; so would a
        // cancelled load after this one, which shows the texts the state holds.
        for (std::size_t i = 0; i < fieldBoxes_.size(); ++i)
            state_.setFieldText(i, {});
        showFieldTexts();
        showFailure(outcome.message);
        return;
    }
    showFieldTexts();
}

void EditorWindow::showFieldTexts()
{
    for (std::size_t i = 0; i < fieldBoxes_.size(); ++i) {
        fieldBoxes_[i]->setText(QString::fromStdString(state_.fieldText(i)));
        fieldBoxes_[i]->setCursorPosition(0);  // a narrow box then shows the value's first digits
    }
}

// The game's name titles the window's boxes, whatever source the window has.
QString EditorWindow::caption() const
{
    return QString::fromStdString(state_.definition().caption);
}

void EditorWindow::showSource()
{
    setWindowTitle(QString::fromStdString(state_.title()));
    undoEntry_->setEnabled(state_.canUndoSave());
    readAgainEntry_->setEnabled(state_.canReadAgain());
}

// Only the address the player types is spoken to: this computer's unless another is typed.
void EditorWindow::askForAddress()
{
    QInputDialog dialog(this);
    dialog.setObjectName("connectdialog");
    dialog.setWindowTitle(tr("Connect to a running game"));
    dialog.setLabelText(tr("The computer the emulator runs on (127.0.0.1 is this one):\n"
                           "RetroArch answers with Settings > Network > Network Commands on (port 55355);\n"
                           "FCEUX answers while it runs korvalla-live.lua (port 55356).\n"
                           "For another port, add it after a colon: 127.0.0.1:55400.\n"
                           "Mednafen cannot be reached while it runs: save a state there and load that."));
    dialog.setTextValue(typedAddress_);
    if (runModal(dialog, this) != QDialog::Accepted)
        return;
    typedAddress_ = dialog.textValue();
    connectTo(typedAddress_.toStdString());
}

// A connection that fails leaves the window with the source it had.
void EditorWindow::connectTo(const std::string& address)
{
    Outcome outcome;
    try {
        outcome = state_.useStore(connectToGame(address, state_.definition()));
    } catch (const SourceError& error) {
        outcome = {Outcome::Kind::Failed, error.what()};
    }
    if (outcome.kind == Outcome::Kind::Failed) {
        showFailure(outcome.message);
        return;
    }
    showSource();
    showFieldTexts();
}

void EditorWindow::readAgain()
{
    const Outcome outcome = state_.readAgain();
    if (outcome.kind == Outcome::Kind::Failed)
        showFailure(outcome.message);
    else if (outcome.kind == Outcome::Kind::Done)
        showFieldTexts();
}

void EditorWindow::save()
{
    for (std::size_t i = 0; i < fieldBoxes_.size(); ++i)
        state_.setFieldText(i, fieldBoxes_[i]->text().toStdString());

    const Outcome outcome = state_.save();
    undoEntry_->setEnabled(state_.canUndoSave());
    if (outcome.kind == Outcome::Kind::Failed) {
        showFailure(outcome.message);
    } else if (outcome.kind == Outcome::Kind::Done) {
        showBox(this, QMessageBox::Warning, caption(), textOf(savedHeading), savedFileText());
    }
}

// The engine's words for what was written, with each name as the boxes show names.
QString EditorWindow::savedFileText() const
{
    return QString::fromStdString(
        state_.savedText([](const std::string& name) { return shownText(name).toStdString(); }));
}

void EditorWindow::undoSave()
{
    const QString path = savedFileText();
    const Outcome outcome = state_.undoSave();
    undoEntry_->setEnabled(state_.canUndoSave());
    if (outcome.kind == Outcome::Kind::Failed) {
        showFailure(outcome.message);
    } else if (outcome.kind == Outcome::Kind::Done) {
        showBox(this, QMessageBox::Information, caption(), textOf(undoneHeading), path);
    }
}

// One local file, from a file manager say, loads as if it had been chosen in the dialog; anything
// else is refused while it is dragged, and loads or clears nothing.
std::optional<std::string> EditorWindow::droppedFile(const QMimeData* data)
{
    const QList<QUrl> urls = data->urls();
    if (urls.size() != 1)
        return std::nullopt;
    std::optional<std::string> path = localFileBytes(urls.front());
    std::error_code unknown;
    if (path && std::filesystem::is_directory(platformPath(*path), unknown))
        return std::nullopt;
    return path;
}

// A drop is taken as a copy, or else as a link: a source told that its file was moved deletes it.
// Gives the file that a taken drop names; none for a drop that is not taken.
std::optional<std::string> EditorWindow::acceptDrop(QDropEvent* event)
{
    std::optional<std::string> path = droppedFile(event->mimeData());
    if (!path)
        return std::nullopt;
    for (const Qt::DropAction action : {Qt::CopyAction, Qt::LinkAction}) {
        if (event->possibleActions() & action) {
            event->setDropAction(action);
            event->accept();
            return path;
        }
    }
    return std::nullopt;
}

void EditorWindow::dragEnterEvent(QDragEnterEvent* event)
{
    acceptDrop(event);
}

void EditorWindow::dragMoveEvent(QDragMoveEvent* event)
{
    acceptDrop(event);
}

void EditorWindow::dropEvent(QDropEvent* event)
{
    if (const std::optional<std::string> path = acceptDrop(event))
        load(*path, MissingFile::Refuse);
}

void EditorWindow::toggleCheat(std::size_t cheat)
{
    state_.toggle(cheat);
    showCheatCaption(cheat);
}

void EditorWindow::showCheatCaption(std::size_t cheat)
{
    const std::string_view caption = state_.cheatCaption(cheat);
    const bool armed = state_.armed(cheat);
    QPushButton* button = cheatButtons_[cheat];
    button->setText(textOf(caption));
    button->setChecked(armed);
    button->setAccessibleDescription(armed ? tr("armed") : tr("not armed"));
}

void EditorWindow::showHelp()
{
    showPlainBox(this, QString::fromStdString(*state_.definition().helpText));
}

void EditorWindow::showFailure(const std::string& message)
{
    showBox(this, QMessageBox::Critical, caption(), shownText(message));
}

}  // namespace korvalla::ui
