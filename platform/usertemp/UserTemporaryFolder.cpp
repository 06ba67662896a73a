/*
 * Reports that no user temporary folder is given, with an empty path.
 */
#include "system/UserTemporaryFolder.h"

bool UserTemporaryFolder::given()
{
    return false;
}

std::string UserTemporaryFolder::path()
{
    return std::string();
}
