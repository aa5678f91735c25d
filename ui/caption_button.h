#pragma once

#include <QPushButton>

namespace korvalla::ui {

// A push button whose caption wraps onto more lines when it is wider than the button, so a long
// cheat name in a small button stays readable instead of being cut at both ends. Checked or not,
// it keeps the face of a raised button.
class CaptionButton : public QPushButton {
    Q_OBJECT

public:
    using QPushButton::QPushButton;

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace korvalla::ui
