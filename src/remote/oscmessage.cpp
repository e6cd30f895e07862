// SPDX-License-Identifier: GPL-3.0-or-later
#include "remote/oscmessage.h"

namespace quorvane::remote {

namespace {

quint16 portOf(const QList<Value>& arguments) {
    if (arguments.isEmpty())
        return 0;
    std::optional<long long> port;
    if (const auto* i = std::get_if<long long>(&arguments.first()))
        port = *i;
    else if (const auto* s = std::get_if<QString>(&arguments.first())) {
        bool ok = false;
        port = s->trimmed().toInt(&ok);
        if (!ok)
            port.reset();
    }
    return port && *port >= 1024 && *port <= 65535 ? quint16(*port) : 0;
}

} // namespace

OscReading readOscMessage(QByteArrayView path, const QList<Value>& arguments) {
    static constexpr QByteArrayView prefix = kOscPrefix;
    if (!path.startsWith(prefix) || path.size() > 128)
        return Refusal{404, QStringLiteral("not a /quorvane/ address")};
    const QByteArrayView name = path.sliced(prefix.size());
    if (name == "subscribe" || name == "unsubscribe") {
        // Surfaces that send from one port and listen on another name the latter; a button sends
        // its value, which names no port.
        return OscRequest{name == "subscribe" ? OscRequest::Kind::Subscribe : OscRequest::Kind::Unsubscribe,
                          {},
                          portOf(arguments)};
    }
    // /quorvane/<command>, or /quorvane/<panel's name>/<command> for another timer than the
    // one opened last.
    QByteArrayView command = name;
    QString timer;
    if (const qsizetype slash = name.indexOf('/'); slash >= 0) {
        timer = QString::fromLatin1(name.first(slash));
        command = name.sliced(slash + 1);
        if (timer.isEmpty())
            return Refusal{404, QStringLiteral("not a /quorvane/ address")};
    }
    // Arguments in the order of the command's row: /set takes its time and then start,
    // /message its text and then flash; /until is set's other way, a time of day and start.
    const Value first = arguments.isEmpty() ? Value{} : arguments.at(0);
    const Value second = arguments.size() < 2 ? Value{} : arguments.at(1);
    const bool until = command == "until";
    const Reading reading =
        readCommand(until ? QStringLiteral("set") : QString::fromLatin1(command),
                    until ? Arguments{{}, first, second} : Arguments{first, {}, second}, timer);
    if (const auto* refusal = std::get_if<Refusal>(&reading))
        return *refusal;
    return OscRequest{OscRequest::Kind::Command, std::get<Command>(reading), 0};
}

} // namespace quorvane::remote
