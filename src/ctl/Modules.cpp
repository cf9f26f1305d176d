#include "Modules.h"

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

void* OpenModule(const char* file, std::string& error) {
    const std::string folder = ProgramFolder();
    const std::vector<std::string> candidates = {folder + "/" + file, folder + "/" KV27_CTL_MODULE_DIR "/" + file};
    error.clear();
    for (const std::string& path : candidates) {
        if (void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL)) return handle;
        // The first reason is the one worth telling: the installed place is the second.
        if (const char* why = ::dlerror(); why && (error.empty() || path == candidates.back())) error = why;
    }
    return nullptr;
}

}  // namespace ctl
