// SPDX-License-Identifier: GPL-3.0-or-later
// OSC packets as they come off the wire: messages and bundles read by oscpacket.h, then each
// message's address and arguments read into a request. Nothing crashes; a command keeps its
// values in range; a refusal has a reason. liblo, read alongside, is the second opinion: every
// message it reads with its type tags we read too, with as many arguments.
#include "commandcheck.h"
#include "fuzzing.h"
#include "remote/oscmessage.h"
#include "remote/oscpacket.h"

#include <lo/lo.h>

#include <vector>

using namespace quorvane;
using namespace quorvane::fuzz;
using namespace quorvane::remote;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArrayView packet(reinterpret_cast<const char*>(data), qsizetype(size));
    QString why;
    const QList<OscTimed> timed = readOscPacket(packet, &why);
    // An empty bundle is no refusal: it holds nothing to run.
    check(why.isEmpty() || timed.isEmpty(), "messages read from a refused packet");
    check(!timed.isEmpty() || !why.isEmpty() || packet.startsWith("#bundle"), "a refusal without a reason");
    check(timed.size() <= kMaxOscMessages, "too many messages");
    for (const OscTimed& t : timed) {
        check(t.timeTag != 0 || packet.startsWith("#bundle"), "a plain message with a time tag");
        const OscReading r = readOscMessage(t.message.address, t.message.arguments);
        if (const auto* request = std::get_if<OscRequest>(&r)) {
            const Command& c = request->command;
            if (request->kind == OscRequest::Kind::Command)
                checkCommand(c);
            if (request->kind != OscRequest::Kind::Command)
                check(request->replyPort == 0 || request->replyPort >= 1024, "a port below 1024");
        } else {
            check(!std::get<Refusal>(r).reason.isEmpty(), "a refusal without a reason");
        }
    }

    // liblo reads the packet in place; it gets its own copy.
    std::vector<std::uint8_t> copy(data, data + size);
    int result = 0;
    lo_message m =
        size > 0 && data[0] == '/' ? lo_message_deserialise(copy.data(), copy.size(), &result) : nullptr;
    if (m) {
        // Past our argument limit a refusal is right, whatever liblo takes.
        if (lo_message_get_argc(m) > kMaxOscArguments) {
            check(timed.isEmpty(), "more arguments than the limit taken");
        } else {
            check(timed.size() == 1, "liblo reads a message we refuse", why);
            check(timed.first().message.arguments.size() == lo_message_get_argc(m), "arguments lost");
        }
        lo_message_free(m);
    }
    return 0;
}
