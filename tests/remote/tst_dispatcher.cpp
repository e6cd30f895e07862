// SPDX-License-Identifier: GPL-3.0-or-later
// The dispatcher on real counts: what each command asks of the panel, the limits of each digit
// count and direction, refusals that leave the count as it was, the roles of the keys, and the
// state it publishes.
#undef QT_NO_CAST_FROM_ASCII

#include "core/timercount.h"
#include "remote/dispatcher.h"
#include "remote/state.h"

#include <QJsonArray>
#include <QSignalSpy>
#include <QTest>

using namespace quorvane;
using namespace quorvane::remote;
using namespace std::chrono_literals;

namespace {

// Counts on a clock moved by hand, and a stand-in for each panel that does what it is asked.
class Timers final : public TimerLookup {
public:
    // Every count reads its time from this field through the lambda given in add, so a test moves
    // time by adding to it and then calling onCountTick.
    std::chrono::milliseconds now{1'000'000};
    // Owns the counts; names holds each count's name at the same index, and tests that close a
    // timer erase from both vectors together.
    std::vector<std::unique_ptr<TimerCount>> counts;
    std::vector<QString> names;
    // Index of the current timer into counts and names; -1 means none is open, and current() then
    // returns an empty TimerRef.
    int opened = -1;
    QStringList asked;

    TimerCount& add(const QString& name, DigitCount digits, CountMode mode) {
        counts.push_back(std::make_unique<TimerCount>(digits, mode, [this] { return now; }));
        names.push_back(name);
        TimerCount* c = counts.back().get();
        // The panel's Start and Stop buttons: Stop unclickable before the first Start, Start
        // while counting and after a Stop until a Pause or Reset.
        auto buttons = std::make_shared<std::pair<bool, bool>>(true, false);
        // The button pair lives in a shared_ptr captured by this lambda, so it lasts as long as
        // the connection; it starts with Start clickable and Stop not.
        connect(c, &TimerCount::requested, this, [this, c, buttons](CountRequest r) {
            asked << QString("request %1").arg(int(r));
            auto& [startable, stoppable] = *buttons;
            switch (r) {
            case CountRequest::Start:
                // A declined Start leaves the count and both buttons as they were.
                if (!startable)
                    return c->declineRequest();
                c->start();
                startable = false;
                stoppable = true;
                break;
            case CountRequest::Pause:
                c->pause();
                startable = stoppable = true;
                break;
            case CountRequest::Stop:
                if (!stoppable)
                    return c->declineRequest();
                // Stop does not touch the buttons: stoppable stays true, so a second Stop reaches
                // the count again.
                c->stop();
                break;
            case CountRequest::Reset:
                c->reset();
                startable = stoppable = true;
                break;
            }
        });
        // Entry requests are applied as given and logged as h:m:s without padding, so 90 seconds
        // shows as "entry 0:1:30".
        connect(c, &TimerCount::entryRequested, this, [this, c](EntryNumbers e) {
            asked << QString("entry %1:%2:%3").arg(e.hours).arg(e.minutes).arg(e.seconds);
            c->setEntry(e);
        });
        // Stop-time requests carry the text form, e.g. "00:05:00" for 300 seconds, and are set on
        // the count unchanged.
        connect(c, &TimerCount::stopTimeRequested, this, [this, c](const QString& t) {
            asked << "stop time " + t;
            c->setStopTime(t);
        });
        return *c;
    }
    // Emitting currentChanged is what lets a Dispatcher built on this lookup switch to the newly
    // opened timer; publishesChanges relies on it.
    void open(int i) {
        opened = i;
        emit currentChanged();
    }
    TimerRef current() const override {
        return opened < 0 ? TimerRef{}
                          : TimerRef{names[std::size_t(opened)], counts[std::size_t(opened)].get()};
    }
    // Names come out in the order the timers were added, the order stateOfAll expects.
    QStringList openNames() const override { return QStringList(names.begin(), names.end()); }
    // Linear search by name; an unknown name yields an empty reference, which the dispatcher
    // answers with 409 as noTimerOpen shows.
    TimerRef named(const QString& name) const override {
        for (std::size_t i = 0; i < names.size(); ++i)
            if (names[i] == name)
                return {names[i], counts[i].get()};
        return {};
    }
};

// Builds a command with only verb, seconds and timer set; every other field keeps its default, and
// tests set level, flag, text or until afterwards.
Command command(Verb verb, int seconds = 0, const QString& timer = {}) {
    Command c;
    c.verb = verb;
    c.seconds = seconds;
    c.timer = timer;
    return c;
}

} // namespace

