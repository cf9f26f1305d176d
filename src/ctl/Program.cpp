/*
 * Builds the one command object the parsed options ask for and forwards running and interrupting
 * to it. MakeCommand maps each Command to its class; restart and reset share RestartCommand and
 * differ only in the trailing flag. Program owns the result, and Run hands control to its Main.
 * SetCertificateWriter reaches the object only when it is a calibrate command, so it is meant to
 * be called after construction and before Run.
 */
#include "Program.h"

#include "Apply.h"
#include "Commission.h"
#include "Detect.h"
#include "History.h"
#include "Listen.h"
#include "Ports.h"
#include "Read.h"
#include "Restart.h"
#include "Save.h"
#include "Scan.h"
#include "Set.h"
#include "VerifyCertificate.h"
#include "Watch.h"

namespace ctl {

Program::Program(Options options, std::FILE* out, std::FILE* err)
    : command_(MakeCommand(std::move(options), out, err)) {}

Program::~Program() = default;

std::unique_ptr<Context> Program::MakeCommand(Options options, std::FILE* out, std::FILE* err) {
    switch (options.command) {
        case Command::Ports: return std::make_unique<PortsCommand>(std::move(options), out, err);
        case Command::Read: return std::make_unique<ReadCommand>(std::move(options), out, err);
        case Command::Set: return std::make_unique<SetCommand>(std::move(options), out, err);
        // true here and false for reset is the whole difference between the two commands.
        case Command::Restart: return std::make_unique<RestartCommand>(std::move(options), out, err, true);
        case Command::Reset: return std::make_unique<RestartCommand>(std::move(options), out, err, false);
        case Command::Detect: return std::make_unique<DetectCommand>(std::move(options), out, err);
        case Command::Scan: return std::make_unique<ScanCommand>(std::move(options), out, err);
        case Command::Watch: return std::make_unique<WatchCommand>(std::move(options), out, err);
        case Command::Save: return std::make_unique<SaveCommand>(std::move(options), out, err);
        case Command::Apply: return std::make_unique<ApplyCommand>(std::move(options), out, err);
        case Command::Commission: return std::make_unique<CommissionCommand>(std::move(options), out, err);
        case Command::Calibrate: return std::make_unique<CalibrateCommand>(std::move(options), out, err);
        case Command::Listen: return std::make_unique<ListenCommand>(std::move(options), out, err);
        case Command::History: return std::make_unique<HistoryCommand>(std::move(options), out, err);
        case Command::Certificate: return std::make_unique<CertificateCommand>(std::move(options), out, err);
    }
    // Reached only for a command value that no case names.
    return nullptr;
}

void Program::SetCertificateWriter(CalibrateCommand::CertificateWriter writer) {
    // dynamic_cast gives null for any other command, and the writer is then dropped unused.
    if (auto* calibrate = dynamic_cast<CalibrateCommand*>(command_.get()))
        calibrate->SetCertificateWriter(std::move(writer));
}

Exit Program::Run() { return command_->Main(); }

// Passed straight to the command, which decides how far its work goes before it stops.
void Program::Interrupt() { command_->Interrupt(); }

}  // namespace ctl
