// A station's plant URL: passed on as libpq takes it, and never with a
// password in it.
#include "records/PlantUrl.h"

#include <gtest/gtest.h>

namespace {

TEST(PlantUrl, TakesWhereAndTlsAndRefusesPasswordsAndStrangers) {
    struct Case {
        const char* url;
        bool taken;
        const char* says;  // a piece of the reason, or of the options when taken
    };
    const Case cases[] = {
        {"postgresql://station@db.plant/records?sslmode=verify-full&sslrootcert=/etc/ssl/plant.crt", true,
         "sslmode='verify-full';sslrootcert='/etc/ssl/plant.crt';connect_timeout=5"},
        {"postgres://station@db.plant:5433/records?connect_timeout=2", true, "connect_timeout='2'"},
        // A quote cannot end the value early and add a setting of its own.
        {"postgresql://station@db/records?application_name=a'%20sslmode='disable", true,
         "application_name='a\\' sslmode=\\'disable'"},
        {"postgresql://station:secret@db.plant/records", false, "~/.pgpass"},
        {"postgresql://station@db.plant/records?password=secret", false, "PGPASSWORD"},
        {"postgresql://station@db.plant/records?sslpassword=secret", false, "PGPASSFILE"},
        {"postgresql://station@db.plant/records?options=-c%20x", false, "options=-c x"},
        {"postgresql://station@db.plant/records?sslmode=require;host=evil", false, "sslmode"},
        {"mysql://station@db.plant/records", false, "postgresql://"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        QString why;
        const auto url = records::PlantUrl::Parse(QString::fromUtf8(c.url), why);
        ASSERT_EQ(url.has_value(), c.taken) << why.toStdString();
        const QString text = c.taken ? url->options : why;
        EXPECT_TRUE(text.contains(QString::fromUtf8(c.says))) << text.toStdString();
        EXPECT_FALSE(why.contains(QStringLiteral("secret"))) << "a password is never repeated";
    }
    QString why;
    const auto socket = records::PlantUrl::Parse(
        QStringLiteral("postgresql://kv27@localhost/postgres?host=/tmp/kv27-pg&port=5432"), why);
    ASSERT_TRUE(socket);
    EXPECT_EQ(socket->host, "/tmp/kv27-pg");
    EXPECT_EQ(socket->port, 5432);
    EXPECT_EQ(socket->user, "kv27");
    EXPECT_EQ(socket->database, "postgres");
}

}  // namespace
