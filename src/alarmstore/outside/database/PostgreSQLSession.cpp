#include "alarmstore/outside/database/PostgreSQLSession.h"

#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <vector>

#include "alarmstore/outside/database/Access.h"
#include "alarmstore/outside/sysutil/Text.h"
#include "alarmstore/outside/tracelib/Trace.h"

namespace Kofafm::db::postgresql {

namespace {

/// The default of connect_timeout, which is also how long a silence lasts before the server is asked about
/// it.
constexpr char kPatienceSeconds[] = "10";
constexpr long kLongestPatienceSeconds = 3600;
constexpr auto kMoment = std::chrono::milliseconds(500);
/// An abandoned session gets this many twentieths of a second to end.
constexpr int kLooksAtAbandoned = 40;

/// Names a row of pg_stat_activity. A process id alone is used again.
const std::string kSessionName = "concat(pid, '/', extract(epoch from backend_start))";

/// One that stands still just after an answer is idle, but does not wait for its client yet.
constexpr char kIsAtWork[] =
    " and (state like 'idle%') is not true and wait_event_type is distinct from 'Client'";

std::string rowOf(const std::string& session) {
    return " from pg_stat_activity where " + kSessionName + " = '" + session + "'";
}

/// Calls PQconnectdbParams or PQpingParams, for the host of `peer` if there is one, and with `options` in
/// place of the URI's if they are given.
template <class Call>
auto reach(const std::string& uri, Call call, const PGconn* peer = nullptr, const char* options = nullptr) {
    // What stands before the URI is a default; with these, a server that has vanished is given up.
    const char* const keys[] = {"connect_timeout",
                                "keepalives_idle",
                                "keepalives_interval",
                                "tcp_user_timeout",
                                "application_name",
                                "dbname",
                                "client_encoding",
                                "host",
                                "hostaddr",
                                "port",
                                "options",
                                nullptr};
    const char* const values[] = {kPatienceSeconds, "30",         "10",    "60000",
                                  "alarmstore",     uri.c_str(),  "UTF8",  PQhost(peer),
                                  PQhostaddr(peer), PQport(peer), options, nullptr};
    return call(keys, values, /*expand_dbname=*/1);
}

int patienceOf(PGconn* connection) {
    long seconds = 0;
    const std::unique_ptr<PQconninfoOption, Release> options(PQconninfo(connection));
    for (const PQconninfoOption* option = options.get(); option && option->keyword; ++option) {
        if (option->val && option->keyword == std::string_view("connect_timeout")) {
            seconds = StringToLong(option->val);
        }
    }
    return static_cast<int>(seconds > 0 ? std::min(seconds, kLongestPatienceSeconds)
                                        : StringToLong(kPatienceSeconds));
}

/// libpq and the server quote the host, port, user and database, which no password can have slipped into.
bool isShownInErrors(std::string_view key) {
    return key.starts_with("host") || key == "port" || key == "user" || key == "dbname";
}

std::vector<std::string_view> quotedIn(std::string_view message) {
    std::vector<std::string_view> quoted;
    for (std::size_t open = message.find('"'); open != std::string_view::npos;) {
        const std::size_t close = message.find('"', open + 1);
        if (close == std::string_view::npos) {
            break;
        }
        quoted.push_back(message.substr(open + 1, close - open - 1));
        open = message.find('"', close + 1);
    }
    return quoted;
}

bool isWordCharacter(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

/// The words of a value that are long enough to be told apart from those of a message.
std::vector<std::string_view> wordsOf(std::string_view value) {
    constexpr std::size_t kShortest = 3;
    std::vector<std::string_view> words;
    for (std::size_t start = 0; start < value.size();) {
        std::size_t end = start;
        while (end < value.size() && isWordCharacter(value[end])) {
            ++end;
        }
        if (end - start >= kShortest) {
            words.push_back(value.substr(start, end - start));
        }
        start = end + 1;
    }
    return words;
}

/// Whether `text` holds `piece` other than inside a longer word: no word character touches it on a side
/// where the piece itself ends in one. A side that ends in a sign, or in a byte above ASCII, may touch
/// anything.
bool holdsWhole(std::string_view text, std::string_view piece) {
    const bool isOpenBefore = !isWordCharacter(piece.front());
    const bool isOpenAfter = !isWordCharacter(piece.back());
    for (std::size_t at = text.find(piece); at != std::string_view::npos; at = text.find(piece, at + 1)) {
        const std::size_t end = at + piece.size();
        if ((isOpenBefore || at == 0 || !isWordCharacter(text[at - 1])) &&
            (isOpenAfter || end == text.size() || !isWordCharacter(text[end]))) {
            return true;
        }
    }
    return false;
}

bool isSpace(char c) {
    return std::isspace(static_cast<unsigned char>(c)) != 0;
}

/// The arguments into which the server splits the switches: at white space that no backslash escapes.
std::vector<std::string> argumentsOf(std::string_view switches) {
    std::vector<std::string> arguments;
    for (std::size_t at = 0; at < switches.size(); ++at) {
        if (isSpace(switches[at])) {
            continue;
        }
        std::string& argument = arguments.emplace_back();
        for (bool escaped = false; at < switches.size() && (escaped || !isSpace(switches[at])); ++at) {
            escaped = !escaped && switches[at] == '\\';
            if (!escaped) {
                argument += switches[at];
            }
        }
    }
    return arguments;
}

/// The server's switches that take no value. They may stand together before one that does, as in -Ec
/// NAME=VALUE.
constexpr std::string_view kBareSwitches = "bEeFijlnOPsT";
/// Those that take one, glued to them or as the next argument. Only c and - take a setting.
constexpr std::string_view kValueSwitches = "BCcDdfhkNprStW-";
/// The server cuts a longer name short, at the start of a character, and quotes what is left.
constexpr std::size_t kLongestName = 63;

std::string_view cutShort(std::string_view name) {
    std::size_t end = std::min(name.size(), kLongestName);
    while (end > 0 && end < name.size() && (static_cast<unsigned char>(name[end]) & 0xC0) == 0x80) {
        --end;
    }
    return name.substr(0, end);
}

/// What the server may echo of the switches without quotes: each argument as it splits them, each switch's
/// value, and each setting (-cNAME=VALUE, -c NAME=VALUE, --NAME=VALUE, also after bare switches) as written
/// and as it reads it, with NAME's dashes taken for underscores, whole and as its NAME and VALUE.
std::vector<std::string> echoesOf(std::string_view switches) {
    const std::vector<std::string> arguments = argumentsOf(switches);
    std::vector<std::string> echoes;
    for (auto argument = arguments.begin(); argument != arguments.end(); ++argument) {
        echoes.push_back(*argument);
        const std::size_t taker = argument->starts_with('-') && *argument != "--"
                                      ? argument->find_first_not_of(kBareSwitches, 1)
                                      : std::string::npos;
        if (taker == std::string::npos || kValueSwitches.find((*argument)[taker]) == std::string_view::npos) {
            continue;
        }
        const bool takesSetting = (*argument)[taker] == 'c' || (*argument)[taker] == '-';
        std::string setting = argument->substr(taker + 1);
        if (setting.empty() && argument + 1 != arguments.end()) {
            setting = *++argument;
        }
        echoes.push_back(setting);
        if (!takesSetting) {
            continue;
        }
        const std::size_t equals = std::min(setting.find('='), setting.size());
        std::replace(setting.begin(), setting.begin() + static_cast<std::ptrdiff_t>(equals), '-', '_');
        echoes.push_back(setting.substr(0, equals));
        if (equals < setting.size()) {
            echoes.push_back(setting.substr(equals + 1));
        }
        echoes.push_back(std::move(setting));
    }
    return echoes;
}

/// Whether `message` quotes a switch of the options of `uri`, or a word of one, or echoes a piece of one,
/// that no value shown in errors anyway holds. Each counts only whole, not inside a longer word. The switches
/// are compared as they are written and as the server reads them. The server alone can judge them, and it
/// quotes the one that it refuses. libpq never sees them: its own words, up to the first of the server's
/// ("FATAL:  ..."), are shown whatever the options hold.
bool quotesOptions(std::string_view message, const std::string& uri) {
    const std::size_t fromServer = message.find(":  ");
    if (fromServer == std::string_view::npos) {
        return false;
    }
    message.remove_prefix(fromServer);
    const std::unique_ptr<PQconninfoOption, Release> options(PQconninfoParse(uri.c_str(), nullptr));
    std::vector<std::string_view> shown;
    std::string_view switches;
    for (const PQconninfoOption* option = options.get(); option && option->keyword; ++option) {
        if (option->val != nullptr && *option->val != '\0') {
            if (isShownInErrors(option->keyword)) {
                shown.emplace_back(option->val);
            } else if (option->keyword == std::string_view("options")) {
                switches = option->val;
            }
        }
    }
    // A piece of a shown value tells nothing new.
    const auto isHidden = [&](std::string_view piece) {
        return std::ranges::none_of(
            shown, [&](std::string_view value) { return value.find(piece) != std::string_view::npos; });
    };
    const std::vector<std::string> echoes = echoesOf(switches);
    const auto isEchoed = [&](std::string_view echo) {
        return !echo.empty() && holdsWhole(message, echo) && isHidden(echo);
    };
    // Not among the echoes, whose words a cut would end in the middle.
    const auto isEchoedCutShort = [&](std::string_view echo) {
        return echo.size() > kLongestName && isEchoed(cutShort(echo));
    };
    std::string read;
    for (const std::string& echo : echoes) {
        read += echo + ' ';
    }
    const auto quotes = [&](std::string_view text) {
        for (const std::string_view quoted : quotedIn(message)) {
            if (!quoted.empty() && holdsWhole(text, quoted) && isHidden(quoted)) {
                return true;
            }
        }
        return std::ranges::any_of(wordsOf(text), [&](std::string_view word) {
            return holdsWhole(message, word) && isHidden(word);
        });
    };
    return std::ranges::any_of(echoes, isEchoed) || std::ranges::any_of(echoes, isEchoedCutShort) ||
           quotes(switches) || quotes(read);
}

/// Whether the server refuses a connection without the options in the same words. Then its refusal holds
/// nothing of them, though a word of theirs may be one of its own.
bool isRefusedAlikeWithoutOptions(std::string_view message, const std::string& uri) {
    constexpr char kNoOptions[] = " ";  // an empty value would leave the URI's
    const std::unique_ptr<PGconn, Release> without(reach(uri, PQconnectdbParams, nullptr, kNoOptions));
    return PQstatus(without.get()) != CONNECTION_OK && PQerrorMessage(without.get()) == message;
}

}  // namespace

std::string errorText(std::string_view message) {
    return "PostgreSQL: " + std::string(message.substr(0, message.find_last_not_of('\n') + 1));
}

void fail(PGconn* connection) {
    throw SAException(errorText(PQerrorMessage(connection)));
}

// ---- Server

bool Server::answers(const PGconn* connection) {
    const auto start = std::chrono::steady_clock::now();
    // A refusal, for too many clients say, is an answer.
    if (reach(m_uri, PQpingParams, connection) == PQPING_NO_RESPONSE) {
        noteFailure(start);
        return false;
    }
    m_isSilent = false;
    return true;
}

void Server::noteFailure(std::chrono::steady_clock::time_point start) {
    m_isSilent = std::chrono::steady_clock::now() - start > kMoment;
}

bool Server::staysSilent() {
    if (!m_isSilent) {
        return false;
    }
    std::shared_future<bool> signOfLife;
    {
        const MutexGuard guard(m_mutex);
        if (!m_signOfLife.valid() ||
            m_signOfLife.wait_for(std::chrono::seconds(0)) == std::future_status::ready) {
            m_signOfLife = std::async(std::launch::async, &Server::answers, this, nullptr);
        }
        signOfLife = m_signOfLife;
    }
    // A server that is merely down refuses at once, and connecting will say so in its own words.
    signOfLife.wait_for(kMoment);
    return m_isSilent;
}

void Server::abandon(const std::string& session) {
    const MutexGuard guard(m_mutex);
    m_abandoned.insert(session);
    ++m_losses;
}

void Server::forget(const std::string& session) {
    const MutexGuard guard(m_mutex);
    m_abandoned.erase(session);
}

std::set<std::string> Server::abandoned() const {
    const MutexGuard guard(m_mutex);
    return m_abandoned;
}

// ---- Session

Session::Session(const std::string& uri) : m_connection(reach(uri, PQconnectdbParams)) {
    if (PQstatus(native()) != CONNECTION_OK || PQsetnonblocking(native(), 1) != 0) {
        if (const char* message = PQerrorMessage(native());
            quotesOptions(message, uri) && !isRefusedAlikeWithoutOptions(message, uri)) {
            throw SAException("PostgreSQL: the connection string's value of options is refused");
        }
        fail(native());
    }
    PQsetNoticeProcessor(
        native(), [](void*, const char*) {}, nullptr);
    m_patienceSeconds = patienceOf(native());
}

Session::Session(std::shared_ptr<Server> server) : Session(server->uri()) {
    m_name = ask("select " + kSessionName + " from pg_stat_activity where pid = pg_backend_pid()");
    m_knownLosses = server->losses();
    for (const std::string& session : server->abandoned()) {
        endAbandoned(session);
        server->forget(session);
    }
    m_server = std::move(server);
}

void Session::endAbandoned(const std::string& session) {
    ask("select pg_terminate_backend(pid)" + rowOf(session));
    // An idle one heeds that before it reads another statement; any other may be committing.
    for (int looks = 1; !ask("select 1, pg_sleep(0.05)" + rowOf(session) + " and state <> 'idle'").empty();
         ++looks) {
        if (looks == kLooksAtAbandoned) {
            throw SAException("PostgreSQL: the session " + session + " was given up and has not ended yet");
        }
    }
}

bool Session::isConnected() {
    // A server that has gone leaves its last words on the socket, and the end only behind them.
    return m_knownLosses == m_server->losses() && PQconsumeInput(native()) && PQconsumeInput(native()) &&
           PQstatus(native()) == CONNECTION_OK;
}

void Session::flush() {
    while (PQflush(native()) == 1 && await(POLLIN | POLLOUT)) {
    }
}

Result Session::result() {
    if (PQisBusy(native())) {
        flush();
        while (PQisBusy(native()) && await(POLLIN)) {
        }
    }
    return Result(PQgetResult(native()));
}

Result Session::exec(const std::string& statements) {
    Result last;
    if (PQsendQuery(native(), statements.c_str())) {
        while (Result next = result()) {
            last = std::move(next);
        }
    }
    return last;
}

std::string Session::ask(const std::string& query) {
    const Result rows = exec(query);
    if (PQresultStatus(rows.get()) != PGRES_TUPLES_OK) {
        fail(native());
    }
    return PQntuples(rows.get()) > 0 ? PQgetvalue(rows.get(), 0, 0) : "";
}

/// Waits for the socket and takes in what has come. False when the connection is broken.
bool Session::await(short events) {
    if (PQstatus(native()) != CONNECTION_OK) {
        return false;
    }
    const bool isReady = isReadyInTime(events) || (m_server && outlastsSilence(events));
    if (!isReady) {
        FM_TRACE(Failure, "PostgreSQL: the server has stopped answering, and the connection is given up");
        shutdown(PQsocket(native()), SHUT_RDWR);  // to libpq, a connection lost like any other
    }
    if (PQconsumeInput(native()) && isReady) {
        return true;
    }
    if (m_server) {
        m_server->abandon(m_name);
    }
    return false;
}

bool Session::isReadyInTime(short events) const {
    using namespace std::chrono;
    const auto deadline = steady_clock::now() + seconds(m_patienceSeconds);
    pollfd socket{.fd = PQsocket(native()), .events = events};
    for (;;) {
        const long left = ceil<milliseconds>(deadline - steady_clock::now()).count();
        const int ready = poll(&socket, 1, static_cast<int>(std::max(left, 0L)));
        if (ready >= 0 || errno != EINTR) {
            return ready > 0;
        }
    }
}

/// A long statement is as silent as a frozen server; only another connection can tell them apart.
bool Session::outlastsSilence(short events) {
    for (bool wasAtWork = true; wasAtWork && m_server->answers(native());) {
        wasAtWork = isAtWork();
        if (isReadyInTime(events)) {  // even if it was not: it may have finished just then
            return true;
        }
    }
    return false;
}

bool Session::isAtWork() const {
    try {
        return !Session(m_server->uri()).ask("select 1" + rowOf(m_name) + kIsAtWork).empty();
    } catch (const SAException&) {
        return true;  // The server lives, but has no room for the question.
    }
}

}  // namespace Kofafm::db::postgresql
