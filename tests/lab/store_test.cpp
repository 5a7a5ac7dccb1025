// The receiver's store, one table of cases for SQLite and for PostgreSQL: each event once, each
// result file once by its bytes (also from two stores at once), read back as the results tool
// reads a folder, a batch either stored whole or not at all, a version 1 database moved forward
// and a newer one left untouched.
#include "lab/lab_client.h"
#include "lab/pg_test_server.h"
#include "labreceive/store.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <atomic>
#include <gtest/gtest.h>
#include <thread>

using namespace izpit;
using namespace izpit::lab;
using izpit::testing::connectPostgres;
using izpit::testing::makeEvent;
using izpit::testing::PostgresDatabase;
using izpit::testing::resultEvent;
using izpit::testing::runId;

namespace {

QByteArray fixture(const char* name) {
    QFile f(QStringLiteral(IZPIT_FIXTURES "/results/window/") + QString::fromLatin1(name));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name;
    return f.readAll();
}

void writeFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    f.write(bytes);
}

Incoming in(const char* machine, const Message& m, qint64 received = 1000,
            const QString& lab = {}) {
    return Incoming{QString::fromLatin1(machine), m, received, lab};
}

const QString kStarted = QString::fromUtf16(event::kStarted);
const QString kAnswered = QString::fromUtf16(event::kAnswered);

enum class Backend { Sqlite, Postgres };

std::string backendName(const ::testing::TestParamInfo<Backend>& info) {
    return info.param == Backend::Sqlite ? "Sqlite" : "Postgres";
}

QSqlDatabase openSqlite(const QString& path, const QString& name) {
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
    db.setDatabaseName(path);
    EXPECT_TRUE(db.open());
    return db;
}

// A store of each kind: a file in a folder of the test's own, or a database of its own on the
// suite's PostgreSQL.
struct StoreFixture : ::testing::TestWithParam<Backend> {
    QTemporaryDir dir;
    std::optional<PostgresDatabase> server;
    QString path; // the file, or the server's location
    std::unique_ptr<LabStore> store;

    void SetUp() override {
        if (GetParam() == Backend::Postgres) {
            if (!izpit::testing::postgresReady()) return;
            path = server.emplace().location();
        } else {
            path = dir.filePath(QStringLiteral("data/lab.sqlite"));
        }
        store = open();
        ASSERT_TRUE(store);
    }
    void TearDown() override { store.reset(); }

    std::unique_ptr<LabStore> open() {
        LabStore::Opened o = LabStore::open(path);
        EXPECT_TRUE(o.store) << o.error.toStdString();
        return std::move(o.store);
    }

    // Another program's connection to the same database.
    QSqlDatabase rival(const QString& name) {
        return GetParam() == Backend::Postgres ? connectPostgres(path, name)
                                               : openSqlite(path, name);
    }
    // One statement on another connection.
    bool execElsewhere(const QString& sql) {
        bool ok = false;
        {
            QSqlDatabase db = rival(QStringLiteral("elsewhere"));
            QSqlQuery q(db);
            ok = q.exec(sql);
            EXPECT_TRUE(ok) << sql.toStdString() << ": " << q.lastError().text().toStdString();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("elsewhere"));
        return ok;
    }
    QString valueElsewhere(const QString& sql) {
        QString value;
        {
            QSqlDatabase db = rival(QStringLiteral("elsewhere"));
            QSqlQuery q(db);
            EXPECT_TRUE(q.exec(sql) && q.next())
                << sql.toStdString() << ": " << q.lastError().text().toStdString();
            value = q.value(0).toString();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("elsewhere"));
        return value;
    }
};

INSTANTIATE_TEST_SUITE_P(Backends, StoreFixture,
                         ::testing::Values(Backend::Sqlite, Backend::Postgres), backendName);

