/*
 * Emits AboutToOpen before the popup opens, so the list can be refilled first.
 */
#include "PortListBox.h"

namespace console {

void PortListBox::showPopup() {
    emit AboutToOpen();
    QComboBox::showPopup();
}

}  // namespace console
