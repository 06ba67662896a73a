#pragma once

#include <string>

// The folder that the system gives each user for temporary files, private to
// that user. macOS gives one (confstr's _CS_DARWIN_USER_TEMP_DIR,
// system/macos); other systems give none (platform/usertemp): there the
// shared temporary folder is everyone's, and the login session's runtime
// folder or the user's cache folder serve instead.
namespace UserTemporaryFolder {

// Whether the system gives each user such a folder.
bool given();
// This user's, as the system names it; empty when it cannot tell it.
std::string path();

} // namespace UserTemporaryFolder
