// SPDX-License-Identifier: GPL-3.0-or-later
#include "remote/oscserver.h"

#include "remote/oscmessage.h"
#include "remote/oscpacket.h"
#include "remote/oscpattern.h"
#include "remote/oscschedule.h"
#include "remote/refusallog.h"

#include <QHash>
#include <QJsonObject>
#include <QLoggingCategory>
#include <array>
#include <atomic>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/udp.hpp>
#include <boost/asio/post.hpp>
#include <chrono>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

// The category is defined in server.cpp, so OSC lines are logged under the same name as the HTTP
// side.
Q_DECLARE_LOGGING_CATEGORY(lcRemote)

namespace quorvane::remote {

namespace asio = boost::asio;
using udp = asio::ip::udp;

namespace {

// Caps how many hosts lastError tracks at once; once this many have a recent error reply, a host
// new to the table gets no error reply until older entries age past kErrorInterval.
constexpr qsizetype kMaxErrorHosts = 256;

// Wall-clock milliseconds since the epoch, for OscSchedule: OSC time tags are absolute dates
// (through oscTimeToEpochMs), unlike the steady clock that now() gives to leases and rate limits.
double wallMsNow() {
    return std::chrono::duration<double, std::milli>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// The lease can be shortened for tests that watch it run out; never lengthened.
OscLeases::Clock leaseLength() {
    // qEnvironmentVariableIntValue leaves ok false when the variable is unset or not a number, and
    // then the full kLease applies; otherwise the value is clamped to between 100 ms and kLease,
    // so 50 gives 100.
    bool ok = false;
    const int ms = qEnvironmentVariableIntValue("QUORVANE_OSC_LEASE_MS", &ok);
    return ok ? std::clamp(OscLeases::Clock(ms), OscLeases::Clock(100), OscLeases::kLease)
              : OscLeases::kLease;
}

// Only the address, never the port: lastError is keyed by it, so every port of one host shares one
// error interval.
QString hostOf(const udp::endpoint& e) {
    return QString::fromStdString(e.address().to_string());
}

} // namespace

// Everything below runs on the network thread, but for the constructor, publish() and the
// queued calls onto the dispatcher.
struct OscServer::Impl {
    // Who sent a packet, and what is left of the bytes its answers may take.
    struct Sender {
        udp::endpoint from;
        // Set in onPacket to kReplyFactor times the packet's size, and lowered by every state or
        // error sent in answer; an answer that does not fit is not sent.
        qsizetype budget = 0;
    };

    // Members are built in declaration order, not in list order: io comes before schedule, so *io
    // is already constructed when schedule takes it.
    Impl(Dispatcher& d, std::shared_ptr<const Snapshot> s)
        : dispatcher(d), latest(std::move(s)), leases(leaseLength()), schedule(*io, wallMsNow) {}

    Dispatcher& dispatcher;
    // Queued calls to the program's thread go through this object: when it goes, so do they.
    std::unique_ptr<QObject> gui = std::make_unique<QObject>();
    // The latest snapshot, swapped in by the program's thread.
    mutable std::mutex stateMutex;
    // Written by publish() on the program's thread and read through state(); both go through
    // stateMutex.
    std::shared_ptr<const Snapshot> latest;
    // A mirror of leases.size() kept on the network thread, atomic so that publish() can read it
    // on the program's thread and post nothing when it is zero.
    std::atomic<int> subscribers{0};

    // The concurrency hint of 1 matches the single thread that listen() starts to run it, so
    // handlers never overlap and the members below need no lock.
    std::optional<asio::io_context> io{std::in_place, 1};
    udp::socket socket{*io};
    // The 4 spare bytes let a datagram longer than kMaxPacket fill more than kMaxPacket bytes,
    // which is what lets the size check in receive() see it.
    std::array<char, kMaxPacket + 4> buffer{};
    // Overwritten by each receive; onPacket copies it into a Sender before the next one is armed.
    udp::endpoint from;
    OscLeases leases;
    OscSchedule schedule;
    RefusalLog refusals;
    // Steady-clock time of the last error reply sent to each host, so that no more than one goes
    // out per kErrorInterval.
    QHash<QString, std::chrono::milliseconds> lastError; // by host
    // Only touched on the network thread: raised before a command is queued to the program and
    // lowered when its outcome is posted back.
    int inFlight = 0;                                    // commands on the program's thread
    std::deque<std::function<void()>> afterCommands;     // what waits for them
    std::thread thread;