class TestDispatcher : public QObject {
    Q_OBJECT

private slots:
    // With no timer open, a command without a name gets 409 and the state is just a null timer;
    // naming a timer that exists works without opening it, and naming one that does not gives 409
    // again.
    void noTimerOpen() {
        Timers timers;
        Dispatcher d(timers);
        QCOMPARE(d.run(command(Verb::Start), Role::Control).status, 409);
        QCOMPARE(d.state(), QJsonObject({{"timer", QJsonValue::Null}}));
        timers.add("TimerSixDigit1024", DigitCount::Six, CountMode::Down);
        QCOMPARE(d.run(command(Verb::Start, 0, "TimerSixDigit1024"), Role::Control).status, 200);
        QCOMPARE(d.run(command(Verb::Start, 0, "TimerTwoDigit640"), Role::Control).status, 409);
    }

    // Each row starts from an entry of 30 seconds. The largest settable value is 59, 3599 and
    // 86399 seconds for two, four and six digits; Add works on the 30, so +60 gives 90 (entry
    // 0:1:30), -30 reaches zero, -31 would go below it, and on two digits +30 makes 60, one past
    // the limit.
    void limits_data() {
        QTest::addColumn<int>("digits");
        QTest::addColumn<bool>("up");
        QTest::addColumn<int>("verb");
        QTest::addColumn<int>("seconds");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("asked");
        const int set = int(Verb::Set), add = int(Verb::Add);
        QTest::newRow("two: 59 s") << 2 << false << set << 59 << 200 << "entry 0:0:59";
        QTest::newRow("two: a minute") << 2 << false << set << 60 << 400 << "";
        QTest::newRow("four: 59:59") << 4 << false << set << 3599 << 200 << "entry 0:59:59";
        QTest::newRow("four: an hour") << 4 << false << set << 3600 << 400 << "";
        QTest::newRow("six: 23:59:59") << 6 << false << set << 86399 << 200 << "entry 23:59:59";
        QTest::newRow("six: a day") << 6 << false << set << 86400 << 400 << "";
        QTest::newRow("six: zero") << 6 << false << set << 0 << 200 << "entry 0:0:0";
        // A count-up takes Set as its stop time, 300 seconds written 00:05:00; zero is no stop
        // time and is refused.
        QTest::newRow("up: stop time") << 6 << true << set << 300 << 200 << "stop time 00:05:00";
        QTest::newRow("up: no stop at zero") << 6 << true << set << 0 << 400 << "";
        QTest::newRow("up four: an hour") << 4 << true << set << 3600 << 400 << "";
        QTest::newRow("add within") << 6 << false << add << 60 << 200 << "entry 0:1:30";
        QTest::newRow("add below zero") << 6 << false << add << -31 << 400 << "";
        QTest::newRow("add to zero") << 6 << false << add << -30 << 200 << "entry 0:0:0";
        QTest::newRow("add past the limit") << 2 << false << add << 30 << 400 << "";
    }
    void limits() {
        QFETCH(int, digits);
        QFETCH(bool, up);
        QFETCH(int, verb);
        QFETCH(int, seconds);
        QFETCH(int, status);
        QFETCH(QString, asked);
        Timers timers;
        TimerCount& c = timers.add("T", DigitCount(digits), up ? CountMode::Up : CountMode::Down);
        // Set directly on the count, not through a request, so it never shows in asked and gives
        // the refused rows a value to check stays unchanged.
        c.setEntry({0, 0, 30});
        timers.open(0);
        Dispatcher d(timers);
        const Outcome o = d.run(command(Verb(verb), seconds), Role::Control);
        QCOMPARE(o.status, status);
        // An empty expected list on a refused row proves the dispatcher refused before asking the
        // panel anything.
        QCOMPARE(timers.asked.join(", "), asked);
        if (status != 200) {
            QVERIFY(!o.reason().isEmpty());
            QCOMPARE(c.countValue(), 30); // untouched
        } else {
            QCOMPARE(o.body.value("timer").toString(), QString("T"));
        }
    }

