#pragma once

#include "records/Journal.h"

#include <QObject>
#include <QString>

#include <memory>

class QTimer;

namespace console {

// The plant's copies of the window's records, on a thread of their own: at
// start, every 30 s, after each record, and at the end. Its journal's
// connections are made and used on that thread only.
class RecordCopier : public QObject {
    Q_OBJECT
public:
    explicit RecordCopier(records::Journal::Config config);
    ~RecordCopier() override;

    void Start();
    void Sync();
    void Stop();

signals:
    void Said(const QString& text);
    void Pending(int pending);

private:
    records::Journal::Config config_;
    std::unique_ptr<records::Journal> journal_;
    QTimer* timer_ = nullptr;
};

}  // namespace console