TEST_P(StoreFixture, KeepsEachEventOnceAndEachResultFileOnceByItsBytes) {
    const QByteArray csv = fixture("PROBA07.CSV");
    QCborMap answered;
    answered.insert(QStringLiteral("position"), 2);
    const std::optional<LabStore::BatchStored> first = store->storeBatch(
        {in("PC01", makeEvent(runId(1), 1, kStarted)),
         in("PC01", makeEvent(runId(1), 2, kAnswered, answered)),
         in("PC01", makeEvent(runId(1), 1, kStarted)), // again in the same batch
         in("PC01", resultEvent(runId(1), 3, QStringLiteral("PROBA07.CSV"), csv))});
    ASSERT_TRUE(first);
    EXPECT_EQ(first->fresh, (QList<bool>{true, true, false, true}));
    EXPECT_EQ(first->newResults, 1);
    // Again from the outbox, and the same file under another run (a copy sent by hand).
    const std::optional<LabStore::BatchStored> second = store->storeBatch(
        {in("PC01", makeEvent(runId(1), 2, kAnswered, answered)),
         in("PC01", resultEvent(runId(1), 3, QStringLiteral("PROBA07.CSV"), csv)),
         in("PC02", resultEvent(runId(2), 1, QStringLiteral("PROBA07.CSV"), csv))});
    ASSERT_TRUE(second);
    EXPECT_EQ(second->fresh, (QList<bool>{false, false, true}));
    EXPECT_EQ(second->newResults, 0);

    // Read back after a restart of the program.
    store.reset();
    store = open();
    const QList<Incoming> events = store->events();
    ASSERT_EQ(events.size(), 4);
    EXPECT_EQ(events[0].message.type, kStarted);
    EXPECT_EQ(events[1].message.fields, answered);
    EXPECT_EQ(events[3].machine, QStringLiteral("PC02"));
    const QList<StoredResult> results = store->results();
    ASSERT_EQ(results.size(), 1);
    EXPECT_EQ(results[0].bytes, csv);
    EXPECT_EQ(results[0].fileName, QStringLiteral("PROBA07.CSV"));
    EXPECT_EQ(results[0].machine, QStringLiteral("PC01"));
}

// SQLite's own: PostgreSQL's readers never stop its writers.
TEST(LabStoreSqlite, WritesAheadSoThatAReaderDoesNotStopTheReceiver) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("lab.sqlite"));
    LabStore::Opened opened = LabStore::open(path);
    ASSERT_TRUE(opened.store);
    LabStore* store = opened.store.get();
    QSqlDatabase db = openSqlite(path, QStringLiteral("wal-check"));
    {
        QSqlQuery q(db);
        ASSERT_TRUE(q.exec(QStringLiteral("PRAGMA journal_mode")) && q.next());
        EXPECT_EQ(q.value(0).toString(), QStringLiteral("wal"));
        // A reader in the middle of its reading while the receiver commits.
        ASSERT_TRUE(q.exec(QStringLiteral("BEGIN")));
        ASSERT_TRUE(q.exec(QStringLiteral("SELECT count(*) FROM events")) && q.next());
        EXPECT_TRUE(store->store({in("PC01", makeEvent(runId(1), 1, kStarted))}));
        ASSERT_TRUE(q.exec(QStringLiteral("COMMIT")));
    }
    db.close();
    db = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("wal-check"));
    EXPECT_EQ(store->events().size(), 1);
}

TEST_P(StoreFixture, ReadsStoredRunsAsTheResultsToolReadsAFolder) {
    const QByteArray csv = fixture("PROBA07.CSV"), txt = fixture("PROBA012.TXT");
    ASSERT_TRUE(
        store->store({in("PC02", resultEvent(runId(2), 9, QStringLiteral("PROBA012.TXT"), txt)),
                      in("PC01", resultEvent(runId(1), 9, QStringLiteral("PROBA07.CSV"), csv))}));
    // The same files in the machines' folders, read by the results tool.
    writeFile(dir.filePath(QStringLiteral("class/PC01/PROBA07.CSV")), csv);
    writeFile(dir.filePath(QStringLiteral("class/PC02/PROBA012.TXT")), txt);
    const QList<tally::ResultRun> folder =
        tally::collectRuns({dir.filePath(QStringLiteral("class"))}).runs;
    const QList<tally::ResultRun> stored = storedRuns(*store);
    ASSERT_EQ(stored.size(), 2);
    ASSERT_EQ(folder.size(), 2);
    const QString root = store->path();
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(stored[i].kind, tally::RunKind::Complete);
        EXPECT_EQ(stored[i].kind, folder[i].kind);
        EXPECT_EQ(stored[i].name, folder[i].name);
        EXPECT_EQ(stored[i].testCode, folder[i].testCode);
        EXPECT_EQ(stored[i].percent, folder[i].percent);
        EXPECT_EQ(stored[i].questions.size(), folder[i].questions.size());
        EXPECT_EQ(stored[i].path.section(u'/', -2), folder[i].path.section(u'/', -2));
        EXPECT_TRUE(stored[i].path.startsWith(root + u'/')) << stored[i].path.toStdString();
    }
    // A file that arrives live is named the same.
    EXPECT_EQ(stored[0].path,
              storedRunPath(*store, QStringLiteral("PC01"), QStringLiteral("PROBA07.CSV")));
}

