// SPDX-License-Identifier: GPL-3.0-or-later
#include "timer/timerpanel.h"

#include "core/numberreading.h"
#include "core/screenfit.h"
#include "core/timercount.h"
#include "core/volume.h"
#include "platform/platform.h"
#include "platform/screens.h"
#include "platform/windowhints.h"
#include "timer/alarmplayer.h"
#include "timer/panelrows.h"
#include "widgets/accessible.h"
#include "widgets/fonts.h"
#include "widgets/look.h"
#include "widgets/twips.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QShortcut>
#include <QSignalBlocker>
#include <QSlider>
#include <QTimer>
#include <algorithm>
#include <cmath>

using namespace std::chrono_literals;

namespace quorvane {

namespace {

const QString kSoundFile = QStringLiteral("alarm.wav");

// TimerSixDigit1024's client area: every panel arranges the controls its row does not place as
// that panel does, scaled to its own size.
constexpr TwipsSize kModel{8940, 3150};

struct Place {
    const char* name;
    TwipsRect rect;
    double fontSize; // "MS Sans Serif"; 0: the default size
};

// clang-format off
constexpr std::array kPlaces{
    Place{"Label2", {900, 60, 1695, 360}, 12},
    Place{"Text1", {645, 525, 510, 480}, 13.5},
    Place{"Text2", {1470, 525, 510, 480}, 13.5},
    Place{"Text3", {2250, 525, 510, 480}, 13.5},
    Place{"Label4", {690, 1020, 420, 285}, 9.75},
    Place{"Label5", {1530, 1035, 420, 330}, 9.75},
    Place{"Label6", {2295, 1035, 420, 315}, 9.75},
    Place{"Label1", {2625, 90, 1575, 270}, 14.25},
    Place{"Label3", {870, 1365, 1575, 195}, 0},
    Place{"Slider1", {825, 1305, 1845, 165}, 0},
    Place{"Label8", {1080, 1515, 1320, 225}, 0},
    Place{"LabelPreFlash2", {1095, 1830, 1230, 225}, 0},
    Place{"TextPreFlash", {1125, 2070, 1185, 405}, 12},
    Place{"LabelPreFlash", {150, 2520, 4095, 765}, 0},
    Place{"CheckNoTime", {2640, 1845, 2175, 225}, 0},
    Place{"OptionNoFlash", {2610, 2115, 2220, 285}, 0},
    Place{"Text4", {5175, 1515, 2625, 600}, 18},
    Place{"Label10", {5310, 2145, 495, 300}, 12},
    Place{"Label11", {6270, 2160, 495, 300}, 12},
    Place{"Label12", {7185, 2160, 495, 300}, 12},
    Place{"Label9", {4260, 2550, 4650, 645}, 9.75},
};
// Colon dots between hours and minutes, then between minutes and seconds.
constexpr std::array<TwipsRect, 4> kDots{{{1260, 540, 105, 150}, {1260, 855, 105, 150},
                                          {2055, 540, 105, 150}, {2055, 855, 105, 150}}};
// clang-format on
constexpr double kDefaultFontSize = 8.25;

// Function keys: no time typed uses them, nor the space bar's pause, nor F7's screen.
constexpr std::array<std::pair<Qt::Key, BrightnessLevel>, 3> kBrightnessKeys{{
    {Qt::Key_F2, BrightnessLevel::Bright},
    {Qt::Key_F3, BrightnessLevel::Medium},
    {Qt::Key_F4, BrightnessLevel::Dim},
}};

// The fields' captions are labels under them, and the silence key mostly has none.
// clang-format off
constexpr std::array<AccessibleRow, 7> kAccessible{{
    {u"Text1",        u"Hours"},
    {u"Text2",        u"Minutes"},
    {u"Text3",        u"Seconds"},
    {u"Text4",        u"Stop time", u"The count-up stops and the alarm sounds at this time, written 00:00:00"},
    {u"TextPreFlash", u"Pre-flash time", u"The digits begin to flash at this time, written 00:00:00"},
    {u"Slider1",      u"Volume"},
    {u"SilenceAlarm", u"Silence key", u"Any key pressed here silences the alarm"},
}};
// clang-format on

const Place& placeOf(const char* name) {
    return *std::find_if(kPlaces.begin(), kPlaces.end(),
                         [name](const Place& p) { return qstrcmp(p.name, name) == 0; });
}

namespace ink {
const QColor white(0xFF, 0xFF, 0xFF);
const QColor black(0, 0, 0);
const QColor red(0xFF, 0, 0);
const QColor grey(0xC0, 0xC0, 0xC0);
} // namespace ink

void colour(QWidget* w, const QColor& text, const QColor& background) {
    QPalette p = w->palette();
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(role, text);
    for (auto role : {QPalette::Window, QPalette::Base, QPalette::Button})
        p.setColor(role, background);
    w->setPalette(p);
}

} // namespace

TimerPanel::TimerPanel(DisplayVariant variant, TimerCount& count, Platform& platform)
    : variant_(variant), count_(count), platform_(platform), row_(panelRow(variant)),
      limits_(limitsFor(variant.digits)) {
    setObjectName(timerPanelName(variant));
    setWindowRole(objectName());
    setWindowTitle(QStringLiteral("Quorvane"));
    // In front of its display only, not of every other program: the app makes it the
    // display's transient once both are there.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setAutoFillBackground(true);
    colour(this, ink::white, ink::black);

    player_ = new AlarmPlayer(platform_.audio, this);
    buildControls();
    followScreens();
    nameControls(this, kAccessible);
    markKeyboardFocus(this);
    load();
    connectCount();
}

TimerPanel::~TimerPanel() = default;

void TimerPanel::buildControls() {
    const double dpi = logicalDpiOf(this);
    const TwipsRect client = row_.window;
    setGeometry(twipsRect(client.left, client.top, client.width, client.height, dpi));
    setFixedSize(size());

    const double sx = double(client.width) / kModel.width;
    const double sy = double(client.height) / kModel.height;
    const double fontScale = std::min(sx, sy);
    auto scaled = [&](TwipsRect r) {
        return TwipsRect{int(std::lround(r.left * sx)), int(std::lround(r.top * sy)),
                         int(std::lround(r.width * sx)), int(std::lround(r.height * sy))};
    };
    auto belowWindow = [&](TwipsRect r) {
        return TwipsRect{r.left, client.height + 300, r.width, r.height};
    };
    auto put = [&](QWidget* w, TwipsRect r) {
        w->setGeometry(twipsRect(r.left, r.top, r.width, r.height, dpi));
    };
    auto font = [&](double size, bool bold = false) {
        return windowsFont(QStringLiteral("MS Sans Serif"), (size > 0 ? size : kDefaultFontSize) * fontScale,
                           bold);
    };
    auto label = [&](const char* name, const QString& text, const QColor& fg, Qt::Alignment align,
                     FieldPlace where = FieldPlace::Visible) {
        auto* l = new QLabel(text, this);
        l->setObjectName(QString::fromLatin1(name));
        const Place& p = placeOf(name);
        put(l, where == FieldPlace::Visible ? scaled(p.rect) : belowWindow(scaled(p.rect)));
        l->setFont(font(p.fontSize));
        l->setAlignment(align);
        l->setWordWrap(true);
        colour(l, fg, ink::black);
        return l;
    };
    auto field = [&](const char* name, bool bold, FieldPlace where = FieldPlace::Visible) -> QLineEdit* {
        if (where == FieldPlace::Absent)
            return nullptr;
        auto* e = new QLineEdit(this);
        e->setObjectName(QString::fromLatin1(name));
        const Place& p = placeOf(name);
        put(e, where == FieldPlace::BelowWindow ? belowWindow(scaled(p.rect)) : scaled(p.rect));
        e->setFont(font(p.fontSize, bold));
        e->setAlignment(Qt::AlignCenter);
        // A black field would vanish into the black window without a drawn edge.
        e->setStyleSheet(
            QStringLiteral("QLineEdit { color: red; background: black; border: 1px solid gray; }"));
        if (where == FieldPlace::BelowWindow || where == FieldPlace::InsideBlack)
            e->setFocusPolicy(Qt::NoFocus); // never a stop for the keyboard
        if (where == FieldPlace::InsideBlack) {
            e->setStyleSheet(QStringLiteral("QLineEdit { color: black; background: black; border: none; }"));
            e->setText(QStringLiteral("00:\n"));
        }
        return e;
    };

    // Painted controls first: windowed controls lie above them.
    const Qt::Alignment centred = Qt::AlignHCenter | Qt::AlignTop;
    timeLabel_ = label("Label1", QStringLiteral("00:00:00"), ink::black, centred);
    timeLabel_->setFont(windowsFont(QStringLiteral("Arial"), 14.25 * fontScale, true));
    label("Label3", QStringLiteral("Time Remaining"), ink::black, centred);
    label("Label2", QStringLiteral("Select Time"), ink::white, centred);
    label("Label4", QStringLiteral("Hrs"), ink::white, centred, row_.text1);
    label("Label5", QStringLiteral("Min"), ink::white, centred, row_.text2);
    label("Label6", QStringLiteral("Sec"), ink::white, centred);
    label("Label8", QStringLiteral("Volume"), ink::white, centred);
    preFlashHeading_ = label("LabelPreFlash2", QStringLiteral("PreFlash Time"), ink::white, centred);
    preFlashHint_ = label("LabelPreFlash", QString(), ink::white, Qt::AlignLeft | Qt::AlignTop);
    stopTimeUnits_ = {label("Label10", QStringLiteral("Hrs:"), ink::white, centred),
                      label("Label11", QStringLiteral("Min:"), ink::white, centred),
                      label("Label12", QStringLiteral("Sec:"), ink::white, centred)};
    stopTimeHint_ = label("Label9", row_.label9.toString(), ink::grey, centred);

    // Two-digit panels have no dots; four-digit ones sit theirs between minutes and seconds.
    const int dots = limits_.colonDotsHiddenInUp;
    for (int i = 0; i < dots; ++i) {
        auto* dot = new QWidget(this);
        dot->setObjectName(QStringLiteral("Shape%1").arg(i + 1));
        dot->setAutoFillBackground(true);
        colour(dot, ink::white, ink::white);
        put(dot, scaled(kDots[static_cast<std::size_t>(4 - dots + i)]));
        colonDots_.append(dot);
    }

    hoursField_ = field("Text1", true, row_.text1);
    minutesField_ = field("Text2", true, row_.text2);
    secondsField_ = field("Text3", true);
    stopTimeField_ = field("Text4", true);
    stopTimeField_->setToolTip(row_.text4Tip.toString());
    preFlashField_ = field("TextPreFlash", false);
    preFlashField_->setToolTip(QStringLiteral("Only Availible for the Countup Timer"));

    // Start, Stop, Reset in this order: each lies above the one before, so a button moved onto
    // Start's place covers it.
    auto button = [&](const char* name, const QString& caption, double fontSize) {
        auto* b = new QPushButton(caption, this);
        b->setObjectName(QString::fromLatin1(name));
        b->setFont(font(fontSize));
        b->setAutoDefault(true); // Enter presses the focused button; none is the default
        colour(b, ink::black, ink::grey);
        return b;
    };
    startButton_ = button("Command1", QStringLiteral("Start"), 0);
    placeButton(startButton_, row_.start);
    // Pause takes Start's size, centred between Start and Reset.
    pauseButton_ = button("Command2", QStringLiteral("Pause"), 0);
    const int pauseLeft = (row_.start.right() + row_.resetRest.left - row_.start.width) / 2;
    placeButton(pauseButton_, {pauseLeft, row_.start.top, row_.start.width, row_.start.height});
    stopButton_ = button("Command3", QStringLiteral("Stop"), 9.75);
    placeButton(stopButton_, row_.stopAtCreation);
    stopButton_->setEnabled(false);
    resetButton_ = button("Command4", QStringLiteral("Reset"), 0);
    placeButton(resetButton_, row_.resetAtCreation);

    // The silence key's target frames the hint between the buttons' bottom edges.
    const int silenceRight = std::min(row_.resetRest.right(), client.width) - 15;
    const TwipsRect silence{row_.start.left + 30, row_.start.bottom() + 120,
                            silenceRight - (row_.start.left + 30),
                            row_.stopRest.bottom() - 30 - (row_.start.bottom() + 120)};
    silenceKey_ = button("SilenceAlarm", row_.silenceAlarmCaption.toString(), 0);
    silenceKey_->setAutoDefault(false);
    colour(silenceKey_, ink::white, ink::black);
    put(silenceKey_, silence);
    auto* silenceOption = new QPushButton(QStringLiteral("SpaceBar is Timer Pause"), this);
    silenceOption->setObjectName(QStringLiteral("SilenceOption"));
    silenceOption->setToolTip(QStringLiteral("SpaceBar is Alarm Silence Also."));
    silenceOption->setFont(font(12));
    silenceOption->setEnabled(false);
    colour(silenceOption, ink::white, ink::black);
    QPalette hint = silenceOption->palette();
    hint.setColor(QPalette::Disabled, QPalette::ButtonText, ink::white);
    silenceOption->setPalette(hint);
    put(silenceOption, {silence.left + 60, silence.top + 60, silence.width - 135, silence.height - 135});
    auto* label7 = new QLabel(row_.label7.toString(), this);
    label7->setObjectName(QStringLiteral("Label7"));
    label7->setFont(font(12));
    label7->setAlignment(Qt::AlignRight | Qt::AlignTop);
    colour(label7, ink::grey, ink::black);
    put(label7, {silence.left, silence.bottom() + 30, silence.width, 375});

    volumeSlider_ = new QSlider(Qt::Horizontal, this);
    volumeSlider_->setObjectName(QStringLiteral("Slider1"));
    volumeSlider_->setRange(0, kVolumeSliderMax);
    volumeSlider_->setValue(kVolumeSliderMax);
    volumeSlider_->setPageStep(2);
    volumeSlider_->setTickPosition(QSlider::NoTicks);
    put(volumeSlider_, scaled(placeOf("Slider1").rect));

    noTimeOption_ = new QCheckBox(this);
    noTimeOption_->setObjectName(QStringLiteral("CheckNoTime"));
    noTimeOption_->setFont(font(0));
    colour(noTimeOption_, ink::white, ink::black);
    put(noTimeOption_, scaled(placeOf("CheckNoTime").rect));
    noFlashOption_ = new QRadioButton(QStringLiteral("No Flash, Alarm Only"), this);
    noFlashOption_->setObjectName(QStringLiteral("OptionNoFlash"));
    noFlashOption_->setFont(font(0));
    colour(noFlashOption_, ink::white, ink::black);
    setFlatLook(noTimeOption_);
    setFlatLook(noFlashOption_);
    put(noFlashOption_, scaled(placeOf("OptionNoFlash").rect));

    // The keyboard starts at the silence key's target.
    QWidget* previous = silenceKey_;
    for (QWidget* w : std::initializer_list<QWidget*>{
             hoursField_, minutesField_, secondsField_, startButton_, pauseButton_, stopButton_, resetButton_,
             stopTimeField_, volumeSlider_, preFlashField_, noTimeOption_, noFlashOption_}) {
        if (w && w->focusPolicy() != Qt::NoFocus) {
            setTabOrder(previous, w);
            previous = w;
        }
    }

    for (QLineEdit* e : {hoursField_, minutesField_, secondsField_})
        if (e)
            connect(e, &QLineEdit::textChanged, this, &TimerPanel::readEntries);
    connect(stopTimeField_, &QLineEdit::textChanged, this, &TimerPanel::onStopTimeEdited);
    connect(preFlashField_, &QLineEdit::textChanged, &count_, &TimerCount::setPreFlashTime);
    connect(startButton_, &QPushButton::clicked, this, &TimerPanel::start);
    connect(pauseButton_, &QPushButton::clicked, this, &TimerPanel::pause);
    connect(stopButton_, &QPushButton::clicked, this, &TimerPanel::stop);
    connect(resetButton_, &QPushButton::clicked, this, &TimerPanel::reset);
    connect(noFlashOption_, &QRadioButton::clicked, this, &TimerPanel::selectNoFlash);
    connect(noFlashOption_, &QRadioButton::toggled, &count_, &TimerCount::setNoFlash);
    connect(noTimeOption_, &QCheckBox::toggled, this,
            [this](bool checked) { count_.setDirectionCaptionShown(!checked); });
    connect(volumeSlider_, &QSlider::valueChanged, this, &TimerPanel::applyVolume);
    // Any button presses and releases Stop; only the left one clicks it.
    stopButton_->installEventFilter(this);
    silenceKey_->installEventFilter(this);
    noFlashOption_->installEventFilter(this);
}

void TimerPanel::connectCount() {
    connect(&count_, &TimerCount::timeTextChanged, timeLabel_, &QLabel::setText);
    connect(&count_, &TimerCount::ended, this, &TimerPanel::onCountEnded);
    connect(&count_, &TimerCount::alarmChanged, this, &TimerPanel::onAlarmChanged);
    connect(&count_, &TimerCount::modeChanged, this, &TimerPanel::refreshCaption);
    connect(&count_, &TimerCount::requested, this, &TimerPanel::onRequested);
    connect(&count_, &TimerCount::entryRequested, this, &TimerPanel::showEntry);
    connect(&count_, &TimerCount::stopTimeRequested, stopTimeField_, &QLineEdit::setText);
    timeLabel_->setText(count_.timeText());
    count_.setDirectionCaptionShown(!noTimeOption_->isChecked());
    count_.setNoFlash(noFlashOption_->isChecked());
    count_.setPreFlashTime(preFlashField_->text());
    refreshCaption();
}

void TimerPanel::load() {
    count_.setEntry({});
    loadedMode_ = count_.mode();
    const bool up = loadedMode_ == CountMode::Up;
    preFlashHint_->setText(
        up ? QStringLiteral(
                 "Enter the Time you want the LEDS to Flash before the Alarm Sounds Example: 00:29:45 to "
                 "start Flashing 15 Seconds before Alarm Sounds if Alarm is set to 00:30:00")
           : QStringLiteral(
                 "Enter the Time you want the LEDS to Flash before the Alarm Sounds Example: 00:00:15 to "
                 "start Flashing 15 Seconds before Alarm Sounds if Alarm is set to 00:30:00"));
    noTimeOption_->setText(up ? QStringLiteral("No Time Counted Text")
                              : QStringLiteral("No Time Remaining Text"));
    preFlashField_->setVisible(true);
    preFlashHint_->setVisible(true);
    preFlashHeading_->setVisible(true);
    stopTimeField_->setVisible(up);
    stopTimeHint_->setVisible(up);
    for (QLabel* l : stopTimeUnits_)
        l->setVisible(up);
    if (up)
        for (QWidget* dot : colonDots_)
            dot->setVisible(false);
}

// On its class screen the panel keeps its stored place, clear of the digits; on any other screen
// it stands at the bottom, centred, and the display keeps its digits above it. It is placed when
// it is made, once more when the window manager has framed it, and when its screen changes, but
// never by Reset, a restore or an activation: a panel the user has moved stays where it is.
// Keys that typing a time never uses set the display's brightness and, with several screens,
// send the display on to the next one.
void TimerPanel::followScreens() {
    placeOnScreen();
    watchScreenGeometry(this, [this](QScreen*) {
        placeOnScreen();
        announceFrame();
    });

    auto* nextScreen = new QShortcut(QKeySequence(Qt::Key_F7), this);
    connect(nextScreen, &QShortcut::activated, this, &TimerPanel::nextScreenWanted);
    auto* remote = new QShortcut(QKeySequence(Qt::Key_F9), this);
    connect(remote, &QShortcut::activated, this, &TimerPanel::remoteWanted);
    for (const auto& [key, level] : kBrightnessKeys) {
        auto* shortcut = new QShortcut(QKeySequence(key), this);
        connect(shortcut, &QShortcut::activated, this,
                [this, level = level] { count_.requestBrightness(level); });
    }
    showKeysTip();
    connect(qGuiApp, &QGuiApplication::screenAdded, this, &TimerPanel::showKeysTip);
    connect(qGuiApp, &QGuiApplication::screenRemoved, this, &TimerPanel::showKeysTip);
}

void TimerPanel::showKeysTip() {
    QString tip = QStringLiteral("F2 Bright, F3 Medium, F4 Dim\nF9 the remote control");
    if (severalScreens())
        tip += QStringLiteral("\nF7 moves the display to the next screen");
    setToolTip(tip);
}

void TimerPanel::placeOnScreen() {
    const QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen();
    if (!s)
        return;
    const double dpi = logicalDpiOf(this);
    const QSize classScreen(twipsToPixels(widthPixels(variant_) * 15, dpi),
                            twipsToPixels(classScreenHeight(variant_.width) * 15, dpi));
    const QMargins frame = likelyFrameMargins(this);
    placedFrame_ = frameExtents(this);
    QPoint to;
    if (s->geometry().size() == classScreen) {
        const TwipsRect& client = row_.window;
        to =
            s->geometry().topLeft() + QPoint(twipsToPixels(client.left, dpi), twipsToPixels(client.top, dpi));
    } else {
        to = bottomCentre(size().grownBy(frame), s->geometry()) + QPoint(frame.left(), frame.top());
    }
    if (to != geometry().topLeft())
        setGeometry(QRect(to, size()));
}

QRect TimerPanel::frameOnDesktop() const {
    return geometry().marginsAdded(likelyFrameMargins(this));
}

void TimerPanel::announceFrame() {
    if (isVisible())
        emit frameChanged(frameOnDesktop());
}

int TimerPanel::entryNumber(EntryField field) const {
    const EntryNumbers entry = count_.entry();
    switch (field) {
    case EntryField::Hours:
        return entry.hours;
    case EntryField::Minutes:
        return entry.minutes;
    case EntryField::Seconds:
        return entry.seconds;
    }
    return 0;
}

void TimerPanel::placeButton(QPushButton* button, const TwipsRect& r) {
    button->setGeometry(twipsRect(r.left, r.top, r.width, r.height, logicalDpiOf(this)));
}

void TimerPanel::moveOntoStart(QPushButton* button, int width) {
    TwipsRect r = row_.start;
    if (width > 0)
        r.width = width;
    placeButton(button, r);
}

void TimerPanel::showPanel() {
    if (isMinimized())
        showNormal();
    else
        show();
    raise();
    activateWindow();
}

void TimerPanel::takeFocusFromDisplay(PanelControls hiddenInUp) {
    showPanel();
    const bool up = count_.mode() == CountMode::Up;
    // A field the panel hides cannot take the focus; the focus then stays where it is.
    if (QLineEdit* field = up ? stopTimeField_ : secondsField_; field && field->isVisibleTo(this))
        field->setFocus(Qt::ActiveWindowFocusReason);
    if (!up)
        return;
    for (const PanelControlName& c : kPanelControlNames)
        if (hiddenInUp & c.bit)
            if (auto* w = findChild<QWidget*>(QString::fromLatin1(c.objectName)))
                w->hide();
}

// --- The count -----------------------------------------------------------------------------

void TimerPanel::readEntries() {
    EntryNumbers entry = count_.entry();
    if (hoursField_)
        entry.hours = readEntryNumber(hoursField_->text());
    if (minutesField_)
        entry.minutes = readEntryNumber(minutesField_->text());
    entry.seconds = readEntryNumber(secondsField_->text());
    count_.setEntry(entry);
    if (loadedMode_ == CountMode::Down)
        clampEntries();
}

// Clamp first, then the box: the writes rebuild the count, so the box's title shows the clamped
// number and the check finds nothing more to do while the box is open.
void TimerPanel::clampEntries() {
    if (entryNumber(limits_.limitedField) < limits_.entryLimit)
        return;
    const std::array<std::pair<QLineEdit*, QStringView>, 3> clamps{{{hoursField_, limits_.clampHours},
                                                                    {minutesField_, limits_.clampMinutes},
                                                                    {secondsField_, limits_.clampSeconds}}};
    for (const auto& [edit, text] : clamps)
        if (edit && !text.isEmpty())
            edit->setText(text.toString());
    platform_.messages.show(limits_.entryMessage.toString(),
                            QString::number(entryNumber(limits_.limitedField)), MessageIcon::Error);
}

void TimerPanel::onStopTimeEdited() {
    count_.setStopTime(stopTimeField_->text());
    preFlashField_->setText(stopTimeField_->text());
    if (loadedMode_ == CountMode::Up)
        clampStopTime();
}

void TimerPanel::clampStopTime() {
    if (!stopTimeAtLimit(stopTimeField_->text(), limits_.stopLimit))
        return;
    stopTimeField_->setText(limits_.stopClamp.toString());
    const QStringView message = row_.stopLimitMessage.isEmpty() ? limits_.stopMessage : row_.stopLimitMessage;
    platform_.messages.show(message.toString(), QString::number(entryNumber(limits_.limitedField)),
                            MessageIcon::Error);
}

void TimerPanel::start() {
    noTimeOption_->setEnabled(false);
    noFlashOption_->setEnabled(false);
    count_.start();
    stopButton_->setEnabled(true);
    startButton_->setEnabled(false);
    if (count_.entry().hours >= 24) {
        platform_.messages.show(QStringLiteral("This Timer is limited to under 24 hours only!"),
                                QString::number(count_.entry().hours), MessageIcon::Error);
        platform_.exit.exitNow();
        return;
    }
    // A fresh count-up starts at 00:00:01; resumed, the field already reads 1 and nothing changes.
    if (count_.mode() == CountMode::Up)
        secondsField_->setText(QStringLiteral("1"));
    pauseButton_->setFocus();
}

void TimerPanel::onCountEnded(CountEnd how) {
    moveOntoStart(stopButton_, how == CountEnd::EndOfCount ? row_.endOfCountStopWidth : 0);
}

void TimerPanel::onAlarmChanged(bool ringing) {
    if (ringing) {
        player_->SetSoundFile(kSoundFile);
        player_->SetMuted(false);
    } else {
        player_->SetMuted(true);
    }
}

void TimerPanel::refreshCaption() {
    setWindowTitle(count_.mode() == CountMode::Up ? QStringLiteral("Quorvane---UpCounter")
                                                  : QStringLiteral("Quorvane---DownCounter"));
}

// Asks from another controller are clicks: a button the user could not click now is not
// clicked either.
void TimerPanel::onRequested(CountRequest what) {
    switch (what) {
    case CountRequest::Start:
        if (startButton_->isEnabled())
            start();
        else
            count_.declineRequest();
        break;
    case CountRequest::Pause:
        pause();
        break;
    case CountRequest::Stop:
        if (stopButton_->isEnabled()) {
            onStopPressed();
            onStopReleased();
        } else {
            count_.declineRequest();
        }
        break;
    case CountRequest::Reset:
        reset();
        break;
    }
}

// The fields show the numbers as if typed, read once all are written.
void TimerPanel::showEntry(EntryNumbers entry) {
    const std::array<std::pair<QLineEdit*, int>, 3> fields{
        {{hoursField_, entry.hours}, {minutesField_, entry.minutes}, {secondsField_, entry.seconds}}};
    for (const auto& [field, number] : fields) {
        if (field) {
            const QSignalBlocker quiet(field);
            field->setText(QString::number(number));
        }
    }
    readEntries();
}

// --- Buttons and keys ------------------------------------------------------------------------

void TimerPanel::pause() {
    count_.pause();
    stopButton_->setEnabled(true);
    startButton_->setEnabled(true);
}

void TimerPanel::onStopPressed() {
    count_.stop();
    preFlashField_->setText(QStringLiteral("00:00:00"));
}

void TimerPanel::onStopReleased() {
    stop();
}

void TimerPanel::stop() {
    count_.stop();
    moveOntoStart(resetButton_);
}

void TimerPanel::reset() {
    // The display to the front, then the panel before it. Not hidden meanwhile: a window shown
    // again is placed and stacked anew by the window manager, which may move it or put it
    // behind the display.
    emit displayWanted();
    showPanel();
    // A Reset count must not end a second later.
    count_.reset();
    for (QLineEdit* e : {hoursField_, minutesField_, secondsField_})
        if (e)
            e->setText(QStringLiteral(" "));
    startButton_->setEnabled(true);
    pauseButton_->setEnabled(true);
    placeButton(resetButton_, row_.resetRest);
    placeButton(stopButton_, row_.stopRest);
    stopButton_->setEnabled(true);
    preFlashField_->setText(QString());
    stopTimeField_->setText(QString());
    if (row_.resetClearsOptions) {
        noTimeOption_->setEnabled(true);
        noTimeOption_->setChecked(false);
        noFlashOption_->setEnabled(true);
        setOptionNoFlash(false);
    }
}

void TimerPanel::silenceAlarm() {
    count_.silence();
    startButton_->setEnabled(true);
    if (row_.silenceKey == SilenceKey::Silence) {
        stopButton_->setEnabled(true);
        preFlashField_->setText(QStringLiteral("00:00:00"));
    }
}

void TimerPanel::onSilenceKeyReleased() {
    if (row_.silenceKey == SilenceKey::PauseAndDark)
        count_.endBlinking();
}

void TimerPanel::selectNoFlash() {
    preFlashField_->setVisible(false);
    preFlashHint_->setVisible(false);
    preFlashHeading_->setVisible(false);
}

void TimerPanel::clearNoFlash() {
    setOptionNoFlash(false);
    preFlashField_->setVisible(true);
    preFlashHint_->setVisible(true);
    preFlashHeading_->setVisible(true);
}

void TimerPanel::setOptionNoFlash(bool selected) {
    // A lone option button cannot be cleared while it is exclusive.
    noFlashOption_->setAutoExclusive(false);
    noFlashOption_->setChecked(selected);
    noFlashOption_->setAutoExclusive(true);
}

void TimerPanel::applyVolume() {
    if (const auto level = volumeLevel(volumeSlider_->value()))
        player_->SetVolume(*level);
}

// --- Window events ---------------------------------------------------------------------------

bool TimerPanel::eventFilter(QObject* watched, QEvent* event) {
    if (watched == stopButton_ && stopButton_->isEnabled()) {
        if (event->type() == QEvent::MouseButtonPress)
            onStopPressed();
        else if (event->type() == QEvent::MouseButtonRelease)
            onStopReleased();
    } else if (watched == silenceKey_ &&
               (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease)) {
        // Tab still moves the focus on, and Escape is the key's cancel role, which does nothing;
        // every other key is the silence key.
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key != Qt::Key_Tab && key != Qt::Key_Backtab && key != Qt::Key_Escape) {
            if (event->type() == QEvent::KeyPress)
                silenceAlarm();
            else
                onSilenceKeyReleased();
        }
    } else if (watched == noFlashOption_ && event->type() == QEvent::MouseButtonDblClick) {
        clearNoFlash();
        return true; // the second press must not select the option again
    }
    return QWidget::eventFilter(watched, event);
}

