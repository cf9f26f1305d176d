/*
 * Builds the serial library and the network library layered on it, either on the first Get or from
 * a zero-delay timer that MakeSoon queues. Later calls return the same object.
 */
#include "LazySerialLibrary.h"

#include <QTimer>

namespace startup {

LazySerialLibrary::LazySerialLibrary(QString app) : app_(std::move(app)) {}
LazySerialLibrary::~LazySerialLibrary() = default;

void LazySerialLibrary::MakeSoon() {
    QTimer::singleShot(0, &queue_, [this] { Get(); });
}

serial::SerialLibrary& LazySerialLibrary::Get() {
    if (!library_) {
        const QString app = app_;
        serial_ = std::make_unique<serial::QtSerialLibrary>(serial::PortMap::Load(app),
                                                            [app] { return serial::PortMap::Load(app); });
        // library_ is declared after serial_, so it is destroyed first and never outlives the
        // serial library it is handed.
        library_ = std::make_unique<net::NetworkLibrary>(*serial_, net::ConfiguredRoundTripMs(app));
    }
    return *library_;
}

}  // namespace startup