    // What the panel cannot do now is refused with what to do instead, and changes nothing.
    void refusedInItsState_data() {
        // Every word in steps must succeed; then the verb named by the tag's first word runs once
        // more. For "stop after pause" that is set, start, pause, then stop, answered 200 with
        // status paused.
        QTest::addColumn<QString>("steps");
        QTest::addColumn<QString>("last");
        QTest::newRow("start while counting") << "set start"
                                              << "409 start: counting already";
        QTest::newRow("start after stop") << "set start stop"
                                          << "409 start: stopped; reset first";
        // A Set after a Stop is accepted, yet Start is still refused until a Reset.
        QTest::newRow("start after stop and set") << "set start stop set"
                                                  << "409 start: stopped; reset first";
        QTest::newRow("start after reset") << "set start stop reset set"
                                           << "200 running";
        QTest::newRow("start after pause") << "set start pause"
                                           << "200 running";
        QTest::newRow("pause while paused") << "set start pause"
                                            << "409 pause: not counting";
        QTest::newRow("stop before start") << "set"
                                           << "409 stop: nothing to stop; start first";
        QTest::newRow("pause before start") << "set"
                                            << "409 pause: not counting";
        QTest::newRow("stop after pause") << "set start pause"
                                          << "200 paused";
    }
    void refusedInItsState() {
        QFETCH(QString, steps);
        QFETCH(QString, last);
        Timers timers;
        TimerCount& c = timers.add("T", DigitCount::Six, CountMode::Down);
        timers.open(0);
        Dispatcher d(timers);
        // Maps each step word to a verb, anything else becoming Reset; every step carries 60
        // seconds, so each set enters one minute.
        const auto run = [&](const QString& step) {
            const Verb v = step == "set"     ? Verb::Set
                           : step == "start" ? Verb::Start
                           : step == "pause" ? Verb::Pause
                           : step == "stop"  ? Verb::Stop
                                             : Verb::Reset;
            return d.run(command(v, 60), Role::Control);
        };
        for (const QString& step : steps.split(' '))
            QCOMPARE(run(step).status, 200);
        // The data tag's first word picks the verb tried last, so each row's name must start with
        // set, start, pause, stop or reset.
        const QString tag = QTest::currentDataTag();
        const QString verb = tag.section(' ', 0, 0);
        const bool wasRunning = c.isRunning();
        const Outcome o = run(verb);
        // A success is shown by the body's status field and a refusal by its reason, giving
        // strings like "409 start: counting already".
        QCOMPARE(QString("%1 %2").arg(o.status).arg(o.ok() ? o.body.value("status").toString() : o.reason()),
                 last);
        // A refusal must leave the count running, or not, exactly as before.
        if (!o.ok())
            QCOMPARE(c.isRunning(), wasRunning);
    }

    // A view key gets 401 for every verb that changes something, brightness included, and no key
    // at all gets 401 too; none of these reach the panel, while State is answered.
    void viewKeyReadsOnly() {
        Timers timers;
        TimerCount& c = timers.add("T", DigitCount::Six, CountMode::Down);
        timers.open(0);
        Dispatcher d(timers);
        for (Verb v : {Verb::Start, Verb::Set, Verb::Reset, Verb::Brightness})
            QCOMPARE(d.run(command(v, 5), Role::View).status, 401);
        QCOMPARE(d.run(command(Verb::Start), Role::None).status, 401);
        QVERIFY(timers.asked.isEmpty());
        QVERIFY(!c.isRunning());
        QCOMPARE(d.run(command(Verb::State), Role::View).status, 200);
    }

