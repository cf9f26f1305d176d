/*
 * Owns a records journal and copies it on a timer: Start opens it, Sync runs it and reports
 * through Pending how many records still wait, and Stop runs a final Sync before dropping the
 * timer and the journal.
 */
#include "RecordCopier.h"

#include <QTimer>

#include <utility>

namespace console {

RecordCopier::RecordCopier(records::Journal::Config config) : config_(std::move(config)) {}

RecordCopier::~RecordCopier() = default;

void RecordCopier::Start() {
    journal_ = std::make_unique<records::Journal>();
    journal_->SetSay([this](const QString& text) { emit Said(text); });
    QString why;
    if (!journal_->Open(config_, why)) {
        emit Said(why);
        // When the journal fails to open, no timer starts and later Sync calls do nothing.
        journal_.reset();
        return;
    }
    timer_ = new QTimer(this);
    timer_->setInterval(records::Journal::kRetryMs);
    connect(timer_, &QTimer::timeout, this, &RecordCopier::Sync);
    timer_->start();
    Sync();
}

void RecordCopier::Sync() {
    if (!journal_) return;
    journal_->Sync();
    emit Pending(journal_->Pending());
}

void RecordCopier::Stop() {
    Sync();
    delete timer_;
    timer_ = nullptr;
    journal_.reset();
}

}  // namespace console
