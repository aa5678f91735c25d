#include "ui/file_names.h"

#include <QUrl>

namespace korvalla::ui {

// The ANSI code page that QFile::encodeName uses on Windows cannot hold most names; UTF-8 holds
// them all, and the engine opens files by their UTF-16 names made from it.
std::string fileNameBytes(const QString& name)
{
    return name.toStdString();
}

QString nameText(const std::string& bytes)
{
    return QString::fromStdString(bytes);
}

// A file on another host (a network share, file://server/share/...) is refused as on Linux: a
// drop should not wait on the network.
std::optional<std::string> localFileBytes(const QUrl& url)
{
    if (!url.isLocalFile())
        return std::nullopt;
    const QString host = url.host();
    if (!host.isEmpty() && host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) != 0)
        return std::nullopt;
    QUrl local = url;
    local.setHost(QString());
    const QString path = local.toLocalFile();
    if (path.isEmpty())
        return std::nullopt;
    return path.toStdString();
}

}  // namespace korvalla::ui