    // Copies the pointer under the lock, so the caller keeps its snapshot alive even if publish()
    // swaps in a newer one meanwhile.
    std::shared_ptr<const Snapshot> state() const {
        const std::lock_guard lock(stateMutex);
        return latest;
    }

    // The steady clock, which changes to the wall clock cannot move; used for leases, error
    // intervals and the refusal log.
    static std::chrono::milliseconds now() {
        return std::chrono::duration_cast<std::chrono::milliseconds>(
            std::chrono::steady_clock::now().time_since_epoch());
    }

    // One datagram per turn: the socket's buffer bounds what waits, and the other work of the
    // loop (due bundles, answers from the program) goes between packets.
    void receive() {
        socket.async_receive_from(asio::buffer(buffer), from,
                                  [this](boost::system::error_code ec, std::size_t n) {
                                      // The pending receive is cancelled, as happens when the
                                      // socket goes away; returning without re-arming ends the
                                      // loop.
                                      if (ec == asio::error::operation_aborted)
                                          return;
                                      // Any other error drops this datagram, but the loop still
                                      // re-arms below.
                                      if (!ec) {
                                          if (qsizetype(n) > kMaxPacket)
                                              log(QStringLiteral("OSC packet from %1 refused: over %2 bytes")
                                                      .arg(hostOf(from))
                                                      .arg(kMaxPacket));
                                          else
                                              onPacket(QByteArrayView(buffer.data(), qsizetype(n)), from);
                                      }
                                      // Re-armed only after the datagram was handled, so buffer
                                      // and from are never overwritten while in use.
                                      receive();
                                  });
    }

    // readOscPacket flattens bundles into a list of messages, each with its time tag; an empty
    // list with no reason is dropped without a log line.
    void onPacket(QByteArrayView packet, const udp::endpoint& sender) {
        QString why;
        const QList<OscTimed> timed = readOscPacket(packet, &why);
        if (timed.isEmpty()) {
            if (!why.isEmpty())
                log(QStringLiteral("OSC packet from %1 refused: %2").arg(hostOf(sender), why));
            return;
        }
        // Shared by the bundles of the packet, whenever each runs.
        const auto s = std::make_shared<Sender>(Sender{sender, kReplyFactor * packet.size()});
        // The Sender is shared by every group of this packet, so a 100-byte packet allows 800
        // bytes of answers in all, including those of bundles that run later.
        for (qsizetype i = 0; i < timed.size();) {
            // The messages of one bundle run together, in order.
            QList<OscMessage> messages;
            const quint64 tag = timed[i].timeTag;
            // Adjacent entries with the same time tag form one group, so i advances in this inner
            // loop and not in the outer header.
            for (; i < timed.size() && timed[i].timeTag == tag; ++i)
                messages.append(timed[i].message);
            // Immediate bundles skip the schedule and run at once.
            if (tag == kOscNow) {
                runMessages(messages, s);
                continue;
            }
            switch (
                schedule.schedule(oscTimeToEpochMs(tag), [this, s, messages] { runMessages(messages, s); })) {
            case OscSchedule::Result::RunNow:
                runMessages(messages, s);
                break;
            case OscSchedule::Result::Queued:
                break;
            case OscSchedule::Result::TooFar:
                // The refusal is charged to the packet's budget like any other answer.
                refuse(*s, QStringLiteral("bundle: dated more than a minute ahead"));
                break;
            case OscSchedule::Result::Full:
                refuse(*s, QStringLiteral("bundle: %1 waiting already").arg(OscSchedule::kMaxPending));
                break;
            }
        }
    }

    void runMessages(const QList<OscMessage>& messages, const std::shared_ptr<Sender>& s) {
        for (const OscMessage& m : messages)
            runMessage(m, s);
    }

    // Every address a pattern may name, with the timers open in the latest snapshot.
    QList<QByteArray> addresses() const {
        // Lists 2 + V×(T+1) addresses, where V is kVerbs plus "until" and T is the number of open
        // timers: with 3 verbs and 2 timers, 2 + 3×3 = 11.
        QList<QByteArray> out;
        const QByteArray prefix = kOscPrefix.toByteArray();
        for (const char* special : {"subscribe", "unsubscribe"})
            out.append(prefix + special);
        // Taken from the latest snapshot on each call, so a timer opened since the last publish()
        // cannot be matched yet.
        const QStringList timers = state()->timers.keys();
        QList<QByteArray> verbs;
        for (const VerbRow& row : kVerbs)
            verbs.append(row.name.toLatin1());
        verbs.append("until");
        for (const QByteArray& verb : std::as_const(verbs)) {
            out.append(prefix + verb);
            for (const QString& timer : timers)
                out.append(prefix + timer.toLatin1() + '/' + verb);
        }
        return out;
    }

