/*
 * Runs a private PostgreSQL server from the newest version installed under /usr/lib/postgresql.
 * Create picks the programs, makes a folder under /tmp, runs initdb and then Start. initdb and
 * pg_ctl go through Run, which bounds them in time, runs them as nobody when the test is root, and
 * leaves a failure's command and output in problem_. Sql starts psql itself. running_ becomes true
 * only when pg_ctl start succeeds, and the destructor stops the server only then.
 */
#include "PgServer.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>

#include <algorithm>
#include <cstdlib>
#include <pwd.h>
#include <unistd.h>

namespace {

// The number in the socket's name; nothing listens on TCP.
constexpr int kPort = 5432;
constexpr int kBoundMs = 60'000;

// The newest installed server's programs: Debian keeps each version apart.
QString BinFolder() {
    // Only version folders that hold bin/initdb count; sorting them by number puts 16 after 9,
    // which text order would not.
    QStringList found;
    for (const QString& v : QDir(QStringLiteral("/usr/lib/postgresql")).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        if (QFileInfo::exists(QStringLiteral("/usr/lib/postgresql/%1/bin/initdb").arg(v))) found << v;
    std::sort(found.begin(), found.end(), [](const QString& a, const QString& b) { return a.toInt() < b.toInt(); });
    return found.isEmpty() ? QString() : QStringLiteral("/usr/lib/postgresql/%1/bin").arg(found.last());
}

}  // namespace

// Immediate mode stops at once without a clean shutdown; the folder and its data are removed in
// either case.
PgServer::~PgServer() {
    if (running_) Run(bin_ + QStringLiteral("/pg_ctl"), {"-D", folder_ + "/data", "-m", "immediate", "-w", "stop"});
    if (!folder_.isEmpty()) QDir(folder_).removeRecursively();
}

bool PgServer::Run(const QString& program, const QStringList& args, QString* out) {
    QProcess p;
    // The server will not run as root; initdb and pg_ctl then run as nobody.
    if (::geteuid() == 0)
        p.start(QStringLiteral("runuser"), QStringList{"-u", "nobody", "--", program} + args);
    else
        p.start(program, args);
    // A timeout, a crash and a nonzero exit all fail; problem_ then holds the command line, what
    // the program wrote to stderr and what it wrote to stdout.
    if (!p.waitForFinished(kBoundMs) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        problem_ = QStringLiteral("%1 %2: %3%4")
                       .arg(program, args.join(QLatin1Char(' ')), QString::fromLocal8Bit(p.readAllStandardError()),
                            QString::fromLocal8Bit(p.readAllStandardOutput()));
        p.kill();
        p.waitForFinished();
        return false;
    }
    if (out) *out = QString::fromUtf8(p.readAllStandardOutput());
    return true;
}

bool PgServer::Create() {
    bin_ = BinFolder();
    if (bin_.isEmpty()) {
        problem_ = QStringLiteral("no PostgreSQL server under /usr/lib/postgresql (apt-get install postgresql)");
        return false;
    }
    QByteArray name = "/tmp/kv27-pg-XXXXXX";
    if (!::mkdtemp(name.data())) {
        problem_ = QStringLiteral("no temporary folder");
        return false;
    }
    folder_ = QString::fromLocal8Bit(name);
    // The folder goes to nobody because Run starts initdb and the server as nobody, and they must
    // write there.
    if (::geteuid() == 0) {
        const passwd* nobody = ::getpwnam("nobody");
        if (!nobody || ::chown(name.constData(), nobody->pw_uid, nobody->pw_gid) != 0) {
            problem_ = QStringLiteral("cannot hand %1 to nobody").arg(folder_);
            return false;
        }
    }
    // Trust authentication lets any local connection in as kv27 without a password; Start runs
    // only if initdb succeeded.
    return Run(bin_ + QStringLiteral("/initdb"),
               {"-D", folder_ + "/data", "-U", "kv27", "-A", "trust", "-E", "UTF8", "--no-sync", "--locale=C"}) &&
           Start();
}

bool PgServer::Start() {
    // -F: no fsync, a test's data need not outlive a power cut.
    const QString options = QStringLiteral("-h '' -k %1 -p %2 -F").arg(folder_).arg(kPort);
    running_ = Run(bin_ + QStringLiteral("/pg_ctl"),
                   {"-D", folder_ + "/data", "-l", folder_ + "/log", "-o", options, "-w", "start"});
    return running_;
}

bool PgServer::Stop() {
    // running_ stays true when stopping fails, so the destructor still tries an immediate stop.
    if (!Run(bin_ + QStringLiteral("/pg_ctl"), {"-D", folder_ + "/data", "-m", "fast", "-w", "stop"})) return false;
    running_ = false;
    return true;
}

QString PgServer::Url(const QString& user) const {
    return QStringLiteral("postgresql://%1@localhost/postgres?host=%2&port=%3").arg(user, folder_).arg(kPort);
}

QString PgServer::Sql(const QString& statement) {
    QProcess p;
    // -X ignores any psqlrc, -A and -t give bare rows, and ON_ERROR_STOP=1 makes a failing
    // statement end psql with a nonzero exit.
    p.start(bin_ + QStringLiteral("/psql"), {"-X", "-q", "-A", "-t", "-v", "ON_ERROR_STOP=1", "-h", folder_, "-p",
                                             QString::number(kPort), "-U", "kv27", "-d", "postgres", "-c", statement});
    if (!p.waitForFinished(kBoundMs) || p.exitCode() != 0) {
        problem_ = QString::fromLocal8Bit(p.readAllStandardError());
        return {};
    }
    // Clearing problem_ is how a caller tells an empty result from a failure, since both return an
    // empty string.
    problem_.clear();
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}
