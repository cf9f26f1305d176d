/*
 * Loads the certificate module through a local QLibrary and keeps its two C entry points as
 * function pointers. Application and Write only forward to those pointers, so Load must succeed
 * before either is called.
 */
#include "Certificate.h"

#include "Modules.h"

#include <QCoreApplication>
#include <QLibrary>

namespace ctl {

std::unique_ptr<CertificateModule> CertificateModule::Load(std::string& error) {
    QLibrary library;
    if (!LoadModule(library, kCertificateModule, error)) return nullptr;
    auto make = reinterpret_cast<MakeApplication>(library.resolve(kCertificateApplication));
    auto write = reinterpret_cast<WritePdf>(library.resolve(kCertificateWrite));
    // Both entry points must resolve. A library that loads but lacks either one is refused as the
    // wrong module.
    if (make && write) return std::unique_ptr<CertificateModule>(new CertificateModule(make, write));
    error = std::string(kCertificateModule) + ": not kv27-ctl's certificate module";
    return nullptr;
}

std::unique_ptr<QCoreApplication> CertificateModule::Application(int& argc, char** argv) const {
    return std::unique_ptr<QCoreApplication>(make_(&argc, argv));
}

bool CertificateModule::Write(const calib::CalibrationRecord& record, const QString& path, QString& error) const {
    return write_(&record, &path, &error);
}

}  // namespace ctl
