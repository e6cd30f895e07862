// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/controls.h"

#include "widgets/bgrcolor.h"
#include "widgets/fonts.h"
#include "widgets/look.h"
#include "widgets/twips.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTextEdit>

namespace quorvane {

namespace {

// Makes the bare widget for `row.kind` with its text, alignment, frame and read-only state. Name,
// font, colours, cursor, place and visibility are left to buildControl. Returns null only for a
// kind outside the enum.
QWidget* create(QWidget* parent, const ControlRow& row) {
    const QString text = row.text.toString();
    switch (row.kind) {
    case ControlKind::Label: {
        auto* label = new QLabel(text, parent);
        label->setAlignment(row.centred ? Qt::AlignHCenter | Qt::AlignTop : Qt::AlignLeft | Qt::AlignTop);
        // Labels wrap within their width and sit at the top of their place.
        label->setWordWrap(true);
        if (row.bordered)
            label->setFrameShape(QFrame::Box);
        return label;
    }
    case ControlKind::LineEdit: {
        auto* edit = new QLineEdit(text, parent);
        edit->setFrame(row.bordered);
        edit->setAlignment(row.centred ? Qt::AlignCenter : Qt::AlignLeft | Qt::AlignVCenter);
        edit->setReadOnly(row.readOnly);
        return edit;
    }
    case ControlKind::TextEdit: {
        auto* edit = new QTextEdit(parent);
        edit->setAcceptRichText(false);
        edit->setFrameShape(row.bordered ? QFrame::StyledPanel : QFrame::NoFrame);
        // With both scroll bars off, the box shows only what fits in its place.
        edit->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        edit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // A 1 px margin keeps the text close to the box's edge.
        edit->document()->setDocumentMargin(1);
        if (row.centred) {
            QTextOption option = edit->document()->defaultTextOption();
            option.setAlignment(Qt::AlignHCenter);
            edit->document()->setDefaultTextOption(option);
        }
        edit->setPlainText(text);
        edit->setReadOnly(row.readOnly);
        // The keyboard moves on with Tab; a tab in these texts means nothing.
        edit->setTabChangesFocus(true);
        return edit;
    }
    case ControlKind::Button: {
        auto* button = new QPushButton(text, parent);
        // Enter presses the focused button; no button is pressed by Enter elsewhere.
        button->setAutoDefault(true);
        // Only buttons whose row gives a background are drawn flat, so the desktop style cannot
        // shade that fill. Other buttons keep the desktop look.
        if (row.background != kKeepColour)
            setFlatLook(button);
        return button;
    }
    case ControlKind::Option: {
        auto* option = new QRadioButton(text, parent);
        // Option buttons take the flat look whatever their colours. Enter selects them, since they
        // have no auto-default of their own.
        setFlatLook(option);
        clickOnEnter(option);
        return option;
    }
    }
    return nullptr;
}

} // namespace

// The foreground is set for window, text and button text in the Active and Inactive groups only,
// so a disabled control keeps the palette's disabled text colour. The background is set in every
// group, and autofill makes widgets that do not paint their own background show it. Example:
// foreground 0x0000FF gives red text.
void setControlColours(QWidget* control, std::uint32_t foreground, std::uint32_t background) {
    QPalette palette = control->palette();
    if (foreground != kKeepColour) {
        const QColor fg = bgrColor(foreground);
        for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive})
            for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
                palette.setColor(group, role, fg);
    }
    if (background != kKeepColour) {
        const QColor bg = bgrColor(background);
        for (QPalette::ColorRole role : {QPalette::Window, QPalette::Base, QPalette::Button})
            palette.setColor(role, bg);
        control->setAutoFillBackground(true);
    }
    control->setPalette(palette);
}

void placeControl(QWidget* control, const TwipsRect& place) {
    // The dpi comes from the control's current screen, or 96 when it has none. twipsRect rounds
    // edges rather than sizes.
    const double dpi = logicalDpiOf(control);
    control->setGeometry(twipsRect(place.left, place.top, place.width, place.height, dpi));
}

QWidget* buildControl(QWidget* parent, const ControlRow& row) {
    // `row.kind` must be one of the enum's values: the result of create is used without a null
    // check.
    QWidget* control = create(parent, row);
    // The object name lets nameControls and findChild locate the control later.
    control->setObjectName(row.name.toString());
    control->setFont(
        windowsFont(row.font.family.toString(), row.font.points, row.font.bold, row.font.italic));
    setControlColours(control, row.foreground, row.background);
    // kKeepCursor (-1) leaves the inherited cursor. Any other value is cast straight to a
    // Qt::CursorShape.
    if (row.cursor != kKeepCursor) {
        control->setCursor(static_cast<Qt::CursorShape>(row.cursor));
        // Text boxes set their own I-beam on the viewport.
        if (auto* edit = qobject_cast<QTextEdit*>(control))
            edit->viewport()->setCursor(static_cast<Qt::CursorShape>(row.cursor));
    }
    placeControl(control, row.place);
    // Hidden rows are still built, named and placed, so they can be shown later without being
    // rebuilt.
    control->setVisible(row.visible);
    return control;
}

} // namespace quorvane
