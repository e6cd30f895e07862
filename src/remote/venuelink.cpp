// SPDX-License-Identifier: GPL-3.0-or-later
#include "remote/venuelink.h"

#include "remote/state.h"

#include <QJsonDocument>
#include <QLoggingCategory>
#include <QUuid>
#include <atomic>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/posix/stream_descriptor.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <cmath>
#include <mosquitto.h>
#include <mqtt_protocol.h>
#include <poll.h>
#include <random>
#include <thread>

// The venue link logs under this category from both the venue's thread and the program's thread.
Q_LOGGING_CATEGORY(lcVenue, "quorvane.venue")

namespace quorvane::remote {

namespace asio = boost::asio;
using namespace std::chrono_literals;

namespace {

// Reconnection waits start from kFirstRetry and double up to kLastRetry; retryLater adds the
// randomness.
constexpr auto kFirstRetry = 500ms;
constexpr auto kLastRetry = 30s;
constexpr auto kConnectTime = 10s; // from the first byte to the broker's answer
constexpr auto kMiscEvery = 1s;    // keep-alive pings and the broker's silence
constexpr auto kPingEvery = 3s;    // each room's clock, while a /venue page watches
constexpr auto kRoomsEvery = 100ms;
// The same rate and burst are given to both RateLimits below, the one for commands and the one for
// pings.
constexpr double kCommandsPerSecond = 10;
constexpr double kCommandBurst = 20;
constexpr int kReadsPerTurn = 64; // then the others on this thread get their turn

// Compact JSON, with no whitespace, keeps every payload sent to the broker small.
QByteArray compact(const QJsonObject& o) {
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

// What a user can act on, for the status line and the log.
QString refusalReason(int rc) {
    // MQTT 5 reason codes and the CONNACK codes of earlier protocol versions map to the same
    // texts. libmosquitto names any other code.
    switch (rc) {
    case MQTT_RC_BAD_USERNAME_OR_PASSWORD:
    case CONNACK_REFUSED_BAD_USERNAME_PASSWORD:
        return QStringLiteral("the broker refused the user name or password");
    case MQTT_RC_NOT_AUTHORIZED:
    case CONNACK_REFUSED_NOT_AUTHORIZED:
        // What mosquitto answers a wrong password with, too.
        return QStringLiteral("the broker refused the user name or password (not authorised)");
    default:
        return QStringLiteral("the broker refused: %1").arg(QString::fromUtf8(mosquitto_reason_string(rc)));
    }
}

QString errorReason(int rc) {
    // MOSQ_ERR_ERRNO leaves the cause in errno, so errno is read here before another call can
    // change it.
    if (rc == MOSQ_ERR_ERRNO)
        return QStringLiteral("the broker cannot be reached: %1")
            .arg(QString::fromLocal8Bit(std::strerror(errno)));
    if (rc == MOSQ_ERR_EAI)
        return QStringLiteral("the broker's name is not known");
    if (rc == MOSQ_ERR_TLS || rc == MOSQ_ERR_TLS_HANDSHAKE)
        return QStringLiteral("TLS with the broker failed (its certificate?)");
    if (rc == MOSQ_ERR_KEEPALIVE)
        return QStringLiteral("the broker stopped answering");
    return QStringLiteral("the connection to the broker was lost (%1)")
        .arg(QString::fromUtf8(mosquitto_strerror(rc)));
}

// Whether the socket has bytes that were not read yet.
bool bytesWaiting(int fd) {
    // A negative descriptor, for a socket that is closed or not yet open, has nothing waiting.
    if (fd < 0)
        return false;
    // A zero timeout makes poll only look, never block, so this can run between reads on the
    // venue's thread.
    pollfd p{fd, POLLIN, 0};
    return ::poll(&p, 1, 0) > 0 && (p.revents & POLLIN);
}

void initLibrary() {
    // libmosquitto is initialised once per process, however many VenueNets are made.
    static std::once_flag once;
    std::call_once(once, [] { mosquitto_lib_init(); });
}

} // namespace

// --- The venue's thread ---------------------------------------------------------------------

class VenueNet {
public:
    // These are the net's two ways back to the program. run carries out a command and returns its
    // refusal, or an empty string when it was done. status reports the link's state in words.
    struct Calls {
        // On the program's thread (queued), never on the venue's.
        std::function<QString(const VenueCommand&)> run;
        std::function<void(const QString&)> status;
    };

    VenueNet(VenueSetup setup, VenueHub& hub, Calls calls);
    ~VenueNet();

    // From any thread.
    void publishState(const QJsonObject& state);
    void setHosting(bool on);
    void setWatched(bool on);
    void sendCommand(const QString& topic, QByteArray payload, VenueHub::Done done);

private:
    // libmosquitto's callbacks carry the pointer given to mosquitto_new, and this turns it back
    // into the VenueNet.
    static VenueNet& of(void* obj) { return *static_cast<VenueNet*>(obj); }