TEST_P(StoreFixture, CountsAFileOnceWhenItCameLiveAndAgainInACopiedFolder) {
    const QByteArray csv = fixture("PROBA07.CSV"), txt = fixture("PROBA012.TXT");
    ASSERT_TRUE(
        store->store({in("PC01", resultEvent(runId(1), 9, QStringLiteral("PROBA07.CSV"), csv))}));
    // The stick: the file the receiver has, under another name too, and one it never got.
    writeFile(dir.filePath(QStringLiteral("stick/PC01/PROBA07.CSV")), csv);
    writeFile(dir.filePath(QStringLiteral("stick/copy/PROBA07.CSV")), csv);
    writeFile(dir.filePath(QStringLiteral("stick/PC02/PROBA012.TXT")), txt);
    const tally::Collection c =
        collectRunsWithStore(*store, {dir.filePath(QStringLiteral("stick"))});
    QStringList paths;
    for (const tally::ResultRun& r : c.runs)
        paths << r.path.section(u'/', -2);
    EXPECT_EQ(paths, (QStringList{QStringLiteral("PC01/PROBA07.CSV"),
                                  QStringLiteral("PC02/PROBA012.TXT")}));
    EXPECT_TRUE(c.runs[0].path.startsWith(store->path() + u'/'));
    EXPECT_TRUE(c.runs[1].path.startsWith(dir.filePath(QStringLiteral("stick"))));
    EXPECT_EQ(c.runs[1].kind, tally::RunKind::Complete);
}

TEST(LabStoreOpen, RefusesWhatIsNoStoreNamingTheFile) {
    QTemporaryDir dir;
    writeFile(dir.filePath(QStringLiteral("garbage.sqlite")), QByteArray(4096, 'x'));
    {
        LabStore::Opened old = LabStore::open(dir.filePath(QStringLiteral("old.sqlite")));
        ASSERT_TRUE(old.store);
    }
    {
        QSqlDatabase db =
            QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("old"));
        db.setDatabaseName(dir.filePath(QStringLiteral("old.sqlite")));
        ASSERT_TRUE(db.open());
        QSqlQuery q(db);
        ASSERT_TRUE(
            q.exec(QStringLiteral("UPDATE meta SET value = '7' WHERE key = 'schema_version'")));
    }
    QSqlDatabase::removeDatabase(QStringLiteral("old"));
    const struct {
        const char* file;
        bool existing;
        const char* says;
    } cases[] = {
        {".", false, "папка"},                       // the folder itself
        {"garbage.sqlite", false, "garbage.sqlite"}, // not a database
        {"old.sqlite", false, "друга версия"},       // another version's
        {"missing.sqlite", true, "не съществува"},   // reading what is not there
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const QString file = dir.filePath(QString::fromLatin1(c.file));
        const LabStore::Opened o = c.existing ? LabStore::openExisting(file) : LabStore::open(file);
        EXPECT_FALSE(o.store);
        EXPECT_TRUE(o.error.contains(QDir::toNativeSeparators(file))) << o.error.toStdString();
        EXPECT_TRUE(o.error.contains(QString::fromUtf8(c.says))) << o.error.toStdString();
    }
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("missing.sqlite"))));
}

