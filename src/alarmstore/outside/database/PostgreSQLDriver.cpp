#include <netdb.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "alarmstore/outside/database/Access.h"
#include "alarmstore/outside/database/Engines.h"
#include "alarmstore/outside/database/PostgreSQLSession.h"
#include "alarmstore/outside/sysutil/Text.h"

namespace Kofafm::db {

namespace {

using namespace postgresql;

/// The server works on one piece of a COPY while the next is being made.
constexpr std::size_t kCopyPieceBytes = 16 * 1024;
constexpr std::string_view kUniqueViolation = "23505";
constexpr std::string_view kTruncate = "truncate table ";
constexpr std::string_view kDropLogTable = " drop table  ";

class DuplicateKey : public SAException {
public:
    using SAException::SAException;
};

void discardResults(Session& session) {
    while (session.result()) {
    }
}

/// The next result of the running statement. After a failure the connection is free for the next one.
Result nextResult(Session& session) {
    Result result = session.result();
    if (!result) {
        fail(session.native());
    }
    const ExecStatusType status = PQresultStatus(result.get());
    if (status == PGRES_SINGLE_TUPLE || status == PGRES_COPY_IN) {
        return result;
    }
    discardResults(session);
    if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK) {
        return result;
    }
    const std::string error = errorText(PQresultErrorMessage(result.get()));
    const char* state = PQresultErrorField(result.get(), PG_DIAG_SQLSTATE);
    if (state != nullptr && state == kUniqueViolation) {
        throw DuplicateKey(error);
    }
    throw SAException(error);
}

/// A statement that changes the rows of a table that a temporary table names.
struct BatchChange {
    std::string tempTable;
    /// In a form that no join can serve but a look-up of each key. A plain equality lets the planner walk a
    /// table that it takes for empty, and the whole batch for each of its rows.
    std::string statement;
};

std::optional<BatchChange> asBatchChange(const std::string& statement) {
    const auto wordAfter = [&](std::string_view words) {
        const std::size_t at = statement.find(words);
        if (at == std::string::npos) {
            return std::string();
        }
        const std::size_t start = at + words.size();
        return statement.substr(start, statement.find(' ', start) - start);
    };
    if (statement.starts_with("UPDATE ")) {
        const std::string batch = wordAfter("  FROM ");
        const std::string key = wordAfter(".Csn = ");
        if (!batch.empty() && !key.empty() && statement.ends_with(key)) {
            return BatchChange{
                batch, statement.substr(0, statement.size() - key.size()) + "any (array[" + key + "])"};
        }
    } else if (statement.starts_with("delete from ")) {
        if (const std::string batch = wordAfter(" ( select Csn from "); !batch.empty()) {
            return BatchChange{batch, "delete from " + wordAfter("delete from ") +
                                          " where Csn = any (array(select Csn from " + batch + "))"};
        }
    }
    return std::nullopt;
}

/// Truncating needs a lock that a backup withholds, so beside one the rows are deleted. The first truncation
/// after it gives their space back.
std::string emptyingOf(const std::string& table) {
    return "do $$ begin lock table " + table + " nowait; truncate table " + table +
           "; exception when lock_not_available then delete from " + table + "; end $$";
}

void appendCopyText(std::string& data, std::string_view text) {
    const auto isPlain = [](unsigned char c) { return c >= ' ' && c <= '~' && c != '\\'; };
    if (std::ranges::all_of(text, isPlain)) {
        data += text;
        return;
    }
    for (const char c : toStorableText(text)) {
        switch (c) {
            case '\\':
                data += "\\\\";
                break;
            case '\t':
                data += "\\t";
                break;
            case '\n':
                data += "\\n";
                break;
            case '\r':
                data += "\\r";
                break;
            default:
                data += c;
        }
    }
}

void appendCopyRow(std::string& data, std::span<const Value> values) {
    for (const Value& value : values) {
        if (const auto* number = std::get_if<std::int64_t>(&value)) {
            char digits[std::numeric_limits<std::int64_t>::digits10 + sizeof("-")];
            data.append(digits, std::to_chars(digits, std::end(digits), *number).ptr - digits);
        } else {
            appendCopyText(data, std::get<std::string_view>(value));
        }
        data += '\t';
    }
    data.back() = '\n';
}

class PostgreSQLCursor final : public Cursor {
public:
    explicit PostgreSQLCursor(Session& session) : m_session(session) { PQsetSingleRowMode(session.native()); }
    ~PostgreSQLCursor() override { discardResults(m_session); }

