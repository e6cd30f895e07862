// SPDX-License-Identifier: GPL-3.0-or-later
// The Remote window and what it keeps: on and off, the links as text and QR codes, new keys, and
// the choices and keys saved for the user alone.
#undef QT_NO_CAST_FROM_ASCII

#include "app/remotecontrol.h"
#include "app/remotewindow.h"
#include "remote/servicemodule.h"

#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTest>

using namespace quorvane;
using namespace quorvane::remote;

namespace {

class NoTimers final : public TimerLookup {
public:
    TimerRef current() const override { return {}; }
    TimerRef named(const QString&) const override { return {}; }
};

// The module's code linked in, as the program would open it.
struct Remote {
    NoTimers timers;
    RemoteControl control{timers, [](TimerLookup& t, QString*) -> std::unique_ptr<RemoteModule> {
                              return std::make_unique<ServiceModule>(t);
                          }};
    RemoteService& service() { return static_cast<ServiceModule*>(control.open())->service(); }
};

quint16 freePort() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

QStringList linkTexts(const QWidget& w) {
    QStringList texts;
    for (const QLabel* l : w.findChildren<QLabel*>())
        if (l->objectName().endsWith("Link"))
            texts << l->text();
    return texts;
}

} // namespace

class TestRemoteWindow : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        QStandardPaths::setTestModeEnabled(true);
        QSettings(QSettings::IniFormat, QSettings::UserScope, "Quorvane", "remote").clear();
    }

    // A QR code of the standard form: white quiet zone, a dark finder square in the corner.
    void qrCodes() {
        const QImage qr = qrImage("http://192.0.2.1:8470/control#key=0123456789abcdef0123456789abcdef", 2);
        QVERIFY(!qr.isNull());
        QCOMPARE(qr.width(), qr.height());
        QCOMPARE(qr.pixelColor(1, 1), QColor(Qt::white));
        QCOMPARE(qr.pixelColor(4 * 2, 4 * 2), QColor(Qt::black));         // finder's outer ring
        QCOMPARE(qr.pixelColor(5 * 2, 5 * 2), QColor(Qt::white));         // its white ring
        QCOMPARE(qr.pixelColor(7 * 2 + 1, 7 * 2 + 1), QColor(Qt::black)); // its centre
        QVERIFY(qrImage(QString(8000, 'x')).isNull());                    // too long for any version
    }

    void onOffLinksAndNewKeys() {
        Remote remote;
        RemoteWindow window(remote.control);
        window.show();
        QVERIFY(linkTexts(window).isEmpty());
        // Looking is not turning on: the module stays closed.
        QVERIFY(!remote.control.module());

        auto* on = window.findChild<QCheckBox*>("RemoteOn");
        auto* port = window.findChild<QSpinBox*>("RemotePort");
        const quint16 p = freePort();
        port->setValue(p);
        on->setChecked(true);
        QVERIFY(remote.control.module());
        RemoteService& service = remote.service();
        QVERIFY(service.server().isListening());
        QCOMPARE(service.server().port(), p);
        const QStringList links = linkTexts(window);
        QVERIFY(!links.isEmpty());
        QVERIFY(links.first().contains(QString("/control#key=") + service.keys().control));
        QVERIFY(links.last().contains(QString("/show#key=") + service.keys().view));

        const QByteArray oldKey = service.keys().control;
        window.findChild<QPushButton*>("NewKeys")->click();
        QVERIFY(service.keys().control != oldKey);
        QVERIFY(!linkTexts(window).join(' ').contains(oldKey));

        on->setChecked(false);
        QVERIFY(!service.server().isListening());
        QVERIFY(linkTexts(window).isEmpty());
    }

    // A port already taken: the box does not stay ticked, and the window says why.
    void portTaken() {
        Remote remote;
        QTcpServer taken;
        QVERIFY(taken.listen(QHostAddress::Any, 0));
        RemoteWindow window(remote.control);
        window.findChild<QSpinBox*>("RemotePort")->setValue(taken.serverPort());
        window.findChild<QCheckBox*>("RemoteOn")->setChecked(true);
        QVERIFY(!window.findChild<QCheckBox*>("RemoteOn")->isChecked());
        QVERIFY(!window.findChild<QLabel*>("Problem")->isHidden());
    }

    // The venue from the window: a wrong address is told and the box unticked; a good one keeps
    // connecting (no broker here), says so on its status line, and is saved with the password in
    // the user's own file.
    void venue() {
        Remote remote;
        RemoteWindow window(remote.control);
        auto* on = window.findChild<QCheckBox*>("VenueOn");
        auto* address = window.findChild<QLineEdit*>("VenueAddress");
        window.findChild<QLineEdit*>("VenueRoom")->setText("Hall A");
        window.findChild<QLineEdit*>("VenueUser")->setText("Hall A");
        window.findChild<QLineEdit*>("VenuePassword")->setText("secret");
        QCOMPARE(window.findChild<QLineEdit*>("VenuePassword")->echoMode(), QLineEdit::Password);
        address->setText("http://broker/fest");
        on->setChecked(true);
        QVERIFY(!on->isChecked());
        QVERIFY(window.findChild<QLabel*>("Problem")->text().contains("mqtt://HOST"));

        const quint16 closed = freePort(); // nobody listens there
        address->setText(QString("mqtt://127.0.0.1:%1/fest").arg(closed));
        on->setChecked(true);
        QVERIFY(on->isChecked());
        QVERIFY(window.findChild<QLabel*>("Problem")->isHidden());
        auto* status = window.findChild<QLabel*>("VenueStatus");
        QTRY_VERIFY_WITH_TIMEOUT(status->text().contains("cannot be reached"), 10000);
        const SavedChoices saved = remote::savedChoices();
        QVERIFY(saved.venue.on);
        QCOMPARE(saved.venue.url, address->text());
        QCOMPARE(saved.venue.password, QString("secret"));
        on->setChecked(false);
        QCOMPARE(status->text(), QString("off"));
        QVERIFY(!remote::savedChoices().venue.on);
    }

    void choicesAndKeysPersist() {
        NoTimers timers;
        Keys keys;
        QString file;
        const quint16 p = freePort();
        {
            Remote remote;
            RemoteService& service = remote.service();
            keys = service.keys();
            QVERIFY(!service.choices().displayOvertime && !service.choices().displayMessage);
            QVERIFY(service.setHttp(true, p, true));
            // The display's extras are switched on in the window and kept with the rest.
            RemoteWindow window(remote.control);
            window.findChild<QCheckBox*>("DisplayMessage")->setChecked(true);
            QVERIFY(remote::savedChoices().displayMessage);
            file = QSettings(QSettings::IniFormat, QSettings::UserScope, "Quorvane", "remote").fileName();
        }
        QCOMPARE(QFile::permissions(file) & (QFile::ReadGroup | QFile::ReadOther | QFile::ReadUser),
                 QFile::Permissions(QFile::ReadUser));
        RemoteService again(timers);
        again.load();
        QCOMPARE(again.keys().control, keys.control);
        QCOMPARE(again.keys().view, keys.view);
        QVERIFY(again.choices().httpOn);
        QCOMPARE(again.choices().httpPort, p);
        QVERIFY(again.choices().displayMessage && !again.choices().displayOvertime);
        // A damaged key is replaced, not used.
        QSettings(QSettings::IniFormat, QSettings::UserScope, "Quorvane", "remote")
            .setValue("keys/control", "short");
        RemoteService fresh(timers);
        fresh.load();
        QVERIFY(fresh.keys().valid());
        QVERIFY(fresh.keys().control != keys.control);
    }
};

QTEST_MAIN(TestRemoteWindow)
#include "tst_remotewindow.moc"