// A database the receiver may not write to is refused when opened, not batch by batch; it is
// still read.
TEST(LabStoreOpen, RefusesToReceiveIntoAFileItMayNotWrite) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("lab.sqlite"));
    {
        LabStore::Opened o = LabStore::open(path);
        ASSERT_TRUE(o.store);
        ASSERT_TRUE(o.store->store({in("PC01", makeEvent(runId(1), 1, kStarted))}));
    }
    ASSERT_TRUE(
        QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
    // Root, and Wine run by root, write into a read-only file all the same.
    if (QFile probe(path); probe.open(QIODevice::ReadWrite))
        GTEST_SKIP() << "the file stays writable for this user (root)";
    const LabStore::Opened writing = LabStore::open(path);
    EXPECT_FALSE(writing.store);
    EXPECT_TRUE(writing.error.contains(QDir::toNativeSeparators(path)))
        << writing.error.toStdString();
    EXPECT_TRUE(writing.error.contains(QString::fromUtf8("не може да се пише")))
        << writing.error.toStdString();
    const LabStore::Opened reading = LabStore::openExisting(path);
    ASSERT_TRUE(reading.store) << reading.error.toStdString();
    EXPECT_EQ(reading.store->events().size(), 1);
}

TEST(LabStoreOpen, SeveralStoresLiveInOneProgram) {
    QTemporaryDir dir;
    const QString a = dir.filePath(QStringLiteral("a.sqlite")),
                  b = dir.filePath(QStringLiteral("b.sqlite"));
    LabStore::Opened first = LabStore::open(a), second = LabStore::open(b),
                     again = LabStore::open(a);
    ASSERT_TRUE(first.store && second.store && again.store);
    EXPECT_TRUE(first.store->store({in("PC01", makeEvent(runId(1), 1, kStarted))}));
    EXPECT_TRUE(second.store->store({in("PC02", makeEvent(runId(2), 1, kStarted))}));
    first.store.reset(); // its going leaves the others open
    EXPECT_EQ(again.store->events().size(), 1);
    EXPECT_TRUE(again.store->store({in("PC01", makeEvent(runId(1), 2, kStarted))}));
    EXPECT_EQ(again.store->events().size(), 2);
    EXPECT_EQ(second.store->events().size(), 1);
    EXPECT_EQ(second.store->events()[0].machine, QStringLiteral("PC02"));
}

