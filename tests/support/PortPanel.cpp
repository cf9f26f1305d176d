#include "console/ControlNames.h"
#include "PortPanel.h"

#include "console/frmMain.h"

#include <QComboBox>
#include <QPushButton>

namespace names = console::names;

bool OpenPort(console::frmMain& w, int com, const QString& baud) {
    QComboBox* ports = w.Ui().List(names::ComboPort);
    QComboBox* rates = w.Ui().List(names::Combt);
    ports->setCurrentIndex(ports->findData(com));
    rates->setCurrentIndex(rates->findText(baud));
    w.Ui().Button(names::cmdOpenPort)->click();
    // Open as the user sees it: the panel offers to close it.
    return w.Ui().Button(names::cmdClosePort)->isEnabled();
}
