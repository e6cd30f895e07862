// SPDX-License-Identifier: GPL-3.0-or-later
#include "calc/ohmslawwindow.h"

#include "calc/multimeterpicture.h"
#include "widgets/accessible.h"
#include "widgets/bgrcolor.h"
#include "widgets/clickwatcher.h"
#include "widgets/controls.h"
#include "widgets/fonts.h"
#include "widgets/look.h"
#include "widgets/twips.h"

#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTextEdit>

namespace quorvane {

// One calculator's layout and texts; every place is in twips. The window keeps a reference to its
// row in the static table kRows, so the row outlives every window. The table's order must match
// ohmsLawIndex, which the two static_asserts below check.
struct OhmsLawRow {
    OhmsLawKind kind;
    QStringView name;
    QStringView caption;
    QStringView prompt;
    TwipsRect promptPlace;
    QStringView firstName;    // `Watts` or `Volts`
    QStringView firstCaption; // `Label1(0)`
    TwipsRect firstLabel, first, currentLabel, current, resisLabel, resis;
    QStringView resultCaption; // `Label1(3)`
    TwipsRect resultLabel, answer, command1, command2, image;
};

namespace {

// The window manager adds its own frame around this.
constexpr TwipsRect kClient{0, 0, 10860, 7965};

// clang-format off
constexpr std::array<OhmsLawRow, 2> kRows{{
    {OhmsLawKind::Volts, u"Voltsfrm", u"Volts", u"TYPE IN ANY 2 VALUES TO SOLVE FOR VOLTS",
     {1650, 450, 8160, 735}, u"Watts", u"Watts",
     {3120, 1800, 1935, 375}, {2970, 2265, 2000, 675},
     {3120, 3600, 1935, 375}, {2970, 4065, 2000, 675},
     {3120, 5400, 1935, 375}, {2970, 5910, 2000, 675},
     u"Volts  =", {5445, 3375, 1695, 375}, {7635, 3300, 1800, 810},
     {7500, 1890, 2000, 675}, {585, 3240, 1815, 2535}, {6930, 2760, 4320, 4320}},
    {OhmsLawKind::Watts, u"Wattsfrm", u"Watts", u"TYPE IN ANY 2 VALUES TO SOLVE FOR WATTS",
     {1425, 450, 8355, 735}, u"Volts", u"Volts",
     {3120, 1800, 1935, 375}, {2970, 2220, 2000, 675},
     {3120, 3600, 1935, 375}, {2970, 4020, 2000, 675},
     {3180, 5415, 1935, 375}, {2970, 5925, 2000, 675},
     u"Watts  =", {5625, 3765, 1695, 375}, {7680, 3525, 1800, 810},
     {7575, 2010, 2000, 675}, {585, 3240, 1815, 2535}, {6975, 2985, 4320, 4320}},
}};
// clang-format on
static_assert(kRows[ohmsLawIndex(OhmsLawKind::Volts)].kind == OhmsLawKind::Volts);
static_assert(kRows[ohmsLawIndex(OhmsLawKind::Watts)].kind == OhmsLawKind::Watts);

constexpr QStringView kSans = u"MS Sans Serif";
constexpr FontRow kLabelFont{kSans, 13.5};
constexpr FontRow kBoxFont{kSans, 24, true};
// calculate() switches the answer to the smaller size when the outcome reports too many values, so
// a message fits the box that normally holds one large number.
constexpr double kAnswerPoints = 24;
constexpr double kMessagePoints = 10;

using K = ControlKind;

// Captions are red on black, the opposite of the input boxes, so they read as text rather than as
// places to type.
ControlRow label(QStringView name, QStringView caption, const TwipsRect& place) {
    return {name, K::Label, place, caption, kLabelFont, bgr::red, bgr::black, true};
}
// Input boxes in the usual black on white, so the user sees where to type.
ControlRow box(QStringView name, const TwipsRect& place) {
    return {name, K::LineEdit, place, u"", kBoxFont, bgr::black, bgr::white, true, true};
}

// A push button cannot wrap its caption, and "Clear All" is wider than its tall button: a label
// that wraps it lies on the button and lets the clicks through.
void wrapCaption(QPushButton* button) {
    // The label is a child of the button, so it moves and hides with it.
    auto* caption = new QLabel(button->text(), button);
    caption->setObjectName(button->objectName() + QStringLiteral("Caption"));
    caption->setWordWrap(true);
    caption->setAlignment(Qt::AlignCenter);
    caption->setFont(button->font());
    // Without this flag, the label would swallow the clicks meant for the button.
    caption->setAttribute(Qt::WA_TransparentForMouseEvents);
    // The label is sized to the button once, when this is called, so the button must already be
    // placed; command2 is placed by buildControl before wrapCaption runs.
    caption->setGeometry(button->rect());
    // A screen reader still hears "Clear All", although the button itself now shows no text.
    button->setAccessibleName(button->text());
    button->setText(QString());
}

} // namespace

// A wrong kind cannot pick the other calculator's row, because the static_asserts tie each index
// to its kind.
OhmsLawWindow::OhmsLawWindow(OhmsLawKind kind) : row_(kRows[ohmsLawIndex(kind)]) {
    setObjectName(row_.name.toString());
    setWindowRole(objectName());
    // Sizeable, with a minimise button and no maximise button.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
    setWindowTitle(row_.caption.toString());
    setControlColours(this, bgr::white, bgr::black);

    // Labels first: they lie under the windowed controls.
    for (const ControlRow& row : {label(u"Label1(0)", row_.firstCaption, row_.firstLabel),
                                  label(u"Label1(1)", u"Current", row_.currentLabel),
                                  label(u"Label1(2)", u"Resistance", row_.resisLabel),
                                  label(u"Label1(3)", row_.resultCaption, row_.resultLabel)})
        buildControl(this, row);
    // The picture is created after the labels and before the answer box. As a later sibling, the
    // answer box is stacked above the picture's display.
    auto* image = new MultimeterPicture(this);
    image->setObjectName(QStringLiteral("Image1"));
    placeControl(image, row_.image);

    // The prompt is a line edit, not a label. load() gives it red text.
    prompt_ = qobject_cast<QLineEdit*>(buildControl(
        this, {u"Text3(0)", K::LineEdit, row_.promptPlace, u"", kLabelFont, kKeepColour, bgr::black, true}));
    // This order (first box, Current, Resis) is the order calculateOhmsLaw receives. calculate()
    // writes the results back by the same index.
    inputs_ = {qobject_cast<QLineEdit*>(buildControl(this, box(row_.firstName, row_.first))),
               qobject_cast<QLineEdit*>(buildControl(this, box(u"Current", row_.current))),
               qobject_cast<QLineEdit*>(buildControl(this, box(u"Resis", row_.resis)))};
    // The answer lies on the multimeter's display, and looks like it.
    answer_ =
        qobject_cast<QTextEdit*>(buildControl(this, {u"Answer", K::TextEdit, row_.answer, u"", kBoxFont,
                                                     bgr::black, MultimeterPicture::kDisplayColour, true}));
    auto* command1 = qobject_cast<QPushButton*>(buildControl(
        this,
        {u"Command1", K::Button, row_.command1, u"Calculate", {kSans, 13.5, true}, bgr::black, 0xFFFF80}));
    auto* command2 = qobject_cast<QPushButton*>(buildControl(
        this,
        {u"Command2", K::Button, row_.command2, u"Clear All", {kSans, 24, true}, bgr::black, 0x00FF00}));
    // This must come after buildControl has set the button's place and font, since the wrapping
    // label copies both.
    wrapCaption(command2);

    connect(command1, &QPushButton::clicked, this, &OhmsLawWindow::calculate);
    connect(command2, &QPushButton::clicked, this, &OhmsLawWindow::clearAll);
    // A click into a box empties it, also one meant only to place the cursor.
    for (QLineEdit* input : inputs_)
        connect(new ClickWatcher(input), &ClickWatcher::clicked, input, &QLineEdit::clear);
    // Clicking the answer box empties it as well; calculate() passes its current text to
    // calculateOhmsLaw.
    connect(new ClickWatcher(answer_), &ClickWatcher::clicked, answer_, &QTextEdit::clear);

    // The boxes' captions are labels beside them, which a screen reader does not tie to them.
    const std::array<AccessibleRow, 5> accessible{{
        {u"Text3(0)", u"Instructions"},
        {row_.firstName, row_.firstCaption},
        {u"Current", u"Current"},
        {u"Resis", u"Resistance"},
        {u"Answer", row_.caption, u"The result of Calculate"},
    }};
    // Controls are matched by object name, so renaming a control above also means changing its
    // entry in this table.
    nameControls(this, accessible);
    markKeyboardFocus(this);

    const double dpi = logicalDpiOf(this);
    // At 96 dpi (15 twips a pixel), 10860 x 7965 twips comes to about 724 x 531 pixels.
    resize(twipsToPixels(kClient.width, dpi), twipsToPixels(kClient.height, dpi));
    // No owner: centred on the screen.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        // Without a primary screen, the window manager chooses where the window goes.
        QRect place(QPoint(), size());
        place.moveCenter(screen->availableGeometry().center());
        setGeometry(place);
    }
    // This runs last because it touches prompt_ and answer_, which must exist by now.
    load();
}

