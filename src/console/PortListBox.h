#pragma once

#include <QComboBox>

namespace console {

// The port list: says when the user opens it (by mouse, keyboard or an
// assistive tool alike), so that the window can make the list anew first and
// an adapter plugged in since the start shows up.
class PortListBox : public QComboBox {
    Q_OBJECT
public:
    using QComboBox::QComboBox;

    void showPopup() override;

signals:
    void AboutToOpen();
};

}  // namespace console
