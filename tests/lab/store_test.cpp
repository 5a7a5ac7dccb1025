// The receiver's store: each event once, each result file once by its bytes, read back as the
// results tool reads a folder, and a batch either stored whole or not at all.
#include "lab/lab_client.h"
#include "labreceive/store.h"

#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace izpit;
using namespace izpit::lab;
using izpit::testing::makeEvent;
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

Incoming in(const char* machine, const Message& m, qint64 received = 1000) {
    return Incoming{QString::fromLatin1(machine), m, received};
}

const QString kStarted = QString::fromUtf16(event::kStarted);
const QString kAnswered = QString::fromUtf16(event::kAnswered);

struct StoreFixture : ::testing::Test {
    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("data/lab.sqlite"));
    std::unique_ptr<LabStore> store = open();

    std::unique_ptr<LabStore> open() {
        LabStore::Opened o = LabStore::open(path);
        EXPECT_TRUE(o.store) << o.error.toStdString();
        return std::move(o.store);
    }

    // Another program's connection to the same file.
    QSqlDatabase rival(const QString& name) {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        EXPECT_TRUE(db.open());
        return db;
    }
};

TEST_F(StoreFixture, KeepsEachEventOnceAndEachResultFileOnceByItsBytes) {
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

TEST_F(StoreFixture, WritesAheadSoThatAReaderDoesNotStopTheReceiver) {
    QSqlDatabase db = rival(QStringLiteral("wal-check"));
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

TEST_F(StoreFixture, ReadsStoredRunsAsTheResultsToolReadsAFolder) {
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
    const QString root = QFileInfo(path).absoluteFilePath();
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

TEST_F(StoreFixture, CountsAFileOnceWhenItCameLiveAndAgainInACopiedFolder) {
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
    EXPECT_TRUE(c.runs[0].path.startsWith(QFileInfo(path).absoluteFilePath()));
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
    if (QFileInfo(path).isWritable())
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
TEST_F(StoreFixture, StoresABatchWholeOrNotAtAll) {
    const QByteArray csv = fixture("PROBA07.CSV");
    const QList<Incoming> batch = {
        in("PC01", makeEvent(runId(1), 1, kStarted)),
        in("PC01", resultEvent(runId(1), 2, QStringLiteral("PROBA07.CSV"), csv))};
    store->setBusyTimeout(50);
    const struct {
        const char* what;
        const char* hold; // on another connection while the batch is stored
        const char* release;
    } cases[] = {
        {"another program holds the database", "BEGIN IMMEDIATE", "ROLLBACK"},
        {"the results table is damaged", "ALTER TABLE results RENAME TO gone",
         "ALTER TABLE gone RENAME TO results"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        {
            QSqlDatabase db = rival(QStringLiteral("rival"));
            QSqlQuery q(db);
            ASSERT_TRUE(q.exec(QString::fromLatin1(c.hold)));
            EXPECT_FALSE(store->storeBatch(batch));
            EXPECT_FALSE(store->lastError().isEmpty());
            ASSERT_TRUE(q.exec(QString::fromLatin1(c.release)));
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

} // namespace
