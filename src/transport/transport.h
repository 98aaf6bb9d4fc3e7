// The SIP socket: datagrams out through the cipher or the relay, and in through the filters to the
// transaction layer.
#pragma once

#include "core/ksock.h"
#include "phone/fwd.h"

namespace qnz {

// Loads the key material of the ciphers that are switched on, and compiles the spam filter. -1 after logging
// what is wrong with a key.
int transport_init(phone& ph);

// The socket's callbacks; its owner is the application.
int transport_send(ksock& sock);
int transport_recv(ksock& sock);
int transport_error(ksock& sock);

}  // namespace qnz
