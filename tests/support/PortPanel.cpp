#include "PortPanel.h"

#include "console/frmMain.h"
#include "serial/cComm.h"

#include <QComboBox>
#include <QPushButton>

bool OpenPort(frmMain& w, int com, const QString& baud) {
    QComboBox* ports = w.Ui().List("ComboPort");
    QComboBox* rates = w.Ui().List("Combt");
    ports->setCurrentIndex(ports->findText(QStringLiteral("COM%1").arg(com)));
    rates->setCurrentIndex(rates->findText(baud));
    w.Ui().Button("cmdOpenPort")->click();
    return w.Comm().PortOpen();
}
