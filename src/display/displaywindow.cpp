// SPDX-License-Identifier: GPL-3.0-or-later
#include "display/displaywindow.h"

#include "core/datetext.h"
#include "core/timercount.h"
#include "platform/screens.h"
#include "platform/windowhints.h"
#include "widgets/bgrcolor.h"
#include "widgets/fonts.h"
#include "widgets/look.h"
#include "widgets/twips.h"

#include <QAccessible>
#include <QBackingStore>
#include <QCheckBox>
#include <QDate>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QTextEdit>
#include <QTimer>
#include <utility>

#include <map>
#include <vector>

using namespace std::chrono_literals;
using namespace quorvane::displaycolours;

namespace quorvane {

namespace {

// Indices into the painted items, in painting order: the cover ovals lie under the digits.
constexpr std::size_t kCoverShape = 0;
constexpr std::size_t kCoverStart = 1;
constexpr std::size_t kFirstSegment = 2;
constexpr int kColonDots = std::tuple_size_v<decltype(DisplayGeometry::colonDots)>;
constexpr std::size_t kFirstDot = kFirstSegment + kSegmentGroups * kSegmentElements;
constexpr std::size_t kHours = kFirstDot + kColonDots;
constexpr std::size_t kMinutes = kHours + 1;
constexpr std::size_t kSeconds = kMinutes + 1;
constexpr std::size_t kFarLabel7 = kSeconds + 1;
constexpr std::size_t kLabel6 = kFarLabel7 + 1;
constexpr std::size_t kLabel1 = kLabel6 + 1;
constexpr std::size_t kLabel2 = kLabel1 + 1;
constexpr std::size_t kLabel3 = kLabel2 + 1;
constexpr std::size_t kLabel5 = kLabel3 + 1;
constexpr std::size_t kPaintedCount = kLabel5 + 1;
static_assert(kPaintedCount == 57, "matches DisplayWindow::painted_");

constexpr std::size_t segment(int group, int element) {
    return kFirstSegment + static_cast<std::size_t>(group * kSegmentElements + element);
}
constexpr std::size_t dot(int index) {
    return kFirstDot + static_cast<std::size_t>(index);
}

constexpr std::size_t childIndex(ChildControl c) {
    return static_cast<std::size_t>(c);
}

const TwipsRect* orNull(const std::optional<TwipsRect>& r) {
    return r ? &*r : nullptr;
}

// Each child control's object name and place, in one row. The level buttons take their names
// from the window's row.
struct ChildRow {
    ChildControl control;
    const char* name;
    const TwipsRect* (*place)(const DisplayGeometry&);
};

// clang-format off
constexpr std::array<ChildRow, kChildControlCount> kChildRows{{
    {ChildControl::Frame1, "Frame1", [](const DisplayGeometry& g) { return &g.frame1; }},
    {ChildControl::Frame2, "Frame2", [](const DisplayGeometry& g) { return orNull(g.frame2); }},
    {ChildControl::Picture1, "Picture1", [](const DisplayGeometry& g) { return orNull(g.picture1); }},
    {ChildControl::Text1, "Text1", [](const DisplayGeometry& g) { return orNull(g.text1); }},
    {ChildControl::GiantCoverFrame, "Giantcoverframe", [](const DisplayGeometry& g) { return orNull(g.giantCoverFrame); }},
    {ChildControl::Nowtime, "nowtime", [](const DisplayGeometry& g) { return &g.nowtime; }},
    {ChildControl::Minimize, "Minimize", [](const DisplayGeometry& g) { return &g.minimize; }},
    {ChildControl::Bright, nullptr, [](const DisplayGeometry& g) { return &g.bright; }},
    {ChildControl::Medium, nullptr, [](const DisplayGeometry& g) { return &g.medium; }},
    {ChildControl::Dim, nullptr, [](const DisplayGeometry& g) { return &g.dim; }},
    {ChildControl::StopAlarm, "StopAlarm", [](const DisplayGeometry& g) { return &g.stopAlarm; }},
    {ChildControl::Setalarm, "Setalarm", [](const DisplayGeometry& g) { return &g.setAlarm; }},
    {ChildControl::Silence1, "Silence1", [](const DisplayGeometry& g) { return &g.silence1; }},
    {ChildControl::AlarmCover, "Alarmcover", [](const DisplayGeometry& g) { return &g.alarmCover; }},
    {ChildControl::AlarmCoverStartText, "Alarmcoverstarttext", [](const DisplayGeometry& g) { return &g.alarmCoverStartText; }},
    {ChildControl::AlarmCoverBtn, "Alarmcoverbtn", [](const DisplayGeometry& g) { return &g.alarmCoverBtn; }},
}};
// clang-format on
static_assert(
    [] {
        for (std::size_t i = 0; i < kChildRows.size(); ++i)
            if (childIndex(kChildRows[i].control) != i)
                return false;
        return true;
    }(),
    "one row per child control, in the enum's order");

void setColour(QWidget* w, QPalette::ColorRole role, BgrColour colour) {
    QPalette p = w->palette();
    p.setColor(role, bgrColor(colour));
    w->setPalette(p);
}

// A black, borderless frame: the covers hide what lies under them by being opaque.
QFrame* blackFrame(QWidget* parent) {
    auto* f = new QFrame(parent);
    f->setFrameShape(QFrame::NoFrame);
    f->setAutoFillBackground(true);
    setColour(f, QPalette::Window, kBlack);
    return f;
}

QLineEdit* textBox(QWidget* parent, BgrColour text, BgrColour background) {
    auto* t = new QLineEdit(parent);
    t->setFrame(false);
    setColour(t, QPalette::Text, text);
    setColour(t, QPalette::Base, background);
    return t;
}

QPushButton* button(QWidget* parent, const QString& caption) {
    auto* b = new QPushButton(caption, parent);
    b->setAutoFillBackground(true);
    setColour(b, QPalette::Button, kUnselectedButton);
    b->setFont(windowsFont(QStringLiteral("MS Sans Serif"), 8.25));
    setFlatLook(b); // the level buttons' greys are exact
    return b;
}

// The arrow-and-hourglass pointer while a handler runs.
class BusyPointer final {
public:
    explicit BusyPointer(QWidget* w) : w_(w) { w_->setCursor(Qt::BusyCursor); }
    ~BusyPointer() { w_->unsetCursor(); }
    BusyPointer(const BusyPointer&) = delete;
    BusyPointer& operator=(const BusyPointer&) = delete;

private:
    QWidget* w_;
};

// Text grows with a scaled layout and stays crisp: it is drawn at the larger size.
QFont scaledFont(QFont font, double factor) {
    font.setPointSizeF(font.pointSizeF() * factor);
    return font;
}

const QString kSansSerif = QStringLiteral("MS Sans Serif");
const QString kTimes = QStringLiteral("Times New Roman");

} // namespace

DisplayWindow::DisplayWindow(DisplayVariant variant, TimerCount& count)
    : variant_(variant), count_(count), row_(displayRow(variant)), geometry_(geometryFor(variant)),
      dayWatch_(this), flash1_(200ms, this), flash2_(200ms, this) {
    setObjectName(displayWindowName(variant));
    setWindowRole(objectName());
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    setAutoFillBackground(true);
    setColour(this, QPalette::Window, kBlack);
    resize(twipsToPixels(geometry_.designSize.width), twipsToPixels(geometry_.designSize.height));

    buildPainted();
    buildChildren();
    stackChildren();
    placeAll();
    // Qt moves a window off a screen that goes away; the window then fills what remains.
    connect(qGuiApp, &QGuiApplication::screenRemoved, this, &DisplayWindow::leaveRemovedScreen,
            Qt::QueuedConnection);
    // A new resolution: the window covers the screen again and lays the digits out anew.
    watchScreenGeometry(this, [this](QScreen* s) {
        if (s == screen_ && isVisible() && !isMinimized())
            coverScreen();
    });

    connect(&flash1_, &WindowTimer::timeout, this, &DisplayWindow::showDarkPhase);
    connect(&flash2_, &WindowTimer::timeout, this, &DisplayWindow::showLitPhase);

    // The Bright colours, the Bright button selected; `Picture1` keeps its design state (shown)
    // until a level or the reset touches it.
    paintLevel(BrightnessLevel::Bright, false);

    // The count as it stands, then every change of it. Every group shows an 8 until the first
    // time text is drawn, once the load has run.
    QTimer::singleShot(0, this, [this] { showTime(count_.timeText()); });
    if (!count_.directionCaption().isEmpty())
        setPaintedText(kLabel6, count_.directionCaption());
    if (const auto shown = count_.directionCaptionShown())
        setPaintedVisible(kLabel6, *shown);
    if (count_.isBlinking())
        showBlinking(true);
    connect(&count_, &TimerCount::timeTextChanged, this, &DisplayWindow::showTime);
    connect(&count_, &TimerCount::blinkingChanged, this, &DisplayWindow::showBlinking);
    connect(&count_, &TimerCount::alarmChanged, this, &DisplayWindow::announceAlarm);
    connect(&count_, &TimerCount::brightnessRequested, this,
            [this](BrightnessLevel level) { paintLevel(level, true); });
    connect(&count_, &TimerCount::directionCaptionChanged, this,
            [this](const QString& caption) { setPaintedText(kLabel6, caption); });
    connect(&count_, &TimerCount::directionCaptionShownChanged, this,
            [this](bool shown) { setPaintedVisible(kLabel6, shown); });
    messageBand_ = new QLabel(this);
    messageBand_->setObjectName(QStringLiteral("MessageBand"));
    // Whatever the remote sends is shown as the characters it holds, never as rich text.
    messageBand_->setTextFormat(Qt::PlainText);
    messageBand_->setWordWrap(true);
    messageBand_->setAlignment(Qt::AlignCenter);
    messageBand_->setAutoFillBackground(true);
    setColour(messageBand_, QPalette::Window, kBlack);
    setColour(messageBand_, QPalette::WindowText, kFullRed);
    messageBand_->hide();
    connect(&count_, &TimerCount::overtimeChanged, this, &DisplayWindow::showOvertime);
    connect(&count_, &TimerCount::alarmChanged, this, &DisplayWindow::showOvertime);
    connect(&count_, &TimerCount::messageChanged, this, &DisplayWindow::showMessage);
    connect(&count_, &TimerCount::displayExtrasChanged, this, [this] {
        showOvertime();
        showMessage();
    });

    // The first date a second after the load, then whenever the day may have turned.
    QTimer::singleShot(1s, this, &DisplayWindow::refreshDate);
    connect(&dayWatch_, &DayWatch::dayMayHaveChanged, this, &DisplayWindow::refreshDate);
}

void DisplayWindow::buildPainted() {
    const auto text = [this](std::size_t i, const TwipsRect& r, const QString& t, const QFont& f, BgrColour c,
                             bool visible, int alignment) {
        painted_[i] = {Painted::Shape::Text, r, {}, c, visible, t, f, alignment, 0};
    };
    const int centred = Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap;
    const int left = Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap;

    painted_[kCoverShape] = {
        Painted::Shape::Ring, geometry_.alarmCoverShape, {}, kCoverRed, true, {}, {}, 0, 6};
    painted_[kCoverStart] = {
        Painted::Shape::Oval, geometry_.alarmCoverStart, {}, kCoverRed, true, {}, {}, 0, 5};
    for (int g = 0; g < kSegmentGroups; ++g)
        for (int e = 0; e < kSegmentElements; ++e)
            painted_[segment(g, e)] = {
                Painted::Shape::Bar,
                geometry_.segments[static_cast<std::size_t>(g)][static_cast<std::size_t>(e)],
                {},
                kFullRed,
                elementLit(picture_[static_cast<std::size_t>(g)], e),
                {},
                {},
                0,
                0};
    for (int i = 0; i < kColonDots; ++i)
        painted_[dot(i)] = {Painted::Shape::Dot,
                            geometry_.colonDots[static_cast<std::size_t>(i)],
                            {},
                            kFullRed,
                            true,
                            {},
                            {},
                            0,
                            0};

    const auto unitName = [&](std::size_t i, const std::optional<LabelPlace>& place, const QString& t) {
        text(i, place ? place->rect : TwipsRect{}, t, windowsFont(kTimes, place ? place->pointSize : 12),
             kUnitNameRed, place.has_value(), centred);
    };
    unitName(kHours, geometry_.hours, QStringLiteral("Hours"));
    unitName(kMinutes, geometry_.minutes, QStringLiteral("Minutes"));
    unitName(kSeconds, geometry_.seconds, QStringLiteral("Seconds"));
    unitName(kFarLabel7, geometry_.farLabel7, QStringLiteral("Seconds"));
    text(kLabel6, geometry_.label6.rect, {}, windowsFont(kTimes, geometry_.label6.pointSize), kLabel6Red,
         geometry_.label6VisibleAtLoad, centred);
    text(kLabel1, geometry_.label1, {}, windowsFont(kSansSerif, 8.25), kFullRed, !geometry_.label1Hidden,
         left);
    text(kLabel2, geometry_.label2, QString::fromLatin1(row_.label2Caption), windowsFont(kSansSerif, 8.25),
         levelColours(BrightnessLevel::Bright).cyan, true, centred);
    // Black on black: part of the window, never meant to be read.
    text(kLabel3, geometry_.label3, QStringLiteral("Wav file is SET"), windowsFont(kSansSerif, 8.25), kBlack,
         true, left);
    text(kLabel5, geometry_.label5, QStringLiteral("System Time"), windowsFont(kSansSerif, 8.25), kBlack,
         true, left);
}

void DisplayWindow::buildChildren() {
    auto& c = children_;

    frame1_ = blackFrame(this);
    frame1_->hide();
    c[childIndex(ChildControl::Frame1)] = frame1_;
    if (geometry_.frame2)
        c[childIndex(ChildControl::Frame2)] = blackFrame(this);
    if (geometry_.picture1) {
        picture1_ = blackFrame(this);
        if (geometry_.picture1Bordered) {
            picture1_->setFrameShape(QFrame::Box);
            picture1_->setLineWidth(1);
        }
        picture1_->installEventFilter(this);
        c[childIndex(ChildControl::Picture1)] = picture1_;
    }
    if (geometry_.text1) {
        QLineEdit* text1 = textBox(this, kBlack, kBlack);
        text1->setToolTip(QStringLiteral("Click here to end program"));
        c[childIndex(ChildControl::Text1)] = text1;
    }
    if (geometry_.giantCoverFrame) {
        giantCoverFrame_ = blackFrame(this);
        giantCoverFrame_->hide();
        c[childIndex(ChildControl::GiantCoverFrame)] = giantCoverFrame_;
    }

    dateBox_ = textBox(this, levelColours(BrightnessLevel::Bright).cyan, kBlack);
    dateBox_->setReadOnly(true);
    dateBox_->setAlignment(Qt::AlignCenter);
    c[childIndex(ChildControl::Nowtime)] = dateBox_;

    auto* minimize = button(this, QStringLiteral("Minimize"));
    connect(minimize, &QPushButton::clicked, this, &DisplayWindow::minimise);
    c[childIndex(ChildControl::Minimize)] = minimize;

    const std::array<std::pair<ChildControl, BrightnessLevel>, 3> levels{{
        {ChildControl::Bright, BrightnessLevel::Bright},
        {ChildControl::Medium, BrightnessLevel::Medium},
        {ChildControl::Dim, BrightnessLevel::Dim},
    }};
    const std::array<const char*, 3> levelNames{row_.brightName, row_.mediumName, row_.dimName};
    const std::array<QString, 3> levelCaptions{QStringLiteral("Bright"), QStringLiteral("Medium"),
                                               QStringLiteral("Dim")};
    for (std::size_t i = 0; i < levels.size(); ++i) {
        auto* b = button(this, levelCaptions[i]);
        b->setObjectName(QString::fromLatin1(levelNames[i]));
        const BrightnessLevel level = levels[i].second;
        connect(b, &QPushButton::clicked, this, [this, level] { count_.requestBrightness(level); });
        levelButtons_[i] = b;
        c[childIndex(levels[i].first)] = b;
    }

    auto* stopAlarm = button(this, QString::fromLatin1(row_.stopAlarmCaption));
    stopAlarm->setFont(windowsFont(kSansSerif, row_.stopAlarmPointSize, true));
    stopAlarm->setToolTip(QStringLiteral("Shuts the Alarm Off"));
    connect(stopAlarm, &QPushButton::clicked, this, &DisplayWindow::resetAlarm);
    c[childIndex(ChildControl::StopAlarm)] = stopAlarm;

    restartAlarmButton_ = button(this, QStringLiteral("Restart Alarm"));
    restartAlarmButton_->setToolTip(QStringLiteral("Restart The Alarm"));
    connect(restartAlarmButton_, &QPushButton::clicked, this, &DisplayWindow::restartAlarm);
    c[childIndex(ChildControl::Setalarm)] = restartAlarmButton_;

    silence1_ = new QCheckBox(QString::fromLatin1(row_.silence1Caption), this);
    silence1_->setChecked(true);
    setFlatLook(silence1_);
    silence1_->setFont(windowsFont(kSansSerif, 8.25));
    c[childIndex(ChildControl::Silence1)] = silence1_;

    alarmCover_ = textBox(this, kCoverRed, kBlack);
    alarmCover_->setText(QStringLiteral("Veskalun"));
    alarmCover_->setAlignment(Qt::AlignCenter);
    alarmCover_->setFont(windowsFont(kTimes, row_.alarmCoverPointSize));
    c[childIndex(ChildControl::AlarmCover)] = alarmCover_;

    alarmCoverStartText_ = new QTextEdit(this);
    alarmCoverStartText_->setFrameShape(QFrame::NoFrame);
    alarmCoverStartText_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    alarmCoverStartText_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    alarmCoverStartText_->setAcceptRichText(false);
    alarmCoverStartText_->document()->setDefaultTextOption(QTextOption(Qt::AlignHCenter));
    alarmCoverStartText_->setFont(windowsFont(kTimes, row_.alarmCoverStartTextPointSize, true));
    setColour(alarmCoverStartText_, QPalette::Text, kBlack);
    setColour(alarmCoverStartText_, QPalette::Base, kCoverRed);
    alarmCoverStartText_->viewport()->installEventFilter(this);
    c[childIndex(ChildControl::AlarmCoverStartText)] = alarmCoverStartText_;

    auto* coverBtn = button(this, QString::fromLatin1(row_.alarmCoverBtnCaption));
    connect(coverBtn, &QPushButton::clicked, this, &DisplayWindow::showAlarmCover);
    c[childIndex(ChildControl::AlarmCoverBtn)] = coverBtn;

    for (const ChildRow& r : kChildRows)
        if (QWidget* w = c[childIndex(r.control)]; w && r.name)
            w->setObjectName(QString::fromLatin1(r.name));

    // The display never keeps the keyboard: its activation hands it to the panel, often between a
    // click's press and its release, and a control holding the focus would take that as a
    // cancelled press.
    for (QWidget* w : c)
        if (w)
            w->setFocusPolicy(Qt::NoFocus);
    dateBox_->setAccessibleName(QStringLiteral("Today's date"));
}

void DisplayWindow::stackChildren() {
    // Raising bottom first leaves the first of the list on top.
    for (auto it = row_.stacking.rbegin(); it != row_.stacking.rend(); ++it)
        if (QWidget* w = children_[childIndex(*it)])
            w->raise();
}

void DisplayWindow::placeAll() {
    const double dpi = logicalDpiOf(this);
    const TwipsSize classTwips = classScreenTwips(variant_.width);
    // The window's real size decides, not the screen's: a window manager may give it less.
    const bool fitted = !keepsClassLayout(
        size(), QSize(twipsToPixels(classTwips.width, dpi), twipsToPixels(classTwips.height, dpi)));
    const LayoutFit fit = fitted ? fitBlock(audienceBlock(dpi), size(), panelOnWindow()) : LayoutFit{};
    if (dpi == placedDpi_ && fit == fit_ && fitted == fitted_)
        return;
    placedDpi_ = dpi;
    fitted_ = fitted;
    fit_ = fit;
    placedLabel6_ = label6Shown();
    const double k = dpi * fit.factor / 1440.0;
    // Edges rounded, not sizes, so that neighbouring bars still meet.
    const auto px = [&](const TwipsRect& r) {
        if (!fitted)
            return twipsRect(r.left, r.top, r.width, r.height, dpi);
        const auto at = [](double v) {
            return int(std::lround(v));
        };
        const QPoint topLeft(at(r.left * k + fit.offset.x()), at(r.top * k + fit.offset.y()));
        const QPoint end(at((r.left + r.width) * k + fit.offset.x()),
                         at((r.top + r.height) * k + fit.offset.y()));
        return QRect(topLeft, QSize(end.x() - topLeft.x(), end.y() - topLeft.y()));
    };
    for (std::size_t i = 0; i < painted_.size(); ++i)
        painted_[i].px = !fitted || inAudienceBlock(i) ? px(painted_[i].twips) : QRect();

    // Fitted, the lower band, the covers and the boxes lie just below the window's edge, as
    // they lie below a class screen's, keeping their sizes and their states.
    for (const ChildRow& r : kChildRows)
        if (QWidget* w = children_[childIndex(r.control)]; w)
            if (const TwipsRect* rect = r.place(geometry_)) {
                const QRect design = twipsRect(rect->left, rect->top, rect->width, rect->height, dpi);
                w->setGeometry(fitted ? QRect(QPoint(design.x(), height()), design.size()) : design);
            }
    update();
}

bool DisplayWindow::label6Shown() const {
    const Painted& p = painted_[kLabel6];
    return p.visible && !p.text.isEmpty();
}

bool DisplayWindow::inAudienceBlock(std::size_t index) const {
    if (index >= kFirstSegment && index < kFirstDot)
        return int(index - kFirstSegment) / kSegmentElements < digitCount(variant_);
    if (index >= kFirstDot && index < kHours)
        return (row_.seenDots >> (index - kFirstDot)) & 1U;
    switch (index) {
    case kHours:
        return geometry_.hours.has_value();
    case kMinutes:
        return geometry_.minutes.has_value();
    case kSeconds:
        return true;
    case kLabel6:
        // Only while it says something: an empty caption would only make the digits smaller.
        return label6Shown();
    default:
        return false;
    }
}

AudienceBlock DisplayWindow::audienceBlock(double dpi) const {
    AudienceBlock block;
    for (std::size_t i = 0; i < painted_.size(); ++i) {
        if (!inAudienceBlock(i))
            continue;
        const TwipsRect& r = painted_[i].twips;
        const QRect rect = twipsRect(r.left, r.top, r.width, r.height, dpi);
        block.all |= rect;
        if (painted_[i].shape == Painted::Shape::Bar || painted_[i].shape == Painted::Shape::Dot)
            block.digitsBottom = std::max(block.digitsBottom, rect.y() + rect.height());
    }
    return block;
}

QRect DisplayWindow::panelOnWindow() const {
    if (panelFrame_.isEmpty() || !isWindow())
        return {};
    // The window's own place on the desktop; a panel on another screen takes nothing.
    return panelFrame_.translated(-mapToGlobal(QPoint(0, 0))).intersected(rect());
}

void DisplayWindow::setPanelFrame(const QRect& frame) {
    if (frame == panelFrame_)
        return;
    panelFrame_ = frame;
    placeAll();
}

// ---- painted state -------------------------------------------------------------------------

void DisplayWindow::setPaintedColour(std::size_t index, BgrColour colour) {
    Painted& p = painted_[index];
    if (p.colour == colour)
        return;
    p.colour = colour;
    if (p.visible)
        update(p.px);
}

void DisplayWindow::setPaintedVisible(std::size_t index, bool visible) {
    Painted& p = painted_[index];
    if (p.visible == visible)
        return;
    p.visible = visible;
    update(p.px);
    if (index == kLabel6 && fitted_ && label6Shown() != placedLabel6_)
        placeAll();
}

void DisplayWindow::setPaintedText(std::size_t index, const QString& text) {
    Painted& p = painted_[index];
    if (p.text == text)
        return;
    p.text = text;
    if (p.visible)
        update(p.px);
    if (index == kLabel6 && fitted_ && label6Shown() != placedLabel6_)
        placeAll();
}

void DisplayWindow::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    const QRegion& region = event->region();
    for (const Painted& p : painted_) {
        if (!p.visible || !region.intersects(p.px))
            continue;
        const QColor colour = bgrColor(p.colour);
        switch (p.shape) {
        case Painted::Shape::Bar:
            // Exact pixels, no smoothing: neighbouring bars overlap without a seam.
            painter.fillRect(p.px, colour);
            break;
        case Painted::Shape::Dot: {
            const qreal d = std::min(p.px.width(), p.px.height());
            const QRectF circle(p.px.x() + (p.px.width() - d) / 2, p.px.y() + (p.px.height() - d) / 2, d, d);
            painter.setRenderHint(QPainter::Antialiasing, true);
            painter.setPen(Qt::NoPen);
            painter.setBrush(colour);
            painter.drawEllipse(circle);
            painter.setRenderHint(QPainter::Antialiasing, false);
            break;
        }
        case Painted::Shape::Oval:
        case Painted::Shape::Ring: {
            // The outline lies inside the rectangle, as wide as its pen.
            const qreal half = p.penWidth * fit_.factor / 2.0;
            painter.setRenderHint(QPainter::Antialiasing, true);
            painter.setPen(QPen(colour, p.penWidth * fit_.factor));
            painter.setBrush(p.shape == Painted::Shape::Oval ? QBrush(colour) : QBrush(Qt::NoBrush));
            painter.drawEllipse(QRectF(p.px).adjusted(half, half, -half, -half));
            painter.setRenderHint(QPainter::Antialiasing, false);
            break;
        }
        case Painted::Shape::Text:
            painter.setFont(fit_.factor == 1.0 ? p.font : scaledFont(p.font, fit_.factor));
            painter.setPen(colour);
            painter.drawText(p.px, p.alignment, p.text);
            break;
        }
    }
}