    void commandsReachThePanel() {
        Timers timers;
        TimerCount& c = timers.add("T", DigitCount::Six, CountMode::Down);
        timers.open(0);
        Dispatcher d(timers);
        // Sets 5 seconds first, so the started count reports 00:00:05.
        d.run(command(Verb::Set, 5), Role::Control);
        const Outcome started = d.run(command(Verb::Start), Role::Control);
        QVERIFY(c.isRunning());
        QCOMPARE(started.body.value("status").toString(), QString("running"));
        QCOMPARE(started.body.value("time").toString(), QString("00:00:05"));
        // nextTick is a wall-clock time in milliseconds; it must lie more than 900 ms after the
        // moment Start returned.
        QVERIFY(started.body.value("nextTick").toDouble() > wallMs() + 900);
        // Brightness takes its level from the command's level field rather than from seconds.
        Command dim = command(Verb::Brightness);
        dim.level = BrightnessLevel::Dim;
        d.run(dim, Role::Control);
        QCOMPARE(c.brightness(), BrightnessLevel::Dim);
        d.run(command(Verb::Pause), Role::Control);
        QVERIFY(!c.isRunning());
        QCOMPARE(d.run(command(Verb::State), Role::Control).body.value("status").toString(),
                 QString("paused"));
        d.run(command(Verb::Reset), Role::Control);
        QCOMPARE(d.state().value("status").toString(), QString("idle"));
    }

    // One message per change, with only what changed; the whole state when the timer changes.
    void publishesChanges() {
        // Both changes are made before the event loop runs, and the spy sees them as a single
        // stateChanged message; its keys are listed sorted, as QJsonObject keeps them.
        Timers timers;
        TimerCount& c = timers.add("A", DigitCount::Six, CountMode::Down);
        timers.add("B", DigitCount::Two, CountMode::Down);
        timers.open(0);
        Dispatcher d(timers);
        QSignalSpy spy(&d, &Dispatcher::stateChanged);
        c.setEntry({0, 1, 0});
        c.requestBrightness(BrightnessLevel::Medium);
        QVERIFY(spy.wait(1000));
        QCOMPARE(spy.size(), 1);
        const QJsonObject changes = spy.at(0).at(0).toJsonObject();
        QCOMPARE(changes.keys(), QStringList({"brightness", "remaining", "status", "time", "value"}));
        // Opening another timer goes through currentChanged; the message then carries as many
        // fields as the full state.
        timers.open(1);
        QVERIFY(spy.wait(1000));
        QCOMPARE(spy.last().at(0).toJsonObject().value("timer").toString(), QString("B"));
        QCOMPARE(spy.last().at(0).toJsonObject().size(), d.state().size());
        // The old timer is no longer followed.
        c.setEntry({0, 2, 0});
        QVERIFY(!spy.wait(100));
    }

    // A count-up with no stop time is idle with no remaining time; a stop time of a minute makes
    // it paused with 60 left, and an entry of 20 seconds leaves 60 - 20 = 40.
    void statusAndRemaining() {
        Timers timers;
        TimerCount& up = timers.add("U", DigitCount::Six, CountMode::Up);
        QCOMPARE(statusOf(up), QString("idle"));
        QVERIFY(!remainingOf(up));
        up.setStopTime("00:01:00");
        QCOMPARE(statusOf(up), QString("paused"));
        QCOMPARE(remainingOf(up), 60);
        up.setEntry({0, 0, 20});
        QCOMPARE(remainingOf(up), 40);
    }

