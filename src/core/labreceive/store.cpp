#include "labreceive/store.h"

#include <QAtomicInteger>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QVariant>

#include <algorithm>

namespace izpit::lab {

namespace {

QString s(const char16_t* text) {
    return QString::fromUtf16(text);
}

constexpr int kSchemaVersion = 1;

const char* const kSchema[] = {
    "CREATE TABLE IF NOT EXISTS meta(key TEXT PRIMARY KEY, value TEXT)",
    "CREATE TABLE IF NOT EXISTS machines(name TEXT PRIMARY KEY, last_contact INTEGER)",
    "CREATE TABLE IF NOT EXISTS events(run TEXT NOT NULL, seq INTEGER NOT NULL, machine TEXT, "
    "type TEXT, at INTEGER, received INTEGER, body BLOB, PRIMARY KEY(run, seq))",
    "CREATE TABLE IF NOT EXISTS results(sha256 BLOB PRIMARY KEY, run TEXT, machine TEXT, "
    "file TEXT, bytes BLOB, received INTEGER)",
};

// A busy database (another program writing to it) is waited for this long before a batch fails.
constexpr int kBusyMs = 5000;

QString nextConnectionName() {
    static QAtomicInteger<quint64> counter;
    return QStringLiteral("izpit-lab-store-") + QString::number(counter.fetchAndAddRelaxed(1));
}

// SQLite's result codes (the low byte of an extended one).
constexpr int kError = 1, kReadOnly = 8, kNotADatabase = 26;

// SQLite's words, or ours where the teacher can do something about it.
QString failure(const QSqlQuery& q) {
    const int code = q.lastError().nativeErrorCode().toInt();
    if ((code & 0xff) == kReadOnly)
        return s(u"в нея не може да се пише (файлът или дискът е само за четене, или нямате "
                 u"право)");
    if ((code & 0xff) == kNotADatabase) return s(u"файлът не е база данни");
    return q.lastError().text();
}

// The tables, made when new; a database of another version is refused, not changed. Only to
// read, nothing is written.
QString prepareSchema(QSqlDatabase& db, bool writing) {
    QSqlQuery q(db);
    if (writing) {
        // WAL lets the window read while the receiver writes. FULL syncs each commit to the
        // disk: an acknowledged event leaves the machine's outbox, so a power cut must not
        // lose it here.
        if (!q.exec(QStringLiteral("PRAGMA journal_mode=WAL")) ||
            !q.exec(QStringLiteral("PRAGMA synchronous=FULL")))
            return failure(q);
        for (const char* sql : kSchema)
            if (!q.exec(QString::fromLatin1(sql))) return failure(q);
    }
    if (!q.exec(QStringLiteral("SELECT value FROM meta WHERE key = 'schema_version'"))) {
        // Without the table (SQLITE_ERROR) it is some other program's database.
        if (writing || (q.lastError().nativeErrorCode().toInt() & 0xff) != kError)
            return failure(q);
        return s(u"това не е база с резултати от класа");
    }
    if (q.next()) {
        const QString version = q.value(0).toString();
        if (version != QString::number(kSchemaVersion))
            return s(u"базата е от друга версия (%1), а тази програма чете версия %2")
                .arg(version)
                .arg(kSchemaVersion);
        if (!writing) return {};
        // A database the receiver could not write to would refuse every batch: said now.
        if (!q.exec(QStringLiteral("UPDATE meta SET value = value WHERE key = 'schema_version'")))
            return failure(q);
        return {};
    }
    if (!writing) return s(u"това не е база с резултати от класа");
    q.prepare(QStringLiteral("INSERT INTO meta(key, value) VALUES('schema_version', ?)"));
    q.addBindValue(QString::number(kSchemaVersion));
    if (!q.exec()) return failure(q);
    return {};
}

bool isResult(const Message& m) {
    return m.kind == MessageKind::Event && m.type == QString::fromUtf16(event::kResult);
}

} // namespace

LabStore::Opened LabStore::open(const QString& path) {
    return openAt(path, true);
}

LabStore::Opened LabStore::openAt(const QString& path, bool writing) {
    Opened opened;
    const QString shown = QDir::toNativeSeparators(path);
    const auto fail = [&](const QString& why) {
        opened.error = s(u"Базата с резултатите %1 не може да се отвори: %2. Проверете дали "
                         u"пътят е верен и дали имате право да пишете там, или посочете друга "
                         u"база с --database.")
                           .arg(shown, why);
        return std::move(opened);
    };
    const QFileInfo info(path);
    if (info.isDir()) return fail(s(u"това е папка"));
    if (!QDir().mkpath(info.absolutePath())) return fail(s(u"папката ѝ не може да се създаде"));
    const QString name = nextConnectionName();
    QString why;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(info.absoluteFilePath());
        // A busy database (the window and the receiver at once) is waited for a while.
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=") + QString::number(kBusyMs) +
                             (writing ? QString() : QStringLiteral(";QSQLITE_OPEN_READONLY")));
        if (!db.open())
            why = db.lastError().text();
        else
            why = prepareSchema(db, writing);
        if (!why.isEmpty()) db.close();
    }
    if (!why.isEmpty()) {
        QSqlDatabase::removeDatabase(name);
        return fail(why);
    }
    opened.store.reset(new LabStore(name));
    return opened;
}