// ---- what the count drives -----------------------------------------------------------------

QString DisplayWindow::shownTime() const {
    return painted_[kLabel1].text;
}

void DisplayWindow::coverScreen() {
    bool mapAnew = false;
    if (QScreen* s = targetScreen()) {
        if (s != screen() && isVisible()) {
            // A full-screen window stays on its screen unless it is first let go, or on Wayland
            // mapped anew.
            mapAnew = screenChangeMapsAnew();
            if (mapAnew)
                hide();
            else
                setWindowState(windowState() &
                               ~(Qt::WindowFullScreen | Qt::WindowMaximized | Qt::WindowMinimized));
            setScreen(s);
        } else if (!isVisible()) {
            setScreen(s);
        }
        // Without a window manager the state alone leaves the window at its design size.
        setGeometry(s->geometry());
    }
    // Full screen, not maximised: only a full-screen window covers the desktop's top bars,
    // docks and task bars.
    setWindowState((windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized)) | Qt::WindowFullScreen);
    keepOffTaskbar(this, !inTaskbar_);
    placeAll();
    if (mapAnew) {
        show();
        activateWindow();
    }
    emit coversScreen();
}

void DisplayWindow::showDisplay() {
    coverScreen();
    show();
    raise();
    activateWindow();
}

void DisplayWindow::maximize() {
    coverScreen();
}