    void connect();
    void attach();
    void detach();
    void lost(const QString& reason);
    void retryLater();
    void after(int rc);
    void armRead();
    void readNow();
    void armWrite();
    void armMisc();
    void tell(const QString& status);
    void onConnect(int rc);
    void onMessage(const mosquitto_message& m);
    void onPublished(int mid, int rc);
    void onCommand(const QByteArray& payload);
    void ack(const QString& id, const std::optional<QString>& refusal);
    void publish(const QString& topic, const QByteArray& payload, bool retain, int* mid = nullptr);
    void subscribeRooms();
    void pingRooms();
    void roomsChanged();
    void follow();
    double now() const { return wallMs(); }

    // The setup is fixed for the object's life: another venue, room or broker means a new
    // VenueNet.
    const VenueSetup setup_;
    VenueHub& hub_;
    Calls calls_;
    mosquitto* mosq_ = nullptr;
    // connected_ holds from the broker's accepting answer until lost(). everConnected_ stays set
    // once true, so every later attempt reconnects rather than connects afresh.
    bool connected_ = false;
    bool everConnected_ = false;
    // Every room's state comes to a room only while it serves its pages and a /venue page is open
    // on them: with hundreds of rooms the rest would wake every room hundreds of times a second.
    bool serving_ = false;
    // watched_ mirrors the hub's flag. follow() keeps hosting_ equal to serving_ && watched_, and
    // only while it is true are other rooms subscribed to and pinged.
    bool watched_ = false;
    bool hosting_ = false; // both
    // Counts the attempts since the last accepted connection, for the backoff; onConnect sets it
    // back to zero.
    int attempt_ = 0;
    int generation_ = 0; // of the socket, so that the waits of a closed one are let go
    // Each flag keeps a second wait from being armed on the socket while one is pending. attach()
    // clears both for a new socket.
    bool reading_ = false;
    bool writing_ = false;
    QString refusal_; // the broker's answer to this attempt
    // The last status passed on, so that the same status is not logged or sent to the program
    // twice in a row.
    QString told_;
    QByteArray state_; // the latest state as published, for a reconnection
    // Command ids already handled, so that a repeated command is done once.
    SeenIds seen_;
    RateLimit rate_{kCommandsPerSecond, kCommandBurst};
    RateLimit pingRate_{kCommandsPerSecond, kCommandBurst}; // apart, so that pings never crowd out commands
    // The other rooms' states, online flags and pong timings, kept only while hosting.
    VenueRooms rooms_;
    // True while a batched hand-over of room changes waits on roomsTimer_.
    bool roomsPending_ = false;
    // Maps the message id of each command this room sent to the callback that gets its outcome.
    // onPublished, lost() or the destructor calls each callback once and forgets it.
    std::unordered_map<int, VenueHub::Done> sent_;
    // Seeds the jitter of the retry waits.
    std::mt19937 random_{std::random_device{}()};
    // Queued calls to the program's thread go through this object: when it goes, so do they.
    std::unique_ptr<QObject> gui_ = std::make_unique<QObject>();

