// The records of the phone, by name only. An app owns the phone, the phone its groups, a group its lines and
// accounts, an account its numbers, and a line its calls and transfer sessions.
#pragma once

namespace qnz {

struct app;
struct phone;
struct group;
struct alias;
struct contact;
struct line;
struct call;
struct ct_session;

}  // namespace qnz