// ---- refresh, date, blink ------------------------------------------------------------------

void DisplayWindow::showTime(const QString& text) {
    setPaintedText(kLabel1, text);
    // A screen reader reads the window as the time it shows.
    if (accessibleName() != text)
        setAccessibleName(text);
    const SegmentRefresh r = refreshSegments(picture_, text);
    picture_ = r.picture;
    // A dark segment is hidden, not painted black: its colour belongs to the level and the blink,
    // which go on changing it independently of the digit shown.
    std::vector<std::size_t> changed;
    for (int g = 0; g < kSegmentGroups; ++g)
        for (int e = 0; e < kSegmentElements; ++e) {
            Painted& p = painted_[segment(g, e)];
            if (const bool lit = elementLit(picture_[static_cast<std::size_t>(g)], e); p.visible != lit) {
                p.visible = lit;
                changed.push_back(segment(g, e));
            }
        }
    paintSegmentChanges(changed);
    if (frame1_->isHidden() == r.frame1Visible)
        frame1_->setVisible(r.frame1Visible);
}

void DisplayWindow::showOvertime() {
    const bool wanted = count_.displaysOvertime() && count_.overtime() > 0 && !count_.isRinging();
    if (wanted) {
        showingOvertime_ = true;
        showTime(timeTextOf(count_.overtime()));
        paintDigits(kOvertime);
    } else if (std::exchange(showingOvertime_, false)) {
        showTime(count_.timeText());
        paintDigits(levelColours(count_.brightness()).red);
    }
}

