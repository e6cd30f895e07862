// SPDX-License-Identifier: GPL-3.0-or-later
#include "about/frmabout.h"

#include "core/aboutscroll.h"
#include "platform/screens.h"
#include "platform/windowhints.h"
#include "widgets/accessible.h"
#include "widgets/bgrcolor.h"
#include "widgets/clickwatcher.h"
#include "widgets/controls.h"
#include "widgets/look.h"
#include "widgets/twips.h"

#include <QDesktopServices>
#include <QEvent>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QShortcut>
#include <QSlider>
#include <QTextEdit>
#include <QUrl>

using namespace std::chrono_literals;

namespace quorvane {

namespace {

// The outer size, the window manager's caption and border included.
constexpr TwipsRect kOuter{0, 0, 8775, 5430};

constexpr QStringView kAuthor = u"Veskalun";
constexpr QStringView kAddress = u"quorvane@example.org";

constexpr QStringView kSans = u"MS Sans Serif";
constexpr QStringView kSerif = u"Times New Roman";
constexpr std::uint32_t kLightYellow = 0x80FFFF;

using K = ControlKind;

// Labels, painted on the window's surface, bottom of the stack first. `Label3` lies over
// `Label1` entirely; both are the mail link.
// clang-format off
constexpr std::array<ControlRow, 5> kLabels{{
    {u"Label1",     K::Label, {3345, 4665, 2970, 660}, u"Email Me", {kSerif, 26.25, true}, bgr::blue, bgr::black, true, true,
        true, false, Qt::CrossCursor},
    {u"lblTitle",   K::Label, {2460, 120, 4065, 480},  u"  Quorvane ", {kSans, 24}, 0x80FF80, bgr::black, true},
    {u"lblVersion", K::Label, {5250, 660, 2490, 225},  u"by Veskalun", {kSans, 9.75}, 0x0080FF, bgr::black, true},
    {u"Label2",     K::Label, {1605, 630, 1755, 300},  u"Screen Resolution :", {kSans, 9.75}, kLightYellow, bgr::black},
    {u"Label3",     K::Label, {3090, 4635, 3435, 750}, kAddress, {kSans, 12}, bgr::blue, bgr::black, true},
}};

// Windowed controls above them, bottom first (`Picture1` and what it holds are built apart).
constexpr std::array<ControlRow, 3> kControls{{
    {u"Text2",  K::TextEdit, {255, 4650, 2685, 645}, u"If you find any bugs in this \nprogram, send me an Email.\n",
        {kSans, 9.75}, 0x0000FF, bgr::black},
    {u"restxt", K::LineEdit, {3570, 615, 1545, 315}, u"", {kSans, 9.75}, kLightYellow, bgr::black, false, true},
    {u"cmdOK",  K::Button,   {7350, 4755, 1260, 345}, u"E X I T", {kSerif, 12}},
}};

constexpr std::size_t kExit = 2; // cmdOK

constexpr TwipsRect kPicture1{1500, 1155, 5490, 3075};
constexpr ControlRow kText1{u"Text1", K::TextEdit, {480, 0, 4935, 2595},
    u"Turn off the screen saver, and \nany automatic shutdown \nprograms you have running. \n"
    u"When the Timer is set or active, \nthe space bar acts as an alarm  \nsilence button . \n",
    {kSerif, 18}, 0xFFFF80, bgr::black, false, false, false, true};
constexpr TwipsRect kVScroll1{75, 225, 255, 7095};
constexpr TwipsRect kScrollspeed{7065, 990, 630, 3510};

// The scroll runs from the text just below `Picture1`'s bottom to the text just above its top.
static_assert(kAboutScroll.max == kPicture1.height && kAboutScroll.min == -kText1.place.height);

struct ShapeRow {
    TwipsRect place;
    std::uint32_t border;
};
// Drawn in this order, so `Shape2` lies over `Shape1`.
constexpr std::array<ShapeRow, 2> kShapes{{
    {{1380, 1005, 5685, 3480}, bgr::white}, // Shape1
    {{1140, 855, 6165, 3750}, bgr::black},  // Shape2, in the window text's default colour
}};

// The exit caption is spaced out letter by letter; the text boxes have no caption.
constexpr std::array<AccessibleRow, 5> kAccessible{{
    {u"restxt",      u"Screen resolution"},
    {u"Text2",       u"Bug reports", u"Report problems to the address beside it"},
    {u"Text1",       u"Advice", u"Scrolls upward without end"},
    {u"Scrollspeed", u"Scroll position", u"Moves the advice text"},
    {u"cmdOK",       u"Exit", u"Closes this window; Enter and Escape do the same"},
}};
// clang-format on

} // namespace

frmAbout::frmAbout(QWidget* launcher) : scrollTimer_(200ms, this) {
    setObjectName(QStringLiteral("frmAbout"));
    // A child of the launcher: it opens over it and has no task-bar entry of its own.
    setParent(launcher,
              Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setWindowRole(objectName());
    setAttribute(Qt::WA_DeleteOnClose);
    setControlColours(this, bgr::white, bgr::black);
    fitFrame();

    for (const ControlRow& row : kLabels)
        buildControl(this, row);
    auto* label1 = findChild<QLabel*>(QStringLiteral("Label1"));
    label1->setWordWrap(false); // its place is already the size of its text
    label1->setToolTip(QStringLiteral("Thats ME!!!"));
    connect(new ClickWatcher(label1), &ClickWatcher::clicked, this, &frmAbout::openMailLink);
    connect(new ClickWatcher(findChild<QLabel*>(QStringLiteral("Label3"))), &ClickWatcher::clicked, this,
            &frmAbout::openMailLink);

    picture1_ = new QFrame(this);
    picture1_->setObjectName(QStringLiteral("Picture1"));
    picture1_->setFrameShape(QFrame::Box);
    setControlColours(picture1_, bgr::white, bgr::black);
    placeControl(picture1_, kPicture1);
    text1_ = qobject_cast<QTextEdit*>(buildControl(picture1_, kText1));
    text1_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    text1_->hide();
    auto* vscroll1 = new QScrollBar(Qt::Vertical, picture1_);
    vscroll1->setObjectName(QStringLiteral("VScroll1"));
    placeControl(vscroll1, kVScroll1);
    vscroll1->hide();

    for (const ControlRow& row : kControls)
        buildControl(this, row);
    cmdOK_ = findChild<QPushButton*>(QStringLiteral("cmdOK"));
    cmdOK_->setDefault(true);
    connect(cmdOK_, &QPushButton::clicked, this, &frmAbout::close);
    // Enter and Esc both press the exit button, wherever the focus is.
    for (QKeySequence key :
         {QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter), QKeySequence(Qt::Key_Escape)})
        connect(new QShortcut(key, this), &QShortcut::activated, cmdOK_, &QPushButton::click);

    scrollspeed_ = new QSlider(Qt::Vertical, this);
    scrollspeed_->setObjectName(QStringLiteral("Scrollspeed"));
    scrollspeed_->setInvertedAppearance(true); // the text's top: small values at the top
    placeControl(scrollspeed_, kScrollspeed);

    connect(&scrollTimer_, &WindowTimer::timeout, this, &frmAbout::scrollText);
    nameControls(this, kAccessible);
    markKeyboardFocus(this);
    cmdOK_->setFocus();
    load();
}

void frmAbout::load() {
    setWindowTitle(QStringLiteral("About ") + kAuthor.toString());
    const QScreen* screen = this->screen();
    const QSize size = screen ? screen->geometry().size() : QSize();
    findChild<QLineEdit*>(QStringLiteral("restxt"))
        ->setText(aboutResolutionText(size.width(), size.height()));
    scrollTimer_.setInterval(35ms);
    scrollspeed_->setRange(kAboutScroll.min, kAboutScroll.max);
    scrollspeed_->setValue(kAboutScroll.max);
    scrollTimer_.setEnabled(true);
}

// The client area is what is left of the outer size inside the frame; under a caption taller
// than usual it still shows the exit button whole.
void frmAbout::fitFrame() {
    fittedFrame_ = frameExtents(this);
    const QMargins frame = likelyFrameMargins(this);
    const double dpi = logicalDpiOf(this);
    const QSize outer(twipsToPixels(kOuter.width, dpi), twipsToPixels(kOuter.height, dpi));
    const QSize exitShown(1, twipsToPixels(kControls[kExit].place.bottom(), dpi));
    setFixedSize(outer.shrunkBy(frame).expandedTo(exitShown));
}

void frmAbout::showAbout() {
    if (!placed_) {
        placed_ = true;
        fitFrame();
        // Frame centred over the launcher's frame.
        const QWidget* owner = parentWidget();
        QRect area;
        if (owner && owner->isVisible())
            area = owner->geometry().marginsAdded(frameExtents(owner).value_or(QMargins()));
        if (area.isNull() && screen())
            area = screen()->availableGeometry();
        const QMargins frame = likelyFrameMargins(this);
        QRect outer(QPoint(), size().grownBy(frame));
        outer.moveCenter(area.center());
        setGeometry(outer.marginsRemoved(frame));
    }
    keepOffTaskbar(this);
    show();
    raise();
    activateWindow();
}

void frmAbout::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        onActivated();
}