// A batch the database does not take leaves nothing of itself behind, and the same batch is
// stored whole once the database takes writes again.
TEST_P(StoreFixture, StoresABatchWholeOrNotAtAll) {
    const QByteArray csv = fixture("PROBA07.CSV");
    const QList<Incoming> batch = {
        in("PC01", makeEvent(runId(1), 1, kStarted)),
        in("PC01", resultEvent(runId(1), 2, QStringLiteral("PROBA07.CSV"), csv))};
    store->setBusyTimeout(50);
    const bool server = GetParam() == Backend::Postgres;
    const struct {
        const char* what;
        QStringList hold; // on another connection while the batch is stored
        QStringList release;
    } cases[] = {
        {"another program holds the database",
         server ? QStringList{QStringLiteral("BEGIN"),
                              QStringLiteral("LOCK TABLE results IN ACCESS EXCLUSIVE MODE")}
                : QStringList{QStringLiteral("BEGIN IMMEDIATE")},
         {QStringLiteral("ROLLBACK")}},
        {"the results table is damaged",
         {QStringLiteral("ALTER TABLE results RENAME TO gone")},
         {QStringLiteral("ALTER TABLE gone RENAME TO results")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        {
            QSqlDatabase db = rival(QStringLiteral("rival"));
            QSqlQuery q(db);
            for (const QString& sql : c.hold)
                ASSERT_TRUE(q.exec(sql)) << q.lastError().text().toStdString();
            EXPECT_FALSE(store->storeBatch(batch));
            EXPECT_FALSE(store->lastError().isEmpty());
            for (const QString& sql : c.release)
                ASSERT_TRUE(q.exec(sql)) << q.lastError().text().toStdString();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("rival"));
        EXPECT_TRUE(store->events().isEmpty());
        EXPECT_TRUE(store->results().isEmpty());
    }
    const std::optional<LabStore::BatchStored> stored = store->storeBatch(batch);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->fresh, (QList<bool>{true, true}));
    EXPECT_EQ(store->results().size(), 1);
}

// Each row says which lab's receiver took it, and a result what a teacher filters by.
TEST_P(StoreFixture, CarriesTheLabAndWhatATeacherFiltersBy) {
    const QString lab = QStringLiteral("Кабинет 12");
    Message result =
        resultEvent(runId(1), 2, QStringLiteral("PROBA07.CSV"), fixture("PROBA07.CSV"));
    result.at = QDateTime(QDate(2026, 11, 3), QTime(10, 15)).toMSecsSinceEpoch();
    ASSERT_TRUE(store->store({in("PC01", makeEvent(runId(1), 1, kStarted), 1000, lab),
                              in("PC01", result, 2000, lab),
                              in("PC07", makeEvent(runId(2), 1, kStarted), 3000)}));
    ASSERT_TRUE(store->touch(QStringLiteral("PC01"), 5000, lab));
    // The same machine name in another lab is another machine.
    ASSERT_TRUE(store->touch(QStringLiteral("PC01"), 4000, QStringLiteral("Кабинет 3")));
    store.reset();
    store = open();
    const QList<Incoming> events = store->events();
    ASSERT_EQ(events.size(), 3);
    EXPECT_EQ(events[0].lab, lab);
    EXPECT_EQ(events[1].lab, lab);
    EXPECT_EQ(events[2].lab, QString());
    const QList<StoredResult> results = store->results();
    ASSERT_EQ(results.size(), 1);
    EXPECT_EQ(results[0].lab, lab);
    EXPECT_EQ(results[0].className, QString::fromUtf8("10б"));
    EXPECT_EQ(results[0].testCode, QStringLiteral("PROBA"));
    EXPECT_EQ(results[0].day, QStringLiteral("2026-11-03"));
    EXPECT_EQ(valueElsewhere(QStringLiteral("SELECT count(*) FROM machines WHERE name = 'PC01'")),
              QStringLiteral("2"));
    EXPECT_EQ(valueElsewhere(QString::fromUtf8(
                  "SELECT last_contact FROM machines WHERE name = 'PC01' AND lab = 'Кабинет 12'")),
              QStringLiteral("5000"));
}

// A program that knows only older versions writes nothing into a newer database, and says so.
TEST_P(StoreFixture, LeavesANewerSchemaUntouched) {
    ASSERT_TRUE(store->store({in("PC01", makeEvent(runId(1), 1, kStarted))}));
    store.reset();
    ASSERT_TRUE(
        execElsewhere(QStringLiteral("UPDATE meta SET value = '3' WHERE key = 'schema_version'")));
    QByteArray before;
    if (GetParam() == Backend::Sqlite) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        before = f.readAll();
    }
    for (const bool writing : {true, false}) {
        SCOPED_TRACE(writing ? "to receive" : "to read");
        const LabStore::Opened o = writing ? LabStore::open(path) : LabStore::openExisting(path);
        EXPECT_FALSE(o.store);
        for (const char* says : {"друга версия", "(3)", "нищо в нея не е променено", "Обновете"})
            EXPECT_TRUE(o.error.contains(QString::fromUtf8(says))) << o.error.toStdString();
        EXPECT_TRUE(
            o.error.contains(GetParam() == Backend::Sqlite ? QDir::toNativeSeparators(path) : path))
            << o.error.toStdString();
    }
    EXPECT_EQ(valueElsewhere(QStringLiteral("SELECT value FROM meta WHERE key = 'schema_version'")),
              QStringLiteral("3"));
    EXPECT_EQ(valueElsewhere(QStringLiteral("SELECT count(*) FROM events")), QStringLiteral("1"));
    if (GetParam() == Backend::Sqlite) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), before);
    }
}

