// What the real daemon says on the wire that it takes, and what it refuses, as another program reads it.
#include <gmock/gmock.h>

#include "core/text.h"
#include "interop/kamailio.h"
#include "interop/sipp.h"
#include "support/process/device.h"
#include "support/temp_dir.h"

namespace qnz::test {
namespace {

// The ends of each of the scenario's calls, told apart by their From tags.
std::string from(const char* call) {
    return format("From: sipp <sip:sipp@[local_ip]:[local_port]>;tag=[pid]%s[call_number]\n", call);
}

// An INVITE with an offer, and with any more header lines.
std::string invite(const char* call, int cseq, const char* more = "") {
    return format(R"(  <send><![CDATA[
INVITE sip:100@[remote_ip]:[remote_port] SIP/2.0
Via: SIP/2.0/[transport] [local_ip]:[local_port];branch=[branch]
%sTo: <sip:100@[remote_ip]:[remote_port]>
Call-ID: [call_id]
CSeq: %d INVITE
Contact: <sip:sipp@[local_ip]:[local_port]>
Max-Forwards: 70
%sContent-Type: application/sdp
Content-Length: [len]

v=0
o=- 1 1 IN IP[local_ip_type] [local_ip]
s=-
c=IN IP[media_ip_type] [media_ip]
t=0 0
m=audio [media_port] RTP/AVP 0
]]></send>
  <recv response="100" optional="true"/>
)",
                  from(call).c_str(), cseq, more);
}

// A request without a body. The ACK of a refusal belongs to its INVITE's transaction; every other request is
// sent in the call's dialog.
std::string request(const char* method, const char* call, int cseq, bool acknowledges_refusal = false) {
    return format(R"(  <send><![CDATA[
%s %s SIP/2.0
%s
%s[last_To:]
Call-ID: [call_id]
CSeq: %d %s
Max-Forwards: 70
Content-Length: 0

]]></send>
)",
                  method, acknowledges_refusal ? "sip:100@[remote_ip]:[remote_port]" : "[next_url]",
                  acknowledges_refusal ? "[last_Via:]"
                                       : "Via: SIP/2.0/[transport] [local_ip]:[local_port];branch=[branch]",
                  from(call).c_str(), cseq, method);
}

// One header of the last answer, as a check that fails the call when it does not match.
std::string check(const char* header, const char* pattern, int variable) {
    return format(R"(      <ereg regexp="%s" search_in="hdr" header="%s:" check_it="true" assign_to="%d"/>
)",
                  pattern, header, variable);
}

// That the answer names Replaces among the extensions that it takes, and lists the methods.
std::string says_what_it_takes(int first_variable) {
    return check("Supported", "^ *replaces$", first_variable) +
           check("Allow", "^ *INVITE, ACK, BYE, CANCEL,", first_variable + 1);
}

// An OPTIONS, an INVITE that requires reliable provisional answers, one that would replace a call that does
// not exist, and a call that the daemon answers. The checks fail the call, and so the run, when a header is
// missing.
std::string scenario() {
    return R"(<?xml version="1.0" encoding="ISO-8859-1" ?>
<scenario name="extensions">
  <send><![CDATA[
OPTIONS sip:100@[remote_ip]:[remote_port] SIP/2.0
Via: SIP/2.0/[transport] [local_ip]:[local_port];branch=[branch]
)" + from("options") +
           R"(To: <sip:100@[remote_ip]:[remote_port]>
Call-ID: [call_id]
CSeq: 1 OPTIONS
Max-Forwards: 70
Content-Length: 0

]]></send>
  <recv response="200">
    <action>
)" + says_what_it_takes(1) +
           R"(    </action>
  </recv>
)" + invite("refused", 2, "Require: 100rel\n") +
           R"(  <recv response="420">
    <action>
)" + check("Unsupported", "^ *100rel$", 3) +
           R"(    </action>
  </recv>
)" + request("ACK", "refused", 2, true) +
           invite("replacing", 3, "Replaces: [pid]nocall@[local_ip];to-tag=1;from-tag=2\n") +
           R"(  <recv response="481"/>
)" + request("ACK", "replacing", 3, true) +
           invite("taken", 4) + R"(  <recv response="180"/>
  <recv response="200" rrs="true">
    <action>
)" + says_what_it_takes(4) +
           R"(    </action>
  </recv>
)" + request("ACK", "taken", 4) +
           R"(  <pause milliseconds="300"/>
)" + request("BYE", "taken", 5) +
           R"(  <recv response="200"/>
  <Reference variables="1,2,3,4,5"/>
</scenario>
)";
}

TEST(Sipp, ReadsWhatTheDaemonTakesAndWhatItRefuses) {
    kamailio proxy;
    device alice("Alice", "100");
    alice.start_registered(proxy.endpoint());

    const temp_dir dir;
    sipp caller({"-sf", dir.write("extensions.xml", scenario())}, alice.sip_port.endpoint());

    alice.handset.expect("ci(sipp,sipp)", "rg1");
    alice.handset.lift();
    alice.handset.expect("CONNECTED", "display CALL END");
    EXPECT_EQ(caller.await_exit_code(), 0) << caller.output();
}

}  // namespace
}  // namespace qnz::test
