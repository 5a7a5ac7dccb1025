#include "labreceive/store.h"

#include <QAtomicInteger>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QUrl>
#include <QUrlQuery>
#include <QVariant>

#include <algorithm>

namespace izpit::lab {

namespace {

QString s(const char16_t* text) {
    return QString::fromUtf16(text);
}

const QString kSqlite = QStringLiteral("QSQLITE");
const QString kPostgres = QStringLiteral("QPSQL");

// The few places where SQLite and PostgreSQL differ, filled into the SQL written once: {int} a
// 64-bit integer, {blob} bytes, {max} the larger of two, {id} PostgreSQL's arrival order (SQLite
// has its rowid), {order} the column that keeps it, {mine} the tables of this database.
struct Dialect {
    bool server = false;
    QString sql(const char* text) const {
        QString q = QString::fromLatin1(text);
        q.replace(QStringLiteral("{int}"),
                  server ? QStringLiteral("BIGINT") : QStringLiteral("INTEGER"));
        q.replace(QStringLiteral("{blob}"),
                  server ? QStringLiteral("BYTEA") : QStringLiteral("BLOB"));
        q.replace(QStringLiteral("{max}"),
                  server ? QStringLiteral("GREATEST") : QStringLiteral("max"));
        q.replace(QStringLiteral("{id}"), server ? QStringLiteral("id BIGSERIAL, ") : QString());
        q.replace(QStringLiteral("{order}"),
                  server ? QStringLiteral("id") : QStringLiteral("rowid"));
        q.replace(QStringLiteral("{mine}"),
                  server ? QStringLiteral("SELECT table_name FROM information_schema.tables WHERE "
                                          "table_schema = current_schema()")
                         : QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table'"));
        return q;
    }
};

// Version 1, as the first receivers made it (a database without meta starts from here).
const char* const kSchemaOne[] = {
    "CREATE TABLE IF NOT EXISTS meta(key TEXT PRIMARY KEY, value TEXT)",
    "CREATE TABLE IF NOT EXISTS machines(name TEXT PRIMARY KEY, last_contact {int})",
    "CREATE TABLE IF NOT EXISTS events({id}run TEXT NOT NULL, seq {int} NOT NULL, machine TEXT, "
    "type TEXT, at {int}, received {int}, body {blob}, PRIMARY KEY(run, seq))",
    "CREATE TABLE IF NOT EXISTS results({id}sha256 {blob} PRIMARY KEY, run TEXT, machine TEXT, "
    "file TEXT, bytes {blob}, received {int})",
};

// From 1 to 2: the lab on every row (a machine's name is one lab's), and what a teacher filters
// the results by. The values of the results already stored are filled in afterwards.
const char* const kToTwo[] = {
    "ALTER TABLE events ADD COLUMN lab TEXT NOT NULL DEFAULT ''",
    "ALTER TABLE results ADD COLUMN lab TEXT NOT NULL DEFAULT ''",
    "ALTER TABLE results ADD COLUMN class_name TEXT NOT NULL DEFAULT ''",
    "ALTER TABLE results ADD COLUMN test_code TEXT NOT NULL DEFAULT ''",
    "ALTER TABLE results ADD COLUMN run_day TEXT NOT NULL DEFAULT ''",
    ("CREATE TABLE machines_2(lab TEXT NOT NULL DEFAULT '', name TEXT NOT NULL, "
     "last_contact {int}, PRIMARY KEY(lab, name))"),
    "INSERT INTO machines_2(lab, name, last_contact) SELECT '', name, last_contact FROM machines",
    "DROP TABLE machines",
    "ALTER TABLE machines_2 RENAME TO machines",
    "CREATE INDEX IF NOT EXISTS results_by_filter ON results(lab, class_name, test_code, run_day)",
};

// A busy database (another program writing to it) is waited for this long before a batch fails.
constexpr int kBusyMs = 5000;
// A server that does not answer is given up on after this long (libpq's connect_timeout): the
// receiver waits for it in its event loop, so not long. A statement's reply, after a while longer.
constexpr int kConnectSeconds = 5;
constexpr int kReplyMs = 10'000;
// Two receivers' batches that wait for each other: PostgreSQL cancels one, which is tried again.
constexpr int kBatchTries = 3;
// Held while a receiver makes or moves the tables forward, so that two do not do it at once.
constexpr int kSchemaLock = 40'002;

QString nextConnectionName() {
    static QAtomicInteger<quint64> counter;
    return QStringLiteral("izpit-lab-store-") + QString::number(counter.fetchAndAddRelaxed(1));
}

// SQLite's result codes (the low byte of an extended one).
constexpr int kReadOnly = 8, kNotADatabase = 26;

// The database's words, or ours where the teacher can do something about it.
QString failure(const QSqlError& e, bool server) {
    if (server) {
        // libpq's words come in several lines.
        const QString words =
            (e.databaseText().isEmpty() ? e.driverText() : e.databaseText()).simplified();
        if (e.type() == QSqlError::ConnectionError)
            return s(u"няма връзка със сървъра на базата данни (%1)").arg(words);
        return words;
    }
    const int code = e.nativeErrorCode().toInt();
    if ((code & 0xff) == kReadOnly)
        return s(u"в нея не може да се пише (файлът или дискът е само за четене, или нямате "
                 u"право)");
    if ((code & 0xff) == kNotADatabase) return s(u"файлът не е база данни");
    return e.text();
}

QString failure(const QSqlQuery& q, bool server) {
    return failure(q.lastError(), server);
}

QString dayOf(qint64 ms) {
    return ms > 0 ? QDateTime::fromMSecsSinceEpoch(ms).date().toString(Qt::ISODate) : QString();
}

// What a teacher filters a result by, read from its bytes.
struct Filters {
    QString className, testCode, day;
};

Filters filtersOf(const QByteArray& bytes, const QString& file, qint64 atMs) {
    const tally::ResultRun run = tally::parseResultFile(bytes, file, {});
    return Filters{run.className, run.testCode, dayOf(atMs)};
}

// The stored results gain what version 2 keeps of them.
QString fillFilters(QSqlDatabase& db, const Dialect& d) {
    QSqlQuery read(db);
    read.setForwardOnly(true);
    if (!read.exec(d.sql("SELECT sha256, bytes, file, received, (SELECT max(at) FROM events e "
                         "WHERE e.run = results.run AND e.type = 'result') FROM results")))
        return failure(read, d.server);
    struct Row {
        QByteArray hash;
        Filters filters;
    };
    QList<Row> rows;
    while (read.next()) {
        const qint64 at =
            read.value(4).isNull() ? read.value(3).toLongLong() : read.value(4).toLongLong();
        rows << Row{read.value(0).toByteArray(),
                    filtersOf(read.value(1).toByteArray(), read.value(2).toString(), at)};
    }
    read.finish();
    QSqlQuery write(db);
    if (!write.prepare(QStringLiteral(
            "UPDATE results SET class_name = COALESCE(?, ''), test_code = COALESCE(?, ''), "
            "run_day = COALESCE(?, '') WHERE sha256 = ?")))
        return failure(write, d.server);
    for (const Row& r : std::as_const(rows)) {
        write.bindValue(0, r.filters.className);
        write.bindValue(1, r.filters.testCode);
        write.bindValue(2, r.filters.day);
        write.bindValue(3, r.hash);
        if (!write.exec()) return failure(write, d.server);
    }
    return {};
}

QString migrateToTwo(QSqlDatabase& db, const Dialect& d) {
    QSqlQuery q(db);
    for (const char* sql : kToTwo)
        if (!q.exec(d.sql(sql))) return failure(q, d.server);
    if (QString why = fillFilters(db, d); !why.isEmpty()) return why;
    if (!q.exec(QStringLiteral("UPDATE meta SET value = '2' WHERE key = 'schema_version'")))
        return failure(q, d.server);
    return {};
}

// The schema's version, moved forward when writing; a newer one is refused untouched. Only to
// read, nothing is written and a version 1 database is read as it is. version is set when
// the database is one of ours.
QString checkSchema(QSqlDatabase& db, const Dialect& d, bool writing, int& version) {
    QSqlQuery q(db);
    if (!q.exec(d.sql("{mine}"))) return failure(q, d.server);
    bool haveMeta = false;
    while (q.next())
        haveMeta = haveMeta || q.value(0).toString() == QStringLiteral("meta");
    QString stored;
    if (haveMeta) {
        if (!q.exec(QStringLiteral("SELECT value FROM meta WHERE key = 'schema_version'")))
            return failure(q, d.server);
        if (q.next()) stored = q.value(0).toString();
        // No statement may be left reading while the tables are changed.
        q.finish();
    }
    if (stored.isEmpty()) {
        if (!writing) return s(u"това не е база с резултати от класа");
        for (const char* sql : kSchemaOne)
            if (!q.exec(d.sql(sql))) return failure(q, d.server);
        if (!q.exec(QStringLiteral("INSERT INTO meta(key, value) VALUES('schema_version', '1')")))
            return failure(q, d.server);
        stored = QStringLiteral("1");
    }
    bool number = false;
    version = stored.toInt(&number);
    if (!number || version < 1)
        return s(u"базата е от друга версия (%1), която izpit-results не познава").arg(stored);
    if (version > kLabSchemaVersion)
        return s(u"базата е от друга версия (%1), по-нова от тази, която тази програма познава "
                 u"(%2); нищо в нея не е променено. Обновете izpit-results на този компютър")
            .arg(version)
            .arg(kLabSchemaVersion);
    if (!writing) return {};
    if (version == 1) {
        if (QString why = migrateToTwo(db, d); !why.isEmpty()) return why;
        version = 2;
        return {};
    }
    // A database the receiver could not write to would refuse every batch: said now.
    if (!q.exec(QStringLiteral("UPDATE meta SET value = value WHERE key = 'schema_version'")))
        return failure(q, d.server);
    return {};
}

// The schema checked (and made or moved forward) in one transaction, which a second receiver
// opening the same database at once waits for.
QString prepareSchema(QSqlDatabase& db, const Dialect& d, bool writing, int& version) {
    QSqlQuery q(db);
    if (!writing) return checkSchema(db, d, false, version);
    if (d.server) {
        if (!db.transaction()) return failure(db.lastError(), true);
        if (!q.exec(QStringLiteral("SELECT pg_advisory_xact_lock(") + QString::number(kSchemaLock) +
                    u')')) {
            const QString why = failure(q, true);
            db.rollback();
            return why;
        }
    } else {
        // WAL lets the window read while the receiver writes. FULL syncs each commit to the
        // disk: an acknowledged event leaves the machine's outbox, so a power cut must not
        // lose it here.
        if (!q.exec(QStringLiteral("PRAGMA journal_mode=WAL")) ||
            !q.exec(QStringLiteral("PRAGMA synchronous=FULL")) ||
            !q.exec(QStringLiteral("BEGIN IMMEDIATE")))
            return failure(q, false);
    }
    const QString why = checkSchema(db, d, true, version);
    if (why.isEmpty() && db.commit()) return {};
    const QString said = why.isEmpty() ? failure(db.lastError(), d.server) : why;
    db.rollback();
    return said;
}

bool isResult(const Message& m) {
    return m.kind == MessageKind::Event && m.type == QString::fromUtf16(event::kResult);
}

// A server's location read: the connection's settings, or why it cannot be used.
struct ServerLocation {
    QString user, host, database, options, shown;
    int port = 5432;
    QString error;
};

ServerLocation readServerLocation(const QString& text) {
    ServerLocation l;
    const QUrl url(text, QUrl::StrictMode);
    l.shown = url.isValid() ? url.toString(QUrl::RemovePassword | QUrl::RemoveQuery)
                            : QStringLiteral("postgresql://…");
    const auto bad = [&l](const QString& why) {
        l.error = s(u"Адресът на базата данни %1 не става: %2. Пише се "
                    u"postgresql://ПОТРЕБИТЕЛ@СЪРВЪР[:ПОРТ]/БАЗА.")
                      .arg(l.shown, why);
        return l;
    };
    if (!url.isValid()) return bad(url.errorString());
    if (!url.password().isEmpty() || text.section(u'@', 0, 0).count(u':') > 1)
        return bad(s(u"в него има парола, а командният ред и дневниците се виждат от други. "
                     u"Махнете „:парола“ от адреса: izpit-results взема паролата от файла "
                     u"PGPASSFILE или ~/.pgpass, от PGPASSWORD, а прозорецът я пита"));
    l.user = url.userName();
    l.host = url.host();
    l.port = url.port(5432);
    l.database = url.path().mid(1);
    if (l.database.isEmpty() || l.database.contains(u'/'))
        return bad(s(u"след сървъра трябва /ИМЕ на базата данни"));
    // A cut network (no word from the server at all) is noticed in seconds rather than the
    // system's minutes, and the receiver gets on with its reopening; the location may say
    // otherwise.
    QMap<QString, QString> options{
        {QStringLiteral("connect_timeout"), QString::number(kConnectSeconds)},
        {QStringLiteral("keepalives_idle"), QStringLiteral("10")},
        {QStringLiteral("keepalives_interval"), QStringLiteral("5")},
        {QStringLiteral("keepalives_count"), QStringLiteral("3")},
        {QStringLiteral("tcp_user_timeout"), QString::number(kReplyMs)},
    };
    for (const auto& [key, value] : QUrlQuery(url).queryItems(QUrl::FullyDecoded)) {
        if (key == QStringLiteral("password"))
            return bad(s(u"в него има парола, а командният ред и дневниците се виждат от "
                         u"други. Махнете password= от адреса"));
        // Qt hands the options to libpq joined by ';': one more could hide in a value.
        if (key.contains(u';') || value.contains(u';') || key.contains(u'='))
            return bad(s(u"„%1“ в адреса съдържа „;“ или „=“").arg(key));
        options.insert(key, value);
    }
    QStringList pairs;
    for (auto it = options.cbegin(); it != options.cend(); ++it)
        pairs << it.key() + u'=' + it.value();
    l.options = pairs.join(u';');
    return l;
}

// libpq's own words (its prefix stays in its translations too), or the server's.
bool wantsPassword(const QSqlError& e) {
    const QString text = e.text();
    return text.contains(QStringLiteral("fe_sendauth")) ||
           text.contains(QStringLiteral("no password supplied")) ||
           text.contains(QStringLiteral("password authentication failed"));
}

} // namespace

bool isServerLocation(const QString& location) {
    return location.startsWith(QStringLiteral("postgresql://"), Qt::CaseInsensitive) ||
           location.startsWith(QStringLiteral("postgres://"), Qt::CaseInsensitive);
}

LabStore::Opened LabStore::open(const QString& location, const QString& password) {
    return openAt(location, password, true);
}

LabStore::Opened LabStore::openAt(const QString& location, const QString& password, bool writing) {
    Opened opened;
    const bool server = isServerLocation(location);
    const Dialect dialect{server};
    QString shown = QDir::toNativeSeparators(location);
    const auto fail = [&](const QString& why) {
        opened.error = server ? s(u"Базата данни %1 не може да се отвори: %2. Проверете адреса, "
                                  u"потребителя и дали сървърът работи, или посочете друга база "
                                  u"с --database.")
                                    .arg(shown, why)
                              : s(u"Базата с резултатите %1 не може да се отвори: %2. Проверете "
                                  u"дали пътят е верен и дали имате право да пишете там, или "
                                  u"посочете друга база с --database.")
                                    .arg(shown, why);
        return std::move(opened);
    };
    const QString name = nextConnectionName();
    QString why;
    int version = kLabSchemaVersion;
    if (server) {
        if (!QSqlDatabase::isDriverAvailable(kPostgres)) {
            opened.error =
                s(u"Базата данни %1 е на сървър PostgreSQL, а тази програма няма "
                  u"връзка с PostgreSQL (под Windows izpit-results пази резултатите "
                  u"само във файл на SQLite; под Linux връзката идва с пакета "
                  u"libqt6sql6-psql). Посочете с --database файл, например "
                  u"lab.sqlite.")
                    .arg(QUrl(location).toString(QUrl::RemovePassword | QUrl::RemoveQuery));
            return opened;
        }
        const ServerLocation l = readServerLocation(location);
        if (!l.error.isEmpty()) {
            opened.error = l.error;
            return opened;
        }
        shown = l.shown;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(kPostgres, name);
            db.setHostName(l.host);
            db.setPort(l.port);
            db.setDatabaseName(l.database);
            db.setUserName(l.user);
            if (!password.isEmpty()) db.setPassword(password);
            db.setConnectOptions(l.options);
            if (!db.open()) {
                why = failure(db.lastError(), true);
                opened.passwordNeeded = wantsPassword(db.lastError());
            } else {
                why = prepareSchema(db, dialect, writing, version);
            }
            if (!why.isEmpty()) db.close();
        }
    } else {
        const QFileInfo info(location);
        if (info.isDir()) return fail(s(u"това е папка"));
        if (!QDir().mkpath(info.absolutePath())) return fail(s(u"папката ѝ не може да се създаде"));
        QSqlDatabase db = QSqlDatabase::addDatabase(kSqlite, name);
        db.setDatabaseName(info.absoluteFilePath());
        // A busy database (the window and the receiver at once) is waited for a while.
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=") + QString::number(kBusyMs) +
                             (writing ? QString() : QStringLiteral(";QSQLITE_OPEN_READONLY")));
        if (!db.open())
            why = db.lastError().text();
        else
            why = prepareSchema(db, dialect, writing, version);
        if (!why.isEmpty()) db.close();
        shown = QDir::toNativeSeparators(location);
        if (why.isEmpty()) shown = info.absoluteFilePath();
    }
    if (!why.isEmpty()) {
        QSqlDatabase::removeDatabase(name);
        return fail(why);
    }
    opened.store.reset(new LabStore(name, shown, server, writing, version));
    return opened;
}

