// The boxes that name files fit the screen in the fonts desktops commonly use, whatever the length
// of the name. Run once per screen size, which the offscreen platform takes from its configuration.
#include "tests/window_helpers.h"
#include "ui/dialogs.h"

#include <QFontDatabase>
#include <QMainWindow>
#include <QScreen>
#include <QtTest>

using namespace korvalla::testing;
using namespace korvalla::ui;

// Shows a saved box and an error box for paths of growing length and checks that both fit the
// screen.
class BoxFitTest : public QObject {
    Q_OBJECT

private slots:
    void boxesFitTheScreen_data();
    void boxesFitTheScreen();
};

// Crosses three families, two sizes and three lengths into 18 rows.
void BoxFitTest::boxesFitTheScreen_data()
{
    QTest::addColumn<QString>("family");
    QTest::addColumn<int>("points");
    QTest::addColumn<int>("characters");  // of the path
    for (const char* family : {"DejaVu Sans", "Noto Sans", "Liberation Sans"}) {
        for (const int points : {9, 11}) {
            for (const int characters : {60, 700, 4050}) {
                QTest::addRow("%s %dpt, a path of %d characters", family, points, characters)
                    << family << points << characters;
            }
        }
    }
}

void BoxFitTest::boxesFitTheScreen()
{
    QFETCH(QString, family);
    QFETCH(int, points);
    QFETCH(int, characters);
    // Without this check Qt would quietly substitute another font, and the row would pass without
    // having tested its family.
    QVERIFY2(QFontDatabase::families().contains(family), qPrintable(family + " is not installed"));
    QApplication::setFont(QFont(family, points));

    QString path = "/home/player/";
    // The path starts with 13 characters and grows by 41 at a time, so it overshoots: for 60 it
    // goes from 13 to 54, and the 12 of the file name make 66.
    while (path.size() < characters - 12)
        path += QString(40, u'd') + u'/';
    path += "Korvalla.ss0";
    QMainWindow window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const std::vector<SeenBox> boxes = boxesShownBy([&] {
        showBox(&window, QMessageBox::Warning, "Korvalla 1", "Saved!", path + "\n(FCEUX save state)");
        showBox(&window, QMessageBox::Critical, "Korvalla 1", "Could not open \"" + path + "\": Is a directory");
    });
    // A failed QCOMPARE returns, so boxes[0] below is reached with both boxes there.
    QCOMPARE(boxes.size(), std::size_t(2));
    for (const SeenBox& box : boxes)
        QVERIFY2(box.fitsOnScreen, qPrintable(box.text.left(40)));
    QCOMPARE(boxes[0].informativeText, path + "\n(FCEUX save state)");
}

QTEST_MAIN(BoxFitTest)
#include "box_fit_test.moc"