// Two receivers storing the same events and result files at the same time, in opposite orders:
// every batch is taken by both (so both acknowledge it), and each thing is stored once.
TEST_P(StoreFixture, TwoStoresAtOnceStoreEachThingOnce) {
    const QByteArray csv = fixture("PROBA07.CSV"), txt = fixture("PROBA012.TXT");
    QList<Incoming> all;
    for (int run = 1; run <= 6; ++run) {
        const QByteArray machine = "PC0" + QByteArray::number(run);
        for (int seq = 1; seq < 12; ++seq)
            all << in(machine.constData(), makeEvent(runId(run), seq, kAnswered), 1000 + seq);
        // Three runs' files have the same bytes: copies of one another.
        all << in(machine.constData(),
                  resultEvent(runId(run), 12, QStringLiteral("PROBA07.CSV"), run % 2 ? csv : txt));
    }
    QList<QList<Incoming>> batches;
    for (qsizetype i = 0; i < all.size(); i += 5)
        batches << all.mid(i, 5);
    struct Outcome {
        QString error;
        int stored = 0, fresh = 0, newResults = 0;
    };
    Outcome outcomes[2];
    std::atomic<int> ready = 0;
    const auto receive = [&](int which) {
        // A connection belongs to its thread: each receiver opens its own.
        LabStore::Opened o = LabStore::open(path);
        // Both open, then both store at once.
        ++ready;
        while (ready.load() < 2)
            std::this_thread::yield();
        if (!o.store) {
            outcomes[which].error = o.error;
            return;
        }
        for (qsizetype b = 0; b < batches.size(); ++b) {
            const QList<Incoming>& batch = batches[which ? batches.size() - 1 - b : b];
            const std::optional<LabStore::BatchStored> s = o.store->storeBatch(batch);
            if (!s) {
                outcomes[which].error = o.store->lastError();
                continue;
            }
            ++outcomes[which].stored;
            outcomes[which].fresh += int(s->fresh.count(true));
            outcomes[which].newResults += s->newResults;
        }
    };
    std::thread first(receive, 0), second(receive, 1);
    first.join();
    second.join();
    for (const Outcome& o : outcomes) {
        EXPECT_EQ(o.error, QString()) << o.error.toStdString();
        EXPECT_EQ(o.stored, batches.size());
    }
    EXPECT_EQ(outcomes[0].fresh + outcomes[1].fresh, all.size());
    EXPECT_EQ(outcomes[0].newResults + outcomes[1].newResults, 2);
    EXPECT_EQ(store->events().size(), all.size());
    const QList<StoredResult> results = store->results();
    ASSERT_EQ(results.size(), 2);
    EXPECT_EQ(store->resultHashes(),
              (QSet<QByteArray>{QCryptographicHash::hash(csv, QCryptographicHash::Sha256),
                                QCryptographicHash::hash(txt, QCryptographicHash::Sha256)}));
}

