// The SIP parser and writer alone, which is far faster than a whole daemon.
#include "fuzzer.h"
#include "osipparser2/msg_parse.h"
#include "osipparser2/msg_write.h"

namespace qnz::test {

void fuzz(std::string_view input) {
    osip_message_parse2(*new_message(), input);

    const message_ptr msg = new_message();
    if (osip_message_parse(*msg, input) != 0) return;
    const std::string text = to_text(msg.get());
    to_text(clone(msg.get()).get());
    osip_message_fix_last_via_header(*msg, "127.0.0.1", 5060);
    osip_message_to_str2(*msg);
    osip_message_parse(*new_message(), text);
}

}  // namespace qnz::test
