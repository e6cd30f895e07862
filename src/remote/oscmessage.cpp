// SPDX-License-Identifier: GPL-3.0-or-later
#include "remote/oscmessage.h"

#include <lo/lo.h>

#include <cstdint>
#include <cstring>

namespace quorvane::remote {

QList<Value> oscArguments(lo_message message) {
    QList<Value> values;
    const int count = lo_message_get_argc(message);
    const char* types = lo_message_get_types(message);
    lo_arg** argv = lo_message_get_argv(message);
    for (int i = 0; i < count && types && types[i]; ++i) {
        // liblo's arguments lie 4-byte aligned inside the packet, not as aligned as lo_arg: read
        // them as bytes.
        const char* a = reinterpret_cast<const char*>(argv[i]);
        const auto read = [a](auto value) {
            std::memcpy(&value, a, sizeof value);
            return value;
        };
        switch (types[i]) {
        case LO_INT32:
            values.append(static_cast<long long>(read(std::int32_t{})));
            break;
        case LO_INT64:
            values.append(static_cast<long long>(read(std::int64_t{})));
            break;
        case LO_FLOAT:
            values.append(static_cast<double>(read(float{})));
            break;
        case LO_DOUBLE:
            values.append(read(double{}));
            break;
        case LO_STRING:
        case LO_SYMBOL:
            values.append(QString::fromUtf8(a).left(256));
            break;
        case LO_TRUE:
            values.append(1LL);
            break;
        case LO_FALSE:
            values.append(0LL);
            break;
        default:
            values.append(std::monostate{});
            break;
        }
    }
    return values;
}

OscReading readOscMessage(QByteArrayView path, const QList<Value>& arguments) {
    static constexpr QByteArrayView prefix = "/quorvane/";
    if (!path.startsWith(prefix) || path.size() > 128)
        return Refusal{404, QStringLiteral("not a /quorvane/ address")};
    const QByteArrayView name = path.sliced(prefix.size());
    if (name == "subscribe" || name == "unsubscribe") {
        OscRequest r{
            name == "subscribe" ? OscRequest::Kind::Subscribe : OscRequest::Kind::Unsubscribe, {}, 0};
        // Surfaces that send from one port and listen on another name the latter.
        if (!arguments.isEmpty()) {
            const auto* port = std::get_if<long long>(&arguments.first());
            if (!port || *port < 1 || *port > 65535)
                return Refusal{400, QStringLiteral("port: 1 to 65535")};
            r.replyPort = quint16(*port);
        }
        return r;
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
    const Value argument = arguments.isEmpty() ? Value{} : arguments.first();
    const Reading reading = readCommand(QString::fromLatin1(command), argument, timer);
    if (const auto* refusal = std::get_if<Refusal>(&reading))
        return *refusal;
    return OscRequest{OscRequest::Kind::Command, std::get<Command>(reading), 0};
}

} // namespace quorvane::remote
