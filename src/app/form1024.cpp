// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/form1024.h"

#include "about/frmabout.h"
#include "app/manualgrid.h"
#include "app/powerlook.h"
#include "app/windows.h"
#include "core/numberreading.h"
#include "core/widthband.h"
#include "display/displaywindow.h"
#include "platform/screens.h"
#include "platform/windowhints.h"
#include "widgets/accessible.h"
#include "widgets/bgrcolor.h"
#include "widgets/clickwatcher.h"
#include "widgets/controls.h"
#include "widgets/fonts.h"
#include "widgets/look.h"
#include "widgets/twips.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTextEdit>
#include <algorithm>

using namespace std::chrono_literals;

namespace quorvane {

namespace {

// The window's fixed inner size in twips, turned into pixels at the window's logical DPI; at 96
// dpi and 1440 twips to the inch, 8400 by 6030 is 560 by 402 pixels.
constexpr int kClientWidth = 8400; // twips
constexpr int kClientHeight = 6030;

constexpr QStringView kSans = u"MS Sans Serif";
constexpr FontRow kFormFont{kSans, 13.5, false, true};

// Indexes into kControls, in the same order as its rows. ControlCount sizes that array and the
// constructor's array of built widgets, so a new row needs a name here at the same place.
enum Control : std::size_t {
    Text2,
    Text1,
    Restxt,
    Soundcardtxt,
    BatteryPower,
    Command4,
    Command2,
    Command1,
    Command5,
    Command6,
    Command3,
    Countupdn,
    Text3,
    BatteryPower2,
    Text5,
    Text6,
    Text7,
    Text8,
    Text4,
    ControlCount
};

using K = ControlKind;

// Bottom of the stack first: the covers `Text8` and `Text4` lie over the squares and the grid.
// clang-format off
constexpr std::array<ControlRow, ControlCount> kControls{{
    {u"Text2",        K::TextEdit, {345, 90, 7680, 1185},   u"", {kSans, 24, true},  0x80FF80, bgr::black, true},
    {u"Text1",        K::LineEdit, {2850, 1485, 2895, 465}, u"", kFormFont,          0xC0C000, bgr::black, true},
    {u"restxt",       K::LineEdit, {3660, 1995, 1275, 330}, u"", {kSans, 8.25, true}, 0xE0E0E0, bgr::black, true,
        false, true, false, Qt::ArrowCursor},
    {u"Soundcardtxt", K::LineEdit, {3120, 2355, 2220, 360}, u"", {kSans, 9.75, true, true}, 0xC000C0, bgr::black, true},
    {u"BatteryPower", K::TextEdit, {2415, 2745, 3750, 525}, u"", {kSans, 13.5, true, true}, 0x00FFFF, bgr::black, true},
    {u"Command4",     K::Button,   {2610, 3300, 3450, 360}, u"About Quorvane", {kSans, 8.25, true}, kKeepColour, bgr::grey},
    {u"Command2",     K::Button,   {2595, 3300, 1455, 360}, u"Ohms Law", kFormFont, kKeepColour, bgr::grey, false, false,
        false},
    {u"Command1",     K::Button,   {2595, 3720, 3480, 330}, u"Start 6 Digit 24 Hour Timer", {kSans, 9.75, true},
        kKeepColour, bgr::green},
    {u"Command5",     K::Button,   {2595, 4080, 3480, 330}, u"Start 4 Digit 60 Minute Timer", {kSans, 9.75, true},
        kKeepColour, bgr::green},
    {u"Command6",     K::Button,   {2595, 4425, 3480, 330}, u"Start 2 Digit 60 Second Timer", {kSans, 9.75, true},
        kKeepColour, bgr::green},
    {u"Command3",     K::Button,   {2595, 4770, 3495, 360}, u"", kFormFont, kKeepColour, bgr::white},
    {u"Countupdn",    K::Option,   {2610, 4800, 3450, 285}, u"Change to Count Up Timer", {kSans, 9.75, true, true},
        kKeepColour, 0x808000},
    {u"Text3",        K::TextEdit, {210, 3495, 2280, 1470},
        u"If Laptop is on Battery \nPower use one of the \nred squares at the \nbottom left of the \n"
        u"Window to run the \nprogram\n", {kSans, 9.75}, bgr::red, bgr::black, false, false, false},
    {u"BatteryPower2", K::TextEdit, {375, 5190, 6900, 825}, u"", {kSans, 13.5, true, true}, bgr::red, bgr::black, true},
    {u"Text5",        K::LineEdit, {0, 5010, 345, 345},     u"2", {kSans, 8.25, true}, bgr::black, bgr::black, true, true},
    {u"Text6",        K::LineEdit, {0, 5370, 345, 345},     u"4", {kSans, 8.25, true}, bgr::black, bgr::black, true, true},
    {u"Text7",        K::LineEdit, {0, 5730, 345, 345},     u"6", {kSans, 8.25, true}, bgr::black, bgr::black, true, true},
    {u"Text8",        K::LineEdit, {-135, 4965, 555, 1140}, u"", kFormFont, bgr::black, bgr::black, false, false, true,
        false, Qt::ArrowCursor},
    {u"Text4",        K::LineEdit, {7500, 4365, 975, 1755}, u"", kFormFont, bgr::black, bgr::black, false, false, true,
        false, Qt::ArrowCursor},
}};
// clang-format on

constexpr ControlRow kLabel20{u"Label20", K::Label,  {-15, -15, 315, 330}, u"", kFormFont,
                              bgr::black, bgr::black};

// The grid's labels are built with kGridHidden and switched to kGridShown only while the grid is
// revealed.
constexpr FontRow kGridFont{u"Small Fonts", 6.75};
constexpr std::uint32_t kGridShown = bgr::red;
constexpr std::uint32_t kGridHidden = bgr::black;

// `GridCover` places, in twips.
constexpr int kGridCoverRevealedLeft = 6360;
constexpr int kGridCoverRevealedTop = 2610;
// Where the cover sits over the grid while it is hidden; its size is that of Text4's row in both
// places.
constexpr int kGridCoverHiddenLeft = 7575;
constexpr int kGridCoverHiddenTop = 4365;

// Text boxes have no caption to say what they hold; the squares show only a digit.
// clang-format off
constexpr std::array<AccessibleRow, 10> kAccessible{{
    {u"Text2",         u"Welcome"},
    {u"Text1",         u"Screen resolution heading"},
    {u"restxt",        u"Screen resolution", u"Its first number chooses the display window at each start"},
    {u"Soundcardtxt",  u"Sound card"},
    {u"BatteryPower",  u"Power supply"},
    {u"Text3",         u"Battery hint"},
    {u"BatteryPower2", u"Battery warning"},
    {u"Text5",         u"Start 2 Digit 60 Second Timer", u"Start choice on battery power; Enter starts it"},
    {u"Text6",         u"Start 4 Digit 60 Minute Timer", u"Start choice on battery power; Enter starts it"},
    {u"Text7",         u"Start 6 Digit 24 Hour Timer", u"Start choice on battery power; Enter starts it"},
}};
// clang-format on

constexpr QStringView kNoSecondCopy = u"This Program is already Running !";
constexpr QStringView kNoSecondCopyTitle = u"Fallout[]";
constexpr QStringView kNoSoundCard = u"You have to have a sound card for this Timer to work";
constexpr QStringView kNoSoundCardTitle = u"Alarm Clock";

// Casts a built widget to the kind its row asks for; the kind is checked only where Q_ASSERT is
// active.
template <typename T>
T* as(QWidget* w) {
    auto* typed = qobject_cast<T*>(w);
    Q_ASSERT(typed);
    return typed;
}

} // namespace

// Builds every control and wires them, then calls load, which may end the program before the
// window is ever shown.
Form1024::Form1024(Windows& windows) : windows_(windows), saverBeat_(1000ms, this) {
    setObjectName(QStringLiteral("Form1024"));
    setWindowRole(objectName());
    // Fixed size, no minimise or maximise button.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setWindowTitle(QStringLiteral("24Hour Timer Welcome"));
    setFont(windowsFont(kFormFont.family.toString(), kFormFont.points, kFormFont.bold, kFormFont.italic));
    setControlColours(this, bgr::white, bgr::black);
    // The power state is read again on moves without a button held.
    setMouseTracking(true);
    const double dpi = logicalDpiOf(this);
    setFixedSize(twipsToPixels(kClientWidth, dpi), twipsToPixels(kClientHeight, dpi));

    // Labels are painted on the window's surface, under every windowed control.
    label20_ = as<QLabel>(buildControl(this, kLabel20));
    // One label per kManualGrid row, placed by the display it opens; the click handler keeps a
    // reference to the row itself, not a copy.
    for (std::size_t i = 0; i < kManualGrid.size(); ++i) {
        const ManualGridLabel& row = kManualGrid[i];
        const ControlRow label{row.name,
                               K::Label,
                               {gridLeft(row.opens), gridTop(row.opens), kGridLabelSize, kGridLabelSize},
                               row.caption,
                               kGridFont,
                               bgr::white,
                               kGridHidden,
                               row.centred};
        grid_[i] = as<QLabel>(buildControl(this, label));
        // Each caption stays on one line.
        grid_[i]->setWordWrap(false);
        grid_[i]->setToolTip(row.toolTip.toString());
        connect(new ClickWatcher(grid_[i]), &ClickWatcher::clicked, this,
                [this, &row] { openFromGrid(row); });
    }

    // c is indexed by Control, so each typed pointer below is taken from the row of the same name.
    std::array<QWidget*, ControlCount> c{};
    for (std::size_t i = 0; i < kControls.size(); ++i)
        c[i] = buildControl(this, kControls[i]);
    text2_ = as<QTextEdit>(c[Text2]);
    text1_ = as<QLineEdit>(c[Text1]);
    restxt_ = as<QLineEdit>(c[Restxt]);
    soundcardtxt_ = as<QLineEdit>(c[Soundcardtxt]);
    batteryPower_ = as<QTextEdit>(c[BatteryPower]);
    command1_ = as<QPushButton>(c[Command1]);
    command5_ = as<QPushButton>(c[Command5]);
    command6_ = as<QPushButton>(c[Command6]);
    countupdn_ = as<QRadioButton>(c[Countupdn]);
    text3_ = as<QTextEdit>(c[Text3]);
    batteryPower2_ = as<QTextEdit>(c[BatteryPower2]);
    // The squares are kept in digit order 2, 4, 6, the order the connections below rely on.
    squares_ = {as<QLineEdit>(c[Text5]), as<QLineEdit>(c[Text6]), as<QLineEdit>(c[Text7])};
    text8_ = as<QLineEdit>(c[Text8]);
    text4_ = as<QLineEdit>(c[Text4]);
    // The covers only block clicks; nobody types into them. The white frame has no action.
    text8_->setFocusPolicy(Qt::NoFocus);
    text4_->setFocusPolicy(Qt::NoFocus);
    c[Command3]->setFocusPolicy(Qt::NoFocus);
    // The squares take the keyboard only while they are uncovered (PowerLook).
    for (QLineEdit* square : squares_)
        square->setFocusPolicy(Qt::NoFocus);
    nameControls(this, kAccessible);
    countupdn_->setAccessibleDescription(QStringLiteral("Selected, the timers count up; a double-click "
                                                        "makes them count down again"));
    markKeyboardFocus(this);

    connect(command1_, &QPushButton::clicked, this, &Form1024::startSixDigits);
    connect(command5_, &QPushButton::clicked, this, &Form1024::startFourDigits);
    connect(command6_, &QPushButton::clicked, this, &Form1024::startTwoDigits);
    connect(as<QPushButton>(c[Command4]), &QPushButton::clicked, this, &Form1024::showAbout);
    // A click on a square and Enter in it both start the same timer as its digit: 2, 4 or 6.
    connect(new ClickWatcher(squares_[0]), &ClickWatcher::clicked, this, &Form1024::startTwoDigits);
    connect(new ClickWatcher(squares_[1]), &ClickWatcher::clicked, this, &Form1024::startFourDigits);
    connect(new ClickWatcher(squares_[2]), &ClickWatcher::clicked, this, &Form1024::startSixDigits);
    connect(squares_[0], &QLineEdit::returnPressed, this, &Form1024::startTwoDigits);
    connect(squares_[1], &QLineEdit::returnPressed, this, &Form1024::startFourDigits);
    connect(squares_[2], &QLineEdit::returnPressed, this, &Form1024::startSixDigits);

    // The option has no partner, so only a double-click clears it; the mouse is ours alone, or the
    // button's own click after a double-click would select it again.
    countupdn_->setAutoExclusive(false);
    auto* countWatcher = new ClickWatcher(countupdn_, ClickWatcher::Mode::Replace);
    connect(countWatcher, &ClickWatcher::clicked, this, &Form1024::chooseCountUp);
    connect(countWatcher, &ClickWatcher::doubleClicked, this, &Form1024::chooseCountDown);
    connect(countupdn_, &QRadioButton::clicked, this, &Form1024::chooseCountUp); // the space bar
    // Emitted only on an actual change, so a click on an already selected option sends nothing.
    connect(countupdn_, &QRadioButton::toggled, this, [this] { emit countModeChanged(countMode()); });

    // A single click on the corner label reveals the manual grid; a double-click hides it again.
    auto* cornerWatcher = new ClickWatcher(label20_);
    connect(cornerWatcher, &ClickWatcher::clicked, this, &Form1024::revealGrid);
    connect(cornerWatcher, &ClickWatcher::doubleClicked, this, &Form1024::hideGrid);

    // saverBeat_ ticks every second once enabled; only screenSaverChanged turns it on or off.
    connect(&saverBeat_, &WindowTimer::timeout, this, &Form1024::beepWhileScreenSaverRuns);
    connect(&windows_.platform().screenSaver, &ScreenSaverWatch::activeChanged, this,
            &Form1024::screenSaverChanged);

    load();
}

// The option's check mark is the mode's only store: checked is Up, unchecked Down.
CountMode Form1024::countMode() const {
    return countupdn_->isChecked() ? CountMode::Up : CountMode::Down;
}

void Form1024::load() {
    Platform& platform = windows_.platform();
    // A second running copy says so and asks the program to exit, returning before anything is
    // filled in or shown.
    if (!platform.instance.claim()) {
        platform.messages.show(kNoSecondCopy.toString(), kNoSecondCopyTitle.toString(), MessageIcon::Error);
        platform.exit.exitNow();
        return;
    }

    text1_->setText(QStringLiteral("Screen Resolution"));
    text2_->setPlainText(QStringLiteral("Welcome to Quorvane Program"));

    showPowerState();

    // A count of zero or less means no sound device: the text says so and a message is shown, but
    // the launcher still opens.
    if (platform.audio.count() <= 0) {
        soundcardtxt_->setText(QStringLiteral("Sound Card NOT Found"));
        platform.messages.show(kNoSoundCard.toString(), kNoSoundCardTitle.toString(),
                               MessageIcon::Information);
    } else {
        soundcardtxt_->setText(QStringLiteral("Sound Card Found"));
    }

    // The resolution is shown before the window is, so the text is ready for the first start.
    showResolution();
    // The resolution shown is that of the screen the display will fill, kept up to date as
    // screens come and go; the launcher itself stays on the primary screen.
    connect(qGuiApp, &QGuiApplication::screenAdded, this, &Form1024::showResolution);
    // Queued, so the resolution is read again from the event loop after the removal's signal has
    // returned, not inside it.
    connect(qGuiApp, &QGuiApplication::screenRemoved, this, &Form1024::showResolution, Qt::QueuedConnection);

    QScreen* screen = QGuiApplication::primaryScreen();
    // Without a primary screen the window is centred in a 1024 by 768 area.
    const QRect area = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
    // home_ is the place moveEvent puts the window back to; it stays null until here, so earlier
    // moves are left alone.
    home_ = QRect(QPoint(), size());
    home_.moveCenter(area.center());
    setGeometry(home_);
    keepOffTaskbar(this);
    show();
    // Some window managers leave a new window inactive; the keyboard belongs here from the start.
    raise();
    activateWindow();
    // The saver may already be running at start; in that case this starts the beat at once.
    screenSaverChanged(platform.screenSaver.isActive());
}

void Form1024::showResolution() {
    const QScreen* screen = audienceScreen();
    // Without a screen the text reads "1024 x 768"; startChoice later reads its leading number as
    // the width.
    const QSize size = screen ? screen->geometry().size() : QSize(1024, 768);
    restxt_->setText(QStringLiteral("%1 x %2").arg(size.width()).arg(size.height()));
}

void Form1024::showPowerState() {
    // When the power reading gives no look, every control stays as it was.
    const std::optional<quorvane::PowerLook> look = powerLookFor(windows_.platform().power.read());
    if (!look)
        return;
    batteryPower_->setPlainText(look->batteryPower.toString());
    batteryPower2_->setPlainText(look->batteryPower2.toString());
    text3_->setVisible(look->hintVisible);
    for (QLineEdit* square : squares_) {
        setControlColours(square, bgr::black, look->squaresRed ? bgr::red : bgr::black);
        // Red squares are enabled and take focus; black ones lose focus but are never disabled
        // here.
        if (look->squaresRed)
            square->setEnabled(true);
        square->setFocusPolicy(look->squaresRed ? Qt::StrongFocus : Qt::NoFocus);
    }
    // Only the cover's top moves, to the look's value; its left, width and height stay those of
    // Text8's row.
    TwipsRect cover = kControls[Text8].place;
    cover.top = look->squareCoverTop;
    placeControl(text8_, cover);
    for (QPushButton* button : {command1_, command5_, command6_})
        button->setEnabled(look->startButtonsEnabled);
    // The option and the start buttons differ: the option is only ever enabled here, while the
    // buttons follow the look both ways.
    if (look->enablesCountupdn)
        countupdn_->setEnabled(true);
    label20_->setEnabled(look->gridSwitchEnabled);
    // When the start buttons are disabled, the window paints at once rather than when the event
    // loop next gets to it.
    if (!look->startButtonsEnabled && isVisible())
        repaint();
}

void Form1024::mouseMoveEvent(QMouseEvent* event) {
    // Only the window's own background re-reads the power state, not its controls.
    if (!childAt(event->position().toPoint()))
        showPowerState();
    QWidget::mouseMoveEvent(event);
}

// The beat runs only while a saver does: its first beep at once, then one a second.
void Form1024::screenSaverChanged(bool active) {
    // Active while the beat is off: one beep now, then the timer beeps each second. Active again
    // while on: no extra beep. Inactive: the beat stops.
    if (active && !saverBeat_.isEnabled())
        beepWhileScreenSaverRuns();
    saverBeat_.setEnabled(active);
}

void Form1024::beepWhileScreenSaverRuns() {
    windows_.platform().beeper.beep();
}

void Form1024::chooseCountUp() {
    countupdn_->setChecked(true);
}

// With auto-exclusive off, unchecking is allowed; it is the only way back to counting down.
void Form1024::chooseCountDown() {
    countupdn_->setChecked(false);
}

void Form1024::revealGrid() {
    setGridRevealed(true);
}

void Form1024::hideGrid() {
    setGridRevealed(false);
}

// Revealed, the cover moves to (6360, 2610) twips and the labels take kGridShown as their second
// colour; hidden, it goes back to (7575, 4365) and the labels take kGridHidden.
void Form1024::setGridRevealed(bool revealed) {
    TwipsRect cover = kControls[Text4].place;
    cover.left = revealed ? kGridCoverRevealedLeft : kGridCoverHiddenLeft;
    cover.top = revealed ? kGridCoverRevealedTop : kGridCoverHiddenTop;
    placeControl(text4_, cover);
    for (QLabel* label : grid_)
        setControlColours(label, kKeepColour, revealed ? kGridShown : kGridHidden);
}

void Form1024::showAbout() {
    windows_.about().showAbout();
}

// Each start button and square maps to one digit count; the width comes from the resolution text
// at the moment of the click.
void Form1024::startSixDigits() {
    startChoice(DigitCount::Six);
}
void Form1024::startFourDigits() {
    startChoice(DigitCount::Four);
}
void Form1024::startTwoDigits() {
    startChoice(DigitCount::Two);
}

void Form1024::startChoice(DigitCount digits) {
    // The busy pointer stays for the rest of the run.
    setCursor(Qt::BusyCursor);
    // Read afresh: whatever the resolution text holds now is the width.
    const std::optional<WidthClass> width = widthClassFor(readLeadingNumber(restxt_->text()));
    // "1280 x 1024" reads as 1280. A width that no band holds, such as anything under 640, opens
    // nothing, though the pointer stays busy.
    if (width)
        windows_.display({digits, *width}).showDisplay();
}

// Opens the display the grid label names directly, without reading the resolution text; only some
// labels set the busy pointer.
void Form1024::openFromGrid(const ManualGridLabel& label) {
    if (label.busyPointer)
        setCursor(Qt::BusyCursor);
    windows_.display(label.opens).showDisplay();
}

// Moves this code makes itself are not spontaneous and pass unchanged. home_ must be set, so moves
// made before load has placed the window are kept.
void Form1024::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    // Window managers move any window; put this one back where it belongs.
    if (event->spontaneous() && isVisible() && !home_.isNull() && geometry().topLeft() != home_.topLeft())
        setGeometry(home_);
}

// True when any window that windows_ knows of, other than the launcher, is visible; hidden ones do
// not count.
bool Form1024::otherWindowOpen() const {
    const std::vector<QWidget*> open = windows_.existingWindows();
    return std::any_of(open.begin(), open.end(),
                       [this](const QWidget* w) { return w != this && w->isVisible(); });
}

void Form1024::closeEvent(QCloseEvent* event) {
    // With nothing else of ours on the screen there would be no way back: end the program.
    if (!otherWindowOpen())
        windows_.platform().exit.exitNow();
    // The close is always accepted, so the launcher hides even when another window keeps the
    // program running.
    event->accept();
}

} // namespace quorvane
