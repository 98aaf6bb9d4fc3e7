// A peer's session description, answered and set up at the gateway as audio and as fax.
#include "fuzzer.h"
#include "media/media_fixture.h"

namespace qnz::test {
namespace {

// Borrows the fixture without running it as a test, so the body is empty and exists only to make
// the type complete.
struct negotiation : media_fixture {
    void TestBody() override {}

    void run(sdp_ptr offer) {
        ln.t38 = true;
        call& c = open_call();
        c.remote_sdp = std::move(offer);
        sdp_is_hold(c.remote_sdp.get());
        phone_init_media(ph, c, sdp_source::remote);
        answer(c);
        if (is_t38(ln, *c.remote_sdp)) phone_init_t38_media(ph, c, sdp_source::remote, 1);
    }

    void answer(call& c) {
        c.local_sdp = call_create_local_sdp(c, *c.remote_sdp);
        // An offer may have no answer, and then there is nothing local to set up.
        if (!c.local_sdp) return;
        // Whatever the peer offered, the answer must be readable by our own parser.
        EXPECT_TRUE(parse_sdp(to_text(c.local_sdp.get()))) << "our own answer is malformed";
        phone_init_media(ph, c, sdp_source::local);
        to_text(line_create_hold_sdp(*c.local_sdp).get());
        to_text(line_create_retrieve_sdp(*c.local_sdp).get());
    }
};

}  // namespace

void fuzz(std::string_view input) {
    sdp_ptr offer = parse_sdp(input);
    if (!offer) return;
    to_text(clone(offer.get()).get());
    // A new fixture for each input keeps one call's state from reaching the next.
    negotiation().run(std::move(offer));
}

}  // namespace qnz::test
