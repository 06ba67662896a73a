/*
 * macOS always gives a per-user temporary folder, and path() asks confstr for it.
 */
#include "system/UserTemporaryFolder.h"

#include <climits>
#include <unistd.h>

bool UserTemporaryFolder::given()
{
    return true;
}

std::string UserTemporaryFolder::path()
{
    char buffer[PATH_MAX];
    const size_t length = ::confstr(_CS_DARWIN_USER_TEMP_DIR, buffer, sizeof buffer);
    // confstr's length counts the terminating null, so 0 means failure and a length over the
    // buffer means truncation.
    return length > 0 && length <= sizeof buffer ? std::string(buffer) : std::string();
}
