#include "LineLibrary.h"

#include <QTimer>

namespace startup {

LineLibrary::LineLibrary(QString app) : app_(std::move(app)) {}
LineLibrary::~LineLibrary() = default;

void LineLibrary::MakeSoon() {
    QTimer::singleShot(0, &queue_, [this] { Get(); });
}

serial::QtSerialLibrary& LineLibrary::Get() {
    if (!library_) {
        const QString app = app_;
        library_ = std::make_unique<serial::QtSerialLibrary>(serial::PortMap::Load(app),
                                                             [app] { return serial::PortMap::Load(app); });
    }
    return *library_;
}

}  // namespace startup