// A database the first receivers made (version 1, made here with their very statements) keeps
// everything and gains the lab, class, test and day on the first writing; only read, it is read
// as it is and left at version 1.
TEST(LabStoreSqlite, MovesAVersionOneDatabaseForward) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("lab.sqlite"));
    const QByteArray csv = fixture("PROBA07.CSV");
    const Message started = makeEvent(runId(1), 1, kStarted);
    Message result = resultEvent(runId(1), 2, QStringLiteral("PROBA07.CSV"), csv);
    result.at = QDateTime(QDate(2026, 5, 20), QTime(9, 0)).toMSecsSinceEpoch();
    {
        QSqlDatabase db = openSqlite(path, QStringLiteral("version-one"));
        QSqlQuery q(db);
        for (const char* sql : {
                 "PRAGMA journal_mode=WAL",
                 "CREATE TABLE IF NOT EXISTS meta(key TEXT PRIMARY KEY, value TEXT)",
                 "CREATE TABLE IF NOT EXISTS machines(name TEXT PRIMARY KEY, last_contact INTEGER)",
                 "CREATE TABLE IF NOT EXISTS events(run TEXT NOT NULL, seq INTEGER NOT NULL, "
                 "machine TEXT, type TEXT, at INTEGER, received INTEGER, body BLOB, "
                 "PRIMARY KEY(run, seq))",
                 "CREATE TABLE IF NOT EXISTS results(sha256 BLOB PRIMARY KEY, run TEXT, machine "
                 "TEXT, file TEXT, bytes BLOB, received INTEGER)",
                 "INSERT INTO meta(key, value) VALUES('schema_version', '1')",
                 "INSERT INTO machines(name, last_contact) VALUES('PC01', 7000)",
             })
            ASSERT_TRUE(q.exec(QString::fromLatin1(sql))) << sql;
        for (const Message* m : {&started, static_cast<const Message*>(&result)}) {
            ASSERT_TRUE(q.prepare(QStringLiteral(
                "INSERT OR IGNORE INTO events(run, seq, machine, type, at, received, body) "
                "VALUES(?, ?, ?, ?, ?, ?, ?)")));
            for (const QVariant& v :
                 {QVariant(m->run), QVariant(m->seq), QVariant(QStringLiteral("PC01")),
                  QVariant(m->type), QVariant(m->at), QVariant(qint64(6000)),
                  QVariant(encodeMessage(*m))})
                q.addBindValue(v);
            ASSERT_TRUE(q.exec()) << q.lastError().text().toStdString();
        }
        ASSERT_TRUE(q.prepare(QStringLiteral(
            "INSERT OR IGNORE INTO results(sha256, run, machine, file, bytes, received) "
            "VALUES(?, ?, ?, ?, ?, ?)")));
        for (const QVariant& v :
             {QVariant(QCryptographicHash::hash(csv, QCryptographicHash::Sha256)),
              QVariant(runId(1)), QVariant(QStringLiteral("PC01")),
              QVariant(QStringLiteral("PROBA07.CSV")), QVariant(csv), QVariant(qint64(6000))})
            q.addBindValue(v);
        ASSERT_TRUE(q.exec()) << q.lastError().text().toStdString();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("version-one"));
    const auto check = [&](const LabStore& store) {
        const QList<Incoming> events = store.events();
        ASSERT_EQ(events.size(), 2);
        EXPECT_EQ(events[0].message.type, kStarted);
        EXPECT_EQ(events[1].message.fields, result.fields);
        const QList<StoredResult> results = store.results();
        ASSERT_EQ(results.size(), 1);
        EXPECT_EQ(results[0].bytes, csv);
        EXPECT_EQ(results[0].machine, QStringLiteral("PC01"));
        EXPECT_EQ(results[0].receivedMs, 6000);
    };
    const auto version = [&path] {
        QSqlDatabase db = openSqlite(path, QStringLiteral("look"));
        QSqlQuery q(db);
        const bool ok =
            q.exec(QStringLiteral("SELECT value FROM meta WHERE key = 'schema_version'")) &&
            q.next();
        const QString value = ok ? q.value(0).toString() : QStringLiteral("none");
        q = QSqlQuery();
        db.close();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("look"));
        return value;
    };
    {
        const LabStore::Opened read = LabStore::openExisting(path);
        ASSERT_TRUE(read.store) << read.error.toStdString();
        EXPECT_EQ(read.store->schemaVersion(), 1);
        check(*read.store);
        EXPECT_EQ(read.store->results()[0].className, QString());
    }
    EXPECT_EQ(version(), QStringLiteral("1"));
    {
        const LabStore::Opened moved = LabStore::open(path);
        ASSERT_TRUE(moved.store) << moved.error.toStdString();
        EXPECT_EQ(moved.store->schemaVersion(), kLabSchemaVersion);
        check(*moved.store);
        const StoredResult r = moved.store->results()[0];
        EXPECT_EQ(r.lab, QString());
        EXPECT_EQ(r.className, QString::fromUtf8("10б"));
        EXPECT_EQ(r.testCode, QStringLiteral("PROBA"));
        EXPECT_EQ(r.day, QStringLiteral("2026-05-20"));
        // It goes on receiving, the machine's last contact kept.
        EXPECT_TRUE(moved.store->store(
            {in("PC01", makeEvent(runId(1), 3, kAnswered), 8000, QStringLiteral("Кабинет 12"))}));
        EXPECT_EQ(moved.store->events().size(), 3);
    }
    EXPECT_EQ(version(), QString::number(kLabSchemaVersion));
    QSqlDatabase db = openSqlite(path, QStringLiteral("columns"));
    {
        QSqlQuery q(db);
        ASSERT_TRUE(
            q.exec(QStringLiteral("SELECT lab, last_contact FROM machines WHERE name = 'PC01' "
                                  "ORDER BY lab")));
        ASSERT_TRUE(q.next());
        EXPECT_EQ(q.value(0).toString(), QString());
        EXPECT_EQ(q.value(1).toLongLong(), 7000);
    }
    db.close();
    db = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("columns"));
}

