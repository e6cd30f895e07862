// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/windows.h"
#include "calc/ohmslawwindow.h"
#include "fakeplatform.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTextEdit>

using namespace quorvane;

namespace {

// fake is declared before windows and windows before form, so the platform exists when the
// registry is built and the registry exists when the constructor takes a window from it.
struct Calculator {
    test::FakePlatform fake;
    Windows windows{fake.platform()};
    OhmsLawWindow* form;

    // volts selects the registry's Volts window, otherwise its Watts window; waiting for exposure
    // makes the isVisible checks in the tests meaningful.
    explicit Calculator(bool volts) : form(volts ? &windows.volts() : &windows.watts()) {
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form));
    }
    // Returns null when no line edit has that object name.
    QLineEdit* box(const char* name) const { return form->findChild<QLineEdit*>(QString::fromLatin1(name)); }
    QTextEdit* answer() const { return form->findChild<QTextEdit*>(QStringLiteral("Answer")); }
    // click() emits the button's clicked signal just as a mouse press would.
    void press(const char* button) const {
        form->findChild<QPushButton*>(QString::fromLatin1(button))->click();
    }
    void type(const char* name, const char* text) const { box(name)->setText(QString::fromLatin1(text)); }
};

} // namespace

class TestOhmsLawWindow final : public QObject {
    Q_OBJECT

private slots:
    // Numbers are formatted in the C locale, so answers such as "20" do not depend on the
    // machine's locale.
    void initTestCase() { QLocale::setDefault(QLocale::c()); }

    void loads_data() {
        QTest::addColumn<bool>("volts");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("prompt");
        QTest::newRow("volts") << true << QStringLiteral("Voltsfrm") << QStringLiteral("Volts")
                               << QStringLiteral("TYPE IN ANY 2 VALUES TO SOLVE FOR VOLTS");
        QTest::newRow("watts") << false << QStringLiteral("Wattsfrm") << QStringLiteral("Watts")
                               << QStringLiteral("TYPE IN ANY 2 VALUES TO SOLVE FOR WATTS");
    }
    void loads() {
        QFETCH(bool, volts);
        Calculator c(volts);
        QTEST(c.form->objectName(), "name");
        QTEST(c.form->windowTitle(), "caption");
        // Text3(0) is the prompt box, which is shown in red text.
        QTEST(c.box("Text3(0)")->text(), "prompt");
        QCOMPARE(c.box("Text3(0)")->palette().color(QPalette::Text), QColor(Qt::red));
        // The answer box stays hidden until Command1 first solves.
        QVERIFY(!c.answer()->isVisible());
        QVERIFY(c.form->findChild<QWidget*>(QStringLiteral("Image1"))->isVisible());
    }

    void eachWindowSolvesForItsOwnQuantity() {
        Calculator volts(true);
        // With 100 W and 4 ohms, volts are the square root of 100 x 4, which is 20.
        volts.type("Watts", "100");
        volts.type("Resis", "4");
        volts.press("Command1");
        QVERIFY(volts.answer()->isVisible());
        QCOMPARE(volts.answer()->toPlainText(), QStringLiteral("20"));
        // The Current box, left empty, reads "0" after the solve.
        QCOMPARE(volts.box("Current")->text(), QStringLiteral("0"));

        Calculator watts(false);
        watts.type("Volts", "12");
        watts.type("Current", "2");
        // 12 V times 2 A gives the 24 W checked next.
        watts.press("Command1");
        QCOMPARE(watts.answer()->toPlainText(), QStringLiteral("24"));
    }

    void requestInSmallFontThenAnswerInLarge() {
        Calculator c(true);
        c.type("Watts", "100");
        c.type("Current", "2");
        c.type("Resis", "6");
        // Three filled boxes are refused, and the request appears in 10 point.
        c.press("Command1");
        QCOMPARE(c.answer()->toPlainText(), QStringLiteral("Only enter 2 values, Please"));
        QCOMPARE(c.answer()->font().pointSizeF(), 10.0);
        c.type("Watts", "");
        // With Watts emptied, 2 A and 6 ohms give 2 x 6 = 12 V, now in bold 24 point.
        c.press("Command1");
        QCOMPARE(c.answer()->toPlainText(), QStringLiteral("12"));
        QCOMPARE(c.answer()->font().pointSizeF(), 24.0);
        QVERIFY(c.answer()->font().bold());
        QVERIFY(!c.answer()->font().italic());
    }

    // A click into a box empties it; with every box emptied that way the answer stays.
    void clickingEmptiesABox() {
        Calculator c(true);
        c.type("Current", "2");
        c.type("Resis", "6");
        c.press("Command1");
        for (const char* name : {"Watts", "Current", "Resis"}) {
            QTest::mouseClick(c.box(name), Qt::LeftButton);
            QCOMPARE(c.box(name)->text(), QString());
        }
        // All three boxes are empty at this point, yet the earlier answer of 12 is still shown.
        c.press("Command1");
        QCOMPARE(c.answer()->toPlainText(), QStringLiteral("12"));
        // The answer box empties on a click as well, but the prompt box keeps its text.
        QTest::mouseClick(c.answer()->viewport(), Qt::LeftButton);
        QCOMPARE(c.answer()->toPlainText(), QString());
        c.box("Text3(0)")->setText(QStringLiteral("prompt"));
        QTest::mouseClick(c.box("Text3(0)"), Qt::LeftButton);
        QCOMPARE(c.box("Text3(0)")->text(), QStringLiteral("prompt"));
    }

    void clearAll() {
        Calculator c(false);
        c.type("Volts", "12");
        c.type("Current", "2");
        c.type("Resis", "6");
        c.press("Command1");
        // Command2 empties every box and the answer, and hides the answer again.
        c.press("Command2");
        for (const char* name : {"Volts", "Current", "Resis"})
            QCOMPARE(c.box(name)->text(), QString());
        QCOMPARE(c.answer()->toPlainText(), QString());
        QVERIFY(!c.answer()->isVisible());
    }
};

QTEST_MAIN(TestOhmsLawWindow)
#include "tst_ohmslawwindow.moc"