    // Go, and set with start, from every state a panel can be in: afterwards the count runs from
    // the time set, silent.
    void goFromEachState_data() {
        // Rows for Go and for Set of 90 seconds with start: the expected time is the last value
        // set, 00:00:05 for Go since the panel was set to 5 seconds, and 00:01:30 for Set. Go from
        // idle has nothing to restart and gets 409 with 00:00:00.
        QTest::addColumn<QString>("before");
        QTest::addColumn<bool>("up");
        QTest::addColumn<int>("setAndStart"); // 0: go; else set?time=N&start=1
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("time");
        for (const int set : {0, 90}) {
            const QString how = set ? "set+start " : "go ";
            const QString full = set ? "00:01:30" : "00:00:05";
            QTest::newRow(qPrintable(how + "idle"))
                << "idle" << false << set << (set ? 200 : 409) << (set ? full : "00:00:00");
            for (const QString before : {"set", "running", "paused", "ringing", "stopped"})
                QTest::newRow(qPrintable(how + before)) << before << false << set << 200 << full;
        }
        // A count-up runs from zero, so after Go its time reads 00:00:00, from idle too.
        QTest::newRow("go up: ringing") << "ringing" << true << 0 << 200 << "00:00:00";
        QTest::newRow("go up: idle") << "idle" << true << 0 << 200 << "00:00:00";
    }
    void goFromEachState() {
        QFETCH(QString, before);
        QFETCH(bool, up);
        QFETCH(int, setAndStart);
        QFETCH(int, status);
        QFETCH(QString, time);
        Timers timers;
        TimerCount& c = timers.add("A", DigitCount::Six, up ? CountMode::Up : CountMode::Down);
        timers.open(0);
        Dispatcher d(timers);
        // Moves the hand clock and ticks the count at once, so its time follows without waiting in
        // real time.
        const auto tick = [&](std::chrono::milliseconds by) {
            timers.now += by;
            c.onCountTick();
        };
        // Builds the state named by before: 5 seconds set, started and 2 seconds counted, then
        // paused, or run 10 more seconds past zero to ring, and stopped while ringing.
        if (before != "idle")
            d.run(command(Verb::Set, 5), Role::Control);
        if (before == "running" || before == "paused" || before == "ringing" || before == "stopped") {
            d.run(command(Verb::Start), Role::Control);
            tick(2s);
        }
        if (before == "paused")
            d.run(command(Verb::Pause), Role::Control);
        if (before == "ringing" || before == "stopped") {
            tick(10s);
            QVERIFY(c.isRinging());
        }
        if (before == "stopped")
            d.run(command(Verb::Stop), Role::Control);
        Command go = command(setAndStart ? Verb::Set : Verb::Go, setAndStart);
        // The flag is the start=1 of set?time=N&start=1; a plain Go carries no flag.
        go.flag = setAndStart != 0;
        const Outcome o = d.run(go, Role::Control);
        QCOMPARE(o.status, status);
        // Go restarts from the time last set, not from what was left after counting.
        QCOMPARE(c.timeText(), time);
        QCOMPARE(c.isRunning(), status == 200);
        QVERIFY(!c.isRinging() || status != 200);
        QCOMPARE(c.overtime(), 0);
        if (up && before != "idle")
            QCOMPARE(c.stopTime(), QString("00:00:05"));
    }

