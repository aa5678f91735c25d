#pragma once

#include "core/editor_state.h"
#include "layouts/editor_layout.h"

#include <QMainWindow>

#include <optional>
#include <string>
#include <vector>

class QAction;
class QMimeData;
class QPushButton;

namespace korvalla::ui {

class FieldBox;

// The window of one game's editor: its menus, field boxes, cheat buttons and choice list, built
// from the game's table and layout. It holds the editor state for as long as it is open; closing
// it discards that state.
class EditorWindow : public QMainWindow {
    Q_OBJECT

public:
    EditorWindow(const EditorDefinition& definition, const layouts::EditorLayout& layout,
                 QWidget* parent = nullptr);

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void buildMenus(const layouts::EditorLayout& layout);
    void buildControls(const layouts::EditorLayout& layout);
    void bindToTable(const layouts::EditorLayout& layout);
    static std::optional<std::string> droppedFile(const QMimeData* data);
    static std::optional<std::string> acceptDrop(QDropEvent* event);

    void loadFile();
    void load(const std::string& name, MissingFile missing);
    void save();
    void undoSave();
    void askForAddress();
    void connectTo(const std::string& address);
    void readAgain();
    void showFieldTexts();
    void showSource();
    void toggleCheat(std::size_t cheat);
    void showCheatCaption(std::size_t cheat);
    void showHelp();
    void showFailure(const std::string& message);
    QString savedFileText() const;
    QString caption() const;

    EditorState state_;
    std::vector<FieldBox*> fieldBoxes_;
    std::vector<QPushButton*> cheatButtons_;
    QAction* undoEntry_ = nullptr;
    QAction* readAgainEntry_ = nullptr;
    QString typedAddress_ = QStringLiteral("127.0.0.1");
};

}  // namespace korvalla::ui
