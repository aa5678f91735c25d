#include "ui/main_window.h"

#include "ui/editor_window.h"
#include "layouts/editors.h"
#include "layouts/main_layout.h"
#include "ui/dialogs.h"
#include "ui/look.h"
#include "ui/program_end.h"
#include "ui/window_frame.h"

#include <QLabel>
#include <QMenuBar>

namespace korvalla::ui {

MainWindow::MainWindow(QWidget* parent) : QMainWindow(parent)
{
    const layouts::MainLayout& layout = layouts::mainLayout();
    setObjectName(layout.name);
    setWindowTitle(QString::fromUtf8(layout.caption));
    setWindowIcon(QIcon(QString::fromUtf8(layout.icon)));

    auto* client = new QWidget(this);
    client->setObjectName("client");
    useDesignPalette(client);
    paintBackground(client, layout.background);
    setCentralWidget(client);

    auto* label = new QLabel(QString::fromUtf8(layout.labelText), client);
    label->setObjectName(layout.labelName);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    label->setGeometry(toPixels(layout.labelPlace));
    label->setFont(barbedorFont(layout.labelFontPoints));
    paintBackground(label, layout.labelBack);
    paint(label, QPalette::WindowText, layout.labelFore);

    for (const layouts::PictureLayout& picture : layout.pictures) {
        auto* box = new QLabel(client);
        box->setObjectName(picture.name);
        box->setPixmap(QPixmap(QString::fromUtf8(picture.image)));
        box->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        box->setGeometry(toPixels(picture.place));
        paintBackground(box, picture.back);
    }

    QMenu* file = menuBar()->addMenu(tr("&File"));
    file->setObjectName(layout.fileMenu);
    file->addAction(tr("E&xit"), this, &endProgram)->setObjectName(layout.exitEntry);

    QMenu* editors = menuBar()->addMenu(tr("&Editors"));
    editors->setObjectName(layout.editorsMenu);
    for (const layouts::EditorSubmenu& submenu : layout.editorSubmenus) {
        QMenu* games = editors->addMenu(QString::fromUtf8(submenu.text));
        games->setObjectName(submenu.name);
        for (const layouts::EditorMenuEntry& entry : submenu.entries) {
            const std::string id = entry.editorId;
            games->addAction(QString::fromUtf8(entry.text), this, [this, id] { openEditor(id); })
                ->setObjectName(entry.name);
        }
    }

    const QString notes = QString::fromUtf8(layout.notesText);
    menuBar()->addAction(tr("Notes"), this, [this, notes] { showPlainBox(this, notes); })
        ->setObjectName(layout.notesEntry);

    setFixedFrame(this, QSize(layout.clientWidth, layout.clientHeight) / layouts::twipsPerPixel,
                  true);
    centreOnScreen(this);
}

void MainWindow::openEditor(const std::string& id)
{
    QPointer<EditorWindow>& window = editors_[id];
    if (!window) {
        const layouts::Editor editor = layouts::findEditor(id);
        window = new EditorWindow(editor.definition, editor.layout);
    }
    bringForward(window);
}

}  // namespace korvalla::ui
