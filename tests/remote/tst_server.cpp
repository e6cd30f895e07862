// SPDX-License-Identifier: GPL-3.0-or-later
// The server over loopback sockets, from addresses of 127.0.0.0/8: the program's thread is not
// needed to answer the state (over HTTP or OSC), every way a connection ends gives its place back, one
// address cannot take all places, and the WebSocket refuses unmasked frames. The test's own thread uses
// blocking sockets and spins no event loop unless it says so.
#undef QT_NO_CAST_FROM_ASCII

#include "remote/dispatcher.h"
#include "remote/oscpacket.h"
#include "remote/oscserver.h"
#include "remote/server.h"
#include "remote/service.h"

#include <QDir>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace quorvane::remote;
using namespace std::chrono_literals;

namespace {

class NoTimers final : public TimerLookup {
public:
    TimerRef current() const override { return {}; }
    TimerRef named(const QString&) const override { return {}; }
};

class Connection {
public:
    Connection(const char* from, quint16 port) {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in local{};
        local.sin_family = AF_INET;
        ::inet_pton(AF_INET, from, &local.sin_addr);
        ::bind(fd_, reinterpret_cast<sockaddr*>(&local), sizeof local);
        sockaddr_in server{};
        server.sin_family = AF_INET;
        server.sin_port = htons(port);
        ::inet_pton(AF_INET, "127.0.0.1", &server.sin_addr);
        connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&server), sizeof server) == 0;
    }
    ~Connection() { ::close(fd_); }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    void send(const QByteArray& bytes) const {
        (void)::send(fd_, bytes.constData(), size_t(bytes.size()), MSG_NOSIGNAL);
    }

    // Bytes within the time, or empty when the connection ended or nothing came.
    QByteArray receive(std::chrono::milliseconds within = 3s) const {
        pollfd p{fd_, POLLIN, 0};
        if (::poll(&p, 1, int(within.count())) <= 0)
            return {};
        char buffer[65536];
        const auto n = ::recv(fd_, buffer, sizeof buffer, 0);
        return n > 0 ? QByteArray(buffer, n) : QByteArray();
    }

    // The server ended the connection (or never took it).
    bool ended(std::chrono::milliseconds within = 3s) const {
        pollfd p{fd_, POLLIN, 0};
        if (::poll(&p, 1, int(within.count())) <= 0)
            return false;
        char c;
        return ::recv(fd_, &c, 1, MSG_PEEK) <= 0;
    }

    // One whole answer: its status and body.
    std::pair<int, QByteArray> answer() {
        while (!buffered_.contains("\r\n\r\n")) {
            const QByteArray more = receive();
            if (more.isEmpty())
                return {0, {}};
            buffered_ += more;
        }
        const qsizetype end = buffered_.indexOf("\r\n\r\n") + 4;
        const QByteArray head = buffered_.left(end);
        const qsizetype at = head.toLower().indexOf("content-length:");
        const int length =
            at < 0 ? 0 : head.mid(at + 15, head.indexOf("\r\n", at) - at - 15).trimmed().toInt();
        while (buffered_.size() < end + length) {
            const QByteArray more = receive();
            if (more.isEmpty())
                return {0, {}};
            buffered_ += more;
        }
        const QByteArray body = buffered_.mid(end, length);
        buffered_.remove(0, end + length);
        return {head.mid(9, 3).toInt(), body};
    }

    bool connected() const { return connected_; }

private:
    int fd_ = -1;
    bool connected_ = false;
    QByteArray buffered_;
};

const QByteArray kUpgrade =
    "GET /ws HTTP/1.1\r\nHost: x\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
    "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n";

// A text frame as clients must send it: masked (or not, to see it refused).
QByteArray frame(const QByteArray& text, bool masked = true) {
    QByteArray f;
    f += char(0x81);
    f += char((masked ? 0x80 : 0) | text.size()); // short texts only
    const char mask[4] = {0x11, 0x22, 0x33, 0x44};
    if (masked)
        f += QByteArray(mask, 4);
    for (qsizetype i = 0; i < text.size(); ++i)
        f += masked ? char(text[i] ^ mask[i % 4]) : text[i];
    return f;
}

// A UDP socket on one address of loopback.
class Datagrams {
public:
    explicit Datagrams(const char* from) {
        fd_ = ::socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in local{};
        local.sin_family = AF_INET;
        ::inet_pton(AF_INET, from, &local.sin_addr);
        ::bind(fd_, reinterpret_cast<sockaddr*>(&local), sizeof local);
    }
    ~Datagrams() { ::close(fd_); }
    Datagrams(const Datagrams&) = delete;
    Datagrams& operator=(const Datagrams&) = delete;