bool frmAbout::event(QEvent* event) {
    // The window manager's frame arrives after the first show; by the first move or activation
    // it is there.
    const QEvent::Type type = event->type();
    if ((type == QEvent::Show || type == QEvent::Move || type == QEvent::WindowActivate) &&
        frameExtents(this) != fittedFrame_)
        fitFrame();
    return QWidget::event(event);
}

void frmAbout::onActivated() {
    scrollTimer_.setEnabled(true);
}

void frmAbout::scrollText() {
    const int value =
        aboutScrollStep(scrollspeed_->value(), {scrollspeed_->minimum(), scrollspeed_->maximum()});
    scrollspeed_->setValue(value);
    TwipsRect place = kText1.place;
    place.top = value;
    placeControl(text1_, place);
    text1_->show();
}

void frmAbout::openMailLink() {
    // Handed to the desktop's mail program; with none there is nothing to say.
    QDesktopServices::openUrl(QUrl(QStringLiteral("mailto:") + kAddress.toString()));
}

void frmAbout::paintEvent(QPaintEvent* event) {
    QWidget::paintEvent(event);
    QPainter painter(this);
    const double dpi = logicalDpiOf(this);
    for (const ShapeRow& shape : kShapes) {
        const TwipsRect& r = shape.place;
        painter.setPen(QPen(bgrColor(shape.border), 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(twipsRect(r.left, r.top, r.width, r.height, dpi).adjusted(0, 0, -1, -1));
    }
}

} // namespace quorvane
