// SPDX-License-Identifier: GPL-3.0-or-later
#include "remote/dispatcher.h"

#include "core/count.h"
#include "core/timercount.h"
#include "remote/state.h"

#include <QJsonArray>
#include <QTime>

namespace quorvane::remote {

namespace {

// The first count each timer cannot show: its count-down's entry limit, its count-up's stop time.
int limitOf(DigitCount digits) {
    // Scales the entry limit by the unit of its limited field: a limit of 100 on the minutes field
    // gives 6000 seconds.
    const DigitLimits& l = limitsFor(digits);
    const int unit = l.limitedField == EntryField::Hours     ? 3600
                     : l.limitedField == EntryField::Minutes ? 60
                                                             : 1;
    return l.entryLimit * unit;
}

EntryNumbers entryOf(int seconds) {
    // 3725 gives 1, 2, 5. Hours are not wrapped, so 86400 gives 24, 0, 0.
    return {std::int16_t(seconds / 3600), std::int16_t(seconds / 60 % 60), std::int16_t(seconds % 60)};
}

// Outcome::reason reads this "error" key back and yields an empty string for a state body.
Outcome failure(int status, const QString& reason) {
    return {status, {{QStringLiteral("error"), reason}}};
}

} // namespace

QString Outcome::reason() const {
    return body.value(QLatin1String("error")).toString();
}

// A zero-interval single-shot timer restarted by every publishSoon fires once on the next
// event-loop turn, so a burst of signals yields one publish. published_ is filled after follow()
// so that the first publish only reports later changes.
Dispatcher::Dispatcher(TimerLookup& timers, QObject* parent) : QObject(parent), timers_(timers) {
    // Several signals of one change (a tick moves time, value and the next tick) make one message.
    publishTimer_.setSingleShot(true);
    publishTimer_.setInterval(0);
    connect(&publishTimer_, &QTimer::timeout, this, &Dispatcher::publish);
    connect(&timers_, &TimerLookup::currentChanged, this, &Dispatcher::follow);
    follow();
    published_ = stateNow(timers_.current());
}

void Dispatcher::follow() {
    TimerCount* count = timers_.current().count;
    // Rewiring happens only when the current count really changed. The publish below is still
    // scheduled either way, so a switch of panel always goes out.
    if (count != followed_) {
        for (const auto& c : std::as_const(connections_))
            disconnect(c);
        connections_.clear();
        followed_ = count;
        if (count)
            watch(count);
    }
    publishSoon();
}

// Each display signal funnels into publishSoon. The blinking handler also stamps the wall-clock
// time blinking began, which stateNow, allStates and run hand to stateOf. destroyed calls follow
// so the dispatcher rewires to whatever is current.
void Dispatcher::watch(TimerCount* c) {
    const auto soon = [this] {
        publishSoon();
    };
    connections_ = {
        connect(c, &TimerCount::timeTextChanged, this, soon),
        connect(c, &TimerCount::runningChanged, this, soon),
        connect(c, &TimerCount::alarmChanged, this, soon),
        connect(c, &TimerCount::blinkingChanged, this,
                [this, c](bool blinking) {
                    if (blinking)
                        blinkSince_.insert(c, wallMs());
                    else
                        blinkSince_.remove(c);
                    publishSoon();
                }),
        connect(c, &TimerCount::modeChanged, this, soon),
        connect(c, &TimerCount::directionCaptionChanged, this, soon),
        connect(c, &TimerCount::directionCaptionShownChanged, this, soon),
        connect(c, &TimerCount::brightnessRequested, this, soon),
        connect(c, &TimerCount::watchTimesChanged, this, soon),
        connect(c, &TimerCount::overtimeChanged, this, soon),
        connect(c, &TimerCount::messageChanged, this, soon),
        connect(c, &TimerCount::blackoutChanged, this, soon),
        connect(c, &QObject::destroyed, this, [this] { follow(); }),
    };
    // No blinkingChanged will report a blink already under way, so it is stamped now; an earlier
    // stamp is kept.
    if (c->isBlinking() && !blinkSince_.contains(c))
        blinkSince_.insert(c, wallMs());
}

void Dispatcher::publishSoon() {
    publishTimer_.start();
}

QJsonObject Dispatcher::stateNow(const TimerRef& ref) {
    // -1 is the not-blinking sentinel in blinkSince_; stamps are non-negative wall times.
    const auto since = ref ? blinkSince_.value(ref.count, -1) : -1;
    QJsonObject s = stateOf(ref, since >= 0 ? std::optional<double>(since) : std::nullopt, wallMs());
    // The next tick is read from the count's timer once per second; in between it keeps the time
    // first given, so that a change of something else does not make it jitter.
    static const QString nextTick = QStringLiteral("nextTick");
    static const QString time = QStringLiteral("time");
    // The previous nextTick is reused only while both the time and the timer are unchanged, so an
    // unrelated change does not publish a new nextTick.
    if (s.value(nextTick).isDouble() && published_.value(nextTick).isDouble() &&
        s.value(time) == published_.value(time) &&
        s.value(QLatin1String("timer")) == published_.value(QLatin1String("timer")))
        s.insert(nextTick, published_.value(nextTick));
    return s;
}

void Dispatcher::publish() {
    const QJsonObject now = stateNow(timers_.current());
    // published_ is replaced even when nothing changed; the signal is emitted only for a non-empty
    // difference.
    const QJsonObject changes = changesBetween(published_, now);
    published_ = now;
    if (!changes.isEmpty())
        emit stateChanged(changes, now);
}

std::optional<QString> Dispatcher::refuse(const Command& command, const TimerCount& count) const {
    const int limit = limitOf(count.digits());
    // The largest showable count, as text, used in every message below.
    const QString last = timeTextOf(limit - 1);
    switch (command.verb) {
    case Verb::Set:
        // Here seconds was already computed from until by run, so the message reports that
        // distance.
        if (command.until && command.seconds >= limit)
            return QStringLiteral("until: %1 away; this timer counts at most %2")
                .arg(timeTextOf(command.seconds), last);
        if (command.seconds >= limit)
            return QStringLiteral("time: this timer shows at most %1").arg(last);
        // A count-up timer needs a stop time after zero.
        if (count.mode() == CountMode::Up && command.seconds == 0)
            return QStringLiteral("time: a stop time after 00:00:00");
        break;
    case Verb::Add: {
        const int now = count.countValue();
        // The resulting count must stay within 0 and limit - 1; run relies on this when it writes
        // the new entry.
        if (now + command.seconds < 0 || now + command.seconds >= limit)
            return QStringLiteral("seconds: the count would leave 00:00:00 to %1").arg(last);
        break;
    }
    default:
        break;
    }
    return std::nullopt;
}

int Dispatcher::timeOfDay() const {
    // An injected clock takes precedence over local wall time; both give seconds after midnight.
    return timeOfDay_ ? timeOfDay_() : QTime::currentTime().msecsSinceStartOfDay() / 1000;
}

// Stop, reset, put the time back and start: what a crew means by "go", from whatever state.
std::optional<QString> Dispatcher::restart(TimerCount& count, std::optional<int> seconds) {
    const bool up = count.mode() == CountMode::Up;
    // Given seconds win; otherwise the count-down reuses the time already entered.
    const int set = seconds ? *seconds : countValueOf(count.entry());
    const QString stopTime = seconds                   ? timeTextOf(*seconds)
                             : count.watchesStopTime() ? count.stopTime()
                                                       : QString();
    if (!up && set == 0)
        return QStringLiteral("go: no time set");
    // The count is stopped only if running or ringing, then reset, then given its time before
    // Start. The Start request's result decides success.
    if (count.isRunning() || count.isRinging())
        count.request(CountRequest::Stop);
    count.request(CountRequest::Reset);
    // Count-up takes a stop time instead of an entry. Without one it restarts with no stop time.
    if (up) {
        if (!stopTime.isEmpty())
            count.requestStopTime(stopTime);
    } else {
        count.requestEntry(entryOf(set));
    }
    if (!count.request(CountRequest::Start))
        return QStringLiteral("go: the panel would not start");
    return std::nullopt;
}

QJsonObject Dispatcher::allStates() {
    QJsonArray list;
    for (const QString& name : timers_.openNames()) {
        const TimerRef ref = timers_.named(name);
        // A name that no longer resolves is skipped rather than failing the whole list.
        if (!ref)
            continue;
        const auto since = blinkSince_.value(ref.count, -1);
        list.append(stateOf(ref, since >= 0 ? std::optional<double>(since) : std::nullopt, wallMs()));
    }
    return {{QStringLiteral("timers"), list}};
}

// Roles are checked first, then state?timer=all, which bypasses timer lookup. For other commands
// `until` is turned into seconds from now: until 09:00 at 08:30 gives 1800. The timer's limits are
// checked next (400), then the panel's state (409).
Outcome Dispatcher::run(const Command& given, Role role) {
    if (role == Role::None)
        return failure(401, QStringLiteral("unauthorised"));
    if (role == Role::View && given.verb != Verb::State)
        return failure(401, QStringLiteral("the view key allows only the state"));
    if (given.verb == Verb::State && given.timer == kAllTimers)
        return {200, allStates()};
    Command command = given;
    if (command.until)
        command.seconds = secondsUntil(*command.until, timeOfDay());
    // An empty timer name targets the current timer.
    const TimerRef ref = command.timer.isEmpty() ? timers_.current() : timers_.named(command.timer);
    if (!ref)
        return failure(409, command.timer.isEmpty() ? QStringLiteral("no timer open")
                                                    : QStringLiteral("no open timer of that name"));
    TimerCount& count = *ref.count;
    // Emitted before refuse, so refused commands are reported as taken too.
    emit commandTaken(command.verb);
    if (const auto reason = refuse(command, count))
        return failure(400, *reason);
    // A command the panel cannot carry out now is refused with what to do instead, never
    // answered as done.
    switch (command.verb) {
    case Verb::Start:
        // The running case is answered first, so a false Start request below means stopped or
        // ringing.
        if (count.isRunning())
            return failure(409, QStringLiteral("start: counting already"));
        if (!count.request(CountRequest::Start))
            return failure(409, count.isRinging() ? QStringLiteral("start: the alarm rings; stop, then reset")
                                                  : QStringLiteral("start: stopped; reset first"));
        break;
    case Verb::Pause:
        if (!count.isRunning())
            return failure(409, count.isRinging() ? QStringLiteral("pause: the alarm rings; stop silences it")
                                                  : QStringLiteral("pause: not counting"));
        count.request(CountRequest::Pause);
        break;
    case Verb::Stop:
        if (!count.request(CountRequest::Stop))
            return failure(409, QStringLiteral("stop: nothing to stop; start first"));
        break;
    case Verb::Reset:
        count.request(CountRequest::Reset);
        break;
    case Verb::Go:
        if (const auto why = restart(count, std::nullopt))
            return failure(409, *why);
        break;
    case Verb::Toggle:
        // A running count pauses; otherwise it tries to start, refused as Start is.
        if (count.isRunning()) {
            count.request(CountRequest::Pause);
        } else if (!count.request(CountRequest::Start)) {
            return failure(409, count.isRinging()
                                    ? QStringLiteral("toggle: the alarm rings; stop, then reset")
                                    : QStringLiteral("toggle: stopped; reset first"));
        }
        break;
    case Verb::Message:
        count.setMessage(command.text, command.flag);
        break;
    case Verb::Blackout:
        count.setBlackout(command.flag);
        break;
    case Verb::Set:
        // With the start flag the time is applied through restart; without it only the entry or
        // stop time changes and the running state is kept.
        if (command.flag) {
            if (const auto why = restart(count, command.seconds))
                return failure(409, *why);
        } else if (count.mode() == CountMode::Up)
            count.requestStopTime(timeTextOf(command.seconds));
        else
            count.requestEntry(entryOf(command.seconds));
        break;
    case Verb::Add:
        // refuse has already kept the sum within 0 and limit - 1.
        count.requestEntry(entryOf(count.countValue() + command.seconds));
        break;
    case Verb::Brightness:
        count.requestBrightness(command.level);
        break;
    case Verb::State:
        break;
    }
    // The answer carries the state after the command; the current timer's state goes out to
    // everyone on the next turn of the event loop.
    if (ref.count == followed_.data()) {
        publishTimer_.stop();
        publish();
        return {200, published_};
    }
    // Other timers are not published; their state is built fresh for this reply only.
    const auto since = blinkSince_.value(ref.count, -1);
    return {200, stateOf(ref, since >= 0 ? std::optional<double>(since) : std::nullopt, wallMs())};
}

} // namespace quorvane::remote
