#pragma once

#include "Calibrate.h"
#include "CommandLine.h"

#include <cstdio>
#include <memory>

namespace ctl {

// kv27-ctl's work for one command line: the command's object, made from the
// options, run over the shared context.
class Program {
public:
    Program(Options options, std::FILE* out, std::FILE* err);
    ~Program();

    // The object of `options.command`; every command has one.
    static std::unique_ptr<Context> MakeCommand(Options options, std::FILE* out, std::FILE* err);

    // calibrate --certificate: the writers, from the certificate module.
    void SetCertificateWriter(CalibrateCommand::CertificateWriter writer);

    Exit Run();
    // SIGINT or SIGTERM: a watch ends after the reading in flight, with its
    // summary; anything else ends after the request in flight.
    void Interrupt();

private:
    std::unique_ptr<Context> command_;
};

}  // namespace ctl