    // Declared last: gone first.
    asio::io_context io_{1};
    asio::executor_work_guard<asio::io_context::executor_type> work_ = asio::make_work_guard(io_);
    // Wraps libmosquitto's socket only to wait on it; detach() releases the socket without closing
    // it.
    std::optional<asio::posix::stream_descriptor> socket_;
    asio::steady_timer retryTimer_{io_};
    asio::steady_timer connectTimer_{io_};
    asio::steady_timer miscTimer_{io_};
    asio::steady_timer pingTimer_{io_};
    asio::steady_timer roomsTimer_{io_};
    // Runs io_.run(), so every handler posted or armed on io_ runs on this one thread.
    std::thread thread_;
};

VenueNet::VenueNet(VenueSetup setup, VenueHub& hub, Calls calls)
    : setup_(std::move(setup)), hub_(hub), calls_(std::move(calls)) {
    initLibrary();
    // No client id: the broker's session is this run's alone, and a second program in the same
    // room does not throw the first one out.
    mosq_ = mosquitto_new(nullptr, true, this);
    // MQTT 5 is required by the v5 callbacks below and by the reason codes that onPublished reads.
    mosquitto_int_option(mosq_, MOSQ_OPT_PROTOCOL_VERSION, MQTT_PROTOCOL_V5);
    // Acks and states are small and wanted at once, not after a delayed ACK.
    mosquitto_int_option(mosq_, MOSQ_OPT_TCP_NODELAY, 1);
    // With no user name, no credentials are set; a user without a password sends a null password.
    if (!setup_.user.isEmpty())
        mosquitto_username_pw_set(mosq_, setup_.user.toUtf8().constData(),
                                  setup_.password.isEmpty() ? nullptr : setup_.password.constData());
    if (setup_.address.tls) {
        // With TLS, the broker's certificate is checked against the system's certificates.
        mosquitto_int_option(mosq_, MOSQ_OPT_TLS_USE_OS_CERTS, 1);
        mosquitto_tls_set(mosq_, nullptr, "/etc/ssl/certs", nullptr, nullptr, nullptr);
    }
    const QByteArray will = roomTopic(setup_.address.venue, setup_.room, RoomTopic::Online).toUtf8();
    // The will is "false" (five bytes) on the room's Online topic, at QoS 1 and retained, so the
    // broker marks the room offline when the link drops. onConnect publishes "true" on the same
    // topic.
    mosquitto_will_set(mosq_, will.constData(), 5, "false", 1, true);
    // libmosquitto calls these from inside mosquitto_loop_read, loop_write and loop_misc, which
    // here run only on the venue's thread.
    mosquitto_connect_v5_callback_set(
        mosq_, [](mosquitto*, void* obj, int rc, int, const mosquitto_property*) { of(obj).onConnect(rc); });
    mosquitto_message_v5_callback_set(mosq_, [](mosquitto*, void* obj, const mosquitto_message* m,
                                                const mosquitto_property*) { of(obj).onMessage(*m); });
    mosquitto_publish_v5_callback_set(mosq_, [](mosquitto*, void* obj, int mid, int rc,
                                                const mosquitto_property*) { of(obj).onPublished(mid, rc); });
    tell(QStringLiteral("connecting"));
    // The connect is posted before the thread starts, so it is the first handler that io_ runs.
    asio::post(io_, [this] { connect(); });
    thread_ = std::thread([this] { io_.run(); });
}

VenueNet::~VenueNet() {
    // A room that leaves says so at once: the broker sends its will.
    asio::post(io_, [this] {
        if (connected_) {
            mosquitto_disconnect_v5(mosq_, MQTT_RC_DISCONNECT_WITH_WILL_MSG, nullptr);
            // One write turn pushes the DISCONNECT out now, since nothing will turn libmosquitto's
            // loop after this handler.
            mosquitto_loop_write(mosq_, 1);
        }
        detach();
        // Releasing the guard and stopping io_ lets run() return, so the join below completes.
        // Handlers still queued are not run.
        work_.reset();
        io_.stop();
    });
    thread_.join();
    // After the join nothing runs on the venue's thread. Destroying gui_ drops the queued calls to
    // the program that have not run yet.
    gui_.reset();
    // Every command still waiting on the broker is answered with a failure, so none of their
    // callbacks is left uncalled.
    for (auto& [mid, done] : sent_)
        done(QStringLiteral("the venue link was turned off"));
    socket_.reset();
    // Destroying the client closes the socket that detach() only let go.
    mosquitto_destroy(mosq_);
}

void VenueNet::tell(const QString& status) {
    // Repeats are dropped. "connecting" and "connected" are logged as info, and any other status,
    // which is a reason, as a warning.
    if (status == told_)
        return;
    told_ = status;
    if (status == QLatin1String("connecting"))
        qCInfo(lcVenue, "venue %s: connecting to %s", qPrintable(setup_.address.venue),
               qPrintable(venueUrl(setup_.address)));
    else if (status == QLatin1String("connected"))
        qCInfo(lcVenue, "venue %s: connected as room %s", qPrintable(setup_.address.venue),
               qPrintable(setup_.room));
    else
        qCWarning(lcVenue, "venue %s: %s", qPrintable(setup_.address.venue), qPrintable(status));
    // The status reaches the program through gui_, queued, so it is dropped if the net goes first.
    QMetaObject::invokeMethod(
        gui_.get(), [this, status] { calls_.status(status); }, Qt::QueuedConnection);
}

void VenueNet::connect() {
    // The previous attempt's refusal is forgotten, so lost() reports this attempt's.
    refusal_.clear();
    const QByteArray host = setup_.address.host.toUtf8();
    // The first attempt connects to the host and port. After an attempt or a connection,
    // mosquitto_reconnect_async reuses what libmosquitto stored.
    const int rc =
        everConnected_ || attempt_ > 0
            ? mosquitto_reconnect_async(mosq_)
            : mosquitto_connect_async(mosq_, host.constData(), setup_.address.port, kKeepAliveSeconds);
    // A call that reports success but leaves no socket counts as no connection.
    if (rc != MOSQ_ERR_SUCCESS || mosquitto_socket(mosq_) < 0)
        return lost(errorReason(rc == MOSQ_ERR_SUCCESS ? MOSQ_ERR_NO_CONN : rc));
    attach();
    connectTimer_.expires_after(kConnectTime);
    // The wait holds the generation, so a timer from a socket that has been replaced does nothing.
    // An answer that came in time has set connected_.
    connectTimer_.async_wait([this, g = generation_](boost::system::error_code ec) {
        if (!ec && g == generation_ && !connected_)
            lost(QStringLiteral("the broker did not answer"));
    });
}

void VenueNet::attach() {
    // A new generation turns every wait armed on an earlier socket into a no-op. The flags are
    // cleared because those waits will never clear them.
    ++generation_;
    reading_ = writing_ = false;
    // libmosquitto's descriptor is wrapped for asio waits, then the read, write and housekeeping
    // waits are armed on it.
    socket_.emplace(io_, mosquitto_socket(mosq_));
    armRead();
    armWrite();
    armMisc();
}

// The socket stays libmosquitto's: it is let go, never closed, here.
void VenueNet::detach() {
    // The generation moves first, so the handlers of the waits cancelled below do nothing.
    ++generation_;
    if (socket_) {
        boost::system::error_code ignored;
        // cancel() ends the pending waits with an error, and release() hands the descriptor back
        // without closing it. The retry, ping and rooms timers are left running.
        socket_->cancel(ignored);
        socket_->release();
        socket_.reset();
    }
    miscTimer_.cancel();
    connectTimer_.cancel();
}

void VenueNet::lost(const QString& reason) {
    const bool wasConnected = connected_;
    connected_ = false;
    detach();
    // libmosquitto's socket is closed only while it still has one.
    if (mosquitto_socket(mosq_) >= 0)
        mosquitto_disconnect(mosq_);
    // Commands sent but not acknowledged are failed and forgotten before the retry.
    for (auto& [mid, done] : sent_)
        done(QStringLiteral("the connection to the broker was lost"));
    sent_.clear();
    pingTimer_.cancel();
    // A refusal from the broker wins. Without one, a link that had been up shows "connecting"
    // again and one that never came up shows the reason. For example, a wrong password shows the
    // refusal text.
    tell(refusal_.isEmpty() ? (wasConnected ? QStringLiteral("connecting") : reason) : refusal_);
    retryLater();
}

// From half a second up to half a minute, each wait a random part of the next step, so that a
// venue's rooms do not all come back at the same instant after the broker does.
void VenueNet::retryLater() {
    // For example, attempt_ 0 gives step 0.5 s and a draw in [0.25, 0.5] raised to 0.5 s. attempt_
    // 3 gives step 4 s and 2–4 s. From attempt_ 6 on, 32 s is capped to 30 s and the wait is 15–30
    // s.
    const double step =
        std::min(std::chrono::duration<double>(kLastRetry).count(),
                 std::chrono::duration<double>(kFirstRetry).count() * std::pow(2.0, attempt_));
    ++attempt_;
    const double wait = std::max(std::chrono::duration<double>(kFirstRetry).count(),
                                 std::uniform_real_distribution<double>(step / 2, step)(random_));
    retryTimer_.expires_after(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::duration<double>(wait)));
    // Only a timer that ran out connects again; a cancelled one ends with an error.
    retryTimer_.async_wait([this](boost::system::error_code ec) {
        if (!ec)
            connect();
    });
}

// After each turn of libmosquitto's loop: a closed socket is an outage, and what it queued goes
// out once the socket takes it.
void VenueNet::after(int rc) {
    // No socket means the link was already let go, so a late result is ignored.
    if (!socket_)
        return;
    // Success with no socket left counts as a lost connection too.
    if (rc != MOSQ_ERR_SUCCESS || mosquitto_socket(mosq_) < 0)
        return lost(errorReason(rc == MOSQ_ERR_SUCCESS ? MOSQ_ERR_CONN_LOST : rc));
    // Whatever this turn queued goes out once the socket can take it.
    armWrite();
}

void VenueNet::armRead() {
    // Only one read wait is pending at a time, and its handler reads only if the socket is still
    // the one it was armed on.
    if (reading_ || !socket_)
        return;
    reading_ = true;
    socket_->async_wait(asio::posix::stream_descriptor::wait_read,
                        [this, g = generation_](boost::system::error_code ec) {
                            if (!ec && g == generation_)
                                readNow();
                        });
}

// libmosquitto reads about one packet a turn, and the wait fires again only for new bytes: what
// came already is read now, a batch at a time so that the thread's other work gets its turns.
void VenueNet::readNow() {
    // If after() finds the link lost, the generation moves on and this call stops without arming
    // anything.
    const int g = generation_;
    int rc = MOSQ_ERR_SUCCESS;
    bool more = false;
    // For example, with 100 packets already buffered, 64 are read in this turn and the rest in a
    // posted turn, after the thread's other handlers.
    for (int turn = 0; turn < kReadsPerTurn && rc == MOSQ_ERR_SUCCESS; ++turn) {
        rc = mosquitto_loop_read(mosq_, 1);
        more = bytesWaiting(mosquitto_socket(mosq_));
        if (!more)
            break;
    }
    after(rc);
    if (g != generation_)
        return;
    if (more)
        return asio::post(io_, [this, g] {
            if (g == generation_)
                readNow();
        });
    // reading_ is cleared first, or armRead would return at once.
    reading_ = false;
    armRead();
}

void VenueNet::armWrite() {
    // A write wait is armed only when libmosquitto has bytes queued. The handler clears writing_
    // before the write turn, so after() can arm again if bytes remain.
    if (writing_ || !socket_ || !mosquitto_want_write(mosq_))
        return;
    writing_ = true;
    socket_->async_wait(asio::posix::stream_descriptor::wait_write,
                        [this, g = generation_](boost::system::error_code ec) {
                            if (ec || g != generation_)
                                return;
                            writing_ = false;
                            after(mosquitto_loop_write(mosq_, 1));
                        });
}

void VenueNet::armMisc() {
    // Every kMiscEvery the housekeeping turn runs. It is armed again only while the socket's
    // generation holds.
    miscTimer_.expires_after(kMiscEvery);
    miscTimer_.async_wait([this, g = generation_](boost::system::error_code ec) {
        if (ec || g != generation_)
            return;
        after(mosquitto_loop_misc(mosq_));
        if (g == generation_)
            armMisc();
    });
}

void VenueNet::publish(const QString& topic, const QByteArray& payload, bool retain, int* mid) {
    const QByteArray t = topic.toUtf8();
    // Every publish here goes at QoS 1 with no properties; mid, when given, receives the id that
    // libmosquitto assigns.
    mosquitto_publish_v5(mosq_, mid, t.constData(), int(payload.size()), payload.constData(), 1, retain,
                         nullptr);
}

void VenueNet::onConnect(int rc) {
    if (rc != 0) {
        refusal_ = refusalReason(rc);
        return; // the broker closes the connection; lost() follows
    }
    // attempt_ goes back to zero, so the next outage retries from the first delay.
    connected_ = everConnected_ = true;
    attempt_ = 0;
    connectTimer_.cancel();
    const QString& venue = setup_.address.venue;
    // Three subscriptions at QoS 1: this room's commands, the venue-wide commands and the pings
    // sent to this room.
    for (const QString& topic : {roomTopic(venue, setup_.room, RoomTopic::Cmd), allCmdTopic(venue),
                                 roomTopic(venue, setup_.room, RoomTopic::Ping)})
        mosquitto_subscribe(mosq_, nullptr, topic.toUtf8().constData(), 1);
    // Other rooms' topics are subscribed to only while hosting.
    if (hosting_)
        subscribeRooms();
    // The retained "true" replaces the will's "false". The last state is published again,
    // retained, because the session is new.
    publish(roomTopic(venue, setup_.room, RoomTopic::Online), "true", true);
    if (!state_.isEmpty())
        publish(roomTopic(venue, setup_.room, RoomTopic::State), state_, true);
    tell(QStringLiteral("connected"));
    if (hosting_)
        pingRooms();
}

void VenueNet::subscribeRooms() {
    for (const RoomTopic t : {RoomTopic::State, RoomTopic::Online, RoomTopic::Pong})
        mosquitto_subscribe(mosq_, nullptr, everyRoomTopic(setup_.address.venue, t).toUtf8().constData(), 1);
}

void VenueNet::onMessage(const mosquitto_message& m) {
    // A message with no topic, or a payload outside 0 to kMaxVenuePayload bytes, is dropped
    // unread.
    if (!m.topic || m.payloadlen < 0 || m.payloadlen > kMaxVenuePayload)
        return;
    const QString topic = QString::fromUtf8(m.topic);
    const QByteArray payload(static_cast<const char*>(m.payload), m.payloadlen);
    const QString& venue = setup_.address.venue;
    if (topic == allCmdTopic(venue))
        return onCommand(payload);
    const auto where = readRoomTopic(venue, topic);
    if (!where)
        return;
    const auto& [room, kind] = *where;
    // Commands and pings count only on this room's own topics; another room's Cmd or Ping topic
    // falls through to the hosting checks.
    const bool own = room == setup_.room;
    if (own && kind == RoomTopic::Cmd)
        return onCommand(payload);
    if (own && kind == RoomTopic::Ping) {
        // t1 is read when the ping is handled and t2 just before the pong is built. Pongs go out
        // only while pingRate_ allows.
        const double t1 = now();
        if (const auto ping = readVenuePing(payload); ping && pingRate_.take(t1))
            publish(roomTopic(venue, setup_.room, RoomTopic::Pong),
                    compact({{QStringLiteral("to"), ping->from},
                             {QStringLiteral("t0"), ping->t0},
                             {QStringLiteral("t1"), t1},
                             {QStringLiteral("t2"), now()}}),
                    false);
        return;
    }
    // Other rooms' messages matter only while hosting; some may still arrive after follow()
    // unsubscribes.
    if (!hosting_)
        return;
    bool changed = false;
    if (kind == RoomTopic::State)
        changed = rooms_.setState(room, payload, now());
    else if (kind == RoomTopic::Online)
        changed = rooms_.setOnline(room, payload, now());
    else if (kind == RoomTopic::Pong)
        if (const auto pong = readVenuePong(payload); pong && pong->to == setup_.room) {
            rooms_.addPong(room, *pong, now());
            changed = true;
        }
    if (changed)
        roomsChanged();
}

void VenueNet::onCommand(const QByteArray& payload) {
    const double t = now();
    // One clock reading t serves the duplicate check, the rate, the seen record and the age check
    // alike.
    const VenueCommandReading r = readVenueCommand(payload);
    // A command that came twice (QoS 1 may deliver it again, a sender may repeat it) is done once.
    if (!r.id.isEmpty() && seen_.contains(r.id, t))
        return;
    // One refused for the rate is not remembered: the sender may try it again.
    if (!rate_.take(t)) {
        if (!r.id.isEmpty())
            ack(r.id, QStringLiteral("rate-limited"));
        return;
    }
    if (!r.id.isEmpty())
        seen_.seen(r.id, t);
    if (!r.command) {
        // A command that could not be read gets an ack only when it carried an id.
        if (!r.id.isEmpty())
            ack(r.id, r.reason);
        return;
    }
    // A command whose sentAt fails the age check is refused with that reason; its id is already
    // recorded as seen.
    if (const auto problem = ageProblem(r.command->sentAt, t))
        return ack(r.id, *problem);
    // The command runs on the program's thread through gui_. Its refusal is posted back to io_, so
    // mosq_ is used only on the venue's thread while that thread runs.
    QMetaObject::invokeMethod(
        gui_.get(),
        [this, command = *r.command] {
            const QString refusal = calls_.run(command);
            asio::post(io_, [this, id = command.id, refusal] {
                ack(id, refusal.isEmpty() ? std::nullopt : std::optional(refusal));
            });
        },
        Qt::QueuedConnection);
}

void VenueNet::ack(const QString& id, const std::optional<QString>& refusal) {
    // While disconnected no ack is sent or queued. "ok" is true exactly when there is no refusal.
    if (!connected_)
        return;
    QJsonObject a{{QStringLiteral("id"), id}, {QStringLiteral("ok"), !refusal}};
    if (refusal)
        a.insert(QStringLiteral("reason"), *refusal);
    publish(roomTopic(setup_.address.venue, setup_.room, RoomTopic::Ack), compact(a), false);
    // Called outside a loop turn, so the write has to be armed here.
    armWrite();
}

void VenueNet::onPublished(int mid, int rc) {
    // Only commands from sendCommand are in sent_; states, acks, pings and pongs are ignored here.
    const auto it = sent_.find(mid);
    if (it == sent_.end())
        return;
    VenueHub::Done done = std::move(it->second);
    sent_.erase(it);
    // MQTT 5 reason codes below 0x80 mean success, so 0x10, for no matching subscribers, still
    // counts as sent. Not authorised gets a text of its own.
    done(rc < 0x80 ? std::nullopt
                   : std::optional(rc == MQTT_RC_NOT_AUTHORIZED
                                       ? QStringLiteral("the broker does not let this room send commands")
                                       : QStringLiteral("the broker refused: %1")
                                             .arg(QString::fromUtf8(mosquitto_reason_string(rc)))));
}

void VenueNet::publishState(const QJsonObject& state) {
    // The state is stamped on the venue's thread and kept even while disconnected, so onConnect
    // can publish it again. It is retained so that a newcomer gets the latest one.
    asio::post(io_, [this, state] {
        QJsonObject s = state;
        s.insert(QStringLiteral("room"), setup_.room);
        s.insert(QStringLiteral("version"), QString::fromLatin1(QUORVANE_VERSION));
        s.insert(QStringLiteral("serverTime"), now());
        state_ = compact(s);
        if (!connected_)
            return;
        publish(roomTopic(setup_.address.venue, setup_.room, RoomTopic::State), state_, true);
        armWrite();
    });
}

void VenueNet::setHosting(bool on) {
    asio::post(io_, [this, on] {
        // Posted, so serving_ and watched_ change only on the venue's thread.
        serving_ = on;
        follow();
    });
}

void VenueNet::setWatched(bool on) {
    asio::post(io_, [this, on] {
        watched_ = on;
        follow();
    });
}

void VenueNet::follow() {
    // follow() acts only when serving_ && watched_ changes. For example, when watched_ turns false
    // while serving, the rooms are cleared, pinging stops, the three wildcards are dropped and the
    // hub is told there are no rooms.
    const bool on = serving_ && watched_;
    if (on == hosting_)
        return;
    hosting_ = on;
    if (!on) {
        rooms_.clear();
        pingTimer_.cancel();
        for (const RoomTopic t : {RoomTopic::State, RoomTopic::Online, RoomTopic::Pong})
            if (connected_)
                mosquitto_unsubscribe(mosq_, nullptr,
                                      everyRoomTopic(setup_.address.venue, t).toUtf8().constData());
        hub_.setRooms({}, {});
    } else if (connected_) {
        subscribeRooms();
        pingRooms();
    }
    armWrite();
}

void VenueNet::sendCommand(const QString& topic, QByteArray payload, VenueHub::Done done) {
    // done is called once: now, when not connected or when the publish fails, or later by
    // onPublished, lost() or the destructor.
    asio::post(io_, [this, topic, payload = std::move(payload), done = std::move(done)]() mutable {
        if (!connected_)
            return done(QStringLiteral("the venue link is not connected"));
        int mid = 0;
        const QByteArray t = topic.toUtf8();
        const int rc = mosquitto_publish_v5(mosq_, &mid, t.constData(), int(payload.size()),
                                            payload.constData(), 1, false, nullptr);
        if (rc != MOSQ_ERR_SUCCESS)
            return done(QStringLiteral("not sent: %1").arg(QString::fromUtf8(mosquitto_strerror(rc))));
        sent_.emplace(mid, std::move(done));
        armWrite();
    });
}

// Runs only while this room serves its pages (and so /venue): each room's clock offset, and the
// rooms gone quiet.
void VenueNet::pingRooms() {
    // Stops the cycle: the timer is not armed again once hosting ends or the link drops.
    if (!hosting_ || !connected_)
        return;
    // The hub is watched while the program has a rooms handler. Without one no pings go out, but
    // the timer keeps turning.
    if (hub_.watched()) {
        // Each ping stamped as it goes: one stamp for all would count the burst before a room's
        // ping as its way out, and lean every offset but the first.
        for (const QString& room : rooms_.online())
            publish(roomTopic(setup_.address.venue, room, RoomTopic::Ping),
                    compact({{QStringLiteral("from"), setup_.room}, {QStringLiteral("t0"), now()}}), false);
        // Rooms that have gone quiet are marked, and the changes are handed on.
        rooms_.age(now());
        if (rooms_.hasChanges())
            roomsChanged();
        armWrite();
    }
    pingTimer_.expires_after(kPingEvery);
    pingTimer_.async_wait([this](boost::system::error_code ec) {
        if (!ec)
            pingRooms();
    });
}

void VenueNet::roomsChanged() {
    // Changes within kRoomsEvery of the first go to the hub together; for example, 30 state
    // messages within 100 ms make one setRooms. The flag is cleared even on cancellation, so the
    // next change arms the timer again.
    if (roomsPending_)
        return;
    roomsPending_ = true;
    roomsTimer_.expires_after(kRoomsEvery);
    roomsTimer_.async_wait([this](boost::system::error_code ec) {
        roomsPending_ = false;
        if (ec)
            return;
        const QJsonArray changed = rooms_.takeChanged();
        hub_.setRooms(rooms_.all(), changed);
    });
}

// --- The hub --------------------------------------------------------------------------------

QJsonValue VenueHub::welcome() const {
    const std::lock_guard lock(mutex_);
    // Null while no net is attached, that is, while the venue link is off.
    if (!net_)
        return QJsonValue::Null;
    return QJsonObject{
        {QStringLiteral("name"), venue_}, {QStringLiteral("host"), room_}, {QStringLiteral("rooms"), rooms_}};
}

void VenueHub::setRoomsHandler(RoomsHandler handler) {
    const std::lock_guard lock(mutex_);
    // Whether a handler is set is what watched() reports.
    handler_ = std::move(handler);
}

bool VenueHub::watched() const {
    const std::lock_guard lock(mutex_);
    return bool(handler_);
}

void VenueHub::command(const QString& room, const QString& command, const QJsonObject& args, Done done) {
    // "*" goes to every room on the venue-wide topic; any other room name is checked first.
    if (room != QLatin1String("*"))
        if (const auto problem = nameProblem(room, u"room"))
            return done(*problem);
    // Each command gets a fresh id and the current wall time as sentAt, which the receiving room
    // checks for repeats and age.
    const QByteArray payload =
        compact({{QStringLiteral("tag"), command},
                 {QStringLiteral("id"), QUuid::createUuid().toString(QUuid::WithoutBraces)},
                 {QStringLiteral("sentAt"), wallMs()},
                 {QStringLiteral("payload"), args}});
    // Refused here as the room would refuse it, before it goes out to every room.
    if (const VenueCommandReading r = readVenueCommand(payload); !r.command)
        return done(r.reason);
    // The lock stays held while the command is posted, so VenueLink::stop cannot detach and
    // destroy the net between the check and the call.
    const std::lock_guard lock(mutex_);
    if (!net_)
        return done(QStringLiteral("the venue is off"));
    net_->sendCommand(room == QLatin1String("*") ? allCmdTopic(venue_)
                                                 : roomTopic(venue_, room, RoomTopic::Cmd),
                      payload, std::move(done));
}

void VenueHub::attach(VenueNet* net, const QString& venue, const QString& room) {
    const std::lock_guard lock(mutex_);
    net_ = net;
    venue_ = venue;
    room_ = room;
    // The rooms of an earlier net are forgotten, and the new net learns at once whether it is
    // watched, since setWatched before attach only stored the flag.
    rooms_ = {};
    net_->setWatched(watched_);
}

void VenueHub::setWatched(bool on) {
    const std::lock_guard lock(mutex_);
    watched_ = on;
    if (net_)
        net_->setWatched(on);
}

void VenueHub::detach() {
    const std::lock_guard lock(mutex_);
    // From here on, commands are refused with "the venue is off" and welcome() answers null.
    net_ = nullptr;
    rooms_ = {};
}

void VenueHub::setRooms(QJsonArray all, const QJsonArray& changed) {
    // Called on the venue's thread; the handler runs there, under the lock, only when something
    // changed.
    const std::lock_guard lock(mutex_);
    rooms_ = std::move(all);
    if (handler_ && !changed.isEmpty())
        handler_(changed);
}

// --- The program's side ---------------------------------------------------------------------

VenueLink::VenueLink(Dispatcher& dispatcher, QObject* parent) : QObject(parent), dispatcher_(dispatcher) {
    startTimer_.setSingleShot(true);
    // A precise timer keeps a timed start close to its instant.
    startTimer_.setTimerType(Qt::PreciseTimer);
    connect(&startTimer_, &QTimer::timeout, this, &VenueLink::armStart);
    connect(&dispatcher_, &Dispatcher::stateChanged, this,
            [this](const QJsonObject& changes, const QJsonObject& state) {
                // Starting the count by hand, or another timer in front, overrides a start that waits.
                if (startAt_ && ((changes.contains(QLatin1String("running")) &&
                                  state.value(QLatin1String("running")).toBool()) ||
                                 changes.contains(QLatin1String("timer"))))
                    cancelStart(QStringLiteral("the timer changed meanwhile"));
                // Every state goes on to the venue, whether or not it cancelled a start.
                publish(state);
            });
    // So does any command that moves the count, from whichever transport.
    connect(&dispatcher_, &Dispatcher::commandTaken, this, [this](Verb verb) {
        switch (verb) {
        case Verb::Start:
        case Verb::Pause:
        case Verb::Stop:
        case Verb::Reset:
        case Verb::Go:
        case Verb::Toggle:
        case Verb::Set:
            cancelStart(QStringLiteral("another command came"));
            break;
        // Verbs not listed leave a waiting start alone.
        default:
            break;
        }
    });
}

VenueLink::~VenueLink() {
    stop();
}

void VenueLink::start(VenueSetup setup) {
    // Any earlier net is stopped first. The hub is attached once the net exists, then the net gets
    // the hosting flag and the current state to publish.
    stop();
    VenueNet::Calls calls;
    // The net calls both on this object's thread, queued through its gui_ object.
    calls.run = [this](const VenueCommand& c) {
        return run(c);
    };
    calls.status = [this](const QString& s) {
        status_ = s;
        emit statusChanged(s);
    };
    const QString venue = setup.address.venue;
    const QString room = setup.room;
    net_ = std::make_unique<VenueNet>(std::move(setup), *hub_, std::move(calls));
    hub_->attach(net_.get(), venue, room);
    net_->setHosting(hosting_);
    publish(dispatcher_.state());
    status_ = QStringLiteral("connecting");
    emit statusChanged(status_);
}

void VenueLink::stop() {
    if (!net_)
        return;
    // The hub lets go before the net is destroyed, and destroying the net joins its thread.
    hub_->detach();
    net_.reset();
    cancelStart(QStringLiteral("the venue link was turned off"));
    status_.clear();
    emit statusChanged(status_);
}

void VenueLink::setHosting(bool on) {
    hosting_ = on;
    if (net_)
        net_->setHosting(on);
}

void VenueLink::publish(const QJsonObject& state) {
    if (net_)
        net_->publishState(state);
}

QString VenueLink::run(const VenueCommand& c) {
    // A start instant is accepted from kStartLateMs in the past to kMaxStartAheadMs ahead, and
    // only with a timer open. The answer comes at once, before the start happens.
    if (c.startAt) {
        const double now = wallMs();
        if (*c.startAt < now - kStartLateMs)
            return QStringLiteral("the instant to start at has passed");
        if (*c.startAt > now + kMaxStartAheadMs)
            return QStringLiteral("the instant to start at is more than a day ahead");
        if (!dispatcher_.state().value(QLatin1String("timer")).isString())
            return QStringLiteral("no timer is open");
        // A new start replaces the one that waited.
        startAt_ = c.startAt;
        qCInfo(lcVenue, "venue: the timer starts in %.0f ms", *c.startAt - now);
        armStart();
        return {};
    }
    // Any other command runs with the Control role, and its refusal reason is the answer.
    const Outcome o = dispatcher_.run(*c.command, Role::Control);
    return o.ok() ? QString() : o.reason();
}

// Waits of more than a minute are taken in steps, each measured again on the wall clock, so that
// a clock set meanwhile (NTP) still starts the count at its instant.
void VenueLink::armStart() {
    if (!startAt_)
        return;
    const double left = *startAt_ - wallMs();
    // For example, with 300,000 ms left the timer waits 270,000 ms and measures again: 30,000 ms
    // left, then a wait of exactly that, then Go.
    if (left > 60'000) {
        startTimer_.start(std::chrono::milliseconds(qint64(left - 30'000)));
        return;
    }
    if (left > 0) {
        // Rounded up so that the timer does not fire just before the instant; a firing with
        // nothing left starts the count.
        startTimer_.start(std::chrono::milliseconds(qint64(std::ceil(left))));
        return;
    }
    // startAt_ is cleared before Go runs, so any commandTaken or stateChanged that Go raises finds
    // no waiting start to cancel.
    startAt_.reset();
    Command go;
    go.verb = Verb::Go;
    const Outcome o = dispatcher_.run(go, Role::Control);
    if (!o.ok())
        qCWarning(lcVenue, "venue: the timer could not start at its instant: %s", qPrintable(o.reason()));
}

void VenueLink::cancelStart(const QString& why) {
    // With no start waiting, nothing is cancelled or logged.
    if (!startAt_)
        return;
    startAt_.reset();
    startTimer_.stop();
    qCInfo(lcVenue, "venue: the start that waited is off: %s", qPrintable(why));
}

} // namespace quorvane::remote