    void runMessage(const OscMessage& message, const std::shared_ptr<Sender>& s) {
        const QByteArray& address = message.address;
        // A plain address skips the expansion and goes straight to runAddress.
        if (!isOscPattern(address)) {
            if (address.startsWith(kOscPrefix))
                runAddress(address, message.arguments, s);
            else // another program's message on a shared surface: not ours to answer
                log(QStringLiteral("OSC %1 from %2 ignored: not a /quorvane/ address")
                        .arg(QLatin1String(RefusalLog::escaped(address)), hostOf(s->from)));
            return;
        }
        // OSC 1.0: a pattern runs every method it matches.
        bool matched = false;
        // Every match runs as its own request, in the order of addresses(), and each one draws on
        // the same Sender's budget.
        for (const QByteArray& candidate : addresses()) {
            if (oscPatternMatches(address, candidate)) {
                matched = true;
                runAddress(candidate, message.arguments, s);
            }
        }
        if (!matched)
            log(QStringLiteral("OSC %1 from %2 ignored: matches no address")
                    .arg(QLatin1String(RefusalLog::escaped(address)), hostOf(s->from)));
    }

    void runAddress(QByteArrayView address, const QList<Value>& arguments, const std::shared_ptr<Sender>& s) {
        // Turns the address and its arguments into either a Refusal with a reason or an OscRequest
        // to run.
        const OscReading reading = readOscMessage(address, arguments);
        if (const auto* refusal = std::get_if<Refusal>(&reading)) {
            refuse(*s, refusal->reason);
            return;
        }
        runRequest(std::get<OscRequest>(reading), s);
    }

    void runRequest(const OscRequest& request, const std::shared_ptr<Sender>& s) {
        // A subscription changes after the commands sent before it, so that "stop, unsubscribe"
        // still brings the state the stop led to.
        if (request.kind != OscRequest::Kind::Command && inFlight > 0) {
            // The waiting list is bounded by the same kMaxInFlight as the commands, and requests
            // beyond it are refused.
            if (afterCommands.size() >= std::size_t(kMaxInFlight))
                return refuse(*s, QStringLiteral("busy: too many commands at once"));
            // When the queue drains, the deferred request re-enters runRequest, which checks
            // inFlight again.
            afterCommands.push_back([this, request, s] { runRequest(request, s); });
            return;
        }
        // A reply port in the request replaces only the source port; the host is always the one
        // the packet came from.
        const udp::endpoint peerEnd(s->from.address(),
                                    request.replyPort ? request.replyPort : s->from.port());
        // Subscribe and unsubscribe name a peer by this host-and-port pair, so an unsubscribe must
        // give the same reply port as its subscribe.
        const OscPeer peer{hostOf(s->from), peerEnd.port()};
        switch (request.kind) {
        case OscRequest::Kind::Subscribe:
            // Leases that have run out are dropped first, so their slots count as free for this
            // subscribe.
            leases.expire(now());
            if (leases.subscribe(peer, now()) == OscLeases::Result::Full) {
                refuse(*s, QStringLiteral("too many subscribers"));
                return;
            }
            // Kept in step with leases so that publish() sees the new count.
            subscribers = int(leases.size());
            // A new subscriber gets the current state at once, charged to the packet's budget.
            sendState(peerEnd, state()->state, s.get());
            return;
        case OscRequest::Kind::Unsubscribe:
            leases.unsubscribe(peer);
            subscribers = int(leases.size());
            return;
        case OscRequest::Kind::Command:
            break;
        }
        const Command& c = request.command;
        const auto snapshot = state();
        // A state is read from the snapshot, unless a command before it is still on its way.
        if (c.verb == Verb::State && inFlight == 0) {
            // Answered from the snapshot with no round trip to the program's thread. A timer name
            // the snapshot lacks falls through and is refused below, unless it is kAllTimers.
            if (c.timer.isEmpty())
                return sendState(s->from, snapshot->state, s.get());
            if (snapshot->timers.contains(c.timer))
                return sendState(s->from, snapshot->timers.value(c.timer), s.get());
        }
        // What the program would refuse for want of a timer is refused here, and a flood of
        // commands waits on the program's thread no deeper than kMaxInFlight.
        if (!c.timer.isEmpty() && c.timer != kAllTimers && !snapshot->timers.contains(c.timer))
            return refuse(*s, QStringLiteral("no open timer of that name"));
        // Checked only after the timer test, so a command for an unknown timer is refused for that
        // reason even while the queue is full.
        if (inFlight >= kMaxInFlight)
            return refuse(*s, QStringLiteral("busy: too many commands at once"));
        ++inFlight;
        // gui lives on the thread that called listen(), so this queued call runs there; the
        // outcome is posted back to io, which keeps inFlight and afterCommands on the network
        // thread.
        QMetaObject::invokeMethod(
            gui.get(),
            [this, c, s] {
                // Every OSC command runs with the Control role.
                Outcome outcome = dispatcher.run(c, Role::Control);
                asio::post(*io, [this, c, s, outcome = std::move(outcome)] {
                    --inFlight;
                    answer(c, outcome, *s);
                    // Deferred requests run in arrival order once the last command has been
                    // answered.
                    while (inFlight == 0 && !afterCommands.empty()) {
                        const auto next = std::move(afterCommands.front());
                        afterCommands.pop_front();
                        next();
                    }
                });
            },
            Qt::QueuedConnection);
    }