    bool next() override {
        if (std::exchange(m_isOpen, false)) {
            m_row = nextResult(m_session);
            m_isOpen = PQresultStatus(m_row.get()) == PGRES_SINGLE_TUPLE;
        }
        return m_isOpen;
    }

    std::int64_t number(int column) const override {
        const std::string_view digits = text(column);
        std::int64_t value = 0;
        std::from_chars(digits.data(), digits.data() + digits.size(), value);
        return value;
    }

    std::string_view text(int column) const override {
        return {PQgetvalue(m_row.get(), 0, column),
                static_cast<std::size_t>(PQgetlength(m_row.get(), 0, column))};
    }

private:
    Session& m_session;
    Result m_row;
    bool m_isOpen = true;
};

/// Statements are not kept prepared: bulk work goes by COPY, and a kept plan would outlive the table size
/// for which it was made.
class PostgreSQLConnection final : public Connection {
public:
    explicit PostgreSQLConnection(std::shared_ptr<Server> server) : m_session(std::move(server)) {
        // Escaped texts rely on backslashes meaning nothing, and no statement of ours repays compiling.
        runScript("set standard_conforming_strings = on; set jit = off");
    }

    Engine engine() const override { return Engine::PostgreSQL; }

    bool isConnected() override { return m_session.isConnected(); }

    long execute(const std::string& statement, std::span<const Value> values) override {
        if (statement.starts_with(kTruncate)) {
            run(emptyingOf(identifier(statement.substr(kTruncate.size()))));
            return 0;
        }
        if (statement.starts_with(kDropLogTable)) {
            // Whoever wants the table queues behind a drop that waits for a backup.
            runScript("set local lock_timeout = '100ms'; " + statement);
            return 0;
        }
        if (const auto change = values.empty() ? asBatchChange(statement) : std::nullopt) {
            return changeByBatch(*change);
        }
        return StringToLong(PQcmdTuples(run(statement, values).get()));
    }

    std::unique_ptr<Cursor> query(const std::string& statement, std::span<const Value> values) override {
        send(statement, values);
        return std::make_unique<PostgreSQLCursor>(m_session);
    }

    void insert(const InsertTarget& target, const RowSource& rows) override {
        const bool isInTransaction = PQtransactionStatus(native()) != PQTRANS_IDLE;
        try {
            // Keys hardly ever come twice, so the first attempt does not look for them.
            const auto copyAll = [&] { copy(target, rows); };
            isInTransaction ? underSavepoint(*this, copyAll) : copyAll();
        } catch (const DuplicateKey&) {
            if (!target.replaces) {
                throw;
            }
            const auto replaceAll = [&] { replace(target, rows); };
            isInTransaction ? underSavepoint(*this, replaceAll) : transact(*this, replaceAll);
        }
    }

    bool tableExists(const std::string& table) override {
        const Value name[] = {identifier(table)};
        return PQntuples(
                   run("select 1 from pg_class where oid = to_regclass(:v1) and relkind in ('r', 'p', 'v')",
                       name)
                       .get()) > 0;
    }

    void begin() override { run("begin"); }

    void commit() override {
        // The server accepts the commit of a failed transaction, and rolls it back.
        if (PQcmdStatus(run("commit").get()) != std::string_view("COMMIT")) {
            throw SAException("PostgreSQL: an earlier error has ended the transaction");
        }
    }

    void rollback() override {
        if (PQtransactionStatus(native()) != PQTRANS_IDLE) {
            m_session.exec("rollback");
        }
    }

private:
    PGconn* native() const { return m_session.native(); }

    void send(const std::string& statement, std::span<const Value> values) {
        std::vector<std::string> texts;
        texts.reserve(values.size());
        std::vector<const char*> pointers;
        for (const Value& value : values) {
            const auto* number = std::get_if<std::int64_t>(&value);
            texts.push_back(number ? std::to_string(*number)
                                   : toStorableText(std::get<std::string_view>(value)));
            pointers.push_back(texts.back().c_str());
        }
        if (!PQsendQueryParams(native(), withValueMarks(statement, '$').c_str(),
                               static_cast<int>(values.size()), nullptr, pointers.data(), nullptr, nullptr,
                               /*resultFormat=*/0)) {
            fail(native());
        }
    }

