// kv27-ctl's certificate module (kv27-ctl-certificate.so): the one part of
// the tool that needs Qt Gui, loaded only by `calibrate --certificate`.

#include "Certificate.h"
#include "calib/Points.h"
#include "calib/view/CertificatePdf.h"

#include <QGuiApplication>

extern "C" {

__attribute__((visibility("default"))) QCoreApplication* kv27_certificate_application(int* argc, char** argv) {
    // A PDF needs no display: a station without one, or a session whose
    // display is gone, must still get its certificate.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    return new QGuiApplication(*argc, argv);
}

__attribute__((visibility("default"))) bool kv27_certificate_write(const calib::CalibrationRecord* record,
                                                                   const QString* path, QString* error) {
    return calib::WriteCertificatePdf(*record, *path, *error);
}
}
