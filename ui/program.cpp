#include "ui/program.h"

#include <QApplication>
#include <QMessageBox>

namespace korvalla::ui {

void showPlainBox(QWidget* parent, const QString& text)
{
    QMessageBox box(QMessageBox::NoIcon, programTitle, text, QMessageBox::Ok, parent);
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

void endProgram()
{
    QApplication::closeAllWindows();
    QCoreApplication::quit();
}

}  // namespace korvalla::ui
