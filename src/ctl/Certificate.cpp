#include "Certificate.h"

#include <QCoreApplication>

#include <dlfcn.h>
#include <limits.h>
#include <unistd.h>

#include <vector>

namespace ctl {
namespace {

// The folder of the running program, whatever it was started as.
std::string ProgramFolder() {
    char path[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) return {};
    const std::string exe(path, static_cast<std::size_t>(n));
    const auto slash = exe.rfind('/');
    return slash == std::string::npos ? std::string() : exe.substr(0, slash);
}

}  // namespace

std::unique_ptr<CertificateModule> CertificateModule::Load(std::string& error) {
    const std::string folder = ProgramFolder();
    const std::vector<std::string> candidates = {folder + "/" + kCertificateModule,
                                                 folder + "/" KV27_CTL_MODULE_DIR "/" + kCertificateModule};
    error.clear();
    for (const std::string& path : candidates) {
        void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!handle) {
            // The first reason is the one worth telling: the installed place is the second.
            if (const char* why = ::dlerror(); why && (error.empty() || path == candidates.back())) error = why;
            continue;
        }
        auto make = reinterpret_cast<MakeApplication>(::dlsym(handle, kCertificateApplication));
        auto write = reinterpret_cast<WritePdf>(::dlsym(handle, kCertificateWrite));
        auto points = reinterpret_cast<WritePointsPdf>(::dlsym(handle, kPointsCertificateWrite));
        if (make && write && points)
            return std::unique_ptr<CertificateModule>(new CertificateModule(make, write, points));
        error = path + ": not kv27-ctl's certificate module";
        ::dlclose(handle);
    }
    return nullptr;
}

std::unique_ptr<QCoreApplication> CertificateModule::Application(int& argc, char** argv) const {
    return std::unique_ptr<QCoreApplication>(make_(&argc, argv));
}

bool CertificateModule::Write(const calib::CalibrationRecord& record, const QString& path, QString& error) const {
    return write_(&record, &path, &error);
}

}  // namespace ctl

namespace ctl {

bool CertificateModule::WritePoints(const calib::PointsRecord& record, const QString& path, QString& error) const {
    return points_(&record, &path, &error);
}

}  // namespace ctl
