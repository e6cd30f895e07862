// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/look.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QPointer>
#include <QProxyStyle>
#include <QStyleOption>
#include <QWidget>

namespace quorvane {

namespace {

// A proxy over the running style that overrides three kinds of drawing and three metrics and
// passes everything else on.
class FlatLook final : public QProxyStyle {
public:
    // Over the style the program runs with, so that everything else looks as usual.
    FlatLook() : QProxyStyle(QApplication::style()->name()) {}

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override {
        switch (element) {
        // The panel is the button's own colour with a 1 px frame in its caption colour. A pressed
        // or checked button gets a second frame one pixel inside instead of a bevel. Antialiasing
        // is off so the lines stay one pixel wide.
        case PE_PanelButtonCommand: {
            const QRect r = option->rect;
            painter->save();
            painter->setRenderHint(QPainter::Antialiasing, false);
            painter->fillRect(r, option->palette.button());
            painter->setPen(option->palette.buttonText().color());
            painter->setBrush(Qt::NoBrush);
            // With a 1 px pen, drawRect reaches one pixel past the right and bottom, hence -1. A
            // 75×23 button gets its frame on x 0..74 and y 0..22.
            painter->drawRect(r.adjusted(0, 0, -1, -1));
            if (option->state & (State_Sunken | State_On))
                painter->drawRect(r.adjusted(1, 1, -2, -2));
            painter->restore();
            return;
        }
        case PE_FrameFocusRect:
            return; // the window's focus ring shows it
        case PE_IndicatorCheckBox:
        case PE_IndicatorRadioButton: {
            // The style draws its indicator first and the outline goes on top. The rectangle is
            // moved half a pixel inward so the 1 px pen falls on whole pixels. Antialiasing is
            // used only for the circle.
            QProxyStyle::drawPrimitive(element, option, painter, widget);
            painter->save();
            painter->setRenderHint(QPainter::Antialiasing, element == PE_IndicatorRadioButton);
            painter->setPen(QPen(Qt::white, 1));
            painter->setBrush(Qt::NoBrush);
            const QRectF r = QRectF(option->rect).adjusted(0.5, 0.5, -0.5, -0.5);
            if (element == PE_IndicatorCheckBox)
                painter->drawRect(r);
            else
                painter->drawEllipse(r);
            painter->restore();
            return;
        }
        default:
            QProxyStyle::drawPrimitive(element, option, painter, widget);
        }
    }

    int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override {
        switch (metric) {
        // With all three at zero, the fill covers the whole rectangle and a pressed button's
        // caption does not shift.
        case PM_ButtonDefaultIndicator: // the fill reaches the edges, also on an Enter button
        case PM_ButtonShiftHorizontal:
        case PM_ButtonShiftVertical:
            return 0;
        default:
            return QProxyStyle::pixelMetric(metric, option, widget);
        }
    }
};

// One style object serves every flat control. It is made on first use and parented to the
// application. The QPointer makes a new one if the old one was deleted.
QStyle* flatLook() {
    static QPointer<FlatLook> style;
    if (!style) {
        style = new FlatLook;
        style->setParent(qApp); // outlives every window, ends with the application
    }
    return style;
}

// The ring lies kRing + kRingInner = 3 px outside the control: 2 px of yellow, then 1 px of black
// against the control.
constexpr int kRing = 2;      // yellow, outside the control
constexpr int kRingInner = 1; // black, between the control and the yellow
const QColor kRingColour(255, 255, 0);

// A window-sized overlay that lets mouse clicks through and never takes focus. It follows the
// focused control and paints the ring above it.
class FocusRing final : public QWidget {
public:
    explicit FocusRing(QWidget* window) : QWidget(window), window_(window) {
        setObjectName(QStringLiteral("FocusRing"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::NoFocus);
        setGeometry(window->rect());
        // The overlay filters the window's events here and later those of the focused control, so
        // a move, resize, show or hide of either one reaches eventFilter.
        window->installEventFilter(this);
        connect(qApp, &QApplication::focusChanged, this, &FocusRing::follow);
        show();
    }

protected:
    // Only a resize of the window resizes the overlay. Every listed event recomputes the ring.
    // Returning false leaves the event to the watched object.
    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
        case QEvent::Resize:
            if (watched == window_)
                setGeometry(window_->rect());
            follow();
            break;
        case QEvent::Move:
        case QEvent::Show:
        case QEvent::Hide:
        case QEvent::WindowActivate:
        case QEvent::WindowDeactivate:
            follow();
            break;
        default:
            break;
        }
        return false;
    }