    // set?until: the wall-clock time of day, today or tomorrow, within what the timer can count.
    void until_data() {
        // now and until are seconds since midnight; 14:29:00 is 52140. An until already passed
        // means tomorrow, so one minute back is 86400 - 60 = 86340 s, entry 23:59:0; until equal
        // to now would be a full day, 86400, one more than six digits hold.
        QTest::addColumn<int>("digits");
        QTest::addColumn<bool>("up");
        QTest::addColumn<int>("now");
        QTest::addColumn<int>("until");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("asked");
        const int t142900 = 14 * 3600 + 29 * 60;
        QTest::newRow("a minute ahead") << 6 << false << t142900 << t142900 + 60 << 200 << "entry 0:1:0";
        QTest::newRow("passed: tomorrow") << 6 << false << t142900 << t142900 - 60 << 200 << "entry 23:59:0";
        QTest::newRow("now: a day, too far") << 6 << false << t142900 << t142900 << 400 << "";
        // From 23:59:30 to 00:00:30: 30 + 86400 - 86370 = 60 seconds.
        QTest::newRow("across midnight") << 6 << false << 86370 << 30 << 200 << "entry 0:1:0";
        QTest::newRow("four: 59:59 ahead")
            << 4 << false << t142900 << t142900 + 3599 << 200 << "entry 0:59:59";
        QTest::newRow("four: an hour ahead") << 4 << false << t142900 << t142900 + 3600 << 400 << "";
        // One second in the past is 86399 seconds ahead, far beyond four digits' 3599.
        QTest::newRow("four: passed") << 4 << false << t142900 << t142900 - 1 << 400 << "";
        QTest::newRow("two: 59 s ahead") << 2 << false << t142900 << t142900 + 59 << 200 << "entry 0:0:59";
        QTest::newRow("two: a minute ahead") << 2 << false << t142900 << t142900 + 60 << 400 << "";
        QTest::newRow("up: stop time") << 6 << true << t142900 << t142900 + 90 << 200 << "stop time 00:01:30";
    }
    void until() {
        QFETCH(int, digits);
        QFETCH(bool, up);
        QFETCH(int, now);
        QFETCH(int, until);
        QFETCH(int, status);
        QFETCH(QString, asked);
        Timers timers;
        TimerCount& c = timers.add("A", DigitCount(digits), up ? CountMode::Up : CountMode::Down);
        timers.open(0);
        Dispatcher d(timers);
        // The time of day comes from this lambda instead of the wall clock, so every row is fixed.
        d.setTimeOfDay([now] { return now; });
        Command set = command(Verb::Set);
        set.until = until;
        // asked then holds only what this Set requested.
        timers.asked.clear();
        QCOMPARE(d.run(set, Role::Control).status, status);
        QCOMPARE(timers.asked.join(", "), asked);
        if (status != 200)
            QCOMPARE(c.timeText(), QString("00:00:00"));
    }

    // The message, its flashes and the blackout travel in the state as given; the count goes on.
    void messageAndBlackout() {
        // A message without flag has messageFlash 0 and with flag 1; a view key cannot set one. A
        // blackout keeps the count running. Sending Message with no text or Blackout with no flag
        // clears each again.
        Timers timers;
        TimerCount& c = timers.add("A", DigitCount::Six, CountMode::Down);
        timers.open(0);
        Dispatcher d(timers);
        d.run(command(Verb::Set, 60), Role::Control);
        d.run(command(Verb::Start), Role::Control);
        Command m = command(Verb::Message);
        // Markup and an ampersand come back in the body character for character.
        m.text = "<img src=x onerror=alert(1)> & 5 min";
        QCOMPARE(d.run(m, Role::Control).body.value("message").toString(), m.text);
        QCOMPARE(d.state().value("messageFlash").toInt(), 0);
        m.flag = true;
        QCOMPARE(d.run(m, Role::Control).body.value("messageFlash").toInt(), 1);
        Command view = m;
        QCOMPARE(d.run(view, Role::View).status, 401);
        Command black = command(Verb::Blackout);
        black.flag = true;
        const Outcome o = d.run(black, Role::Control);
        QVERIFY(o.body.value("blackout").toBool());
        QVERIFY(o.body.value("running").toBool());
        QVERIFY(c.isRunning());
        QCOMPARE(d.run(command(Verb::Message), Role::Control).body.value("message").toString(), QString());
        QCOMPARE(d.run(command(Verb::Blackout), Role::Control).body.value("blackout").toBool(), false);
    }

    // After zero the overtime counts on, through the alarm's stop, until a new count.
    void overtime() {
        // Set 1 second and count 2 seconds by hand: the count rings with overtime still 0. The
        // later overtime steps are not ticked by hand; the spy's wait runs the event loop and the
        // count's own timing reports 1, then 2 after Stop.
        Timers timers;
        TimerCount& c = timers.add("A", DigitCount::Six, CountMode::Down);
        timers.open(0);
        Dispatcher d(timers);
        d.run(command(Verb::Set, 1), Role::Control);
        d.run(command(Verb::Start), Role::Control);
        QSignalSpy overtime(&c, &TimerCount::overtimeChanged);
        timers.now += 2s;
        c.onCountTick();
        QVERIFY(c.isRinging());
        QCOMPARE(c.overtime(), 0);
        timers.now += 1500ms;
        QVERIFY(overtime.wait(3000));
        QCOMPARE(c.overtime(), 1);
        d.run(command(Verb::Stop), Role::Control);
        timers.now += 1000ms;
        QVERIFY(overtime.wait(3000));
        QCOMPARE(c.overtime(), 2);
        // The dispatcher's state follows the count's overtime, possibly a loop turn later, hence
        // QTRY.
        QTRY_COMPARE(d.state().value("overtime").toInt(), 2);
        d.run(command(Verb::Reset), Role::Control);
        QCOMPARE(c.overtime(), 0);
        QTRY_COMPARE(d.state().value("overtime").toInt(), 0);
        // A count-up has no zero to run past.
        TimerCount& u = timers.add("U", DigitCount::Six, CountMode::Up);
        u.setStopTime("00:00:01");
        u.start();
        timers.now += 1s;
        u.onCountTick();
        QVERIFY(u.isRinging());
        timers.now += 2s;
        QVERIFY(!QSignalSpy(&u, &TimerCount::overtimeChanged).wait(1300));
    }