    void answer(const Command& c, const Outcome& outcome, Sender& s) {
        // With no timer open the state is "idle", an answer like any other.
        if (c.verb == Verb::State && c.timer.isEmpty())
            return sendState(s.from, outcome.ok() ? outcome.body : state()->state, &s);
        // A failed command is answered with its reason as an error.
        if (!outcome.ok())
            return refuse(s, outcome.reason());
        // Of the successful commands, only state requests are answered.
        if (c.verb == Verb::State)
            sendState(s.from, outcome.body, &s);
    }

    void sendState(const udp::endpoint& to, const QJsonObject& state, Sender* sender) {
        QList<QByteArray> messages;
        // With no timer only one message goes out; otherwise five, in the order below.
        if (state.value(QLatin1String("timer")).isNull()) {
            messages.append(writeOscMessage("/quorvane/state", {QStringLiteral("idle")}));
        } else {
            const QJsonValue remaining = state.value(QLatin1String("remaining"));
            messages = {
                writeOscMessage("/quorvane/time", {state.value(QLatin1String("time")).toString()}),
                writeOscMessage("/quorvane/remaining", {remaining.isDouble() ? remaining.toInteger() : -1LL}),
                writeOscMessage("/quorvane/overtime", {state.value(QLatin1String("overtime")).toInteger()}),
                writeOscMessage("/quorvane/message", {state.value(QLatin1String("message")).toString()}),
                // Last: a surface that reads up to the state has read the whole of it.
                writeOscMessage("/quorvane/state", {state.value(QLatin1String("status")).toString()}),
            };
        }
        // All or nothing against the budget, so a surface never gets half a state: with a 40-byte
        // packet (budget 320) and a 200-byte state, a first state answer leaves 120, and a second
        // one in the same packet sends nothing.
        qsizetype size = 0;
        for (const QByteArray& m : std::as_const(messages))
            size += m.size();
        // Broadcasts pass no sender and are not limited by any budget.
        if (sender) {
            if (size > sender->budget)
                return;
            sender->budget -= size;
        }
        for (const QByteArray& m : std::as_const(messages))
            send(m, to);
    }

    // UDP as it goes: a datagram the socket's buffer has no room for is lost, never waited for.
    void send(const QByteArray& m, const udp::endpoint& to) {
        boost::system::error_code ignored;
        // The error-code overload never throws; with the socket non-blocking, a full buffer gives
        // an error here and the datagram is dropped.
        socket.send_to(asio::buffer(m.constData(), std::size_t(m.size())), to, 0, ignored);
    }

