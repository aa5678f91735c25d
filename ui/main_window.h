#pragma once

#include <QMainWindow>
#include <QPointer>

#include <map>
#include <string>

namespace korvalla::ui {

class EditorWindow;

// The program's first window. Its "Editors" menu opens each game's editor window once, modeless;
// choosing an open editor again brings that window forward.
class MainWindow : public QMainWindow {
    Q_OBJECT

public:
    explicit MainWindow(QWidget* parent = nullptr);

private:
    void openEditor(const std::string& id);

    std::map<std::string, QPointer<EditorWindow>> editors_;
};

}  // namespace korvalla::ui
