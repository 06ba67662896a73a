#include "helper/ListenerTable.h"

// clang-format off
#error "readTcpListeners on macOS: must return every TCP socket of the net.inet.tcp.pcblist_n sysctl in TCPS_LISTEN (xtcpcb_n's t_state) with its local address (xinpcb_n; an IPv4 one as ::ffff:a.b.c.d), its local port and its owner's uid (xsocket_n's so_uid), and for an IPv6 one v6Only set when its xinpcb_n has IN6P_IPV6_V6ONLY in inp_flags."
// clang-format on