    void send(const QByteArray& packet, quint16 port) const {
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(port);
        ::inet_pton(AF_INET, "127.0.0.1", &to.sin_addr);
        (void)::sendto(fd_, packet.constData(), size_t(packet.size()), 0, reinterpret_cast<sockaddr*>(&to),
                       sizeof to);
    }
    // One datagram within the time; empty when none came.
    QByteArray receive(std::chrono::milliseconds within = 3s) const {
        pollfd p{fd_, POLLIN, 0};
        if (::poll(&p, 1, int(within.count())) <= 0)
            return {};
        char buffer[9000];
        const auto n = ::recv(fd_, buffer, sizeof buffer, 0);
        return n > 0 ? QByteArray(buffer, n) : QByteArray();
    }

private:
    int fd_ = -1;
};

} // namespace

class TestServer : public QObject {
    Q_OBJECT

    NoTimers timers_;
    Dispatcher dispatcher_{timers_};
    Keys keys_ = Keys::generate();
    RemoteServer server_{dispatcher_, keys_};

    QByteArray get(const QByteArray& path) const { return "GET " + path + " HTTP/1.1\r\nHost: x\r\n\r\n"; }

private slots:
    void initTestCase() { QVERIFY(server_.listen(0)); }

    // The state is answered while the program's thread does nothing else; a command waits for it.
    void stateNeverWaitsForTheProgram() {
        Connection c("127.0.0.1", server_.port());
        c.send(get("/api/v1/state?key=" + keys_.view));
        const auto [status, body] = c.answer();
        QCOMPARE(status, 200);
        QCOMPARE(body, QByteArray("{\"timer\":null}"));
        c.send(get("/api/v1/start?key=" + keys_.control));
        QVERIFY(c.receive(300ms).isEmpty());
        QTest::qWait(50); // the program's turn: the command runs, and its answer goes out
        QCOMPARE(c.answer().first, 409);
    }

    // OSC likewise on a thread of its own: the state and what needs no timer are answered while
    // the program's thread does nothing else; a command waits for it.
    void oscNeverWaitsForTheProgram() {
        OscServer osc(dispatcher_);
        QVERIFY(osc.listen(0));
        const Datagrams surface("127.0.0.2");
        surface.send(writeOscMessage("/quorvane/state"), osc.port());
        QCOMPARE(surface.receive(), writeOscMessage("/quorvane/state", {QString("idle")}));
        surface.send(writeOscMessage("/quorvane/TimerSixDigit1024/start"), osc.port());
        QCOMPARE(surface.receive(),
                 writeOscMessage("/quorvane/error", {QString("no open timer of that name")}));

        const Datagrams other("127.0.0.3"); // errors are sent at most once a second per host
        other.send(writeOscMessage("/quorvane/start"), osc.port());
        QVERIFY(other.receive(300ms).isEmpty());
        QTest::qWait(50);
        QCOMPARE(other.receive(), writeOscMessage("/quorvane/error", {QString("no timer open")}));
    }

