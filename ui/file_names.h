#pragma once

#include <QString>

#include <optional>
#include <string>

class QUrl;

namespace korvalla::ui {

// The engine opens a file by its name's own bytes; the windows show names as text. The bytes
// travel unchanged from the dialog or a drop to the engine, and only what is shown may stand in
// for bytes that the text cannot hold. On Linux a name is the bytes the file system keeps; on
// Windows it is UTF-8, which holds every name there.

// The bytes of a name the file dialog gave.
std::string fileNameBytes(const QString& name);

// A name's bytes as text, for the file dialog or a box.
QString nameText(const std::string& bytes);

// The bytes of the local file a URL names, none for a URL that names no local file. On Linux
// (file:///path or file://localhost/path) they are taken from its percent-encoding, so that a name
// in another encoding than the desktop's stays that name.
std::optional<std::string> localFileBytes(const QUrl& url);

// A name or a message as a box shows it: a character that would reorder, hide or break the text
// (a bidirectional control, a zero-width or line-breaking one) shows as its code, "<U+202E>".
QString shownText(const std::string& bytes);

}  // namespace korvalla::ui