// Back in the normal state, its first appearance included: the display goes back to full
// screen. The plain "Quorvane" caption of this moment gives way to the direction at once.
void TimerPanel::onRestored() {
    if (windowState() & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen)) {
        if (isMinimized() && displayAway_)
            QTimer::singleShot(0, this, &TimerPanel::stayWhileDisplayAway);
        return;
    }
    setWindowTitle(QStringLiteral("Quorvane"));
    // Back only because the display left without it: the display stays where it went.
    if (!comingBackAlone_)
        emit restored();
    refreshCaption();
}

void TimerPanel::setDisplayAway(bool away) {
    displayAway_ = away;
    if (away)
        stayWhileDisplayAway();
}

// A window manager minimises a window's transients with it; a display minimised must leave the
// panel on the screen, as its own Minimize does.
void TimerPanel::stayWhileDisplayAway() {
    if (!displayAway_ || !isMinimized())
        return;
    comingBackAlone_ = true;
    showNormal();
    comingBackAlone_ = false;
}

// The disabled hint lies over the silence key and passes its presses up to the window: a press
// anywhere on the black bar should still put the keyboard on the silence key.
void TimerPanel::mousePressEvent(QMouseEvent* event) {
    if (silenceKey_->isVisible() && silenceKey_->geometry().contains(event->position().toPoint()))
        silenceKey_->setFocus(Qt::MouseFocusReason);
    QWidget::mousePressEvent(event);
}

void TimerPanel::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange)
        onRestored();
}

void TimerPanel::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!resizedOnce_) {
        resizedOnce_ = true;
        onRestored();
    }
    announceFrame();
}

bool TimerPanel::event(QEvent* event) {
    const bool handled = QWidget::event(event);
    switch (event->type()) {
    case QEvent::WindowActivate:
        // By the first activation the window manager has framed the panel.
        if (frameExtents(this) != placedFrame_)
            placeOnScreen();
        announceFrame();
        break;
    case QEvent::ScreenChangeInternal:
        placeOnScreen();
        announceFrame();
        break;
    case QEvent::Move:
        announceFrame();
        break;
    default:
        break;
    }
    return handled;
}

// Closing the panel ends the program at once.
void TimerPanel::closeEvent(QCloseEvent* event) {
    event->accept();
    platform_.exit.exitNow();
}

} // namespace quorvane