LabStore::Opened LabStore::openExisting(const QString& path) {
    if (!QFileInfo(path).isFile()) {
        Opened opened;
        opened.error = s(u"Базата с резултатите %1 не съществува. Посочете с --database "
                         u"файла, който izpit-results receive е записал.")
                           .arg(QDir::toNativeSeparators(path));
        return opened;
    }
    return openAt(path, false);
}

LabStore::LabStore(const QString& connection) : connection_(connection) {}

LabStore::~LabStore() {
    QSqlDatabase::database(connection_, false).close();
    QSqlDatabase::removeDatabase(connection_);
}

QString LabStore::path() const {
    return QSqlDatabase::database(connection_, false).databaseName();
}

namespace {

struct Statements {
    QSqlQuery event, result, machine;
    explicit Statements(const QSqlDatabase& db) : event(db), result(db), machine(db) {}
    bool prepare() {
        return event.prepare(QStringLiteral(
                   "INSERT OR IGNORE INTO events(run, seq, machine, type, at, received, body) "
                   "VALUES(?, ?, ?, ?, ?, ?, ?)")) &&
               result.prepare(QStringLiteral(
                   "INSERT OR IGNORE INTO results(sha256, run, machine, file, bytes, received) "
                   "VALUES(?, ?, ?, ?, ?, ?)")) &&
               machine.prepare(QStringLiteral(
                   "INSERT INTO machines(name, last_contact) VALUES(?, ?) ON CONFLICT(name) DO "
                   "UPDATE SET last_contact = max(last_contact, excluded.last_contact)"));
    }
    QString failure() const {
        for (const QSqlQuery* q : {&event, &result, &machine})
            if (q->lastError().isValid()) return q->lastError().text();
        return {};
    }
};

// One event (and its result file); nothing when the statement failed.
std::optional<bool> storeOne(Statements& st, const Incoming& in, int& newResults) {
    const Message& m = in.message;
    st.event.bindValue(0, m.run);
    st.event.bindValue(1, m.seq);
    st.event.bindValue(2, in.machine);
    st.event.bindValue(3, m.type);
    st.event.bindValue(4, m.at);
    st.event.bindValue(5, in.receivedMs);
    st.event.bindValue(6, encodeMessage(m));
    if (!st.event.exec()) return std::nullopt;
    const bool fresh = st.event.numRowsAffected() > 0;
    if (isResult(m)) {
        const QByteArray bytes = m.fields.value(QStringLiteral("bytes")).toByteArray();
        st.result.bindValue(0, QCryptographicHash::hash(bytes, QCryptographicHash::Sha256));
        st.result.bindValue(1, m.run);
        st.result.bindValue(2, in.machine);
        st.result.bindValue(3, m.fields.value(QStringLiteral("file")).toString());
        st.result.bindValue(4, bytes);
        st.result.bindValue(5, in.receivedMs);
        if (!st.result.exec()) return std::nullopt;
        if (st.result.numRowsAffected() > 0) ++newResults;
    }
    st.machine.bindValue(0, in.machine);
    st.machine.bindValue(1, in.receivedMs);
    if (!st.machine.exec()) return std::nullopt;
    return fresh;
}

} // namespace

std::optional<LabStore::BatchStored> LabStore::storeBatch(const QList<Incoming>& batch) {
    QSqlDatabase db = QSqlDatabase::database(connection_, false);
    if (!db.isOpen() || !db.transaction()) {
        lastError_ = db.lastError().text();
        return std::nullopt;
    }
    BatchStored stored;
    stored.fresh.reserve(batch.size());
    bool ok = true;
    {
        Statements st(db);
        ok = st.prepare();
        for (qsizetype i = 0; ok && i < batch.size(); ++i) {
            if (batch[i].message.kind != MessageKind::Event) {
                stored.fresh << false;
                continue;
            }
            const std::optional<bool> fresh = storeOne(st, batch[i], stored.newResults);
            ok = fresh.has_value();
            stored.fresh << fresh.value_or(false);
        }
        if (!ok) lastError_ = st.failure();
    }
    if (ok && db.commit()) return stored;
    if (ok) lastError_ = db.lastError().text();
    db.rollback();
    return std::nullopt;
}

bool LabStore::store(const QList<Incoming>& batch) {
    return storeBatch(batch).has_value();
}

bool LabStore::touch(const QString& machine, qint64 receivedMs) {
    QSqlQuery q(QSqlDatabase::database(connection_, false));
    q.prepare(QStringLiteral("INSERT INTO machines(name, last_contact) VALUES(?, ?) ON "
                             "CONFLICT(name) DO UPDATE SET last_contact = max(last_contact, "
                             "excluded.last_contact)"));
    q.addBindValue(machine);
    q.addBindValue(receivedMs);
    if (q.exec()) return true;
    lastError_ = q.lastError().text();
    return false;
}

