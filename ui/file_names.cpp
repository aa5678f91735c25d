#include "ui/file_names.h"

#include <QDir>

namespace korvalla::ui {

QString shownText(const std::string& bytes)
{
    QString shown;
    for (const char32_t c : QDir::toNativeSeparators(nameText(bytes)).toUcs4()) {
        switch (QChar::category(c)) {
        case QChar::Other_Control:
        case QChar::Other_Format:
        case QChar::Separator_Line:
        case QChar::Separator_Paragraph:
            shown += QStringLiteral("<U+%1>").arg(uint(c), 4, 16, QLatin1Char('0')).toUpper();
            break;
        default:
            shown += QString::fromUcs4(&c, 1);
        }
    }
    return shown;
}

}  // namespace korvalla::ui
