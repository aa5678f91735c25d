#pragma once

#include <QString>

#include <optional>
#include <string>

class QUrl;

namespace korvalla::ui {

// The engine opens a file by its name's own bytes; the windows show names as text. The bytes
// travel unchanged from the dialog or a drop to the engine, and only what is shown may stand in
// for bytes that the text cannot hold.

// The bytes of a name the file dialog gave.
std::string fileNameBytes(const QString& name);

// The bytes of the local file a URL names (file:///path or file://localhost/path), taken from its
// percent-encoding, so that a name in another encoding than the desktop's stays that name.
std::optional<std::string> localFileBytes(const QUrl& url);

// A name or a message as a box shows it.
QString shownText(const std::string& bytes);

// `text` with a chance to wrap after each path separator and within long runs without one, so
// that a long path wraps within a box instead of running off its edge.
QString wrappable(const QString& text);

}  // namespace korvalla::ui