void DisplayWindow::showMessage() {
    const QString& text = count_.message();
    const bool shown = count_.displaysMessage() && !text.isEmpty();
    if (messageBand_->text() != text)
        messageBand_->setText(text);
    if (shown) {
        // A band along the bottom, a seventh of the window, in letters that fill it.
        const int h = std::max(24, height() / 7);
        messageBand_->setGeometry(0, height() - h, width(), h);
        QFont f = messageBand_->font();
        f.setPixelSize(std::max(12, h / 3));
        f.setBold(true);
        messageBand_->setFont(f);
        messageBand_->raise();
    }
    messageBand_->setVisible(shown);
}

void DisplayWindow::refreshDate() {
    const QLocale locale;
    const QString today =
        dateText(QDate::currentDate(), dateSeparator(locale.dateFormat(QLocale::ShortFormat)));
    if (dateBox_->text() != today)
        dateBox_->setText(today);
}

// Both blink timers off with the digits lit when the count stops blinking: switching off the
// dark phase's timer alone would leave a pending lit phase that starts the blinking again.
// Blinking digits tell nothing to a user who cannot see them: a screen reader hears the end.
void DisplayWindow::announceAlarm(bool ringing) {
    setAccessibleDescription(ringing ? QStringLiteral("Time is up") : QString());
    if (!ringing)
        return;
    QAccessibleEvent alert(this, QAccessible::Alert);
    QAccessible::updateAccessibility(&alert);
}

