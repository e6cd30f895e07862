// SPDX-License-Identifier: GPL-3.0-or-later
// WebSocket messages of the remote control: any text is a message with a short tag or a refusal
// with a reason; a command read from it keeps its values in range; a hello's name is short and
// printable.
#include "commandcheck.h"
#include "fuzzing.h"
#include "remote/wsmessage.h"

using namespace quorvane;
using namespace quorvane::fuzz;
using namespace quorvane::remote;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray text(reinterpret_cast<const char*>(data), qsizetype(size));
    const WsReading r = readWsMessage(text);
    if (!r.ok) {
        check(!r.reason.isEmpty(), "a refusal without a reason");
        return 0;
    }
    check(!r.message.tag.isEmpty() && r.message.tag.size() <= 32, "a tag out of bounds", r.message.tag);
    QString reason;
    if (const auto hello = readHello(r.message.payload, reason)) {
        check(hello->name.size() <= kMaxClientName, "a long name");
        for (QChar c : hello->name)
            check(c.isPrint(), "an unprintable name");
    } else {
        check(!reason.isEmpty(), "a hello refused without a reason");
    }
    const Reading reading = readWsCommand(r.message);
    if (const auto* c = std::get_if<Command>(&reading)) {
        checkCommand(*c);
    } else {
        check(!std::get<Refusal>(reading).reason.isEmpty(), "a command refused without a reason");
    }
    return 0;
}
