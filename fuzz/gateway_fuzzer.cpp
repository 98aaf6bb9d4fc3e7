// The gateway's replies through a call with keys, hold and fax. The input says how each true reply is spoilt.
#include <fuzzer/FuzzedDataProvider.h>

#include "fuzzer.h"
#include "support/rig/rig.h"

namespace qnz::test {
namespace {

// ConsumeEnum needs kMaxValue and values that run from zero without gaps.
enum class damage { none, overwrite, insert, resize, kMaxValue = resize };

void spoil(std::string& reply, FuzzedDataProvider& input) {
    // Used-up input yields the lowest value, which is none, so the loop ends.
    for (damage kind; (kind = input.ConsumeEnum<damage>()) != damage::none;) {
        const size_t at = input.ConsumeIntegralInRange<size_t>(0, reply.size());
        const std::string bytes = input.ConsumeRandomLengthString(64);
        if (kind == damage::resize) {
            // If no bytes were drawn, bytes[0] is the terminating NUL, and a longer reply is
            // padded with that.
            reply.resize(input.ConsumeIntegralInRange(0, 2000), bytes[0]);
        } else {
            // An overwrite may run past the end: five bytes at position 8 of a ten-byte reply make
            // it 13 long.
            reply.replace(at, kind == damage::overwrite ? bytes.size() : 0, bytes);
        }
    }
}

}  // namespace

void fuzz(std::string_view input) {
    FuzzedDataProvider script(reinterpret_cast<const std::uint8_t*>(input.data()), input.size());
    rig phone;
    // Set before the start, so that replies during registration can be spoilt too.
    phone.gateway.tamper = [&](std::string& reply) { spoil(reply, script); };
    phone.start_registered({"--t38", "--noalive", "--obddtmf", "1"});

    call_leg caller = phone.far_end.invite("100");
    phone.handset.dial("5");
    caller.ack();
    for (const std::string& offer : {hold_sdp(), audio_sdp(), fax_sdp()}) {
        caller.reinvite(offer);
        caller.ack();
    }
    for (const char* key : {"hf", "200", "hu"}) phone.handset.send(key);
    phone.expect_nothing_left_behind();
}

}  // namespace qnz::test