void DisplayWindow::showBlinking(bool blinking) {
    applyBlink(blinking ? BlinkEvent::EnableFlash1 : BlinkEvent::Reset);
}

void DisplayWindow::showDarkPhase() {
    applyBlink(BlinkEvent::Flash1Tick);
}

void DisplayWindow::showLitPhase() {
    applyBlink(BlinkEvent::Flash2Tick);
}

void DisplayWindow::applyBlink(BlinkEvent event) {
    const BlinkStep step = blinkOn(event, {flash1_.isEnabled(), flash2_.isEnabled()});
    flash1_.setEnabled(step.after.flash1);
    flash2_.setEnabled(step.after.flash2);
    if (step.painted)
        paintPhase(*step.painted);
}

void DisplayWindow::paintDigits(BgrColour colour) {
    for (int g = 0; g < kSegmentGroups; ++g)
        for (int e = 0; e < kSegmentElements; ++e)
            setPaintedColour(segment(g, e), colour);
    for (int i = 0; i < kColonDots; ++i)
        setPaintedColour(dot(i), colour);
}

QRegion DisplayWindow::paintedAcross(std::size_t first, std::size_t end, bool withControls) const {
    QRegion region;
    for (std::size_t i = first; i < end; ++i)
        if (painted_[i].visible)
            region += painted_[i].px;
    if (withControls)
        for (const QWidget* w : children_)
            if (w && w->isVisible())
                region += w->geometry();
    return region;
}

