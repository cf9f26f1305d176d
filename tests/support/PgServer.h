#pragma once

#include <QString>
#include <QStringList>

// A private PostgreSQL server for one test or benchmark: its own folder under
// /tmp, its socket there and no TCP port, so that any number run side by
// side. Run by an unprivileged account when the test runs as root (the
// server refuses root). Stopped and its folder removed when this goes.
class PgServer {
public:
    PgServer() = default;
    ~PgServer();
    PgServer(const PgServer&) = delete;
    PgServer& operator=(const PgServer&) = delete;

    // initdb and the first start; false with what went wrong in Problem().
    bool Create();
    bool Start();
    bool Stop();
    // The records' URL for the server's superuser, or for `user`.
    QString Url(const QString& user = QStringLiteral("kv27")) const;
    // One statement through psql as the superuser: its output, one row a
    // line, fields separated by |; empty with Problem() set on failure.
    QString Sql(const QString& statement);
    const QString& Problem() const { return problem_; }

private:
    bool Run(const QString& program, const QStringList& args, QString* out = nullptr);

    QString folder_;
    QString bin_;
    bool running_ = false;
    QString problem_;
};