    // One address, whatever it does, many times over; then it still gets all of its places.
    void everyEndGivesItsPlaceBack_data() {
        QTest::addColumn<QString>("end");
        QTest::newRow("closed after an answer") << "answered";
        QTest::newRow("closed mid-head") << "mid-head";
        QTest::newRow("refused head") << "refused";
        QTest::newRow("handshake cut half way") << "half handshake";
        QTest::newRow("websocket abandoned") << "abandoned";
        QTest::newRow("websocket, wrong path") << "wrong path";
        QTest::newRow("websocket, wrong key") << "wrong key";
        QTest::newRow("websocket, view key") << "view key";
        QTest::newRow("websocket, unmasked") << "unmasked";
        QTest::newRow("over the cap") << "over the cap";
    }
    void everyEndGivesItsPlaceBack() {
        QFETCH(QString, end);
        static int row = 0;
        const QByteArray from = "127.0.1." + QByteArray::number(++row);
        const quint16 port = server_.port();
        for (int i = 0; i < 20; ++i) {
            if (end == "over the cap") {
                std::vector<std::unique_ptr<Connection>> many;
                for (int j = 0; j < 20; ++j)
                    many.push_back(std::make_unique<Connection>(from.constData(), port));
                continue;
            }
            Connection c(from.constData(), port);
            if (end == "answered") {
                c.send(get("/show"));
                QCOMPARE(c.answer().first, 200);
            } else if (end == "mid-head") {
                c.send("GET /show HTTP/1.1\r\nHo");
            } else if (end == "refused") {
                c.send("GET /show HTTP/1.1\r\nX: " + QByteArray(9000, 'a') + "\r\n\r\n");
                QCOMPARE(c.answer().first, 431);
            } else if (end == "half handshake") {
                c.send(kUpgrade.left(60));
            } else if (end == "wrong path") {
                c.send(QByteArray(kUpgrade).replace("/ws", "/x"));
                QCOMPARE(c.answer().first, 404);
            } else {
                c.send(kUpgrade);
                const QByteArray handshake = c.receive();
                QVERIFY(handshake.startsWith("HTTP/1.1 101"));
                // After eight wrong keys the address is refused at once: the close follows the 101.
                const bool refused = !handshake.endsWith("\r\n\r\n");
                if ((end == "wrong key" || end == "view key") && !refused) {
                    const QByteArray key = end == "view key" ? keys_.view : QByteArray(32, 'f');
                    c.send(frame("{\"tag\":\"hello\",\"payload\":{\"protocol\":1,\"key\":\"" + key + "\"}}"));
                    QVERIFY(!c.receive().isEmpty());
                } else if (end == "unmasked") {
                    c.send(frame("{\"tag\":\"hello\"}", false));
                    // A close frame, 1002: a protocol error.
                    QCOMPARE(c.receive().left(4), QByteArray("\x88\x02\x03\xea", 4));
                }
            }
        }
        // Each of them went; all sixteen places are there again.
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                std::vector<std::unique_ptr<Connection>> all;
                for (int j = 0; j < 16; ++j) {
                    all.push_back(std::make_unique<Connection>(from.constData(), port));
                    all.back()->send(get("/show"));
                }
                return std::all_of(all.begin(), all.end(), [](auto& c) { return c->answer().first == 200; });
            }(),
            10000);
    }

    // Sixteen places per address: the next is closed at once, another address is served.
    // An address at its cap is refused while its connections are busy; idle kept-alive ones (a
    // browser keeps several per host) make room for its next one instead.
    void oneAddressCannotTakeAll_data() {
        QTest::addColumn<bool>("idle");
        QTest::newRow("busy") << false;
        QTest::newRow("kept alive, idle") << true;
    }
    void oneAddressCannotTakeAll() {
        QFETCH(bool, idle);
        const quint16 port = server_.port();
        const char* from = idle ? "127.0.0.4" : "127.0.0.2";
        std::vector<std::unique_ptr<Connection>> held;
        for (int i = 0; i < 16; ++i) {
            held.push_back(std::make_unique<Connection>(from, port));
            if (idle) {
                held.back()->send(get("/show"));
                QCOMPARE(held.back()->answer().first, 200);
            } else {
                held.back()->send("GET /show HTTP/1.1\r\nHo");
            }
        }
        Connection extra(from, port);
        if (idle) {
            extra.send(get("/show"));
            QCOMPARE(extra.answer().first, 200);
            const auto ended =
                std::count_if(held.begin(), held.end(), [](auto& c) { return c->ended(50ms); });
            QCOMPARE(ended, 1);
        } else {
            QVERIFY(extra.ended());
        }
        Connection other("127.0.0.3", port);
        other.send(get("/show"));
        QCOMPARE(other.answer().first, 200);
    }

    // The keys' file is made for the user alone, even under a umask that would let all read it,
    // and saving again keeps it so.
    void settingsFileIsPrivate() {
        QTemporaryDir home;
        qputenv("XDG_CONFIG_HOME", home.path().toLocal8Bit());
        QStandardPaths::setTestModeEnabled(false);
        const mode_t before = ::umask(0);
        {
            NoTimers timers;
            RemoteService service(timers);
            service.load();
            service.newKeys();
        }
        ::umask(before);
        const QString file = home.path() + "/Quorvane/remote.ini";
        QVERIFY(QFile::exists(file));
        struct stat st {};
        QCOMPARE(::stat(QFile::encodeName(file).constData(), &st), 0);
        QCOMPARE(st.st_mode & 0777, mode_t(0600));
        QCOMPARE(QDir(home.path() + "/Quorvane").entryList(QDir::Files), QStringList{"remote.ini"});
    }

    // Pipelined requests are answered one after another, in their order.
    void pipelined() {
        Connection c("127.0.0.4", server_.port());
        c.send(get("/show") + get("/nothing") + get("/api/v1/state?key=" + keys_.view));
        QCOMPARE(c.answer().first, 200);
        QCOMPARE(c.answer().first, 404);
        QCOMPARE(c.answer().first, 200);
    }
};

QTEST_GUILESS_MAIN(TestServer)
#include "tst_server.moc"
