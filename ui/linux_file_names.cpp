/*
 * Carries file names between Qt's text and the bytes the engine opens, decoding URL paths straight
 * to bytes.
 */
#include "ui/file_names.h"

#include <QFile>
#include <QUrl>

namespace korvalla::ui {

std::string fileNameBytes(const QString& name)
{
    return QFile::encodeName(name).toStdString();
}

QString nameText(const std::string& bytes)
{
    return QFile::decodeName(QByteArray::fromStdString(bytes));
}

std::optional<std::string> localFileBytes(const QUrl& url)
{
    if (url.scheme() != QLatin1String("file"))
        return std::nullopt;
    const QString host = url.host();
    if (!host.isEmpty() && host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) != 0)
        return std::nullopt;
    // Fully encoded, the path is ASCII, so toLatin1 loses nothing; %E9 becomes the lone byte 0xE9,
    // though that is not valid UTF-8.
    const QByteArray path = QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1());
    if (path.isEmpty())
        return std::nullopt;
    return path.toStdString();
}

}  // namespace korvalla::ui