void DisplayWindow::paintPhase(BlinkPhase phase) {
    // Five times a second while the alarm rings every lit bar and dot changes colour: as shapes
    // sent to the X server that is a few hundred bytes, where a repaint of full-screen digits
    // would be megabytes. What lies above them (texts, controls) is repainted as usual.
    const QRegion aboveDots = paintedAcross(kHours, painted_.size(), true);
    const QRegion aboveBars = aboveDots + paintedAcross(kFirstDot, kHours, false);

    std::map<BgrColour, QRegion> bars;
    for (int g = 0; g < kSegmentGroups; ++g)
        for (int e = 0; e < kSegmentElements; ++e) {
            Painted& p = painted_[segment(g, e)];
            const BgrColour colour =
                phase == BlinkPhase::Dark && darkInDarkPhase(g, e, row_.seg6DarkElements) ? kBlack : kFullRed;
            if (p.colour == colour)
                continue;
            p.colour = colour;
            if (!p.visible)
                continue;
            bars[colour] += QRegion(p.px) - aboveBars;
            if (const QRegion covered = QRegion(p.px) & aboveBars; !covered.isEmpty())
                update(covered);
        }
    for (const auto& [colour, region] : bars)
        if (!fillOnServerAndStore(QList<QRect>(region.begin(), region.end()), colour, ServerShape::Rectangle))
            update(region);

    std::map<BgrColour, QList<QRect>> dots;
    for (int i = 0; i < kColonDots; ++i) {
        Painted& p = painted_[dot(i)];
        const BgrColour colour = phase == BlinkPhase::Dark ? kBlack : kFullRed;
        if (p.colour == colour)
            continue;
        p.colour = colour;
        if (!p.visible)
            continue;
        if (aboveDots.intersects(p.px)) {
            update(p.px);
            continue;
        }
        const int d = std::min(p.px.width(), p.px.height());
        dots[colour].append(
            QRect(p.px.x() + (p.px.width() - d) / 2, p.px.y() + (p.px.height() - d) / 2, d, d));
    }
    for (const auto& [colour, circles] : dots)
        if (!fillOnServerAndStore(circles, colour, ServerShape::Ellipse))
            for (const QRect& c : circles)
                update(c);
}

