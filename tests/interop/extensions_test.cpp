// What the real daemon says on the wire that it takes, and what it refuses, as another program reads it.
#include <gmock/gmock.h>

#include "interop/kamailio.h"
#include "interop/sipp.h"
#include "support/process/device.h"
#include "support/temp_dir.h"

namespace qnz::test {
namespace {

// An OPTIONS, an INVITE that requires reliable provisional answers, one that would replace a call that does
// not exist, and a call that the daemon answers. The checks fail the call, and so the run, when a header is
// missing.
constexpr const char* SCENARIO = R"(<?xml version="1.0" encoding="ISO-8859-1" ?>
<scenario name="extensions">
  <send><![CDATA[
OPTIONS sip:100@[remote_ip]:[remote_port] SIP/2.0
Via: SIP/2.0/[transport] [local_ip]:[local_port];branch=[branch]
From: sipp <sip:sipp@[local_ip]:[local_port]>;tag=[pid]options[call_number]
To: <sip:100@[remote_ip]:[remote_port]>
Call-ID: [call_id]
CSeq: 1 OPTIONS
Max-Forwards: 70
Content-Length: 0

]]></send>
  <recv response="200">
    <action>
      <ereg regexp="^ *replaces$" search_in="hdr" header="Supported:" check_it="true" assign_to="1"/>
      <ereg regexp="^ *INVITE, ACK, BYE, CANCEL," search_in="hdr" header="Allow:" check_it="true" assign_to="2"/>
    </action>
  </recv>

  <send><![CDATA[
INVITE sip:100@[remote_ip]:[remote_port] SIP/2.0
Via: SIP/2.0/[transport] [local_ip]:[local_port];branch=[branch]
From: sipp <sip:sipp@[local_ip]:[local_port]>;tag=[pid]refused[call_number]
To: <sip:100@[remote_ip]:[remote_port]>
Call-ID: [call_id]
CSeq: 2 INVITE
Contact: <sip:sipp@[local_ip]:[local_port]>
Max-Forwards: 70
Require: 100rel
Content-Type: application/sdp
Content-Length: [len]

v=0
o=- 1 1 IN IP[local_ip_type] [local_ip]
s=-
c=IN IP[media_ip_type] [media_ip]
t=0 0
m=audio [media_port] RTP/AVP 0
]]></send>
  <recv response="100" optional="true"/>
  <recv response="420">
    <action>
      <ereg regexp="^ *100rel$" search_in="hdr" header="Unsupported:" check_it="true" assign_to="3"/>
    </action>
  </recv>
  <send><![CDATA[
ACK sip:100@[remote_ip]:[remote_port] SIP/2.0
[last_Via:]
From: sipp <sip:sipp@[local_ip]:[local_port]>;tag=[pid]refused[call_number]
[last_To:]
Call-ID: [call_id]
CSeq: 2 ACK
Max-Forwards: 70
Content-Length: 0

]]></send>

  <send><![CDATA[
INVITE sip:100@[remote_ip]:[remote_port] SIP/2.0
Via: SIP/2.0/[transport] [local_ip]:[local_port];branch=[branch]
From: sipp <sip:sipp@[local_ip]:[local_port]>;tag=[pid]replacing[call_number]
To: <sip:100@[remote_ip]:[remote_port]>
Call-ID: [call_id]
CSeq: 3 INVITE
Contact: <sip:sipp@[local_ip]:[local_port]>
Max-Forwards: 70
Replaces: [pid]nocall@[local_ip];to-tag=1;from-tag=2
Content-Type: application/sdp
Content-Length: [len]

v=0
o=- 1 1 IN IP[local_ip_type] [local_ip]
s=-
c=IN IP[media_ip_type] [media_ip]
t=0 0
m=audio [media_port] RTP/AVP 0
]]></send>
  <recv response="100" optional="true"/>
  <recv response="481"/>
  <send><![CDATA[
ACK sip:100@[remote_ip]:[remote_port] SIP/2.0
[last_Via:]
From: sipp <sip:sipp@[local_ip]:[local_port]>;tag=[pid]replacing[call_number]
[last_To:]
Call-ID: [call_id]
CSeq: 3 ACK
Max-Forwards: 70
Content-Length: 0

]]></send>

  <send><![CDATA[
INVITE sip:100@[remote_ip]:[remote_port] SIP/2.0
Via: SIP/2.0/[transport] [local_ip]:[local_port];branch=[branch]
From: sipp <sip:sipp@[local_ip]:[local_port]>;tag=[pid]taken[call_number]
To: <sip:100@[remote_ip]:[remote_port]>
Call-ID: [call_id]
CSeq: 4 INVITE
Contact: <sip:sipp@[local_ip]:[local_port]>
Max-Forwards: 70
Content-Type: application/sdp
Content-Length: [len]

v=0
o=- 1 1 IN IP[local_ip_type] [local_ip]
s=-
c=IN IP[media_ip_type] [media_ip]
t=0 0
m=audio [media_port] RTP/AVP 0
]]></send>
  <recv response="100" optional="true"/>
  <recv response="180"/>
  <recv response="200" rrs="true">
    <action>
      <ereg regexp="^ *replaces$" search_in="hdr" header="Supported:" check_it="true" assign_to="4"/>
      <ereg regexp="^ *INVITE, ACK, BYE, CANCEL," search_in="hdr" header="Allow:" check_it="true" assign_to="5"/>
    </action>
  </recv>
  <send><![CDATA[
ACK [next_url] SIP/2.0
Via: SIP/2.0/[transport] [local_ip]:[local_port];branch=[branch]
From: sipp <sip:sipp@[local_ip]:[local_port]>;tag=[pid]taken[call_number]
[last_To:]
Call-ID: [call_id]
CSeq: 4 ACK
Max-Forwards: 70
Content-Length: 0

]]></send>
  <pause milliseconds="300"/>
  <send><![CDATA[
BYE [next_url] SIP/2.0
Via: SIP/2.0/[transport] [local_ip]:[local_port];branch=[branch]
From: sipp <sip:sipp@[local_ip]:[local_port]>;tag=[pid]taken[call_number]
[last_To:]
Call-ID: [call_id]
CSeq: 5 BYE
Max-Forwards: 70
Content-Length: 0

]]></send>
  <recv response="200"/>
  <Reference variables="1,2,3,4,5"/>
</scenario>
)";

TEST(Sipp, ReadsWhatTheDaemonTakesAndWhatItRefuses) {
    kamailio proxy;
    device alice("Alice", "100");
    alice.start_registered(proxy.endpoint());

    const temp_dir dir;
    sipp caller({"-sf", dir.write("extensions.xml", SCENARIO)}, alice.sip_port.endpoint());

    alice.handset.expect("ci(sipp,sipp)", "rg1");
    alice.handset.lift();
    alice.handset.expect("CONNECTED", "display CALL END");
    EXPECT_EQ(caller.await_exit_code(), 0) << caller.output();
}

}  // namespace
}  // namespace qnz::test
