#pragma once

#include "Context.h"

namespace ctl {

// kv27-ctl certificate verify FILE: does a certificate's PDF still hold the
// data its record was sealed with?
class CertificateCommand : public Context {
public:
    using Context::Context;
    std::string_view Name() const override { return "certificate"; }

protected:
    Exit Run() override { return VerifyCertificate(); }
    bool OpensPort() const override { return false; }

private:
    Exit VerifyCertificate();
};

}  // namespace ctl