void DisplayWindow::paintSegmentChanges(const std::vector<std::size_t>& changed) {
    // Each second's bars lit and put out as shapes the X server fills, all in one change: a few
    // dozen bytes, where a repaint sends every pixel of the changed digits (hundreds of kilobytes
    // on a full-HD screen) and the program wakes again and again while the socket drains. Only
    // where a bar meets what is painted over or under the bars is it repainted as usual.
    if (changed.empty())
        return;
    const QRegion above =
        paintedAcross(kFirstDot, painted_.size(), true) + paintedAcross(0, kFirstSegment, false);

    QRegion area;
    for (const std::size_t i : changed)
        area += painted_[i].px;
    const QRegion repaint = area & above;
    area -= above;
    // The colour each pixel ends with: the last lit bar over it, as the paint event stacks them.
    std::map<BgrColour, QRegion> fills{{kBlack, area}};
    for (std::size_t s = kFirstSegment; s < kFirstDot; ++s) {
        const Painted& p = painted_[s];
        if (!p.visible || !area.intersects(p.px))
            continue;
        const QRegion covered = area & p.px;
        for (auto& [colour, region] : fills)
            region -= covered;
        fills[p.colour] += covered;
    }
    if (!fillOnServerAndStore(fills))
        update(area);
    if (!repaint.isEmpty())
        update(repaint);
}

bool DisplayWindow::fillOnServerAndStore(const std::map<BgrColour, QRegion>& fills) {
    QBackingStore* store = backingStore();
    if (!isVisible() || !store || store->size() != size())
        return false;
    std::vector<ServerFill> batches;
    QRegion all;
    for (const auto& [colour, region] : fills)
        if (!region.isEmpty()) {
            batches.push_back({bgrColor(colour), QList<QRect>(region.begin(), region.end())});
            all += region;
        }
    if (batches.empty())
        return true;
    if (!fillOnServer(this, batches))
        return false;
    // The same pixels in the backing store, which the server already shows (see below).
    store->beginPaint(all);
    {
        QPainter painter(store->paintDevice());
        for (const ServerFill& f : batches)
            for (const QRect& r : f.rects)
                painter.fillRect(r, f.colour);
    }
    store->endPaint();
    return true;
}

bool DisplayWindow::fillOnServerAndStore(const QList<QRect>& shapes, BgrColour colour, ServerShape shape) {
    QBackingStore* store = backingStore();
    if (shapes.isEmpty())
        return true;
    if (!isVisible() || !store || store->size() != size())
        return false;
    const QColor c = bgrColor(colour);
    if (!fillOnServer(this, shapes, c, shape))
        return false;
    // The same pixels in the backing store, which the server already shows: nothing is sent now,
    // and a later expose or repaint around them sends what is on the screen.
    QRegion region;
    for (const QRect& r : shapes)
        region += r;
    store->beginPaint(region);
    {
        QPainter painter(store->paintDevice());
        painter.setPen(Qt::NoPen);
        painter.setBrush(c);
        for (const QRect& r : shapes)
            if (shape == ServerShape::Rectangle)
                painter.fillRect(r, c);
            else
                painter.drawEllipse(r);
    }
    store->endPaint();
    return true;
}

// ---- brightness ----------------------------------------------------------------------------

void DisplayWindow::paintLevel(BrightnessLevel level, bool withPicture1) {
    const LevelColours& c = levelColours(level);
    paintDigits(c.red);
    setPaintedColour(kLabel1, c.red);
    if (withPicture1 && picture1_)
        picture1_->setVisible(c.picture1Shown);
    if (!(level == BrightnessLevel::Medium && row_.mediumKeepsButtons))
        selectLevelButton(level);
    setDateColour(c.cyan);
}

