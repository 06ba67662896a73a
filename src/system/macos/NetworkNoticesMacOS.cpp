#include "system/NetworkNotices.h"

// clang-format off
#error "NetworkNotices on macOS: open() must return a non-blocking kqueue descriptor that watches a PF_ROUTE raw socket and a pipe; read() must report a network notice for each RTM_ADD, RTM_DELETE, RTM_CHANGE, RTM_IFINFO, RTM_NEWADDR and RTM_DELADDR message on the socket (and for messages lost), with the names of the interfaces that an RTM_IFINFO without IFF_RUNNING or an RTM_DELADDR of an AF_INET address names, and a wake for each byte that an IORegisterForSystemPower callback writes to the pipe on kIOMessageSystemHasPoweredOn; close() must release the socket, the pipe, the kqueue and the power notification."
// clang-format on
