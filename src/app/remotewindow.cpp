// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/remotewindow.h"

#include "app/remotecontrol.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>

namespace quorvane {

namespace {

// One row of the venue form. It ties a line edit to the VenueChoice string it fills and reads
// back.
struct VenueField {
    // Pointer to a QString member of VenueChoice. This lets applyVenue and refresh copy each field
    // through the same table instead of naming each member.
    QString remote::VenueChoice::*value;
    const char* objectName;
    const char* label;
    const char* placeholder;
    // When set, the edit hides what is typed.
    bool secret;
};

// clang-format off
constexpr VenueField kVenueFields[] = {
    {&remote::VenueChoice::url, "VenueAddress", "Broker and venue", "mqtt://broker.example:1883/festival", false},
    {&remote::VenueChoice::room, "VenueRoom", "This room", "this computer's name", false},
    {&remote::VenueChoice::user, "VenueUser", "User", "none", false},
    {&remote::VenueChoice::password, "VenuePassword", "Password", "none", true},
};
// clang-format on

} // namespace

RemoteWindow::RemoteWindow(RemoteControl& remote, QWidget* parent)
    : QWidget(parent, Qt::Window), remote_(remote) {
    setObjectName(QStringLiteral("Remote"));
    setWindowRole(objectName());
    setWindowTitle(QStringLiteral("Quorvane Remote"));
    // Closing only hides the window. It stays alive, keeps its controls, and stays registered as
    // the remote's changed handler.
    setAttribute(Qt::WA_DeleteOnClose, false);

    auto* layout = new QVBoxLayout(this);
    auto* switches = new QGridLayout;
    httpOn_ = new QCheckBox(QStringLiteral("Remote control over the network (browser, HTTP)"), this);
    httpOn_->setObjectName(QStringLiteral("RemoteOn"));
    httpPort_ = new QSpinBox(this);
    httpPort_->setObjectName(QStringLiteral("RemotePort"));
    // Ports 1 to 65535 are the valid range for a non-zero quint16, so the casts in applyHttp and
    // applyOsc cannot overflow.
    httpPort_->setRange(1, 65535);
    httpPort_->setAccessibleName(QStringLiteral("Remote control port"));
    oscOn_ = new QCheckBox(
        QStringLiteral("OSC over UDP (no key: anyone who can reach the port controls the timer)"), this);
    oscOn_->setObjectName(QStringLiteral("OscOn"));
    oscPort_ = new QSpinBox(this);
    oscPort_->setObjectName(QStringLiteral("OscPort"));
    oscPort_->setRange(1, 65535);
    oscPort_->setAccessibleName(QStringLiteral("OSC port"));
    switches->addWidget(httpOn_, 0, 0);
    switches->addWidget(new QLabel(QStringLiteral("Port"), this), 0, 1);
    switches->addWidget(httpPort_, 0, 2);
    switches->addWidget(oscOn_, 1, 0);
    switches->addWidget(new QLabel(QStringLiteral("Port"), this), 1, 1);
    switches->addWidget(oscPort_, 1, 2);
    layout->addLayout(switches);
    // The display window keeps its own behaviour unless the user asks for these here.
    displayOvertime_ = new QCheckBox(
        QStringLiteral("Display window: count the overtime after zero, once the alarm is stopped"), this);
    displayOvertime_->setObjectName(QStringLiteral("DisplayOvertime"));
    displayMessage_ =
        new QCheckBox(QStringLiteral("Display window: show the remote's message at the bottom"), this);
    displayMessage_->setObjectName(QStringLiteral("DisplayMessage"));
    layout->addWidget(displayOvertime_);
    layout->addWidget(displayMessage_);

    auto* venue = new QGroupBox(QStringLiteral("Venue"), this);
    auto* venueForm = new QFormLayout(venue);
    venueOn_ = new QCheckBox(
        QStringLiteral("Join the venue: its other rooms see this count and may drive it"), venue);
    venueOn_->setObjectName(QStringLiteral("VenueOn"));
    venueForm->addRow(venueOn_);
    // The edits are appended in kVenueFields order, so venueFields_[i] always matches
    // kVenueFields[i]. applyVenue and refresh both index the two in step.
    for (const VenueField& f : kVenueFields) {
        auto* edit = new QLineEdit(venue);
        edit->setObjectName(QLatin1String(f.objectName));
        edit->setPlaceholderText(QLatin1String(f.placeholder));
        edit->setAccessibleName(QLatin1String(f.label));
        if (f.secret)
            edit->setEchoMode(QLineEdit::Password);
        venueForm->addRow(QLatin1String(f.label), edit);
        venueFields_.append(edit);
        // A finished edit re-applies the whole venue only while the venue box is ticked. With the
        // box off, the text is merely kept for the next time it is ticked.
        connect(edit, &QLineEdit::editingFinished, this, [this] {
            if (venueOn_->isChecked())
                applyVenue();
        });
    }
    venueStatus_ = new QLabel(venue);
    venueStatus_->setObjectName(QStringLiteral("VenueStatus"));
    venueForm->addRow(QStringLiteral("Link"), venueStatus_);
    layout->addWidget(venue);
    connect(venueOn_, &QCheckBox::toggled, this, &RemoteWindow::applyVenue);
    problem_ = new QLabel(this);
    problem_->setObjectName(QStringLiteral("Problem"));
    problem_->setStyleSheet(QStringLiteral("color: #b00000"));
    // Hidden until showOutcome reports a failure. The next successful apply hides it again.
    problem_->hide();
    layout->addWidget(problem_);

    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    links_ = new QWidget(scroll);
    linksLayout_ = new QVBoxLayout(links_);
    scroll->setWidget(links_);
    scroll->setMinimumHeight(260);
    layout->addWidget(scroll, 1);

    // Four columns, filled by refreshClients in the order name, address, role, round trip.
    clients_ = new QTableWidget(0, 4, this);
    clients_->setObjectName(QStringLiteral("Clients"));
    clients_->setHorizontalHeaderLabels({QStringLiteral("Name"), QStringLiteral("Address"),
                                         QStringLiteral("Role"), QStringLiteral("Round trip")});
    clients_->horizontalHeader()->setStretchLastSection(true);
    clients_->verticalHeader()->hide();
    clients_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    clients_->setAccessibleName(QStringLiteral("Connected clients"));
    clients_->setMaximumHeight(140);
    layout->addWidget(clients_);

    auto* buttons = new QHBoxLayout;
    auto* newKeys = new QPushButton(QStringLiteral("New keys"), this);
    newKeys->setObjectName(QStringLiteral("NewKeys"));
    newKeys->setToolTip(
        QStringLiteral("New links: the old ones stop working and everyone connected is sent away"));
    buttons->addWidget(newKeys);
    buttons->addStretch(1);
    auto* close = new QPushButton(QStringLiteral("Close"), this);
    buttons->addWidget(close);
    layout->addLayout(buttons);

    connect(httpOn_, &QCheckBox::toggled, this, &RemoteWindow::applyHttp);
    connect(oscOn_, &QCheckBox::toggled, this, &RemoteWindow::applyOsc);
    // Both display boxes go to the same slot, which always sends the two choices together.
    for (QCheckBox* box : {displayOvertime_, displayMessage_})
        connect(box, &QCheckBox::toggled, this, &RemoteWindow::applyDisplayExtras);
    // Port changes apply on editingFinished rather than on each value change, so typing 8080 does
    // not restart the listener at 8, 80 and 808.
    connect(httpPort_, &QSpinBox::editingFinished, this, &RemoteWindow::applyHttp);
    connect(oscPort_, &QSpinBox::editingFinished, this, &RemoteWindow::applyOsc);
    connect(newKeys, &QPushButton::clicked, this, &RemoteWindow::newKeys);
    connect(close, &QPushButton::clicked, this, &QWidget::close);
    // Every change the remote control reports redraws this window. The destructor clears this
    // handler, because the lambda captures this.
    remote_.setChangedHandler([this] { refresh(); });
    resize(720, 640);
    // Fills the controls before the window is first shown. An empty layout makes refresh build the
    // links area even when there are no links.
    refresh();
}

RemoteWindow::~RemoteWindow() {
    // Without this, a change reported after destruction would call refresh on a dead window.
    remote_.setChangedHandler({});
}

void RemoteWindow::showWindow() {
    refresh();
    show();
    raise();
    activateWindow();
}

void RemoteWindow::applyHttp() {
    QString error;
    // Ticking the box opens the module, creating it if needed, while unticking only looks for one
    // that exists. For example, ticking with port 8080 opens the module and calls setHttp(true,
    // 8080, ...). Unticking before anything was opened reaches the early return and does nothing.
    remote::RemoteModule* module = httpOn_->isChecked() ? remote_.open(&error) : remote_.module();
    if (!module && !httpOn_->isChecked())
        return; // off, and never on in this run
    // A failed open leaves module null, so ok is false and error holds open's reason; setHttp is
    // not called.
    const bool ok =
        module && module->setHttp(httpOn_->isChecked(), quint16(httpPort_->value()), true, &error);
    // On failure the box is unticked without re-entering this slot.
    showOutcome(ok, httpOn_, QStringLiteral("The remote control could not start: %1").arg(error));
}

void RemoteWindow::applyOsc() {
    QString error;
    remote::RemoteModule* module = oscOn_->isChecked() ? remote_.open(&error) : remote_.module();
    if (!module && !oscOn_->isChecked())
        return;
    // Same flow as applyHttp, for the OSC switch and its port.
    const bool ok = module && module->setOsc(oscOn_->isChecked(), quint16(oscPort_->value()), true, &error);
    showOutcome(ok, oscOn_, QStringLiteral("OSC could not start: %1").arg(error));
}

void RemoteWindow::applyVenue() {
    remote::VenueChoice choice;
    choice.on = venueOn_->isChecked();
    // Copies each edit's trimmed text into the VenueChoice member named by the matching
    // kVenueFields row.
    for (qsizetype i = 0; i < venueFields_.size(); ++i)
        choice.*kVenueFields[i].value = venueFields_[i]->text().trimmed();
    QString error;
    // A venue turned on needs the module. A venue turned off is sent only to a module that already
    // exists.
    remote::RemoteModule* module = choice.on ? remote_.open(&error) : remote_.module();
    if (!module && !choice.on)
        return;
    // The whole choice is sent at once, including the fields edited while the box was off.
    const bool ok = module && module->setVenue(choice, true, &error);
    showOutcome(ok, venueOn_, QStringLiteral("The venue could not start: %1").arg(error));
}

void RemoteWindow::applyDisplayExtras() {
    const bool overtime = displayOvertime_->isChecked();
    const bool message = displayMessage_->isChecked();
    QString error;
    // Turning both off needs no module that was never opened.
    remote::RemoteModule* module = overtime || message ? remote_.open(&error) : remote_.module();
    // With both off and no module, nothing happens. A failed open is reported without unticking
    // either box, because the call passes no checkbox.
    if (module)
        module->setDisplayExtras(overtime, message);
    else if (overtime || message)
        showOutcome(false, nullptr, QStringLiteral("The display's choices could not be kept: %1").arg(error));
}

void RemoteWindow::newKeys() {
    QString error;
    // New keys always open the module first, since there are links to replace only once it exists.
    if (remote::RemoteModule* module = remote_.open(&error))
        module->newKeys();
    else
        showOutcome(false, nullptr, QStringLiteral("New keys could not be made: %1").arg(error));
}

void RemoteWindow::showOutcome(bool ok, QCheckBox* on, const QString& problem) {
    // Any success hides an earlier problem message.
    problem_->setVisible(!ok);
    if (ok)
        return;
    problem_->setText(problem);
    if (!on)
        return;
    // The blocker keeps the untick from emitting toggled, which would call the apply slot again
    // and, when turning off, find the module it just failed to open.
    const QSignalBlocker quiet(on);
    on->setChecked(false);
}

void RemoteWindow::refresh() {
    {
        const remote::RemoteModule* module = remote_.module();
        const remote::Listening http = module ? module->http() : remote::Listening{};
        const remote::Listening osc = module ? module->osc() : remote::Listening{};
        const remote::SavedChoices choices = remote_.choices();
        // Blocking every control's signals lets refresh set them from the module's state without
        // calling the apply slots. Otherwise each refresh would re-apply, and the changed handler
        // would refresh again.
        const QSignalBlocker a(httpOn_), b(oscOn_), c(httpPort_), d(oscPort_), e(displayOvertime_),
            f(displayMessage_);
        displayOvertime_->setChecked(choices.displayOvertime);
        displayMessage_->setChecked(choices.displayMessage);
        httpOn_->setChecked(http.on);
        oscOn_->setChecked(osc.on);
        // A running listener shows its actual port; otherwise the saved choice is shown. For
        // example, with HTTP off and a saved port of 8080, the spin box shows 8080.
        httpPort_->setValue(http.on ? http.port : choices.httpPort);
        oscPort_->setValue(osc.on ? osc.port : choices.oscPort);
        const QString status = module ? module->venueStatus() : QString();
        const QSignalBlocker g(venueOn_);
        // The venue box follows whether the module reports any venue status. An empty status,
        // including no module at all, shows as unticked and "off".
        venueOn_->setChecked(!status.isEmpty());
        // A field with keyboard focus is left alone, so a refresh arriving mid-edit does not
        // overwrite what the user is typing.
        for (qsizetype i = 0; i < venueFields_.size(); ++i)
            if (!venueFields_[i]->hasFocus())
                venueFields_[i]->setText(choices.venue.*kVenueFields[i].value);
        venueStatus_->setText(status.isEmpty() ? QStringLiteral("off") : status);
    }
    refreshClients();

    const remote::RemoteModule* module = remote_.module();
    const QList<remote::LinkPair> links = module ? module->links() : QList<remote::LinkPair>{};
    QString key;
    for (const remote::LinkPair& l : links)
        key += l.control + l.view;
    // The area is rebuilt only when the links changed or it is still empty. On the first refresh
    // with no module, key and shownLinks_ are both empty, but the count of 0 forces the "off"
    // label to be built.
    if (key == shownLinks_ && linksLayout_->count() > 0)
        return;
    shownLinks_ = key;
    // Removes every item, including the trailing stretch. A stretch has no widget, and deleting
    // that null widget does nothing.
    while (QLayoutItem* item = linksLayout_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    if (links.isEmpty()) {
        auto* off = new QLabel(QStringLiteral("The remote control is off."), links_);
        linksLayout_->addWidget(off);
        return;
    }
    for (const remote::LinkPair& l : links) {
        auto* box = new QGroupBox(l.address, links_);
        auto* row = new QHBoxLayout(box);
        for (const auto& [title, url] :
             {std::pair{QStringLiteral("Control"), l.control}, std::pair{QStringLiteral("View"), l.view}}) {
            auto* column = new QVBoxLayout;
            auto* qr = new QLabel(box);
            // Each address gets a Control and a View column, each with its QR code and selectable
            // text. The URL is HTML-escaped because the label renders rich text.
            qr->setPixmap(QPixmap::fromImage(module->qrCode(url, 3)));
            qr->setAccessibleName(QStringLiteral("%1 link as a QR code").arg(title));
            auto* text = new QLabel(QStringLiteral("<b>%1</b><br>%2").arg(title, url.toHtmlEscaped()), box);
            text->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
            text->setWordWrap(true);
            text->setObjectName(title + QStringLiteral("Link"));
            column->addWidget(qr, 0, Qt::AlignHCenter);
            column->addWidget(text);
            row->addLayout(column);
        }
        linksLayout_->addWidget(box);
    }
    // The stretch keeps the groups packed at the top of the scroll area.
    linksLayout_->addStretch(1);
}

void RemoteWindow::refreshClients() {
    const remote::RemoteModule* module = remote_.module();
    const QList<remote::ClientRow> clients = module ? module->clients() : QList<remote::ClientRow>{};
    // Resizing to the client count drops rows for clients that left. setItem then replaces each
    // remaining cell.
    clients_->setRowCount(int(clients.size()));
    for (int i = 0; i < clients.size(); ++i) {
        const remote::ClientRow& c = clients[i];
        // A negative round trip means none has been measured, shown as an ellipsis; 12 is shown as
        // "12 ms".
        const QStringList cells{c.name.isEmpty() ? QStringLiteral("(no name)") : c.name, c.address, c.role,
                                c.roundTripMs < 0 ? QStringLiteral("…")
                                                  : QStringLiteral("%1 ms").arg(c.roundTripMs)};
        for (int j = 0; j < cells.size(); ++j)
            clients_->setItem(i, j, new QTableWidgetItem(cells[j]));
    }
}

} // namespace quorvane
