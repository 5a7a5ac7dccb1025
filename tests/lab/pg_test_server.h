#pragma once
// PostgreSQL for the store's tests: a fresh database of a test's own on the server that
// scripts/pg-test-server started for the suite (IZPIT_TEST_PG_URL), or a whole server of a
// test's own that it stops and starts. Without IZPIT_TEST_PG_URL the PostgreSQL cases skip and
// say so; with IZPIT_REQUIRE_PG=1 (CI) they fail instead.

#include <QAtomicInteger>
#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QUrl>
#include <gtest/gtest.h>
#include <optional>

namespace izpit::testing {

// Why the PostgreSQL cases cannot run here, or nothing.
inline QString postgresMissing() {
    if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QPSQL")))
        return QStringLiteral(
            "Qt has no QPSQL driver (scripts/bootstrap installs libqt6sql6-psql)");
    if (qEnvironmentVariableIsEmpty("IZPIT_TEST_PG_URL"))
        return QStringLiteral("IZPIT_TEST_PG_URL is not set (scripts/test starts a server with "
                              "scripts/pg-test-server)");
    return {};
}

inline bool postgresRequired() {
    return qEnvironmentVariable("IZPIT_REQUIRE_PG") == QStringLiteral("1");
}

// In a fixture's SetUp or at a test's start: false when the test is to end here, skipped
// (visibly) or failed (where PostgreSQL is required).
inline bool postgresReady() {
    const QString missing = postgresMissing();
    if (missing.isEmpty()) return true;
#ifdef Q_OS_WIN
    // This build keeps SQLite only, also where the suite requires PostgreSQL of the Linux build.
    [] { GTEST_SKIP() << "PostgreSQL cases skipped: the Windows build keeps SQLite only"; }();
    return false;
#endif
    // Fatal, so that a fixture's SetUp leaves its test's body unrun.
    const auto fail = [&missing] {
        FAIL() << "PostgreSQL is required (IZPIT_REQUIRE_PG=1): " << missing.toStdString();
    };
    const auto skip = [&missing] {
        GTEST_SKIP() << "PostgreSQL cases skipped: " << missing.toStdString();
    };
    if (postgresRequired())
        fail();
    else
        skip();
    return false;
}

// A connection of its own to a database at location (postgresql://USER@HOST:PORT/DB).
inline QSqlDatabase connectPostgres(const QString& location, const QString& connection) {
    const QUrl url(location);
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), connection);
    db.setHostName(url.host());
    db.setPort(url.port(5432));
    db.setUserName(url.userName());
    db.setDatabaseName(url.path().mid(1));
    EXPECT_TRUE(db.open()) << db.lastError().text().toStdString();
    return db;
}

// A fresh database on the suite's server, dropped afterwards: tests running at once do not see
// each other's tables.
class PostgresDatabase {
  public:
    PostgresDatabase() {
        static QAtomicInteger<int> counter;
        name_ = QStringLiteral("izpit_t_%1_%2_%3")
                    .arg(QCoreApplication::applicationPid())
                    .arg(counter.fetchAndAddRelaxed(1))
                    .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
        QUrl url(qEnvironmentVariable("IZPIT_TEST_PG_URL"));
        admin_ = url.toString();
        url.setPath(u'/' + name_);
        location_ = url.toString();
        exec(QStringLiteral("CREATE DATABASE ") + name_);
    }
    ~PostgresDatabase() {
        exec(QStringLiteral("DROP DATABASE IF EXISTS ") + name_ + QStringLiteral(" WITH (FORCE)"));
    }
    PostgresDatabase(const PostgresDatabase&) = delete;
    PostgresDatabase& operator=(const PostgresDatabase&) = delete;

    QString location() const { return location_; }

  private:
    void exec(const QString& sql) const {
        const QString connection = QStringLiteral("admin-") + name_;
        {
            QSqlDatabase db = connectPostgres(admin_, connection);
            QSqlQuery q(db);
            EXPECT_TRUE(q.exec(sql))
                << sql.toStdString() << ": " << q.lastError().text().toStdString();
        }
        QSqlDatabase::removeDatabase(connection);
    }

    QString name_, admin_, location_;
};

// A server of the test's own (scripts/pg-test-server in a temporary folder), to be stopped and
// started again in the middle of a test.
class PostgresServer {
  public:
    PostgresServer() {
        // The server may run as another user (postgres, when the tests run as root).
        QFile::setPermissions(dir_.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                               QFile::ReadOther | QFile::ExeOther);
        const QString out = run(QStringLiteral("start")).value_or(QString());
        for (const QString& line : out.split(u'\n')) {
            const QString prefix = QStringLiteral("export IZPIT_TEST_PG_URL=");
            if (line.startsWith(prefix)) location_ = line.mid(prefix.size()).trimmed();
        }
        EXPECT_FALSE(location_.isEmpty()) << out.toStdString();
    }
    ~PostgresServer() { run(QStringLiteral("clean")); }
    PostgresServer(const PostgresServer&) = delete;
    PostgresServer& operator=(const PostgresServer&) = delete;

    QString location() const { return location_; }
    bool stop() { return run(QStringLiteral("stop")).has_value(); }
    bool start() { return run(QStringLiteral("start")).has_value(); }

  private:
    // The script's output; nothing when it failed.
    std::optional<QString> run(const QString& command) {
        QProcess p;
        p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p.start(QStringLiteral(IZPIT_SOURCE_DIR "/scripts/pg-test-server"),
                {command, dir_.filePath(QStringLiteral("server"))});
        if (!p.waitForFinished(120'000) || p.exitStatus() != QProcess::NormalExit ||
            p.exitCode() != 0) {
            ADD_FAILURE() << "scripts/pg-test-server " << command.toStdString() << " failed";
            return std::nullopt;
        }
        return QString::fromUtf8(p.readAllStandardOutput());
    }

    QTemporaryDir dir_;
    QString location_;
};

} // namespace izpit::testing