    Result run(const std::string& statement, std::span<const Value> values = {}) {
        send(statement, values);
        return nextResult(m_session);
    }

    /// Several statements in one transaction; answers the result of the last.
    Result runScript(const std::string& statements) {
        Result result = m_session.exec(statements);
        if (PQresultStatus(result.get()) != PGRES_COMMAND_OK) {
            fail(native());
        }
        return result;
    }

    void copy(const InsertTarget& target, const RowSource& rows) {
        run("copy " + tableAndColumns(target) + " from stdin");
        try {
            sendRows(rows);
        } catch (...) {
            if (PQputCopyEnd(native(), "the rows could not be sent") == 1) {
                discardResults(m_session);
            }
            throw;
        }
        if (PQputCopyEnd(native(), nullptr) != 1) {
            fail(native());
        }
        nextResult(m_session);
    }

    long changeByBatch(const BatchChange& change) {
        const Result result = runScript("set local enable_seqscan = off; " + change.statement);
        const long rows = StringToLong(PQcmdTuples(result.get()));
        // Crash recovery empties the temporary tables. No batch is empty, and no connection outlives a crash.
        if (rows == 0 && PQntuples(run("select 1 from " + change.tempTable + " limit 1").get()) == 0) {
            throw SAException("PostgreSQL: the batch is no longer in " + change.tempTable);
        }
        return rows;
    }

    void sendRows(const RowSource& rows) {
        std::vector<Value> values(rows.columns);
        std::string piece;
        for (std::size_t row = 0; row < rows.rows; ++row) {
            rows.fill(row, values);
            appendCopyRow(piece, values);
            if (piece.size() >= kCopyPieceBytes || row + 1 == rows.rows) {
                if (PQputCopyData(native(), piece.data(), static_cast<int>(piece.size())) != 1) {
                    fail(native());
                }
                m_session.flush();
                piece.clear();
            }
        }
    }

    void replace(const InsertTarget& target, const RowSource& rows) {
        std::map<std::int64_t, std::size_t> lastRowOfKey;
        std::vector<Value> values(rows.columns);
        for (std::size_t row = 0; row < rows.rows; ++row) {
            rows.fill(row, values);
            lastRowOfKey[std::get<std::int64_t>(values.front())] = row;
        }
        std::string keys;
        std::vector<std::size_t> kept;
        for (const auto& [key, row] : lastRowOfKey) {
            keys += (keys.empty() ? "" : ",") + std::to_string(key);
            kept.push_back(row);
        }
        run("delete from " + target.table + " where " + target.columns.front() + " in (" + keys + ")");
        copy(target, {kept.size(), rows.columns,
                      [&](std::size_t row, std::span<Value> filled) { rows.fill(kept[row], filled); }});
    }

    Session m_session;
};

class PostgreSQLDriver final : public Driver {
public:
    explicit PostgreSQLDriver(std::string uri) : m_server(std::make_shared<Server>(std::move(uri))) {}

