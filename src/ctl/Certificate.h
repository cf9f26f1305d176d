#pragma once

// The certificate's PDF needs Qt Gui, which the tool's other commands must
// not pay for at their start (the loader would map Gui and the libraries
// under it for every `read`). So the writer lives in a module of its own,
// loaded only when a certificate is asked for, before the application object
// is made: the module makes that object too, as Gui needs it.

#include <QString>

#include <memory>
#include <string>

class QCoreApplication;
namespace calib {
struct CalibrationRecord;
}

namespace ctl {

// The module's file name and its two entry points (C linkage).
inline constexpr const char* kCertificateModule = "kv27-ctl-certificate.so";
inline constexpr const char* kCertificateApplication = "kv27_certificate_application";
inline constexpr const char* kCertificateWrite = "kv27_certificate_write";

class CertificateModule {
public:
    // Beside the program (a build tree), else where the package installs it;
    // nullptr with the reason when it cannot be loaded. It stays loaded.
    static std::unique_ptr<CertificateModule> Load(std::string& error);

    // A QGuiApplication, on the offscreen platform unless one is chosen: an
    // end-of-line station may have no display, and a PDF needs none. `argc`
    // outlives the object.
    std::unique_ptr<QCoreApplication> Application(int& argc, char** argv) const;
    // The certificate, on as many pages as it takes; false with the reason
    // when the file cannot be written.
    bool Write(const calib::CalibrationRecord& record, const QString& path, QString& error) const;

private:
    using MakeApplication = QCoreApplication* (*)(int*, char**);
    using WritePdf = bool (*)(const calib::CalibrationRecord*, const QString*, QString*);
    CertificateModule(MakeApplication make, WritePdf write) : make_(make), write_(write) {}

    MakeApplication make_;
    WritePdf write_;
};

}  // namespace ctl