    void paintEvent(QPaintEvent*) override {
        if (ring_.isEmpty())
            return;
        QPainter painter(this);
        painter.setClipRect(clip_);
        const QRect outer = ring_;
        // Example: a 100×20 control at (10,10) gives ring_ = (7,7) 106×26, inner = (9,9) 102×22
        // and control = (10,10) 100×20. The yellow is outer minus inner, and the black is inner
        // minus control.
        const QRect inner = outer.adjusted(kRing, kRing, -kRing, -kRing);
        const QRect control = inner.adjusted(kRingInner, kRingInner, -kRingInner, -kRingInner);
        const QRegion yellow = QRegion(outer).subtracted(QRegion(inner));
        const QRegion black = QRegion(inner).subtracted(QRegion(control));
        for (const QRect& r : yellow)
            painter.fillRect(r, kRingColour);
        for (const QRect& r : black)
            painter.fillRect(r, Qt::black);
    }

private:
    void follow() {
        // Only a control that holds focus in this window while the window is active gets the ring.
        // The window itself and widgets of other windows give none.
        QWidget* now = window_->isActiveWindow() ? window_->focusWidget() : nullptr;
        if (now == window_ || (now && now->window() != window_))
            now = nullptr;
        // The filter moves from the old target to the new one, so the ring follows only the
        // control that holds focus now.
        if (now != target_) {
            if (target_)
                target_->removeEventFilter(this);
            target_ = now;
            if (target_)
                target_->installEventFilter(this);
        }
        QRect ring;
        QRect clip = rect();
        if (target_ && target_->isVisible()) {
            const int width = kRing + kRingInner;
            ring = QRect(target_->mapTo(window_, QPoint()), target_->size())
                       .adjusted(-width, -width, width, width);
            // A control inside a box shows only as far as the box.
            for (QWidget* p = target_->parentWidget(); p && p != window_; p = p->parentWidget())
                clip &= QRect(p->mapTo(window_, QPoint()), p->size());
        }
        // Nothing is repainted or raised when neither the ring nor the clip changed.
        if (ring == ring_ && clip == clip_)
            return;
        // Repainting the old area erases the old ring. Repainting the new area then draws the new
        // one.
        update(ring_);
        ring_ = ring;
        clip_ = clip;
        raise(); // above controls shown or raised since
        update(ring_);
    }

    QWidget* window_;
    QPointer<QWidget> target_;
    QRect ring_;
    QRect clip_;
};

class EnterClicks final : public QObject {
public:
    explicit EnterClicks(QAbstractButton* button) : QObject(button), button_(button) {
        button->installEventFilter(this);
    }

protected:
    // Return and keypad Enter click the button and are swallowed. Every other event passes on.
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() != QEvent::KeyPress)
            return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter)
            return false;
        button_->click();
        return true;
    }

private:
    QAbstractButton* button_;
};

} // namespace

void setFlatLook(QWidget* control) {
    // Every flat control shares the one style from flatLook.
    control->setStyle(flatLook());
}

void markKeyboardFocus(QWidget* window) {
    // The overlay is a child of the window and dies with it. Each call adds one more overlay.
    new FocusRing(window);
}

void clickOnEnter(QAbstractButton* button) {
    new EnterClicks(button);
}

} // namespace quorvane
