// SPDX-License-Identifier: GPL-3.0-or-later
// OSC packets as they come off the wire: liblo's reading of the packet, then ours of its address
// and arguments. Nothing crashes; a command keeps its values in range; a refusal has a reason.
#include "fuzzing.h"
#include "remote/oscmessage.h"

#include <lo/lo.h>

#include <vector>

using namespace quorvane;
using namespace quorvane::fuzz;
using namespace quorvane::remote;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // liblo reads the packet in place; it gets its own copy.
    std::vector<std::uint8_t> packet(data, data + size);
    int result = 0;
    lo_message m = lo_message_deserialise(packet.data(), packet.size(), &result);
    if (!m)
        return 0;
    const char* path = lo_get_path(packet.data(), ssize_t(packet.size()));
    const QList<Value> args = oscArguments(m);
    check(args.size() == lo_message_get_argc(m), "arguments lost");
    const OscReading r = readOscMessage(QByteArrayView(path ? path : ""), args);
    if (const auto* request = std::get_if<OscRequest>(&r)) {
        const Command& c = request->command;
        if (request->kind == OscRequest::Kind::Command && c.verb == Verb::Set)
            check(c.seconds >= 0 && c.seconds <= kMaxSeconds, "set out of range");
        if (request->kind == OscRequest::Kind::Command && c.verb == Verb::Add)
            check(c.seconds >= -kMaxSeconds && c.seconds <= kMaxSeconds, "add out of range");
    } else {
        check(!std::get<Refusal>(r).reason.isEmpty(), "a refusal without a reason");
    }
    lo_message_free(m);
    return 0;
}
