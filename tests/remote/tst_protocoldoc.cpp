// SPDX-License-Identifier: GPL-3.0-or-later
// docs/remote-protocol.md read as the users of the remote read it: its tables and figures agree
// with the program's own constants, so that the doc cannot drift from the behaviour unseen.
#undef QT_NO_CAST_FROM_ASCII

#include "remote/command.h"
#include "remote/failedkeys.h"
#include "remote/oscleases.h"
#include "remote/oscschedule.h"
#include "remote/oscserver.h"
#include "remote/refusallog.h"
#include "remote/venuewire.h"

#include <QFile>
#include <QRegularExpression>
#include <QTest>

using namespace quorvane::remote;

namespace {

QString doc() {
    QFile f(QStringLiteral(QUORVANE_PROTOCOL_DOC));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readAll());
}

// The first column of the table whose header row begins with `header`, backquotes removed.
QStringList firstColumn(const QString& text, const QString& header) {
    QStringList out;
    const QStringList lines = text.split('\n');
    qsizetype i = lines.indexOf(QRegularExpression("^\\| " + QRegularExpression::escape(header) + " \\|.*"));
    if (i < 0)
        return out;
    for (i += 2; i < lines.size() && lines[i].startsWith('|'); ++i)
        out << lines[i].section('|', 1, 1).trimmed().remove('`');
    return out;
}

// The number in the first match of `pattern`, whose group 1 holds it.
int figure(const QString& text, const QString& pattern) {
    const QRegularExpressionMatch m = QRegularExpression(pattern).match(QString(text).replace('\n', ' '));
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

} // namespace

class TestProtocolDoc : public QObject {
    Q_OBJECT

private slots:
    void commands() {
        QStringList names;
        for (const VerbRow& row : kVerbs)
            names << row.name.toString();
        QCOMPARE(firstColumn(doc(), "command | argument"), names);
        // Every command refused in some state is one of them.
        for (const QString& c : firstColumn(doc(), "command | refused while"))
            QVERIFY2(names.contains(c), qPrintable(c));
    }

    void figures_data() {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<int>("value");
        using std::chrono::duration_cast;
        using std::chrono::minutes;
        using std::chrono::seconds;
        QTest::newRow("wrong keys heard") << "After (\\d+) wrong keys" << FailedKeys::kFree;
        QTest::newRow("longest refusal")
            << "up to (\\d+) minutes" << int(duration_cast<minutes>(FailedKeys::kLongest).count());
        QTest::newRow("osc subscribers") << "up to (\\d+) subscribers" << OscServer::kMaxSubscribers;
        QTest::newRow("osc lease") << "A subscription lasts (\\d+) s"
                                   << int(duration_cast<seconds>(OscLeases::kLease).count());
        QTest::newRow("bundle ahead")
            << "more than (\\d+) s ahead is refused" << int(OscSchedule::kMaxAheadMs / 1000);
        QTest::newRow("bundles waiting") << "while (\\d+) wait already" << OscSchedule::kMaxPending;
        QTest::newRow("reply factor") << "more than (\\d+) times its size" << OscServer::kReplyFactor;
        QTest::newRow("log lines") << "at most (\\d+) lines a minute" << RefusalLog::kPerMinute;
        QTest::newRow("venue ids") << "has seen in the\\s+last (\\d+) s once" << int(kSeenIdsForMs / 1000);
        QTest::newRow("venue age") << "more than (\\d+) s from its own clock" << int(kMaxCommandAgeMs / 1000);
        QTest::newRow("venue payload") << "payloads over (\\d+) KiB" << int(kMaxVenuePayload / 1024);
        QTest::newRow("venue rooms") << "keeps at most (\\d+) rooms" << int(kMaxRooms);
        QTest::newRow("venue stale") << "stale after (\\d+) s of silence" << int(VenueRooms::kStaleMs / 1000);
        QTest::newRow("venue keep-alive") << "the keep-alive is (\\d+) s" << kKeepAliveSeconds;
    }
    void figures() {
        QFETCH(QString, pattern);
        QFETCH(int, value);
        const QString text = doc();
        QVERIFY(!text.isEmpty());
        QCOMPARE(figure(text, pattern), value);
    }

    // Only codes the server sends: a WebSocket at another path is no WebSocket at all (HTTP 404).
    void closeCodes() {
        const QStringList codes = firstColumn(doc(), "code | when");
        QVERIFY(!codes.isEmpty());
        QVERIFY(!codes.contains("4404"));
        QVERIFY(doc().contains("another path than `/ws` is answered HTTP 404"));
    }
};

QTEST_APPLESS_MAIN(TestProtocolDoc)
#include "tst_protocoldoc.moc"
