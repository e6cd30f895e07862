// SPDX-License-Identifier: GPL-3.0-or-later
#include "about/frmabout.h"
#include "app/form1024.h"
#include "app/windows.h"
#include "fakeplatform.h"
#include "platform/windowtimer.h"

#include <QDesktopServices>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QTest>
#include <QTextEdit>
#include <QUrl>

using namespace quorvane;

namespace {

// Catches what the window hands to the desktop's mail program.
class MailCatcher final : public QObject {
    Q_OBJECT

public:
    // Registers this object as the handler for mailto URLs, so a mailto link opened through
    // QDesktopServices lands in `urls` instead of a mail program. The destructor removes the
    // handler again.
    MailCatcher() { QDesktopServices::setUrlHandler(QStringLiteral("mailto"), this, "open"); }
    ~MailCatcher() override { QDesktopServices::unsetUrlHandler(QStringLiteral("mailto")); }
    QList<QUrl> urls;

public slots:
    void open(const QUrl& url) { urls << url; }
};

// Opens the about window the way a user does, through the launcher's Command4 button. `form` is a
// QPointer so tests can see the window being destroyed.
struct About {
    test::FakePlatform fake;
    Windows windows{fake.platform()};
    QPointer<frmAbout> form;

    About() {
        QPushButton* command4 = windows.launcher().findChild<QPushButton*>(QStringLiteral("Command4"));
        command4->click();
        form = qobject_cast<frmAbout*>(windows.existing(QStringLiteral("frmAbout")));
        Q_ASSERT(form);
    }
    QSlider* slider() const { return form->findChild<QSlider*>(QStringLiteral("Scrollspeed")); }
    QTextEdit* text() const { return form->findChild<QTextEdit*>(QStringLiteral("Text1")); }
    WindowTimer* timer() const { return form->findChild<WindowTimer*>(); }
    // The scrolling text's top inside its box, in twips (to the nearest pixel).
    int textTopTwips() const { return qRound(text()->y() * 1440.0 / form->logicalDpiY() / 15.0) * 15; }
};

} // namespace

class TestFrmAbout final : public QObject {
    Q_OBJECT

private slots:
    void opensBesideTheLauncher() {
        About a;
        QVERIFY(QTest::qWaitForWindowExposed(a.form));
        QVERIFY(a.windows.launcher().isVisible());
        QCOMPARE(a.form->windowTitle(), QStringLiteral("About Veskalun"));
        QCOMPARE(a.form->geometry().center(), a.windows.launcher().geometry().center());
        QVERIFY(!a.form->isModal());
        QCOMPARE(a.timer()->interval(), std::chrono::milliseconds(35));
        QVERIFY(a.timer()->isEnabled());
        QVERIFY(a.form->findChild<QPushButton*>(QStringLiteral("cmdOK"))->isDefault());
        // Hidden until the first tick puts it in place.
        QVERIFY(!a.text()->isVisible());
        // The slider starts at 3075 twips, the text's starting top.
        QCOMPARE(a.slider()->value(), 3075);
    }

    // Ticks driven by hand: the timer is stopped once the window is active (activation starts it).
    void textRisesWithTheSliderAndWraps() {
        About a;
        QVERIFY(QTest::qWaitForWindowActive(a.form));
        a.timer()->setEnabled(false);
        QCOMPARE(a.slider()->value(), 3075);
        // The first tick shows the text and moves it up one step of 15 twips: the slider goes from
        // 3075 to 3060, and the text top follows.
        emit a.timer()->timeout();
        QVERIFY(a.text()->isVisible());
        QCOMPARE(a.slider()->value(), 3060);
        QCOMPARE(a.textTopTwips(), 3060);
        // Ticks 2 to 377 are 376 more steps of 15: 3060 − 5640 = −2580.
        for (int tick = 2; tick <= 377; ++tick)
            emit a.timer()->timeout();
        QCOMPARE(a.slider()->value(), -2580);
        QCOMPARE(a.textTopTwips(), -2580);
        // Tick 378 wraps back to 3075 instead of going on to −2595.
        emit a.timer()->timeout();
        QCOMPARE(a.slider()->value(), 3075);
        QCOMPARE(a.textTopTwips(), 3075);
    }

    void dragToTheMinimumWrapsOnTheNextTick() {
        About a;
        QVERIFY(QTest::qWaitForWindowActive(a.form));
        a.timer()->setEnabled(false);
        emit a.timer()->timeout();
        // Dragging to the minimum moves the slider only. The next tick sees the minimum and wraps.
        a.slider()->setValue(a.slider()->minimum());
        QCOMPARE(a.textTopTwips(), 3060); // the slider alone moves nothing
        emit a.timer()->timeout();
        QCOMPARE(a.slider()->value(), 3075);
        QCOMPARE(a.textTopTwips(), 3075);
    }

    void enterAndEscClose_data() {
        QTest::addColumn<int>("key");
        QTest::newRow("Enter") << int(Qt::Key_Return);
        QTest::newRow("keypad Enter") << int(Qt::Key_Enter);
        QTest::newRow("Esc") << int(Qt::Key_Escape);
    }
    void enterAndEscClose() {
        QFETCH(int, key);
        About a;
        QVERIFY(QTest::qWaitForWindowActive(a.form));
        // The key goes to the control named restxt.
        QTest::keyClick(a.form->findChild<QWidget*>(QStringLiteral("restxt")), Qt::Key(key));
        // Polls until the window is deleted. The launcher stays open and the program does not
        // exit.
        QTRY_VERIFY(a.form.isNull()); // closed and gone: the next one scrolls from the start
        QVERIFY(a.windows.launcher().isVisible());
        QCOMPARE(a.fake.exits, 0);
    }

    void reopenedStartsFromTheBottom() {
        About a;
        QSignalSpy ticks(a.timer(), &WindowTimer::timeout);
        // The test waits until the text has moved at least twice, then closes with OK and reopens.
        // The new window must start again at 3075.
        QTRY_VERIFY(ticks.count() >= 2);
        a.form->findChild<QPushButton*>(QStringLiteral("cmdOK"))->click();
        QTRY_VERIFY(a.form.isNull());
        a.windows.launcher().findChild<QPushButton*>(QStringLiteral("Command4"))->click();
        auto* again = qobject_cast<frmAbout*>(a.windows.existing(QStringLiteral("frmAbout")));
        QVERIFY(again);
        QCOMPARE(again->findChild<QSlider*>()->value(), 3075);
    }

    void mailLinks_data() {
        QTest::addColumn<QString>("label");
        QTest::newRow("Email Me") << QStringLiteral("Label1");
        QTest::newRow("address") << QStringLiteral("Label3");
    }
    void mailLinks() {
        QFETCH(QString, label);
        About a;
        MailCatcher mail;
        // Both labels open the same mailto URL, and the window stays open.
        QTest::mouseClick(a.form->findChild<QLabel*>(label), Qt::LeftButton);
        QCOMPARE(mail.urls, QList<QUrl>{QUrl(QStringLiteral("mailto:quorvane@example.org"))});
        QVERIFY(a.form && a.form->isVisible());
    }

    // Here there is no mail program at all: nothing is shown and nothing closes.
    void mailLinkWithoutAMailProgram() {
        About a;
        // With no handler installed, clicking the address must neither close the window nor post a
        // message through the fake platform.
        QTest::mouseClick(a.form->findChild<QLabel*>(QStringLiteral("Label3")), Qt::LeftButton);
        QVERIFY(a.form && a.form->isVisible());
        QVERIFY(a.fake.messages.isEmpty());
    }
};

QTEST_MAIN(TestFrmAbout)
#include "tst_frmabout.moc"
