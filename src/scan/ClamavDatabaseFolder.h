#pragma once

#include <string>

namespace vk::scan {

// freshclam's configuration, unless $VANDRELKAST_FRESHCLAM_CONF names another.
std::string freshclamConfigPath();

// The folder freshclam keeps ClamAV's databases in: DatabaseDirectory of the
// configuration, else /var/lib/clamav.
std::string systemClamavFolder(const std::string& freshclamConf = freshclamConfigPath());

// Whether a folder holds a database libclamav would load (a .cvd, .cld or
// .cud file, or any other database file by its extension).
bool holdsClamavDatabases(const std::string& folder);

// The first file of the folder that libclamav would load and that is no
// regular file (a FIFO would hold the load for ever); "" when there is none.
std::string databaseNotRegular(const std::string& folder);

// Whether the file begins as the program's own signatures.dat does.
bool isOwnDatabaseFile(const std::string& path);

}  // namespace vk::scan