void DisplayWindow::selectLevelButton(BrightnessLevel level) {
    for (std::size_t i = 0; i < levelButtons_.size(); ++i)
        setColour(levelButtons_[i], QPalette::Button,
                  i == levelIndex(level) ? kSelectedButton : kUnselectedButton);
}

void DisplayWindow::setDateColour(BgrColour colour) {
    setPaintedColour(kLabel2, colour);
    setColour(dateBox_, QPalette::Text, colour);
}

// ---- alarm reset and cover -----------------------------------------------------------------

void DisplayWindow::resetAlarm() {
    const BusyPointer busy(this);
    setFocus();
    restartAlarmButton_->setEnabled(true);
    silence1_->setEnabled(true);
    // Lit here first: the count, told next, may start the blinking again at a pre-flash time.
    applyBlink(BlinkEvent::Reset);
    paintDigits(kFullRed);
    count_.endBlinking();
    if (row_.coverResetPointSize > 0)
        resetAlarmCover();
    if (row_.levelReset)
        selectLevelButton(BrightnessLevel::Bright);
    if (picture1_)
        picture1_->hide();
    setPaintedColour(kLabel1, kFullRed);
}

void DisplayWindow::resetAlarmCover() {
    setColour(alarmCover_, QPalette::Text, kCoverRed);
    setPaintedColour(kCoverShape, kCoverRed);
    setPaintedColour(kCoverStart, kCoverRed);
    setColour(alarmCoverStartText_, QPalette::Text, kBlack);
    setColour(alarmCoverStartText_, QPalette::Base, kCoverRed);
    alarmCoverStartText_->setFont(windowsFont(kTimes, row_.coverResetPointSize, true));
    alarmCoverStartText_->setPlainText(QStringLiteral("Start"));
}

void DisplayWindow::restartAlarm() {
    const BusyPointer busy(this);
    restartAlarmButton_->setEnabled(false);
    silence1_->setEnabled(false);
}

void DisplayWindow::setAlarmCoverVisible(bool visible) {
    alarmCover_->setVisible(visible);
    setPaintedVisible(kCoverShape, visible);
    setPaintedVisible(kCoverStart, visible);
    alarmCoverStartText_->setVisible(visible);
}

void DisplayWindow::showAlarmCover() {
    if (row_.coverHandlers)
        setAlarmCoverVisible(true);
}

void DisplayWindow::hideAlarmCover() {
    if (row_.coverHandlers)
        setAlarmCoverVisible(false);
}

// ---- window events -------------------------------------------------------------------------

void DisplayWindow::onActivated() {
    // Some window managers minimise no window kept off the task bar, since nothing would bring it
    // back; there the display has its task-bar entry, so that it can be minimised at all.
    if (!inTaskbar_ && minimiseAllowed(this) == false) {
        inTaskbar_ = true;
        keepOffTaskbar(this, false);
    }
    if (giantCoverFrame_)
        giantCoverFrame_->show();
    emit activated();
}

void DisplayWindow::onResized() {
    switch (row_.resize) {
    case ResizeAction::None:
        break;
    case ResizeAction::TimeLeftCaption: {
        const bool normal =
            !(windowState() & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen));
        setWindowTitle(normal ? QStringLiteral("Time Left") : QString());
        break;
    }
    case ResizeAction::EnableSetalarm:
        restartAlarmButton_->setEnabled(true);
        break;
    }
}

void DisplayWindow::minimise() {
    const BusyPointer busy(this);
    emit launcherDismissed();
    emit aboutToMinimise();
    showMinimized();
}

void DisplayWindow::closeFromPicture() {
    close();
    emit launcherDismissed();
}

bool DisplayWindow::event(QEvent* event) {
    switch (event->type()) {
    case QEvent::WindowActivate:
        onActivated();
        break;
    case QEvent::ScreenChangeInternal:
    case QEvent::Move: // the panel's band is measured on the desktop
        placeAll();
        break;
    default:
        break;
    }
    return QWidget::event(event);
}

bool DisplayWindow::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonRelease) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        const auto* w = qobject_cast<QWidget*>(watched);
        // A click is a release over the control that was pressed.
        if (w && mouse->button() == Qt::LeftButton && w->rect().contains(mouse->position().toPoint())) {
            if (watched == picture1_)
                closeFromPicture();
            else if (watched == alarmCoverStartText_->viewport())
                hideAlarmCover();
        }
    }
    return QWidget::eventFilter(watched, event);
}

void DisplayWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeAll();
    if (messageBand_ && messageBand_->isVisible())
        showMessage();
    onResized();
}

void DisplayWindow::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange) {
        onResized();
        if (isMinimized() != wasMinimised_) {
            wasMinimised_ = isMinimized();
            emit minimisedChanged(wasMinimised_);
        }
    }
}

// ---- screens ------------------------------------------------------------------------------

QScreen* DisplayWindow::targetScreen() {
    if (!screen_ || !QGuiApplication::screens().contains(screen_.data()))
        screen_ = audienceScreen();
    return screen_;
}

void DisplayWindow::showOnNextScreen() {
    screen_ = screenAfter(targetScreen());
    if (isVisible())
        coverScreen();
}

void DisplayWindow::leaveRemovedScreen() {
    if (screen_ && QGuiApplication::screens().contains(screen_.data()))
        return;
    screen_ = nullptr;
    if (isVisible() && !isMinimized())
        coverScreen();
}

} // namespace quorvane