// A server's location: no password in it (never shown back), and a database named.
TEST(LabStoreLocation, RefusesAPasswordAndAnUnnamedDatabase) {
    if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QPSQL"))) {
        // The Windows build: a server's location is refused, saying what this build keeps.
        const LabStore::Opened o =
            LabStore::open(QStringLiteral("postgresql://teacher@school/results"));
        EXPECT_FALSE(o.store);
        EXPECT_TRUE(o.error.contains(QString::fromUtf8("само във файл на SQLite")))
            << o.error.toStdString();
        EXPECT_TRUE(o.error.contains(QStringLiteral("postgresql://teacher@school/results")));
        return;
    }
    const struct {
        const char* location;
        const char* says;
    } cases[] = {
        {"postgresql://teacher:s3cret@school.example/results", "парола"},
        {"postgres://teacher:s3cret@school.example:5433/results", "парола"},
        {"postgresql://teacher@school.example/results?password=s3cret", "парола"},
        {"postgresql://teacher@school.example", "/ИМЕ"},
        {"postgresql://teacher@school.example/", "/ИМЕ"},
        {"postgresql://teacher@school.example/results?sslmode=require%3Bpassword%3Ds3cret", "„;“"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.location);
        for (const bool writing : {true, false}) {
            const QString location = QString::fromLatin1(c.location);
            const LabStore::Opened o =
                writing ? LabStore::open(location) : LabStore::openExisting(location);
            EXPECT_FALSE(o.store);
            EXPECT_TRUE(o.error.contains(QString::fromUtf8(c.says))) << o.error.toStdString();
            EXPECT_TRUE(o.error.contains(QStringLiteral("school.example")))
                << o.error.toStdString();
            EXPECT_FALSE(o.error.contains(QStringLiteral("s3cret"))) << o.error.toStdString();
        }
    }
    EXPECT_FALSE(isServerLocation(QStringLiteral("postgresql.sqlite")));
    EXPECT_TRUE(isServerLocation(QStringLiteral("PostgreSQL://a@b/c")));
}

// A server that wants a password says so, so that the window can ask; given, it is taken.
TEST(LabStoreLocation, SaysWhenTheServerWantsAPassword) {
    if (!izpit::testing::postgresReady()) return;
    const QString location = qEnvironmentVariable("IZPIT_TEST_PG_PASSWORD_URL");
    const QString password = qEnvironmentVariable("IZPIT_TEST_PG_PASSWORD");
    ASSERT_FALSE(location.isEmpty() || password.isEmpty())
        << "scripts/pg-test-server names IZPIT_TEST_PG_PASSWORD_URL and IZPIT_TEST_PG_PASSWORD";
    const QByteArray saved = qgetenv("PGPASSWORD");
    qunsetenv("PGPASSWORD");
    for (const QString& given : {QString(), QStringLiteral("wrong")}) {
        SCOPED_TRACE(given.toStdString());
        const LabStore::Opened o = LabStore::open(location, given);
        EXPECT_FALSE(o.store);
        EXPECT_TRUE(o.passwordNeeded) << o.error.toStdString();
        EXPECT_FALSE(o.error.contains(password));
    }
    const LabStore::Opened o = LabStore::open(location, password);
    EXPECT_TRUE(o.store) << o.error.toStdString();
    EXPECT_FALSE(o.passwordNeeded);
    if (!saved.isNull()) qputenv("PGPASSWORD", saved);
}

} // namespace
