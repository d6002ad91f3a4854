#pragma once

#include <libpq-fe.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <set>
#include <string>
#include <string_view>

#include "alarmstore/outside/sysutil/Locks.h"

/// Talking to a PostgreSQL server that may stop answering at any moment.
namespace Kofafm::db::postgresql {

struct Release {
    void operator()(PGconn* connection) const { PQfinish(connection); }
    void operator()(PGresult* result) const { PQclear(result); }
    void operator()(PQconninfoOption* options) const { PQconninfoFree(options); }
};

using Result = std::unique_ptr<PGresult, Release>;

std::string errorText(std::string_view message);
/// Throws the connection's last error.
[[noreturn]] void fail(PGconn* connection);

/// What the sessions with one server know together. Thread-safe.
class Server {
public:
    explicit Server(std::string uri) : m_uri(std::move(uri)) {}

    const std::string& uri() const { return m_uri; }

    /// Asks for a sign of life, for as long as connecting may take: the host of `connection` or,
    /// without one, any that the URI names.
    bool answers(const PGconn* connection);
    /// Notes that an attempt to reach it has failed. One that failed at once met a refusal, not silence.
    void noteFailure(std::chrono::steady_clock::time_point start);
    /// Whether it gave none when last asked, and still gives none. Waits for a moment only, so that a frozen
    /// server does not cost each call a whole time-out.
    bool staysSilent();

    /// Notes a session that was left in the midst of a statement, which the server may yet carry out.
    void abandon(const std::string& session);
    void forget(const std::string& session);
    std::set<std::string> abandoned() const;
    /// How many sessions were ever abandoned.
    long losses() const { return m_losses; }

private:
    const std::string m_uri;
    std::atomic<bool> m_isSilent = false;
    std::atomic<long> m_losses = 0;

    mutable ACE_Thread_Mutex m_mutex;
    std::set<std::string> m_abandoned;
    std::shared_future<bool> m_signOfLife;  ///< Last, so that its thread has ended before the rest does.
};

/// A connection that waits for as long as the server is at work for it, and otherwise breaks.
class Session {
public:
    /// Connects, and ends the abandoned sessions first: what they were sent must not be done after anything
    /// that this one does. Throws SAException.
    explicit Session(std::shared_ptr<Server> server);

    /// Does not block: it is waited for through flush() and result() only.
    PGconn* native() const { return m_connection.get(); }
    /// False too once another session has been abandoned, which only a new one will end.
    bool isConnected();

    /// Sends what is buffered.
    void flush();
    /// The next result of the running statement, or null after the last. Never throws.
    Result result();
    /// Runs statements without values, in one transaction; answers the result of the last, which may be an
    /// error or null. Never throws.
    Result exec(const std::string& statements);

private:
    /// A session that asks about another, and breaks at the first silence.
    explicit Session(const std::string& uri);

    /// The first value that a query gives; empty when it gives no row. Throws SAException.
    std::string ask(const std::string& query);
    void endAbandoned(const std::string& session);
    bool await(short events);
    bool isReadyInTime(short events) const;
    bool outlastsSilence(short events);
    bool isAtWork() const;

    std::unique_ptr<PGconn, Release> m_connection;
    int m_patienceSeconds = 0;
    std::shared_ptr<Server> m_server;
    long m_knownLosses = 0;
    std::string m_name;
};

}  // namespace Kofafm::db::postgresql
