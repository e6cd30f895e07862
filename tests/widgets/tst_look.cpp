// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/look.h"

#include <QApplication>
#include <QCheckBox>
#include <QImage>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QStyleOptionButton>
#include <QTest>
#include <memory>

using namespace quorvane;

namespace {

// A black window, as all of ours are.
std::unique_ptr<QWidget> blackWindow() {
    auto window = std::make_unique<QWidget>();
    QPalette p = window->palette();
    for (auto role : {QPalette::Window, QPalette::Base, QPalette::Button})
        p.setColor(role, Qt::black);
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(role, Qt::white);
    window->setPalette(p);
    window->setAutoFillBackground(true);
    window->resize(300, 200);
    return window;
}

void setColours(QWidget* w, const QColor& text, const QColor& fill) {
    QPalette p = w->palette();
    p.setColor(QPalette::ButtonText, text);
    p.setColor(QPalette::Button, fill);
    w->setPalette(p);
}

// The colours along the second row from the top and from the bottom, inside the 1 px frame: above
// and below the caption.
QSet<QRgb> fillRows(const QImage& image) {
    QSet<QRgb> seen;
    for (int y : {2, image.height() - 3})
        for (int x = 2; x < image.width() - 2; ++x)
            seen.insert(image.pixel(x, y));
    return seen;
}

QImage grabbed(QWidget* w) {
    return w->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// The indicator's top middle pixel, where the outline runs.
QColor indicatorTop(QAbstractButton* button, QStyle::SubElement element) {
    QStyleOptionButton option;
    option.initFrom(button);
    const QRect r = button->style()->subElementRect(element, &option, button);
    return grabbed(button).pixelColor(r.center().x(), r.top());
}

bool yellow(const QImage& image, int x, int y) {
    return image.pixelColor(x, y) == QColor(255, 255, 0);
}

// Yellow 2 px outside each side of `control`, in `window`'s picture.
bool ringed(const QImage& image, QWidget* window, QWidget* control) {
    const QRect r(control->mapTo(window, QPoint()), control->size());
    const QPoint c = r.center();
    return yellow(image, r.left() - 2, c.y()) && yellow(image, r.right() + 2, c.y()) &&
           yellow(image, c.x(), r.top() - 2) && yellow(image, c.x(), r.bottom() + 2);
}

} // namespace

class TestLook final : public QObject {
    Q_OBJECT

private slots:
    // The colours of the launcher's, the display's and the calculators' buttons.
    void flatButtonsAreFilledExactly_data() {
        QTest::addColumn<QColor>("fill");
        QTest::addColumn<QColor>("caption");
        QTest::newRow("start button green") << QColor(0, 128, 0) << QColor(Qt::white);
        QTest::newRow("selected level grey") << QColor(128, 128, 128) << QColor(Qt::black);
        QTest::newRow("level grey") << QColor(64, 64, 64) << QColor(Qt::black);
        QTest::newRow("light cyan") << QColor(128, 255, 255) << QColor(Qt::black);
    }
    void flatButtonsAreFilledExactly() {
        QFETCH(QColor, fill);
        QFETCH(QColor, caption);
        auto window = blackWindow();
        auto* button = new QPushButton(QStringLiteral("Start 6 Digit 24 Hour Timer"), window.get());
        button->setGeometry(10, 10, 232, 22);
        button->setAutoDefault(true);
        setColours(button, caption, fill);
        setFlatLook(button);

        QImage image = grabbed(button);
        QCOMPARE(fillRows(image), QSet<QRgb>{fill.rgb()});
        QCOMPARE(image.pixelColor(0, 11), caption); // the frame
        QCOMPARE(image.pixelColor(231, 11), caption);
        // The caption is drawn, in its colour.
        QVERIFY(image.pixelColor(116, 11) != fill || image.pixelColor(110, 11) != fill);

        button->setDown(true);
        image = grabbed(button);
        QCOMPARE(fillRows(image), QSet<QRgb>{fill.rgb()});
    }

    // Unchecked, the style draws the box black on the black window.
    void indicatorsAreOutlinedWhite_data() {
        QTest::addColumn<bool>("radio");
        QTest::addColumn<bool>("checked");
        QTest::newRow("check box, clear") << false << false;
        QTest::newRow("check box, ticked") << false << true;
        QTest::newRow("option, clear") << true << false;
        QTest::newRow("option, selected") << true << true;
    }
    void indicatorsAreOutlinedWhite() {
        QFETCH(bool, radio);
        QFETCH(bool, checked);
        auto window = blackWindow();
        QAbstractButton* button = radio ? static_cast<QAbstractButton*>(new QRadioButton(window.get()))
                                        : new QCheckBox(window.get());
        button->setText(QStringLiteral("No Flash, Alarm Only"));
        button->setGeometry(10, 10, 150, 20);
        button->setChecked(checked);
        const auto element = radio ? QStyle::SE_RadioButtonIndicator : QStyle::SE_CheckBoxIndicator;
        QVERIFY(indicatorTop(button, element).lightness() < 40); // as the style draws it
        setFlatLook(button);
        QVERIFY2(indicatorTop(button, element).lightness() > 200,
                 qPrintable(indicatorTop(button, element).name()));
        // The caption keeps its colour.
        QCOMPARE(button->palette().color(QPalette::WindowText), QColor(Qt::white));
    }

    void enterPressesAnOption() {
        auto window = blackWindow();
        auto* option = new QRadioButton(QStringLiteral("Change to Count Up Timer"), window.get());
        clickOnEnter(option);
        QSignalSpy clicks(option, &QAbstractButton::clicked);
        QTest::keyClick(option, Qt::Key_Return);
        QTest::keyClick(option, Qt::Key_Enter);
        QTest::keyClick(option, Qt::Key_A);
        QCOMPARE(clicks.count(), 2);
    }

    // The ring stands around the control that has the keyboard, follows it when it moves, and
    // leaves when the window is no longer active.
    void focusRingFollowsTheKeyboard() {
        auto window = blackWindow();
        auto* first = new QPushButton(QStringLiteral("Start"), window.get());
        first->setGeometry(20, 20, 60, 25);
        auto* second = new QPushButton(QStringLiteral("Stop"), window.get());
        second->setGeometry(20, 100, 60, 25);
        markKeyboardFocus(window.get());
        window->show();
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window.get()));

        first->setFocus();
        QImage image = grabbed(window.get());
        QVERIFY(ringed(image, window.get(), first));
        QVERIFY(!ringed(image, window.get(), second));
        // The ring keeps the control's own pixels.
        QCOMPARE(image.pixelColor(first->mapTo(window.get(), QPoint(0, 12))),
                 grabbed(first).pixelColor(0, 12));

        second->setFocus();
        second->move(150, 100); // as Stop moving onto Start's place
        image = grabbed(window.get());
        QVERIFY(ringed(image, window.get(), second));
        QVERIFY(!ringed(image, window.get(), first));

        QWidget other;
        other.show();
        other.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&other));
        QVERIFY(!ringed(grabbed(window.get()), window.get(), second));
    }
};

QTEST_MAIN(TestLook)
#include "tst_look.moc"
