// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/remotewindow.h"

#include "remote/service.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>
#include <qrencode.h>

namespace quorvane {

QImage qrImage(const QString& text, int scale) {
    const QByteArray utf8 = text.toUtf8();
    QRcode* code = QRcode_encodeString(utf8.constData(), 0, QR_ECLEVEL_M, QR_MODE_8, 1);
    if (!code)
        return {};
    constexpr int quiet = 4;
    const int side = (code->width + 2 * quiet) * scale;
    QImage image(side, side, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    for (int y = 0; y < code->width; ++y)
        for (int x = 0; x < code->width; ++x)
            if (code->data[y * code->width + x] & 1)
                p.fillRect((x + quiet) * scale, (y + quiet) * scale, scale, scale, Qt::black);
    p.end();
    QRcode_free(code);
    return image;
}

RemoteWindow::RemoteWindow(remote::RemoteService& service, QWidget* parent)
    : QWidget(parent, Qt::Window), service_(service) {
    setObjectName(QStringLiteral("Remote"));
    setWindowRole(objectName());
    setWindowTitle(QStringLiteral("Quorvane Remote"));
    setAttribute(Qt::WA_DeleteOnClose, false);

    auto* layout = new QVBoxLayout(this);
    auto* switches = new QGridLayout;
    httpOn_ = new QCheckBox(QStringLiteral("Remote control over the network (browser, HTTP)"), this);
    httpOn_->setObjectName(QStringLiteral("RemoteOn"));
    httpPort_ = new QSpinBox(this);
    httpPort_->setObjectName(QStringLiteral("RemotePort"));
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
    problem_ = new QLabel(this);
    problem_->setObjectName(QStringLiteral("Problem"));
    problem_->setStyleSheet(QStringLiteral("color: #b00000"));
    problem_->hide();
    layout->addWidget(problem_);

    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    links_ = new QWidget(scroll);
    linksLayout_ = new QVBoxLayout(links_);
    scroll->setWidget(links_);
    scroll->setMinimumHeight(260);
    layout->addWidget(scroll, 1);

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
    for (QCheckBox* box : {displayOvertime_, displayMessage_})
        connect(box, &QCheckBox::toggled, this, [this] {
            service_.setDisplayExtras(displayOvertime_->isChecked(), displayMessage_->isChecked());
        });
    connect(httpPort_, &QSpinBox::editingFinished, this, &RemoteWindow::applyHttp);
    connect(oscPort_, &QSpinBox::editingFinished, this, &RemoteWindow::applyOsc);
    connect(newKeys, &QPushButton::clicked, &service_, &remote::RemoteService::newKeys);
    connect(close, &QPushButton::clicked, this, &QWidget::close);
    connect(&service_, &remote::RemoteService::changed, this, &RemoteWindow::refresh);
    resize(720, 640);
    refresh();
}

void RemoteWindow::showWindow() {
    refresh();
    show();
    raise();
    activateWindow();
}

void RemoteWindow::applyHttp() {
    QString error;
    const bool ok = service_.setHttp(httpOn_->isChecked(), quint16(httpPort_->value()), true, &error);
    showOutcome(ok, httpOn_, QStringLiteral("The remote control could not start: %1").arg(error));
}

void RemoteWindow::applyOsc() {
    QString error;
    const bool ok = service_.setOsc(oscOn_->isChecked(), quint16(oscPort_->value()), true, &error);
    showOutcome(ok, oscOn_, QStringLiteral("OSC could not start: %1").arg(error));
}

void RemoteWindow::showOutcome(bool ok, QCheckBox* on, const QString& problem) {
    problem_->setVisible(!ok);
    if (ok)
        return;
    problem_->setText(problem);
    const QSignalBlocker quiet(on);
    on->setChecked(false);
}

void RemoteWindow::refresh() {
    {
        const QSignalBlocker a(httpOn_), b(oscOn_), c(httpPort_), d(oscPort_), e(displayOvertime_),
            f(displayMessage_);
        displayOvertime_->setChecked(service_.choices().displayOvertime);
        displayMessage_->setChecked(service_.choices().displayMessage);
        httpOn_->setChecked(service_.server().isListening());
        oscOn_->setChecked(service_.osc().isListening());
        httpPort_->setValue(service_.server().isListening() ? service_.server().port()
                                                            : service_.choices().httpPort);
        oscPort_->setValue(service_.osc().isListening() ? service_.osc().port() : service_.choices().oscPort);
    }
    refreshClients();

    const QList<remote::Link> links = service_.links();
    QString key;
    for (const remote::Link& l : links)
        key += l.control + l.view;
    if (key == shownLinks_ && linksLayout_->count() > 0)
        return;
    shownLinks_ = key;
    while (QLayoutItem* item = linksLayout_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    if (links.isEmpty()) {
        auto* off = new QLabel(QStringLiteral("The remote control is off."), links_);
        linksLayout_->addWidget(off);
        return;
    }
    for (const remote::Link& l : links) {
        auto* box = new QGroupBox(l.address, links_);
        auto* row = new QHBoxLayout(box);
        for (const auto& [title, url] :
             {std::pair{QStringLiteral("Control"), l.control}, std::pair{QStringLiteral("View"), l.view}}) {
            auto* column = new QVBoxLayout;
            auto* qr = new QLabel(box);
            qr->setPixmap(QPixmap::fromImage(qrImage(url, 3)));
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
    linksLayout_->addStretch(1);
}

void RemoteWindow::refreshClients() {
    const auto clients = service_.server().clients();
    clients_->setRowCount(int(clients.size()));
    for (int i = 0; i < clients.size(); ++i) {
        const remote::ClientInfo& c = clients[i];
        const QStringList cells{
            c.name.isEmpty() ? QStringLiteral("(no name)") : c.name, c.address, remote::roleName(c.role),
            c.roundTripMs < 0 ? QStringLiteral("…") : QStringLiteral("%1 ms").arg(c.roundTripMs)};
        for (int j = 0; j < cells.size(); ++j)
            clients_->setItem(i, j, new QTableWidgetItem(cells[j]));
    }
}

} // namespace quorvane