LabStore::Opened LabStore::openExisting(const QString& location, const QString& password) {
    if (!isServerLocation(location) && !QFileInfo(location).isFile()) {
        Opened opened;
        opened.error = s(u"Базата с резултатите %1 не съществува. Посочете с --database "
                         u"файла, който izpit-results receive е записал.")
                           .arg(QDir::toNativeSeparators(location));
        return opened;
    }
    return openAt(location, password, false);
}

LabStore::LabStore(const QString& connection, const QString& shown, bool server, bool writing,
                   int version)
    : connection_(connection), shown_(shown), server_(server), writing_(writing),
      version_(version) {}

LabStore::~LabStore() {
    QSqlDatabase::database(connection_, false).close();
    QSqlDatabase::removeDatabase(connection_);
}

QString LabStore::path() const {
    return shown_;
}

bool LabStore::reopen() {
    QSqlDatabase db = QSqlDatabase::database(connection_, false);
    db.close();
    if (!db.open()) {
        lastError_ = failure(db.lastError(), server_);
        return false;
    }
    int version = version_;
    const QString why = prepareSchema(db, Dialect{server_}, writing_, version);
    if (!why.isEmpty()) {
        lastError_ = why;
        db.close();
        return false;
    }
    version_ = version;
    return true;
}

namespace {

struct Statements {
    QSqlQuery event, result, machine;
    Dialect dialect;
    Statements(const QSqlDatabase& db, Dialect d)
        : event(db), result(db), machine(db), dialect(d) {}
    bool prepare() {
        return event.prepare(QStringLiteral(
                   "INSERT INTO events(run, seq, machine, type, at, received, body, lab) "
                   "VALUES(?, ?, ?, ?, ?, ?, ?, COALESCE(?, '')) ON CONFLICT DO NOTHING")) &&
               result.prepare(QStringLiteral(
                   "INSERT INTO results(sha256, run, machine, file, bytes, received, lab, "
                   "class_name, test_code, run_day) VALUES(?, ?, ?, ?, ?, ?, COALESCE(?, ''), "
                   "COALESCE(?, ''), COALESCE(?, ''), COALESCE(?, '')) "
                   "ON CONFLICT DO NOTHING")) &&
               machine.prepare(dialect.sql(
                   "INSERT INTO machines(lab, name, last_contact) VALUES(COALESCE(?, ''), ?, ?) ON "
                   "CONFLICT(lab, name) DO UPDATE SET last_contact = {max}(machines.last_contact, "
                   "excluded.last_contact)"));
    }
    QSqlError failure() const {
        for (const QSqlQuery* q : {&event, &result, &machine})
            if (q->lastError().isValid()) return q->lastError();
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
    st.event.bindValue(7, in.lab);
    if (!st.event.exec()) return std::nullopt;
    const bool fresh = st.event.numRowsAffected() > 0;
    if (isResult(m)) {
        const QByteArray bytes = m.fields.value(QStringLiteral("bytes")).toByteArray();
        const QString file = m.fields.value(QStringLiteral("file")).toString();
        const Filters filters = filtersOf(bytes, file, m.at > 0 ? m.at : in.receivedMs);
        st.result.bindValue(0, QCryptographicHash::hash(bytes, QCryptographicHash::Sha256));
        st.result.bindValue(1, m.run);
        st.result.bindValue(2, in.machine);
        st.result.bindValue(3, file);
        st.result.bindValue(4, bytes);
        st.result.bindValue(5, in.receivedMs);
        st.result.bindValue(6, in.lab);
        st.result.bindValue(7, filters.className);
        st.result.bindValue(8, filters.testCode);
        st.result.bindValue(9, filters.day);
        if (!st.result.exec()) return std::nullopt;
        if (st.result.numRowsAffected() > 0) ++newResults;
    }
    return fresh;
}

// A transaction that another one's waiting for was cancelled, and may simply be tried again.
bool worthAnotherTry(const QSqlError& e) {
    const QString state = e.nativeErrorCode();
    return state == QStringLiteral("40P01") || state == QStringLiteral("40001");
}

} // namespace

std::optional<LabStore::BatchStored> LabStore::storeBatch(const QList<Incoming>& batch) {
    QSqlDatabase db = QSqlDatabase::database(connection_, false);
    if (!writing_ || version_ != kLabSchemaVersion) {
        lastError_ = s(u"базата е отворена само за четене");
        return std::nullopt;
    }
    for (int attempt = 1;; ++attempt) {
        if (!begin(db)) return std::nullopt;
        BatchStored stored;
        stored.fresh.reserve(batch.size());
        bool ok = true;
        QSqlError error;
        {
            Statements st(db, Dialect{server_});
            ok = st.prepare();
            // The machines' last contacts after the events, in one order for every receiver.
            QMap<std::pair<QString, QString>, qint64> contacts;
            for (qsizetype i = 0; ok && i < batch.size(); ++i) {
                if (batch[i].message.kind != MessageKind::Event) {
                    stored.fresh << false;
                    continue;
                }
                const std::optional<bool> fresh = storeOne(st, batch[i], stored.newResults);
                ok = fresh.has_value();
                stored.fresh << fresh.value_or(false);
                qint64& last = contacts[{batch[i].lab, batch[i].machine}];
                last = std::max(last, batch[i].receivedMs);
            }
            for (auto it = contacts.cbegin(); ok && it != contacts.cend(); ++it) {
                st.machine.bindValue(0, it.key().first);
                st.machine.bindValue(1, it.key().second);
                st.machine.bindValue(2, it.value());
                ok = st.machine.exec();
            }
            if (!ok) error = st.failure();
            // Ended before its statements go: PostgreSQL frees them only outside a failed one.
            if (ok && db.commit()) return stored;
            if (ok) error = db.lastError();
            db.rollback();
        }
        lastError_ = failure(error, server_);
        if (!server_ || attempt >= kBatchTries || !worthAnotherTry(error)) return std::nullopt;
    }
}

bool LabStore::begin(QSqlDatabase& db) {
    if (server_) {
        // Closed by a reopening that failed: its reason stands.
        if (!db.isOpen()) {
            if (lastError_.isEmpty()) lastError_ = s(u"няма връзка със сървъра на базата данни");
            return false;
        }
        if (db.transaction()) return true;
        // The first thing a batch asks of the server: failing, the connection is gone.
        const QSqlError e = db.lastError();
        lastError_ =
            failure(QSqlError(e.driverText(), e.databaseText(), QSqlError::ConnectionError), true);
        return false;
    }
    // The write lock at once, so that two receivers' batches wait for each other rather than
    // fail halfway.
    QSqlQuery q(db);
    if (q.exec(QStringLiteral("BEGIN IMMEDIATE"))) return true;
    lastError_ = failure(q, false);
    return false;
}

bool LabStore::store(const QList<Incoming>& batch) {
    return storeBatch(batch).has_value();
}

bool LabStore::touch(const QString& machine, qint64 receivedMs, const QString& lab) {
    QSqlQuery q(QSqlDatabase::database(connection_, false));
    q.prepare(Dialect{server_}.sql(
        "INSERT INTO machines(lab, name, last_contact) VALUES(COALESCE(?, ''), ?, ?) ON "
        "CONFLICT(lab, name) DO "
        "UPDATE SET last_contact = {max}(machines.last_contact, excluded.last_contact)"));
    q.addBindValue(lab);
    q.addBindValue(machine);
    q.addBindValue(receivedMs);
    if (q.exec()) return true;
    lastError_ = failure(q, server_);
    return false;
}

void LabStore::setBusyTimeout(int milliseconds) {
    QSqlQuery q(QSqlDatabase::database(connection_, false));
    // PostgreSQL waits for a lock as long as it takes unless told.
    q.exec((server_ ? QStringLiteral("SET lock_timeout = ")
                    : QStringLiteral("PRAGMA busy_timeout = ")) +
           QString::number(std::max(0, milliseconds)));
}

QList<Incoming> LabStore::events() const {
    QList<Incoming> list;
    QSqlQuery q(QSqlDatabase::database(connection_, false));
    q.setForwardOnly(true);
    const QString lab = version_ >= 2 ? QStringLiteral("lab") : QStringLiteral("''");
    if (!q.exec(Dialect{server_}.sql("SELECT machine, received, body, ") + lab +
                Dialect{server_}.sql(" FROM events ORDER BY {order}"))) {
        lastError_ = failure(q, server_);
        return list;
    }
    while (q.next()) {
        // Only what decoded is ever stored, so every body decodes again.
        const std::optional<Message> message = decodeMessage(q.value(2).toByteArray());
        if (message)
            list << Incoming{q.value(0).toString(), *message, q.value(1).toLongLong(),
                             q.value(3).toString()};
    }
    return list;
}

QList<StoredResult> LabStore::results() const {
    QList<StoredResult> list;
    QSqlQuery q(QSqlDatabase::database(connection_, false));
    q.setForwardOnly(true);
    const QString filters = version_ >= 2 ? QStringLiteral("lab, class_name, test_code, run_day")
                                          : QStringLiteral("'', '', '', ''");
    if (!q.exec(QStringLiteral("SELECT machine, run, file, bytes, received, ") + filters +
                Dialect{server_}.sql(" FROM results ORDER BY {order}"))) {
        lastError_ = failure(q, server_);
        return list;
    }
    while (q.next())
        list << StoredResult{
            q.value(0).toString(),    q.value(1).toString(),   q.value(2).toString(),
            q.value(3).toByteArray(), q.value(4).toLongLong(), q.value(5).toString(),
            q.value(6).toString(),    q.value(7).toString(),   q.value(8).toString()};
    return list;
}

QSet<QByteArray> LabStore::resultHashes() const {
    QSet<QByteArray> hashes;
    QSqlQuery q(QSqlDatabase::database(connection_, false));
    q.setForwardOnly(true);
    if (!q.exec(QStringLiteral("SELECT sha256 FROM results"))) {
        lastError_ = failure(q, server_);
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
    const QString root = store.isServer()
                             ? store.path()
                             : QDir::cleanPath(QFileInfo(store.path()).absoluteFilePath());
    return root + u'/' + folderName(machine) + u'/' + folderName(fileName);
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