    // Every refusal is logged, subject to RefusalLog's own limit; the error reply is also bounded
    // by host interval, table size and budget.
    void refuse(Sender& s, const QString& reason) {
        const QString host = hostOf(s.from);
        log(QStringLiteral("OSC from %1 refused: %2").arg(host, reason));
        const auto t = now();
        if (const auto last = lastError.constFind(host);
            last != lastError.constEnd() && t - *last < kErrorInterval)
            return;
        // A host new to a full table first has stale entries pruned; if the table is still full,
        // no reply goes out.
        if (!lastError.contains(host) && lastError.size() >= kMaxErrorHosts) {
            lastError.removeIf([&](const auto& e) { return t - e.value() >= kErrorInterval; });
            if (lastError.size() >= kMaxErrorHosts)
                return;
        }
        // The reason is cut to 80 characters before it is encoded.
        const QByteArray m = writeOscMessage("/quorvane/error", {reason.left(80)});
        if (m.size() > s.budget)
            return;
        s.budget -= m.size();
        // The time is recorded only when an error is actually sent, so a reply that did not fit
        // the budget does not start the interval.
        lastError.insert(host, t);
        send(m, s.from);
    }

    void log(const QString& text) {
        // The text goes in as a %s argument and never as the format string itself.
        if (const auto line = refusals.line(text, now()))
            qCInfo(lcRemote, "%s", qPrintable(*line));
    }

    void broadcast(const QJsonObject& state) {
        // Leases that have run out are dropped before sending, and the subscriber count follows.
        leases.expire(now());
        subscribers = int(leases.size());
        for (const OscPeer& p : leases.peers()) {
            boost::system::error_code ec;
            // Peers are kept as text and parsed back here; a host that does not parse is skipped.
            const auto address = asio::ip::make_address(p.host.toStdString(), ec);
            if (!ec)
                sendState({address, p.port}, state, nullptr);
        }
    }
};

OscServer::OscServer(Dispatcher& dispatcher, QObject* parent) : QObject(parent), dispatcher_(dispatcher) {
    // publish() returns at once while not listening, so signals before listen() are harmless.
    connect(&dispatcher_, &Dispatcher::published, this, &OscServer::publish);
}

OscServer::~OscServer() {
    // close() joins the thread before Impl goes, so no handler outlives the object it uses.
    close();
}

bool OscServer::listen(quint16 port, QString* error) {
    // Listening again starts from a fresh Impl: subscribers, waiting bundles and error times are
    // all dropped.
    close();
    // Starts from the dispatcher's current snapshot, so the first packets already see the open
    // timers.
    auto impl = std::make_unique<Impl>(dispatcher_, dispatcher_.snapshot());
    boost::system::error_code ec;
    impl->socket.open(udp::v4(), ec);
    if (!ec)
        impl->socket.bind({asio::ip::address_v4::any(), port}, ec);
    // Any failure to open or bind is reported as the port not being free, whatever its cause.
    if (ec) {
        if (error)
            *error = QStringLiteral("port %1 is not free").arg(port);
        return false;
    }
    // A send_to on a full buffer then fails at once instead of blocking the network thread.
    impl->socket.non_blocking(true, ec);
    // The port actually bound, so that port 0 reports the one the system chose.
    port_ = impl->socket.local_endpoint(ec).port();
    // Armed before the thread starts, so run() has work and does not return at once.
    impl->receive();
    // The raw pointer stays valid because close() joins this thread before impl_ is reset.
    impl->thread = std::thread([i = impl.get()] { i->io->run(); });
    impl_ = std::move(impl);
    return true;
}

void OscServer::close() {
    if (!impl_)
        return;
    // stop() makes run() return, and join() waits for the handler that is running.
    impl_->io->stop();
    if (impl_->thread.joinable())
        impl_->thread.join();
    // Must come before impl_.reset(): the queued calls capture the Impl, and Qt drops calls whose
    // context object is gone.
    impl_->gui.reset(); // and the calls queued to the program's thread
    impl_.reset();
    port_ = 0;
}

void OscServer::publish(std::shared_ptr<const Snapshot> snapshot) {
    if (!impl_)
        return;
    {
        const std::lock_guard lock(impl_->stateMutex);
        impl_->latest = snapshot;
    }
    // No broadcast is posted when nothing changed or nobody listens, though the snapshot is still
    // stored for later requests.
    if (snapshot->changes.isEmpty() || impl_->subscribers == 0)
        return;
    // The task holds the snapshot by shared pointer; if close() stops io first, the task never
    // runs.
    asio::post(*impl_->io, [i = impl_.get(), snapshot] { i->broadcast(snapshot->state); });
}

} // namespace quorvane::remote