    // State with timer "all" lists every open timer with its mode, in the lookup's order,
    // whichever timer is current (here B).
    void stateOfAll() {
        Timers timers;
        timers.add("A", DigitCount::Six, CountMode::Down);
        timers.add("B", DigitCount::Two, CountMode::Up);
        timers.open(1);
        Dispatcher d(timers);
        QStringList seen;
        Command all = command(Verb::State, 0, "all");
        for (const QJsonValue& t : d.run(all, Role::View).body.value("timers").toArray())
            seen << t.toObject().value("timer").toString() + " " + t.toObject().value("mode").toString();
        QCOMPARE(seen, QStringList({"A down", "B up"}));
    }

    // Every open timer's state goes out, not only the current one's: a page may follow any.
    void snapshotOfEveryTimer() {
        // The snapshot keeps each open timer's state by name, plus the changes of the last
        // publication: timerChanges per timer and changes for the current one.
        Timers timers;
        timers.add("A", DigitCount::Six, CountMode::Down);
        timers.add("B", DigitCount::Six, CountMode::Down);
        timers.open(1);
        Dispatcher d(timers);
        QSignalSpy spy(&d, &Dispatcher::published);
        QCOMPARE(d.snapshot()->timers.keys(), QStringList({"A", "B"}));

        // A command to the timer that is not the current one: its change alone.
        QVERIFY(d.run(command(Verb::Set, 90, "A"), Role::Control).ok());
        auto s = d.snapshot();
        QCOMPARE(s->timers.value("A").value("time").toString(), "00:01:30");
        QCOMPARE(s->timerChanges.keys(), QStringList{"A"});
        // A is not current, so the current timer's change set stays empty and state still
        // describes B.
        QVERIFY(s->changes.isEmpty());
        QCOMPARE(s->state.value("timer").toString(), "B");
        QCOMPARE(spy.size(), 1);

        // A tick of the other one, unasked.
        QVERIFY(d.run(command(Verb::Set, 5, "B"), Role::Control).ok());
        QVERIFY(d.run(command(Verb::Start, 0, "B"), Role::Control).ok());
        timers.now += 1000ms;
        // counts[1] is B, the current timer; ticking it by hand updates its entry, which then
        // equals the current state.
        timers.counts[1]->onCountTick();
        QTRY_VERIFY(d.snapshot()->timers.value("B").value("time").toString() == "00:00:04");
        QCOMPARE(d.snapshot()->timers.value("B"), d.snapshot()->state);

        // A timer that closes is {"timer": null} to those who follow it.
        timers.counts.erase(timers.counts.begin());
        timers.names.erase(timers.names.begin());
        timers.opened = 0;
        emit timers.openChanged();
        QTRY_VERIFY(!d.snapshot()->timers.contains("A"));
        QCOMPARE(d.snapshot()->timerChanges.value("A"), QJsonObject({{"timer", QJsonValue::Null}}));
        QCOMPARE(d.snapshot()->of("A"), QJsonObject({{"timer", QJsonValue::Null}}));
    }
};

QTEST_GUILESS_MAIN(TestDispatcher)
#include "tst_dispatcher.moc"
