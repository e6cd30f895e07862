// SPDX-License-Identifier: GPL-3.0-or-later
// The caret rests after a quiet spell and blinks again at the next key or click.
#include "widgets/caretrest.h"

#include <QApplication>
#include <QLineEdit>
#include <QStyleHints>
#include <QTest>

using namespace quorvane;
using namespace std::chrono_literals;

class TestCaretRest final : public QObject {
    Q_OBJECT

private slots:
    // Runs the test twice: once the caret is woken by a key press on the field, once by a left
    // click.
    void restsAndWakes_data() {
        QTest::addColumn<bool>("byKey");
        QTest::newRow("a key") << true;
        QTest::newRow("a click") << false;
    }
    void restsAndWakes() {
        QFETCH(bool, byKey);
        QStyleHints* hints = QGuiApplication::styleHints();
        const int blinking = hints->cursorFlashTime();
        // If the flash time were already zero, the later check that resting sets it to zero would
        // prove nothing.
        QVERIFY(blinking > 0);
        QLineEdit field;
        {
            // With a 50 ms quiet spell, QTRY_VERIFY's default five-second wait leaves ample time
            // for the caret to rest.
            const CaretRest rest(50ms);
            QVERIFY(!rest.resting());
            QTRY_VERIFY(rest.resting());
            QCOMPARE(hints->cursorFlashTime(), 0);
            if (byKey)
                QTest::keyClick(&field, Qt::Key_A);
            else
                QTest::mouseClick(&field, Qt::LeftButton);
            // No wait comes before this check, so waking must happen while the key or click is
            // delivered.
            QVERIFY(!rest.resting());
            QCOMPARE(hints->cursorFlashTime(), blinking);
            QTRY_VERIFY(rest.resting());
        }
        // Leaving the scope destroys rest while it is resting, so this checks that the flash time
        // comes back then too.
        QCOMPARE(hints->cursorFlashTime(), blinking); // given back when it goes
    }
};

QTEST_MAIN(TestCaretRest)
#include "tst_caretrest.moc"