void OhmsLawWindow::load() {
    // The answer stays hidden until Calculate is first pressed, and again after Clear All.
    answer_->hide();
    setControlColours(prompt_, bgr::red, kKeepColour);
    prompt_->setText(row_.prompt.toString());
}

void OhmsLawWindow::calculate() {
    answer_->show();
    // The three input texts and the answer's current text go in. The tidied inputs and the answer
    // text come back and replace what was shown.
    const OhmsLawOutcome outcome = calculateOhmsLaw(
        row_.kind, {inputs_[0]->text(), inputs_[1]->text(), inputs_[2]->text()}, answer_->toPlainText());
    for (std::size_t i = 0; i < inputs_.size(); ++i)
        inputs_[i]->setText(outcome.inputs[i]);
    answer_->setPlainText(outcome.answer);
    const double points = outcome.tooManyValues ? kMessagePoints : kAnswerPoints;
    // Only the size changes; the answer keeps the boldness it already had.
    answer_->setFont(windowsFont(kSans.toString(), points, answer_->font().bold(), false));
}

// The prompt is left as it is. Hiding the answer returns the window to its state after load().
void OhmsLawWindow::clearAll() {
    for (QLineEdit* input : inputs_)
        input->clear();
    answer_->clear();
    answer_->hide();
}

} // namespace quorvane