void LabStore::setBusyTimeout(int milliseconds) {
    QSqlQuery q(QSqlDatabase::database(connection_, false));
    q.exec(QStringLiteral("PRAGMA busy_timeout = ") + QString::number(std::max(0, milliseconds)));
}

QList<Incoming> LabStore::events() const {
    QList<Incoming> list;
    QSqlQuery q(QSqlDatabase::database(connection_, false));
    q.setForwardOnly(true);
    if (!q.exec(QStringLiteral("SELECT machine, received, body FROM events ORDER BY rowid"))) {
        lastError_ = q.lastError().text();
        return list;
    }
    while (q.next()) {
        // Only what decoded is ever stored, so every body decodes again.
        const std::optional<Message> message = decodeMessage(q.value(2).toByteArray());
        if (message) list << Incoming{q.value(0).toString(), *message, q.value(1).toLongLong()};
    }
    return list;
}

QList<StoredResult> LabStore::results() const {
    QList<StoredResult> list;
    QSqlQuery q(QSqlDatabase::database(connection_, false));
    q.setForwardOnly(true);
    if (!q.exec(QStringLiteral(
            "SELECT machine, run, file, bytes, received FROM results ORDER BY rowid"))) {
        lastError_ = q.lastError().text();
        return list;
    }
    while (q.next())
        list << StoredResult{q.value(0).toString(), q.value(1).toString(), q.value(2).toString(),
                             q.value(3).toByteArray(), q.value(4).toLongLong()};
    return list;
}

QSet<QByteArray> LabStore::resultHashes() const {
    QSet<QByteArray> hashes;
    QSqlQuery q(QSqlDatabase::database(connection_, false));
    q.setForwardOnly(true);
    if (!q.exec(QStringLiteral("SELECT sha256 FROM results"))) {
        lastError_ = q.lastError().text();
        return hashes;
    }
    while (q.next())
        hashes.insert(q.value(0).toByteArray());
    return hashes;
}

namespace {

// A machine's name as one folder's name: no separator may make it two.
QString folderName(QString machine) {
    machine.replace(u'/', u'_').replace(u'\\', u'_');
    return machine.isEmpty() ? QStringLiteral("_") : machine;
}

} // namespace

QString storedRunPath(const LabStore& store, const QString& machine, const QString& fileName) {
    // Below the database's own name, which no folder can have: the path says where the run
    // came from, and nothing is looked for beside it on the disk.
    return QDir::cleanPath(QFileInfo(store.path()).absoluteFilePath()) + u'/' +
           folderName(machine) + u'/' + folderName(fileName);
}

QList<tally::ResultRun> storedRuns(const LabStore& store) {
    QList<StoredResult> results = store.results();
    // As a folder of the machines' folders would be listed.
    std::stable_sort(
        results.begin(), results.end(), [](const StoredResult& a, const StoredResult& b) {
            return a.machine != b.machine ? a.machine < b.machine : a.fileName < b.fileName;
        });
    QList<tally::ResultRun> runs;
    runs.reserve(results.size());
    for (const StoredResult& r : std::as_const(results))
        runs << tally::parseResultFile(r.bytes, storedRunPath(store, r.machine, r.fileName),
                                       QDateTime::fromMSecsSinceEpoch(r.receivedMs));
    tally::nameInterruptedRuns(runs);
    return runs;
}

void dropStoredFiles(tally::Listing& listing, const QSet<QByteArray>& storedHashes) {
    if (storedHashes.isEmpty()) return;
    listing.entries.removeIf([&storedHashes](const tally::Listing::Entry& entry) {
        if (entry.settled) return false;
        QFile f(entry.path);
        // One that cannot be read here is read (and reported) as the folder's.
        if (!f.open(QIODevice::ReadOnly) || f.size() > tally::kMaxResultFileBytes) return false;
        return storedHashes.contains(
            QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256));
    });
}

tally::Collection collectRunsWithStore(const LabStore& store, const QStringList& paths) {
    tally::Collection c;
    c.runs = storedRuns(store);
    if (paths.isEmpty()) return c;
    tally::Listing listing = tally::listRuns(paths);
    dropStoredFiles(listing, store.resultHashes());
    c.folders = listing.folders;
    QList<tally::ResultRun> read;
    tally::readRuns(listing,
                    [&read](QList<tally::ResultRun> batch) { read.append(std::move(batch)); });
    // Interrupted runs of the folders take their codes from every finished run known.
    QList<tally::ResultRun> all = c.runs + read;
    tally::nameInterruptedRuns(all);
    c.runs = std::move(all);
    return c;
}

QString defaultDatabasePath() {
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) +
           QStringLiteral("/lab.sqlite");
}

} // namespace izpit::lab
