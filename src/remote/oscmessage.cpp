// SPDX-License-Identifier: GPL-3.0-or-later
#include "remote/oscmessage.h"

#include <lo/lo.h>

namespace quorvane::remote {

QList<Value> oscArguments(lo_message message) {
    QList<Value> values;
    const int count = lo_message_get_argc(message);
    const char* types = lo_message_get_types(message);
    lo_arg** argv = lo_message_get_argv(message);
    for (int i = 0; i < count && types && types[i]; ++i) {
        const lo_arg* a = argv[i];
        switch (types[i]) {
        case LO_INT32:
            values.append(static_cast<long long>(a->i));
            break;
        case LO_INT64:
            values.append(static_cast<long long>(a->h));
            break;
        case LO_FLOAT:
            values.append(static_cast<double>(a->f));
            break;
        case LO_DOUBLE:
            values.append(a->d);
            break;
        case LO_STRING:
        case LO_SYMBOL:
            values.append(QString::fromUtf8(&a->s).left(256));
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
    if (name == "subscribe")
        return OscRequest{OscRequest::Kind::Subscribe, {}};
    if (name == "unsubscribe")
        return OscRequest{OscRequest::Kind::Unsubscribe, {}};
    const Value argument = arguments.isEmpty() ? Value{} : arguments.first();
    const Reading reading = readCommand(QString::fromLatin1(name), argument);
    if (const auto* refusal = std::get_if<Refusal>(&reading))
        return *refusal;
    return OscRequest{OscRequest::Kind::Command, std::get<Command>(reading)};
}

} // namespace quorvane::remote
