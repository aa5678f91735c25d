#include "ui/file_names.h"

#include <QDir>

namespace korvalla::ui {

QString shownText(const std::string& bytes)
{
    return QDir::toNativeSeparators(nameText(bytes));
}

QString wrappable(const QString& text)
{
    constexpr QChar breakChance(0x200B);  // zero-width space
    constexpr int longestWord = 24;       // a longer run of characters is a name, not a word
    constexpr int step = 4;
    QString result;
    result.reserve(text.size() * 5 / 4);
    qsizetype start = 0;
    while (start < text.size()) {
        qsizetype end = start;
        while (end < text.size() && !text[end].isSpace() && text[end] != u'/' && text[end] != u'\\')
            ++end;
        const QStringView run = QStringView(text).mid(start, end - start);
        for (qsizetype i = 0; i < run.size(); ++i) {
            result += run[i];
            if (run.size() > longestWord && (i + 1) % step == 0 && i + 1 < run.size())
                result += breakChance;
        }
        if (end < text.size()) {
            result += text[end];
            if (!text[end].isSpace())
                result += breakChance;
        }
        start = end + 1;
    }
    return result;
}

}  // namespace korvalla::ui
