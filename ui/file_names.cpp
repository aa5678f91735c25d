#include "ui/file_names.h"

#include <QDir>

namespace korvalla::ui {

namespace {

// The length of the UTF-8 sequence that starts at `at`, or 0 where the bytes there are none: a
// stray or missing continuation, an overlong form, a surrogate or a code past U+10FFFF.
std::size_t utf8SequenceAt(const std::string& bytes, std::size_t at)
{
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(bytes[at + k]); };
    const unsigned char first = byte(0);
    const std::size_t length = first < 0x80 ? 1 : first >= 0xC2 && first <= 0xDF ? 2 : first >= 0xE0 && first <= 0xEF ? 3
                               : first >= 0xF0 && first <= 0xF4 ? 4 : 0;
    if (length == 0 || bytes.size() - at < length)
        return 0;
    for (std::size_t k = 1; k < length; ++k)
        if ((byte(k) & 0xC0) != 0x80)
            return 0;
    if ((first == 0xE0 && byte(1) < 0xA0) || (first == 0xED && byte(1) > 0x9F) || (first == 0xF0 && byte(1) < 0x90) ||
        (first == 0xF4 && byte(1) > 0x8F))
        return 0;
    return length;
}

}  // namespace

QString shownText(const std::string& bytes)
{
    QString shown;
    for (std::size_t at = 0; at < bytes.size();) {
        const std::size_t length = utf8SequenceAt(bytes, at);
        // A byte that is no character's shows as its value, so that two names never look alike.
        if (length == 0) {
            const uint value = static_cast<unsigned char>(bytes[at]);
            shown += QStringLiteral("<0x%1>").arg(QString::number(value, 16).toUpper().rightJustified(2, QLatin1Char('0')));
            ++at;
            continue;
        }
        const char32_t c = QString::fromUtf8(bytes.data() + at, static_cast<qsizetype>(length)).toUcs4().value(0);
        at += length;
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
    return QDir::toNativeSeparators(shown);
}

}  // namespace korvalla::ui
