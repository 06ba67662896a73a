#include "system/BackgroundSyncs.h"

// The body starts each sync without the caller waiting: fcntl F_FULLFSYNC,
// which alone reaches the disk there, run by the system's workers (a dispatch
// queue, or aio_fsync), not a thread of ours; and it makes endDescriptor
// readable at each end (a kqueue with an EVFILT_USER trigger), the end's tag
// and errno kept for takeEnds.
#error "BackgroundSyncs has no macOS body yet: it must answer as the comment above says"