    int clientType() const override { return DbClient::PostgreSQL; }
    std::unique_ptr<Connection> connect() override {
        if (m_server->staysSilent()) {
            throw SAException("PostgreSQL: the server still does not answer");
        }
        const auto start = std::chrono::steady_clock::now();
        try {
            return std::make_unique<PostgreSQLConnection>(m_server);
        } catch (const SAException&) {
            m_server->noteFailure(start);
            throw;
        }
    }

private:
    const std::shared_ptr<Server> m_server;
};

/// The pieces of `text` between its separators: one more than there are separators.
std::vector<std::string> piecesOf(const std::string& text, char separator) {
    std::vector<std::string> pieces;
    for (std::size_t start = 0; start <= text.size();) {
        const std::size_t end = std::min(text.find(separator, start), text.size());
        pieces.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return pieces;
}

std::string lowered(std::string text) {
    std::ranges::transform(text, text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

/// Letters, digits and the few signs that host names commonly hold; any other sign may begin a password.
bool isNameCharacter(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || static_cast<unsigned char>(c) >= 0x80 ||
           std::string_view("_-.$@").find(c) != std::string_view::npos;
}

/// As libpq takes a hostaddr, scope included.
bool isNumericAddress(const std::string& text) {
    const addrinfo hints{.ai_flags = AI_NUMERICHOST};
    addrinfo* found = nullptr;
    if (getaddrinfo(text.c_str(), nullptr, &hints, &found) != 0) {
        return false;
    }
    freeaddrinfo(found);
    return true;
}

/// Each host of a list is a folder, a name or a numeric address; each hostaddr a numeric address. libpq
/// quotes them all. A folder may have any name.
bool mayHoldPasswordInHosts(std::string_view key, const std::string& hosts) {
    for (const std::string& host : piecesOf(hosts, ',')) {
        const bool isFolder = key == "host" && (host.starts_with('/') || host.starts_with('@'));
        if (!host.empty() && !isFolder && !isNumericAddress(host) &&
            (key == "hostaddr" || host.find('@') != std::string::npos ||
             !std::ranges::all_of(host, isNameCharacter))) {
            return true;
        }
    }
    return false;
}

/// The signs that part a URI or its options, and those that a slip types in their stead: a name that holds
/// one, or any white space, may have swallowed what was meant to follow it. Names hold any other.
constexpr std::string_view kSignsOfASlip = " !#%&,/:;=?|";

/// Whether a value looks as if it had swallowed what was meant to follow it.
bool mayHoldPassword(std::string_view key, const std::string& text) {
    // libpq and the server quote these names when they find no such user, database, service or peer.
    if (key == "user" || key == "dbname" || key == "service" || key == "requirepeer") {
        return std::ranges::any_of(text, [](unsigned char c) {
            return std::isspace(c) != 0 || kSignsOfASlip.find(static_cast<char>(c)) != std::string_view::npos;
        });
    }
    if ((key == "host" || key == "hostaddr") && mayHoldPasswordInHosts(key, text)) {
        return true;
    }
    const std::string value = lowered(text);
    const auto has = [&](const char* words) { return value.find(words) != std::string::npos; };
    return !key.ends_with("password") &&
           std::ranges::any_of(std::array{";", "password=", "password:", "password ", "pass=", "pwd="}, has);
}

/// An integer as libpq reads one: what strtol makes of it, within an int, with nothing but spaces after it.
std::optional<long> integerOf(const std::string& text) {
    char* end = nullptr;
    errno = 0;
    const long number = std::strtol(text.c_str(), &end, 10);
    const auto isSpace = [](unsigned char c) { return std::isspace(c) != 0; };
    if (end == text.c_str() || errno != 0 || number != static_cast<int>(number) ||
        !std::all_of(static_cast<const char*>(end), text.c_str() + text.size(), isSpace)) {
        return std::nullopt;
    }
    return number;
}

bool isPort(const std::string& text) {
    constexpr long kLastPort = 65535;
    const std::optional<long> number = integerOf(text);
    return text.empty() || (number && *number >= 1 && *number <= kLastPort);
}

/// The server takes on and off, 1 and 0, and any beginning of true, false, yes and no.
bool isServerBoolean(const std::string& value) {
    const std::string text = lowered(value);
    const auto begins = [&](std::string_view word, std::size_t shortest) {
        return text.size() >= shortest && word.starts_with(text);
    };
    return text == "1" || text == "0" || begins("on", 2) || begins("off", 2) || begins("true", 1) ||
           begins("false", 1) || begins("yes", 1) || begins("no", 1);
}

/// Whether libpq takes `value` for an option whose value it quotes when it refuses it; and the server for
/// replication, which it quotes likewise. Every other option takes any value.
bool takes(std::string_view key, const std::string& value) {
    static const std::map<std::string_view, std::vector<std::string_view>> choices = {
        {"channel_binding", {"disable", "prefer", "require"}},
        {"gssencmode", {"disable", "prefer", "require"}},
        {"sslmode", {"disable", "allow", "prefer", "require", "verify-ca", "verify-full"}},
        {"ssl_max_protocol_version", {"tlsv1", "tlsv1.1", "tlsv1.2", "tlsv1.3"}},
        {"ssl_min_protocol_version", {"tlsv1", "tlsv1.1", "tlsv1.2", "tlsv1.3"}},
        {"target_session_attrs", {"any", "read-write", "read-only", "primary", "standby", "prefer-standby"}},
    };
    constexpr std::array<std::string_view, 6> integers = {"connect_timeout",  "keepalives",
                                                          "keepalives_idle",  "keepalives_interval",
                                                          "keepalives_count", "tcp_user_timeout"};
    if (value.empty()) {
        return true;
    }
    if (key == "port") {
        return std::ranges::all_of(piecesOf(value, ','), isPort);
    }
    if (key == "replication") {
        return value == "database" || isServerBoolean(value);
    }
    if (std::ranges::find(integers, key) != integers.end()) {
        return integerOf(value).has_value();
    }
    const std::string chosen = key.ends_with("_protocol_version") ? lowered(value) : value;
    const auto choice = choices.find(key);
    return choice == choices.end() || std::ranges::find(choice->second, chosen) != choice->second.end();
}

/// What the writer of a URI is to mend in an option that may have swallowed a piece of the password.
std::string cureFor(const std::string& key) {
    if (key == "user" || key == "dbname") {
        const bool isUser = key == "user";
        return std::string(isUser ? "the user" : "the database") +
               " name may hold no white space and none of " + std::string(kSignsOfASlip.substr(1)) +
               ", not even percent-encoded; give such a name in " + (isUser ? "PGUSER" : "PGDATABASE");
    }
    if (key == "hostaddr") {
        return "the value of hostaddr must be a numeric address";
    }
    if (key == "host") {
        return "the value of host must be a host name, an address or a folder";
    }
    return "the value of " + key + " seems to hold a password; give one after USER: or in password=";
}

bool parses(const std::string& uri) {
    return std::unique_ptr<PQconninfoOption, Release>(PQconninfoParse(uri.c_str(), nullptr)) != nullptr;
}

/// Names the part of a URI that libpq cannot parse: its error would quote it.
std::string parseFaultOf(const std::string& uri) {
    constexpr char kForm[] =
        "write postgresql://USER:PASSWORD@HOST:PORT/DATABASE?KEY=VALUE, with special characters percent-encoded";
    const std::size_t query = uri.find('?');
    if (query == std::string::npos || !parses(uri.substr(0, query))) {
        return kForm;
    }
    const std::string base = uri.substr(0, query + 1);
    int number = 0;
    for (const std::string& option : piecesOf(uri.substr(query + 1), '&')) {
        ++number;
        if (parses(base + option)) {
            continue;
        }
        // A key that parses is one of libpq's; any other may be a piece of a password.
        const std::string key = option.substr(0, option.find('='));
        if (key != option && parses(base + key + "=")) {
            return "percent-encode the special characters in the value of " + key;
        }
        return "option " + std::to_string(number) +
               " after ? is not KEY=VALUE with a KEY that PostgreSQL knows";
    }
    return kForm;
}

/// libpq's errors quote a URI that it cannot parse, the values of its options that it refuses, and its host,
/// port, user and database. A URI is sound when it parses, libpq takes each value that it would quote, and
/// no slip of its writer can have moved a piece of the password into a name.
/// Answers what is wrong with it, or nothing.
std::string faultOf(const std::string& uri) {
    const std::size_t authority = uri.find("//") + 2;
    const std::size_t lastAt = uri.rfind('@');
    if (lastAt != std::string::npos && uri.find_first_of("@/?", authority) != lastAt) {
        return "percent-encode each @, / and ? of a password or a value (%40, %2F, %3F)";
    }
    const std::unique_ptr<PQconninfoOption, Release> options(PQconninfoParse(uri.c_str(), nullptr));
    if (!options) {
        return parseFaultOf(uri);
    }
    for (const PQconninfoOption* option = options.get(); option->keyword != nullptr; ++option) {
        if (option->val == nullptr) {
            continue;
        }
        const std::string key = option->keyword;
        if (!takes(key, option->val)) {
            return key == "port"
                       ? "the port must be a number from 1 to 65535, or such numbers separated by commas"
                       : "the value of " + key + " is none that PostgreSQL takes";
        }
        if (mayHoldPassword(key, option->val)) {
            return cureFor(key);
        }
    }
    return "";
}

}  // namespace

std::shared_ptr<Driver> makePostgreSQLDriver(const std::string& uri) {
    if (const std::string fault = faultOf(uri); !fault.empty()) {
        throw SAException("PostgreSQL: the connection string is malformed: " + fault);
    }
    return std::make_shared<PostgreSQLDriver>(uri);
}

}  // namespace Kofafm::db
